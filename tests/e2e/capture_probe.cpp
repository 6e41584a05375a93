// lf_capture_probe: reads a video back through libavformat and libavcodec for the capture
// tests, and compares it with the player's own PNG and WAV capture of the same run.
//
//   info VIDEO              "<streams> <video frames> <W>x<H> <frame rate> <duration s>
//                            <sample rate> <sound frames decoded>"
//   frames VIDEO DIR FIRST  "<frames compared> <lowest PSNR in dB>": decoded frame i against
//                            DIR/frame_<FIRST+i>.png, over the RGB channels (99 when equal)
//   sound VIDEO WAV FIRST COUNT  "<sound frames compared> <SNR in dB>": at most COUNT frames
//                            of the decoded sound against the WAV from its sound frame FIRST on
//   digest VIDEO            a hash of every decoded picture, to compare two files' frames
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <sndfile.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every failure ends the process with status 1 and a prefixed message on stderr, so no command
// prints a partial result.
[[noreturn]] void die(const std::string& text)
{
    std::fprintf(stderr, "lf_capture_probe: %s\n", text.c_str());
    std::exit(1);
}

struct Decoded {
    int streams = 0;
    int width = 0, height = 0;
    AVRational rate{0, 1};
    double duration = 0;
    int sampleRate = 0;
    // Counts decoded pictures only, because audio frames go into left instead.
    long frames = 0;
    std::vector<float> left;  // the first channel of the decoded sound
};

// Decodes every packet of the file; each picture goes to onPicture as RGB24.
Decoded decode(const char* path, const std::function<void(const std::vector<std::uint8_t>&, const AVFrame&)>& onPicture)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
        die(std::string("cannot read ") + path);
    Decoded result;
    result.streams = int(format->nb_streams);
    // The container duration is in AV_TIME_BASE units, which are microseconds, so dividing gives
    // seconds.
    result.duration = double(format->duration) / AV_TIME_BASE;
    // One codec context per stream, indexed like the streams, so each packet's stream_index picks
    // its decoder.
    std::vector<AVCodecContext*> codecs(format->nb_streams, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        codecs[i] = avcodec_alloc_context3(avcodec_find_decoder(p->codec_id));
        avcodec_parameters_to_context(codecs[i], p);
        codecs[i]->thread_count = 1;
        if (avcodec_open2(codecs[i], nullptr, nullptr) < 0)
            die("no decoder");
        // With several video streams, the size and rate of the last one in the loop win.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            result.width = p->width;
            result.height = p->height;
            result.rate = format->streams[i]->r_frame_rate;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            result.sampleRate = p->sample_rate;
        }
    }
    // The scaler is reused through sws_getCachedContext, which builds a new one only when the size
    // or pixel format changes.
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgb;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready: audio samples are appended to left, and pictures
    // are converted and passed on.
    const auto take = [&](AVCodecContext* codec) {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
                for (int s = 0; s < frame->nb_samples; ++s)
                    result.left.push_back(reinterpret_cast<const float*>(frame->extended_data[0])[s]);
                continue;
            }
            ++result.frames;
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            // Rows are packed tightly, width * 3 bytes with no padding, which is the layout the
            // PSNR loop and the digest index by; for example, 640 x 360 gives 691200 bytes.
            rgb.resize(std::size_t(frame->width) * frame->height * 3);
            std::uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            // The same rgb buffer is overwritten for the next picture, so a callback must copy
            // whatever it keeps.
            onPicture(rgb, *frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        AVCodecContext* codec = codecs[std::size_t(packet->stream_index)];
        // The packet is unreferenced right after sending, so the one AVPacket can be reused by the
        // next av_read_frame.
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        take(codec);
    }
    for (AVCodecContext* codec : codecs) {
        // A null packet puts the decoder into draining mode, so take collects the frames it still
        // holds before the context is freed.
        avcodec_send_packet(codec, nullptr);
        take(codec);
        avcodec_free_context(&codec);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    avformat_close_input(&format);
    return result;
}

int info(const char* video)
{
    // Only the figures are wanted, so pictures go to a callback that ignores them.
    const Decoded d = decode(video, [](const auto&, const auto&) {});
    // The last field is the number of sound frames decoded, taken from left.size().
    std::printf("%d %ld %dx%d %d/%d %.3f %d %zu\n", d.streams, d.frames, d.width, d.height, d.rate.num,
                d.rate.den, d.duration, d.sampleRate, d.left.size());
    return 0;
}

int frames(const char* video, const std::string& folder, long first)
{
    // index starts at FIRST, so decoded frame i is compared with frame_<FIRST+i>.png.
    long index = first, compared = 0;
    double lowest = 99;
    decode(video, [&](const std::vector<std::uint8_t>& rgb, const AVFrame& frame) {
        char name[32];
        // The number is padded to six digits: FIRST 5 gives "/frame_000005.png".
        std::snprintf(name, sizeof name, "/frame_%06ld.png", index++);
        int w = 0, h = 0, n = 0;
        // The PNG is loaded with three channels forced, so its bytes line up with rgb one for one.
        stbi_uc* png = stbi_load((folder + name).c_str(), &w, &h, &n, 3);
        // A missing picture, or one whose size differs from the decoded frame, ends the run.
        if (!png || w != frame.width || h != frame.height)
            die("no picture of the frame's size: " + folder + name);
        double squares = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i)
            squares += (double(rgb[i]) - png[i]) * (double(rgb[i]) - png[i]);
        stbi_image_free(png);
        // The mean is taken over every channel value, width * height * 3 of them.
        const double mse = squares / double(rgb.size());
        // PSNR is 10 log10(255²/MSE); an MSE of 1 gives about 48.1 dB. Equal frames count as 99,
        // and since lowest starts at 99, a video with no pictures also prints 99.
        lowest = std::min(lowest, mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
        ++compared;
    });
    std::printf("%ld %.1f\n", compared, lowest);
    return 0;
}

int sound(const char* video, const char* wav, long first, std::size_t count)
{
    const Decoded d = decode(video, [](const auto&, const auto&) {});
    SF_INFO format{};
    SNDFILE* file = sf_open(wav, SFM_READ, &format);
    if (!file)
        die(std::string("cannot read ") + wav);
    // Holds all channels interleaved, frames * channels floats.
    std::vector<float> samples(std::size_t(format.frames) * std::size_t(format.channels));
    sf_readf_float(file, samples.data(), format.frames);
    sf_close(file);
    double signal = 0, noise = 0;
    std::size_t compared = 0;
    // Stops at COUNT, at the end of the decoded sound or at the end of the WAV, whichever comes
    // first; the decoded sound is read from its start and the WAV from its frame FIRST.
    for (; compared < count && compared < d.left.size() && first + long(compared) < format.frames; ++compared) {
        // Only the first channel of each WAV frame is used, at (FIRST + i) * channels.
        const double reference = samples[(std::size_t(first) + compared) * std::size_t(format.channels)];
        signal += reference * reference;
        noise += (reference - d.left[compared]) * (reference - d.left[compared]);
    }
    // SNR is 10 log10(signal/noise), so a signal 100 times the noise prints 20.0; zero noise
    // prints 99.
    std::printf("%zu %.1f\n", compared, noise == 0 ? 99.0 : 10 * std::log10(signal / noise));
    return 0;
}

int digest(const char* video)
{
    // 64-bit FNV-1a over every byte of every picture in decode order, so the digest depends on the
    // pixels and on the order of the frames.
    std::uint64_t hash = 1469598103934665603ull;
    decode(video, [&](const std::vector<std::uint8_t>& rgb, const AVFrame&) {
        for (std::uint8_t byte : rgb)
            hash = (hash ^ byte) * 1099511628211ull;
    });
    // Always printed as 16 zero-padded hex digits.
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Only the libraries' errors reach stderr, which keeps the printed figures alone on stdout.
    av_log_set_level(AV_LOG_ERROR);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "info" && argc == 3)
        return info(argv[2]);
    if (command == "frames" && argc == 5)
        return frames(argv[2], argv[3], std::atol(argv[4]));
    if (command == "sound" && argc == 6)
        return sound(argv[2], argv[3], std::atol(argv[4]), std::size_t(std::atol(argv[5])));
    if (command == "digest" && argc == 3)
        return digest(argv[2]);
    die("usage: info VIDEO | frames VIDEO DIR FIRST | sound VIDEO WAV FIRST COUNT | digest VIDEO");
}
