// lf-music-synth: renders the sample show's music and writes it as OGG/Vorbis.
#include "song.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints the help text to the stream given: standard output for --help, which then exits 0, and
// standard error for usage errors, which exit 2.
void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: lf-music-synth [--loops N] OUTPUT.ogg\n"
                 "Renders the sample show's music (an original %.0f s piece, 44 100 Hz stereo) and writes\n"
                 "it as OGG/Vorbis.\n"
                 "  --loops N   play the piece N times in a row (default 1), e.g. for long test files\n"
                 "  --help      show this text\n",
                 synth::songSeconds());
}

}  // namespace

int main(int argc, char** argv)
{
    int loops = 1;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        // A trailing "--loops" with no value fails this test and falls through to the last branch,
        // because it starts with '-', so it is reported as unexpected.
        if (std::strcmp(argv[i], "--loops") == 0 && i + 1 < argc) {
            // atoi yields 0 for text that is not a number, so "--loops abc" is caught by the range
            // check below.
            loops = std::atoi(argv[++i]);
            if (loops < 1 || loops > 1000) {
                std::fprintf(stderr, "lf-music-synth: --loops wants a count from 1 to 1000, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (!output && argv[i][0] != '-') {
            output = argv[i];
        } else {
            std::fprintf(stderr, "lf-music-synth: unexpected argument \"%s\"\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    if (!output) {
        usage(stderr);
        return 2;
    }

    SF_INFO info{};
    info.samplerate = synth::kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(output, SFM_WRITE, &info);
    if (!file) {
        // Passing no file to sf_strerror reports the error left by the failed sf_open.
        std::fprintf(stderr, "lf-music-synth: %s: cannot be written: %s\n", output, sf_strerror(nullptr));
        return 1;
    }
    double quality = 0.5;
    // Vorbis quality is on libsndfile's 0..1 scale.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const synth::StereoBuffer song = synth::renderSong(loops, [](int bar, int bars) {
        // Bars count from 1 to loops × 16, so this prints once per pass: at 16, 32 and so on.
        if (bar % 16 == 0)
            std::fprintf(stderr, "lf-music-synth: rendered bar %d of %d\n", bar, bars);
    });

    std::fprintf(stderr, "lf-music-synth: encoding %s\n", output);
    // In blocks: the Vorbis encoder does not take a whole piece in one call.
    sf_count_t written = 0;
    while (written < song.frames()) {
        const sf_count_t count = std::min<sf_count_t>(4096, song.frames() - written);
        // Samples are interleaved, so frame `written` starts at float written × 2. A short write
        // stops the loop, and the check below then reports failure.
        if (sf_writef_float(file, song.samples.data() + written * 2, count) != count)
            break;
        written += count;
    }
    // The file is closed even after a failed write; exit code 1 covers both write and close
    // errors.
    const int closed = sf_close(file);
    if (written != song.frames() || closed != 0) {
        std::fprintf(stderr, "lf-music-synth: %s: writing failed\n", output);
        return 1;
    }
    return 0;
}
