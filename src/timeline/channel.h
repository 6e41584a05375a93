#pragma once
// The channel table: exactly eight slots, each running at most one effect. It exists from
// program start (inactive, enabled, empty) to exit and never grows or shrinks. Commands write
// into it when they fire; the main loop draws it once per rendered frame. Channels only point
// at their effects: the Animate command that created an effect owns it.
#include <array>
#include <cstdint>

class Effect;

struct Channel {
    // An effect has been started here and has not yet expired.
    bool active = false;
    // The channel may draw (EnableChannel).
    bool enabled = true;
    Effect* effect = nullptr;
};

inline constexpr std::int32_t channelCount = 8;

extern std::array<Channel, channelCount> channels;

// Channel indices are tested as unsigned, so negative values fail too.
inline bool isChannelIndex(std::int32_t index)
{
    return static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(channelCount);
}

// True when at least one channel is active; the enabled flag is not looked at.
bool anyChannelActive();

// One rendered frame's channel pass, from channel 7 down to 0, so lower channels draw over
// higher ones on a shared target. An active and enabled channel renders its effect with the
// elapsed time while now is before the effect's end, and otherwise releases it and becomes
// inactive (the effect itself lives on with its command). A disabled channel keeps its effect
// untouched: it neither draws nor expires.
void runChannels(std::int32_t now);

// Every channel back to inactive, enabled and empty: shutdown empties the table before the
// commands (and their effects) are destroyed.
void resetChannels();
