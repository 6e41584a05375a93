#pragma once
// "Lumen Drift": the sample show's music, an original 16-bar piece at 128 beats per minute
// (30 s), in A minor over the chords Am - F - C - G. Intro of pad and arpeggio, then kick
// and bass, then hats and the lead melody, and a last bar that fades out.
#include "voices.h"

#include <functional>

namespace synth {

constexpr double kBeatsPerMinute = 128.0;
constexpr int kBars = 16;

// Seconds of one pass through the piece.
double songSeconds();

// Renders `loops` passes one after another; reports each finished bar (0..total) to
// `progress` when given.
StereoBuffer renderSong(int loops, const std::function<void(int bar, int bars)>& progress);

}  // namespace synth
