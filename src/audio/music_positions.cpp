/*
 * Lists FMOD sync times: multiples of 5000 ms strictly below the length, counted in 64 bits so
 * they cannot overflow.
 */
#include "audio/music_positions.h"

std::vector<std::int32_t> fmodSyncPointTimes(std::int32_t lengthMs)
{
    std::vector<std::int32_t> times;
    for (std::int64_t ms = kSyncIntervalMs; ms < lengthMs; ms += kSyncIntervalMs)
        times.push_back(static_cast<std::int32_t>(ms));
    return times;
}
