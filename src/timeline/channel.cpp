/*
 * Holds the eight-slot channel table and its three passes: the activity test used by the end rule,
 * the per-frame draw-or-expire pass, and the reset that runs before the commands are destroyed.
 */
#include "timeline/channel.h"

#include "timeline/effect.h"
#include "timeline/wrapping_time.h"

std::array<Channel, channelCount> channels;

bool anyChannelActive()
{
    for (const Channel& channel : channels) {
        if (channel.active) {
            return true;
        }
    }
    return false;
}

void runChannels(std::int32_t now)
{
    for (std::int32_t index = channelCount - 1; index >= 0; --index) {
        Channel& channel = channels[index];
        if (!channel.active || !channel.enabled) {
            continue;
        }
        if (channel.effect && now < channel.effect->end) {
            channel.effect->render(wrappingSubtract(now, channel.effect->start));
            continue;
        }
        if (channel.effect) {
            channel.effect->release();
        }
        // This runs even when no effect was set, so an active channel with no effect simply goes
        // inactive on its next pass.
        channel.effect = nullptr;
        channel.active = false;
    }
}

void resetChannels()
{
    channels.fill(Channel{});
}
