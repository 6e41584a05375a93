/*
 * State holds every ffmpeg object of one output file. The constructor creates the container, the
 * video and audio encoders with their streams, then opens the file and writes its header. addFrame
 * converts and encodes a picture, and addSound resamples into a FIFO. After each, encodeSound
 * passes only whole codec frames, never past the end of the frames added so far. finish flushes
 * the resampler, pads with silence, sends the short last sound frame, drains both codecs and
 * writes the trailer.
 */
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

std::string describe(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// These are unique_ptr deleters for ffmpeg free functions, which take the pointer's address and
// null it.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

}  // namespace

struct VideoEncoder::State {
    std::string shownName;
    VideoSettings settings;
    AVFormatContext* format = nullptr;
    // Set while format->pb is open, so the destructor closes a file that finish did not complete;
    // finish clears it after closing.
    bool fileOpen = false;
    CodecContext video, audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    Frame picture = Frame(av_frame_alloc());
    Frame sound = Frame(av_frame_alloc());
    Packet packet = Packet(av_packet_alloc());
    long frames = 0;
    std::int64_t soundSamples = 0;  // codec-rate samples handed to the audio codec

    [[noreturn]] void fail(const std::string& what, int error) const
    {
        throw std::runtime_error(shownName + ": " + what + (error ? ": " + describe(error) : ""));
    }
    void check(int result, const std::string& what) const
    {
        if (result < 0)
            fail(what, result);
    }

    void openVideo();
    void openAudio();
    void drain(AVCodecContext* codec, AVStream* stream);
    void send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    void encodeSound(std::int64_t upTo, bool last);
    // Gives the sample count at the codec rate where frame `count` ends, rounded to the nearest:
    // at 48000 Hz and 60 fps, 3 frames end at 2400.
    std::int64_t soundEndOfFrames(long count) const
    {
        return av_rescale(count, audio->sample_rate, settings.fps);
    }
    ~State();
};

VideoEncoder::State::~State()
{
    sws_freeContext(scaler);
    swr_free(&resampler);
    if (fifo)
        av_audio_fifo_free(fifo);
    if (fileOpen)
        avio_closep(&format->pb);
    avformat_free_context(format);
}

void VideoEncoder::State::openVideo()
{
    const bool webm = settings.container == Container::webm;
    const char* name = webm ? "libvpx-vp9" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        fail(std::string("this ffmpeg has no ") + name + " encoder", 0);
    video.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = video.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, settings.fps};
    c->framerate = AVRational{settings.fps, 1};
    // Sets a keyframe at least every two seconds: every 120 frames at 60 fps.
    c->gop_size = settings.fps * 2;
    // The scaler converts with the BT.601 matrix to limited range; the file says so.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    // A fixed thread count: the same options give the same bytes on every run.
    c->thread_count = 2;
    // Containers that store codec setup in their header need it as extradata rather than inside
    // the stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int crf = settings.crf.value_or(webm ? 32 : 20);
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "crf", crf, 0);
    if (webm) {
        // With the bit rate 0, libvpx-vp9 encodes to the crf quality alone.
        c->bit_rate = 0;  // constant quality
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set_int(&options, "cpu-used", 8, 0);
        av_dict_set_int(&options, "row-mt", 1, 0);
    } else {
        av_dict_set(&options, "preset", "veryfast", 0);
    }
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    check(opened, std::string("cannot open the ") + name + " encoder");
    videoStream = avformat_new_stream(format, nullptr);
    check(avcodec_parameters_from_context(videoStream->codecpar, c), "video stream");
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;
    scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width,
                            settings.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = settings.width;
    picture->height = settings.height;
    // Allocated once and reused for every frame; addFrame makes it writable first.
    check(av_frame_get_buffer(picture.get(), 0), "frame buffer");
}

void VideoEncoder::State::openAudio()
{
    const bool webm = settings.container == Container::webm;
    const char* name = webm ? "libopus" : "aac";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        fail(std::string("this ffmpeg has no ") + name + " encoder", 0);
    audio.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio.get();
    // Opus runs at 48 kHz only; AAC keeps the run's own rate.
    c->sample_rate = webm ? 48000 : settings.sampleRate;
    // Opus takes interleaved float and AAC planar float; the FIFO and resampler use the same
    // format.
    c->sample_fmt = webm ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    c->bit_rate = webm ? 128000 : 192000;
    c->time_base = AVRational{1, c->sample_rate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), std::string("cannot open the ") + name + " encoder");
    audioStream = avformat_new_stream(format, nullptr);
    check(avcodec_parameters_from_context(audioStream->codecpar, c), "audio stream");
    audioStream->time_base = c->time_base;

    AVChannelLayout input{};
    av_channel_layout_default(&input, settings.channels);
    // Converts interleaved 16-bit samples at the run's rate and channel count into the codec's
    // layout, format and rate.
    check(swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &input,
                              AV_SAMPLE_FMT_S16, settings.sampleRate, 0, nullptr),
          "resampler");
    check(swr_init(resampler), "resampler");
    fifo = av_audio_fifo_alloc(c->sample_fmt, settings.channels, 4096);
}

void VideoEncoder::State::drain(AVCodecContext* codec, AVStream* stream)
{
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet.get());
        // EAGAIN means the codec needs more input; EOF comes once a flush with a null frame is
        // fully drained.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        check(received, "encoding");
        // Every picture lasts one frame, the last one too (a container would otherwise cut it).
        if (codec == video.get() && packet->duration == 0)
            packet->duration = 1;
        // Packets carry codec time-base stamps. The stream's time base can differ, since the muxer
        // may change it when writing the header.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(format, packet.get()), "cannot write");
    }
}

void VideoEncoder::State::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    // A null frame starts the codec's flush, and drain then collects every remaining packet up to
    // EOF.
    check(avcodec_send_frame(codec, frame), "encoding");
    drain(codec, stream);
}

// Encodes whole codec frames of sound up to `upTo` samples of the track; only the track's
// last frame may be short.
void VideoEncoder::State::encodeSound(std::int64_t upTo, bool last)
{
    AVCodecContext* c = audio.get();
    for (;;) {
        // Takes the smallest of a full codec frame, what is left up to upTo, and what the FIFO
        // holds. With a frame size of 1024, upTo 2400, 2048 samples sent and 1500 queued, count is
        // 352, so nothing is sent unless last.
        const int count = int(std::min<std::int64_t>({c->frame_size, upTo - soundSamples,
                                                      av_audio_fifo_size(fifo)}));
        if (count <= 0 || (count < c->frame_size && !last))
            return;
        // A fresh buffer for each frame, since the codec may still hold a reference to the
        // previous one.
        av_frame_unref(sound.get());
        sound->nb_samples = count;
        sound->format = c->sample_fmt;
        sound->sample_rate = c->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &c->ch_layout);
        check(av_frame_get_buffer(sound.get(), 0), "sound buffer");
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count);
        sound->pts = soundSamples;
        soundSamples += count;
        send(c, audioStream, sound.get());
    }
}

VideoEncoder::VideoEncoder(const std::string& path, const std::string& shownName,
                           const VideoSettings& settings)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.shownName = shownName;
    s.settings = settings;
    const char* formatName = settings.container == Container::mp4 ? "mp4"
                             : settings.container == Container::mkv ? "matroska" : "webm";
    s.check(avformat_alloc_output_context2(&s.format, nullptr, formatName, path.c_str()),
            "cannot set up the file");
    // Both streams must exist before the header is written, so the codecs are opened before the
    // file.
    s.openVideo();
    s.openAudio();
    s.check(avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot write");
    s.fileOpen = true;
    s.check(avformat_write_header(s.format, nullptr), "cannot write");
}

// Defined here, where State is complete, so unique_ptr can delete it.
VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addFrame(const std::uint8_t* rgba)
{
    State& s = *state_;
    // The encoder may still reference the last picture's buffer; av_frame_make_writable then gives
    // the frame a buffer of its own, so the scaler never overwrites a frame in use.
    s.check(av_frame_make_writable(s.picture.get()), "frame buffer");
    const std::uint8_t* planes[1] = {rgba};
    const int strides[1] = {s.settings.width * 4};
    sws_scale(s.scaler, planes, strides, 0, s.settings.height, s.picture->data, s.picture->linesize);
    s.picture->pts = s.frames++;
    s.send(s.video.get(), s.videoStream, s.picture.get());
    // Sound is encoded up to the end of the frame just added, which keeps the tracks interleaved
    // and the audio never ahead of the video.
    s.encodeSound(s.soundEndOfFrames(s.frames), false);
}

void VideoEncoder::addSound(const std::int16_t* samples, int frames)
{
    State& s = *state_;
    // Gives an upper bound on the output, including what the resampler buffered from earlier
    // calls. At least 1 sample is allocated, so a zero bound still gets a buffer.
    const int room = swr_get_out_samples(s.resampler, frames);
    std::vector<std::uint8_t*> planes(std::size_t(s.settings.channels), nullptr);
    int lineSize = 0;
    s.check(av_samples_alloc(planes.data(), &lineSize, s.settings.channels, std::max(room, 1),
                             s.audio->sample_fmt, 0),
            "sound buffer");
    const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
    const int converted = swr_convert(s.resampler, planes.data(), room, &input, frames);
    if (converted > 0)
        av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()), converted);
    // planes[0] owns the single allocation behind every plane. It is freed before the check, so a
    // failed conversion leaks nothing.
    av_freep(&planes[0]);
    s.check(converted, "resampling");
    s.encodeSound(s.soundEndOfFrames(s.frames), false);
}

void VideoEncoder::finish()
{
    State& s = *state_;
    // What the resampler still holds, then silence up to the end of the last frame.
    std::vector<std::uint8_t*> planes(std::size_t(s.settings.channels), nullptr);
    int lineSize = 0;
    const int room = 4096;
    s.check(av_samples_alloc(planes.data(), &lineSize, s.settings.channels, room,
                             s.audio->sample_fmt, 0), "sound buffer");
    // A null input drains the samples the resampler held back, up to 4096 of them.
    const int flushed = swr_convert(s.resampler, planes.data(), room, nullptr, 0);
    if (flushed > 0)
        av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()), flushed);
    const std::int64_t end = s.soundEndOfFrames(s.frames);
    // The same buffer now holds silence, written in chunks of at most 4096 until the FIFO reaches
    // end. With end 2400, 2048 samples sent and 200 queued, 152 samples of silence go in.
    av_samples_set_silence(planes.data(), 0, room, s.settings.channels, s.audio->sample_fmt);
    while (s.soundSamples + av_audio_fifo_size(s.fifo) < end) {
        const std::int64_t missing = end - s.soundSamples - av_audio_fifo_size(s.fifo);
        av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes.data()),
                            int(std::min<std::int64_t>(missing, room)));
    }
    av_freep(&planes[0]);
    // Sends the rest up to end, the last frame possibly short; anything queued beyond end is never
    // encoded.
    s.encodeSound(end, true);
    s.send(s.video.get(), s.videoStream, nullptr);
    s.send(s.audio.get(), s.audioStream, nullptr);
    s.check(av_write_trailer(s.format), "cannot complete the file");
    s.check(avio_closep(&s.format->pb), "cannot complete the file");
    // Cleared so the destructor does not close the file again.
    s.fileOpen = false;
}

long VideoEncoder::frameCount() const
{
    return state_->frames;
}
