#pragma once
// The music's position arithmetic: BASS counts bytes of 44 100 Hz 16-bit stereo sound,
// FMOD milliseconds (and 44 100 Hz samples for sync points); demo time is pulled back into
// step every 5000 ms of music.
#include <cstdint>
#include <vector>

constexpr std::int32_t kSyncIntervalMs = 5000;

constexpr std::int32_t msFromBassBytes(std::uint64_t bytes)
{
    return static_cast<std::int32_t>(bytes * 10 / 1764);
}

constexpr std::uint64_t bassBytesFromMs(std::int32_t ms)
{
    return static_cast<std::uint64_t>(ms) * 1764 / 10;
}

constexpr unsigned int fmodSampleFromMs(std::int32_t ms)
{
    return static_cast<unsigned int>(static_cast<std::int64_t>(ms) * 441 / 10);
}

// FMOD's sync points: 5000, 10000, ... below the music's length.
std::vector<std::int32_t> fmodSyncPointTimes(std::int32_t lengthMs);

// FMOD's points are fixed at load, while the music player arms `ms` = the position playback
// continues from + 5000. The point that fires next is the first one after that position, so
// that is the time its callback must report.
constexpr std::int32_t fmodNextSyncPointMs(std::int32_t armedMs)
{
    const std::int32_t from = armedMs - kSyncIntervalMs;
    if (from < 0)
        return kSyncIntervalMs;
    return (from / kSyncIntervalMs + 1) * kSyncIntervalMs;
}
