#include "song.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {
namespace {

constexpr double kBeat = 60.0 / kBeatsPerMinute;
constexpr double kBar = 4 * kBeat;
constexpr int kRest = -1;

// Chord roots (MIDI) and triads, one chord a bar, four bars a phrase.
struct Chord {
    int root;
    std::array<int, 3> triad;
};
constexpr std::array<Chord, 4> kChords{{
    {45, {57, 60, 64}},  // A minor
    {41, {53, 57, 60}},  // F major
    {48, {55, 60, 64}},  // C major
    {43, {55, 59, 62}},  // G major
}};

// The lead melody in eighth notes over one phrase (four bars); a negative pitch rests and
// a zero holds the previous note.
constexpr std::array<int, 32> kMelody{
    76, 0, 72, 74, 76, 0, 79, 0,     // over A minor
    77, 0, 76, 72, 69, 0, kRest, 72, // over F
    72, 74, 76, 0, 79, 0, 84, 0,     // over C
    83, 0, 79, 0, 74, 76, 74, 0,     // over G
};
// The answering phrase: the same shape, closing on the tonic.
constexpr std::array<int, 32> kAnswer{
    76, 0, 72, 74, 76, 0, 81, 0,
    79, 0, 77, 76, 72, 0, kRest, 69,
    72, 0, 76, 79, 84, 0, 83, 81,
    79, 0, 76, 74, 71, 0, 69, 0,
};

void addMelody(StereoBuffer& out, double phraseStart, const std::array<int, 32>& line, float volume)
{
    const double eighth = kBeat / 2;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] <= 0)
            continue;
        std::size_t held = 1;
        while (i + held < line.size() && line[i + held] == 0)
            ++held;
        renderLead(out, {phraseStart + static_cast<double>(i) * eighth, static_cast<double>(held) * eighth * 0.9, line[i], volume});
    }
}

void addBar(StereoBuffer& out, int bar, double barStart)
{
    const Chord& chord = kChords[static_cast<std::size_t>(bar % 4)];
    const bool drums = bar >= 4;
    const bool full = bar >= 8;

    for (const int pitch : chord.triad)
        renderPad(out, {barStart, kBar * 0.95, pitch, 0.1f});

    // Sixteenth-note arpeggio up and down the chord, an octave above the pad.
    constexpr std::array<int, 8> kOrder{0, 1, 2, 1, 0, 2, 1, 2};
    for (int step = 0; step < 16; ++step) {
        const int pitch = chord.triad[static_cast<std::size_t>(kOrder[static_cast<std::size_t>(step % 8)])] + 12;
        const float pan = step % 2 ? 0.7f : 0.3f;
        renderArpeggio(out, {barStart + step * kBeat / 4, kBeat / 4, pitch, full ? 0.05f : 0.1f}, pan);
    }

    if (!drums)
        return;
    for (int beat = 0; beat < 4; ++beat) {
        renderKick(out, barStart + beat * kBeat, 0.55f);
        // Bass: root on the beat, octave on the off-beat.
        renderBass(out, {barStart + beat * kBeat, kBeat / 2 * 0.8, chord.root, 0.22f});
        renderBass(out, {barStart + (beat + 0.5) * kBeat, kBeat / 2 * 0.6, chord.root + 12, 0.16f});
        if (full) {
            renderHat(out, barStart + (beat + 0.5) * kBeat, 0.22f, static_cast<std::uint32_t>(bar * 8 + beat));
            renderHat(out, barStart + (beat + 0.75) * kBeat, 0.1f, static_cast<std::uint32_t>(bar * 8 + beat + 4));
        }
    }
}

}  // namespace

double songSeconds()
{
    return kBars * kBar;
}

StereoBuffer renderSong(int loops, const std::function<void(int bar, int bars)>& progress)
{
    loops = std::max(1, loops);
    StereoBuffer out;
    // A little room after the last bar for the release tails.
    out.samples.assign(static_cast<std::size_t>(std::llround((songSeconds() * loops + 1.0) * kRate)) * 2, 0.0f);
    for (int loop = 0; loop < loops; ++loop) {
        const double loopStart = loop * songSeconds();
        for (int bar = 0; bar < kBars; ++bar) {
            addBar(out, bar, loopStart + bar * kBar);
            if (progress)
                progress(loop * kBars + bar + 1, loops * kBars);
        }
        addMelody(out, loopStart + 8 * kBar, kMelody, 0.11f);
        addMelody(out, loopStart + 12 * kBar, kAnswer, 0.11f);
    }
    applyEcho(out, kBeat * 0.75, 0.35f, 0.3f);

    // The last bar fades out; then soft clipping keeps peaks round instead of wrapping.
    const double end = songSeconds() * loops;
    for (std::int64_t i = 0; i < out.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double fade = std::clamp((end - t) / kBar, 0.0, 1.0);
        for (int side = 0; side < 2; ++side) {
            float& sample = out.samples[static_cast<std::size_t>(i * 2 + side)];
            sample = static_cast<float>(std::tanh(sample * 1.2) * fade);
        }
    }
    out.samples.resize(static_cast<std::size_t>(std::llround(end * kRate)) * 2);
    return out;
}

}  // namespace synth
