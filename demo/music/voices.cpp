/*
 * Synthesises each instrument sample by sample: a render call turns its note's start and length
 * (plus a release tail) into frames, loops over them with t in seconds since the note began, and
 * adds each frame through StereoBuffer::add, which drops frames outside the buffer. The
 * oscillators, envelope and one-pole low-pass are shared helpers; each call makes its own filters,
 * so filter state starts at zero for every note. applyEcho works on the finished buffer, so it
 * belongs after all notes are rendered.
 */
#include "voices.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::int64_t frameAt(double seconds)
{
    // Rounds to the nearest frame: 0.45 s gives 19845 frames.
    return static_cast<std::int64_t>(std::llround(seconds * kRate));
}

// Naive band-limited-enough sawtooth: fine for the low and middle pitches used here.
double saw(double phase)
{
    // Phase is in cycles; its fractional part maps to -1..1, so 2.25 gives -0.5.
    return 2.0 * (phase - std::floor(phase)) - 1.0;
}

double pulse(double phase, double width)
{
    // +1 for the first `width` of each cycle, -1 for the rest.
    return phase - std::floor(phase) < width ? 1.0 : -1.0;
}

// Attack-release envelope: linear rise, held, exponential release after the note ends.
double envelope(double t, double length, double attack, double release)
{
    // Rises linearly over `attack`, holds until `length`, then decays with time constant
    // `release`: at length + release the level is about 0.37.
    if (t < attack)
        return t / attack;
    if (t < length)
        return 1.0;
    return std::exp(-(t - length) / release);
}

// One-pole low-pass filter state.
struct LowPass {
    double state = 0.0;
    double coefficient;
    // For a 1400 Hz cutoff, 2π × 1400 / 44100 ≈ 0.199, giving a coefficient of about 0.181.
    explicit LowPass(double cutoff) : coefficient(1.0 - std::exp(-kTwoPi * cutoff / kRate)) {}
    double operator()(double in)
    {
        // Each sample moves the output that fraction of the way toward the input.
        state += coefficient * (in - state);
        return state;
    }
};

}  // namespace

double frequencyOf(int midiPitch)
{
    // Pitch 69 gives 440 Hz; every 12 steps halve or double it, so 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midiPitch - 69) / 12.0);
}

void renderPad(StereoBuffer& out, const Note& note)
{
    const double frequency = frequencyOf(note.pitch);
    const double release = 0.8;
    const std::int64_t start = frameAt(note.start);
    // Four release time constants (3.2 s) leave the tail near e⁻⁴ ≈ 0.018 before it is cut.
    const std::int64_t frames = frameAt(note.length + release * 4);
    LowPass leftFilter(1400.0);
    LowPass rightFilter(1400.0);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double level = envelope(t, note.length, 0.4, release) * note.volume;
        // Three detuned saws, spread across the stereo field.
        const double a = saw(frequency * 0.997 * t);
        const double b = saw(frequency * t + 0.33);
        const double c = saw(frequency * 1.003 * t + 0.66);
        // Each side has its own filter because a filter carries state from sample to sample.
        out.add(start + i, static_cast<float>(leftFilter(a * 0.6 + b * 0.4) * level),
                static_cast<float>(rightFilter(c * 0.6 + b * 0.4) * level));
    }
}

void renderArpeggio(StereoBuffer& out, const Note& note, float pan)
{
    const double frequency = frequencyOf(note.pitch);
    const std::int64_t start = frameAt(note.start);
    const std::int64_t frames = frameAt(note.length + 0.3);
    LowPass filter(3200.0);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // exp(-9t) decays the pluck; the min() ramp reaches full level after 2.5 ms, so the note
        // does not start with a step.
        const double level = std::exp(-t * 9.0) * note.volume * std::min(1.0, t * 400.0);
        // The pulse width swings between 0.2 and 0.4 as t advances.
        const double value = filter(pulse(frequency * t, 0.3 + 0.1 * std::sin(t * 3.0))) * level;
        // A pan of 0 sends everything left, 1 everything right, linearly in between.
        out.add(start + i, static_cast<float>(value * (1.0f - pan)), static_cast<float>(value * pan));
    }
}

void renderBass(StereoBuffer& out, const Note& note)
{
    const double frequency = frequencyOf(note.pitch);
    const std::int64_t start = frameAt(note.start);
    const std::int64_t frames = frameAt(note.length + 0.05);
    LowPass filter(500.0);
    LowPass smoother(900.0);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double level = envelope(t, note.length, 0.005, 0.02) * note.volume;
        // The sine runs at half the frequency, an octave under the saw.
        const double body = saw(frequency * t) * 0.7 + std::sin(kTwoPi * frequency * 0.5 * t) * 0.5;
        const auto value = static_cast<float>(smoother(filter(body)) * level);
        out.add(start + i, value, value);
    }
}

void renderLead(StereoBuffer& out, const Note& note)
{
    const double frequency = frequencyOf(note.pitch);
    const std::int64_t start = frameAt(note.start);
    const std::int64_t frames = frameAt(note.length + 0.25);
    // Phase is accumulated rather than taken as frequency × t, because vibrato changes the
    // frequency and a product would jump.
    double phase = 0.0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Vibrato sets in after the attack, as a player would.
        const double vibrato = 1.0 + 0.006 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t * 4.0);
        phase += frequency * vibrato / kRate;
        const double tone = std::sin(kTwoPi * phase) + 0.25 * std::sin(2 * kTwoPi * phase) + 0.1 * std::sin(3 * kTwoPi * phase);
        const double level = envelope(t, note.length, 0.02, 0.08) * note.volume;
        const auto value = static_cast<float>(tone * level);
        out.add(start + i, value * 0.9f, value);
    }
}

void renderKick(StereoBuffer& out, double start, float volume)
{
    const std::int64_t first = frameAt(start);
    double phase = 0.0;
    for (std::int64_t i = 0; i < frameAt(0.45); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch falls from 155 Hz toward 45 Hz at exp(-30t), with a separate amplitude decay
        // of exp(-7t).
        phase += (45.0 + 110.0 * std::exp(-t * 30.0)) / kRate;
        const auto value = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 7.0) * volume);
        out.add(first + i, value, value);
    }
}

void renderHat(StereoBuffer& out, double start, float volume, std::uint32_t seed)
{
    const std::int64_t first = frameAt(start);
    // The seed is scrambled before the generator runs, so each hit gets its own noise, and the
    // same seed repeats the same noise.
    std::uint32_t noise = seed * 2654435761u + 1;
    double previous = 0.0;
    for (std::int64_t i = 0; i < frameAt(0.08); ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits divided by 2²³ give 0..2, shifted to -1..1.
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        // The difference of successive samples keeps only the hiss.
        const double bright = white - previous;
        previous = white;
        const auto value = static_cast<float>(bright * std::exp(-t * 60.0) * volume);
        out.add(first + i, value * 0.8f, value);
    }
}

void applyEcho(StereoBuffer& buffer, double delay, float feedback, float mix)
{
    const std::int64_t leftDelay = frameAt(delay);
    // The right side uses 1.5 times the left delay: 0.3 s gives 13230 frames left and 19845 right.
    const std::int64_t rightDelay = frameAt(delay * 1.5);
    std::vector<float> wet(buffer.samples.size(), 0.0f);
    for (std::int64_t i = 0; i < buffer.frames(); ++i) {
        const auto at = [&](std::int64_t frame, int side) { return static_cast<std::size_t>(frame * 2 + side); };
        if (i >= leftDelay)
            wet[at(i, 0)] = buffer.samples[at(i - leftDelay, 0)] + wet[at(i - leftDelay, 0)] * feedback;
        if (i >= rightDelay)
            wet[at(i, 1)] = buffer.samples[at(i - rightDelay, 1)] + wet[at(i - rightDelay, 1)] * feedback;
    }
    // The wet signal is mixed in only after it is complete, so the echo loop always reads the
    // unchanged dry samples.
    for (std::size_t i = 0; i < wet.size(); ++i)
        buffer.samples[i] += wet[i] * mix;
}

}  // namespace synth
