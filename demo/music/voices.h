#pragma once
// The synthesiser's instruments. Each renders one note into a stereo float buffer (44 100 Hz,
// interleaved), adding to what is there, so the song is a sum of independent notes.
#include <cstdint>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

struct StereoBuffer {
    std::vector<float> samples;  // interleaved left/right
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
    void add(std::int64_t frame, float left, float right)
    {
        if (frame < 0 || frame >= frames())
            return;
        samples[static_cast<std::size_t>(frame * 2)] += left;
        samples[static_cast<std::size_t>(frame * 2 + 1)] += right;
    }
};

// A note: when it starts and how long it is held, in seconds; pitch as a MIDI number.
struct Note {
    double start;
    double length;
    int pitch;
    float volume;
};

double frequencyOf(int midiPitch);

void renderPad(StereoBuffer& out, const Note& note);
void renderArpeggio(StereoBuffer& out, const Note& note, float pan);
void renderBass(StereoBuffer& out, const Note& note);
void renderLead(StereoBuffer& out, const Note& note);
void renderKick(StereoBuffer& out, double start, float volume);
void renderHat(StereoBuffer& out, double start, float volume, std::uint32_t seed);

// A feedback echo over the whole buffer (delay in seconds, feedback 0..1), the right side
// a little later than the left for width.
void applyEcho(StereoBuffer& buffer, double delay, float feedback, float mix);

}  // namespace synth
