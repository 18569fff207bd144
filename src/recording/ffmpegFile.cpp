#include "recording/ffmpegFile.h"

#ifdef ROMSONG_FFMPEG

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

// FFmpeg's libraries are loaded when a run first meets a phone's recording: every other run,
// a conversion above all, would pay the loader for them and the hundred libraries they
// bring (some 25 ms) at its start. The calls the program makes, by the library that has them:
#define FFMPEG_CALLS(call) \
    /* libavutil */ call(avutil, av_channel_layout_compare) call(avutil, av_channel_layout_copy) call(avutil, av_channel_layout_default) call(avutil, av_channel_layout_uninit) call(avutil, av_frame_alloc) call(avutil, av_frame_free) call(avutil, av_log_set_level) call(avutil, av_strerror) \
    /* libavcodec */ call(avcodec, av_packet_alloc) call(avcodec, av_packet_free) call(avcodec, av_packet_unref) call(avcodec, avcodec_alloc_context3) call(avcodec, avcodec_free_context) call(avcodec, avcodec_open2) call(avcodec, avcodec_parameters_to_context) call(avcodec, avcodec_receive_frame) call(avcodec, avcodec_send_packet) \
    /* libavformat */ call(avformat, av_find_best_stream) call(avformat, av_read_frame) call(avformat, avformat_close_input) call(avformat, avformat_find_stream_info) call(avformat, avformat_open_input) \
    /* libswresample */ call(swresample, swr_alloc_set_opts2) call(swresample, swr_convert) call(swresample, swr_free) call(swresample, swr_get_out_samples) call(swresample, swr_init)

struct Ffmpeg {
#define FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    FFMPEG_CALLS(FFMPEG_POINTER)
#undef FFMPEG_POINTER
};

Ffmpeg ff;

bool loadFfmpeg(std::string& why) {
    return loadCallsOnce(ff, "FFmpeg's libraries", [](std::string& failure) {
        void* avutil = openLibrary(ROMSONG_AVUTIL_LIBRARY, failure);
        void* avcodec = avutil ? openLibrary(ROMSONG_AVCODEC_LIBRARY, failure) : nullptr;
        void* avformat = avcodec ? openLibrary(ROMSONG_AVFORMAT_LIBRARY, failure) : nullptr;
        void* swresample = avformat ? openLibrary(ROMSONG_SWRESAMPLE_LIBRARY, failure) : nullptr;
        bool loaded = swresample != nullptr;
#define FFMPEG_LOAD(library, name) loaded = loaded && loadCall(library, #name, ff.name, failure);
        FFMPEG_CALLS(FFMPEG_LOAD)
#undef FFMPEG_LOAD
        return loaded;
    }, why);
}

}  // namespace

struct MediaFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;            // the audio stream decoded
    bool flushed = false;       // every packet has been sent; the decoder gives what it still holds
    // The decoder's samples as interleaved floats at the stream's rate and channels. The
    // conversion is set up for the first frame and anew when a frame differs from it.
    SwrContext* converter = nullptr;
    AVChannelLayout layout{};   // the stream's channels, which every frame is given in
    int rate = 0;
    AVChannelLayout inLayout{}; // the frames the converter is set up for
    int inFormat = -1, inRate = 0;
    std::vector<float> ready;   // converted, not yet read
    size_t readyAt = 0;
};

void MediaFileCloser::operator()(MediaFile* file) const {
    ff.swr_free(&file->converter);
    ff.av_channel_layout_uninit(&file->layout);
    ff.av_channel_layout_uninit(&file->inLayout);
    ff.av_frame_free(&file->frame);
    ff.av_packet_free(&file->packet);
    ff.avcodec_free_context(&file->codec);
    ff.avformat_close_input(&file->format);
    delete file;
}

bool readsMediaFiles() {
    std::string why;
    return loadFfmpeg(why);
}

namespace {

std::string errorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.av_strerror(error, text, sizeof text);
    return text;
}

// A layout whose channels are only counted is taken in the usual order for that count,
// which the converter can map.
void copyLayout(AVChannelLayout& to, const AVChannelLayout& from) {
    ff.av_channel_layout_uninit(&to);
    if (from.order == AV_CHANNEL_ORDER_UNSPEC) {
        ff.av_channel_layout_default(&to, from.nb_channels);
    } else {
        ff.av_channel_layout_copy(&to, &from);
    }
}

// Opens the decoder of the file's audio stream; the reason when there is none.
std::string openDecoder(MediaFile& file) {
    const AVCodec* decoder = nullptr;
    file.stream = ff.av_find_best_stream(file.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (file.stream == AVERROR_STREAM_NOT_FOUND) return "it holds no audio";
    if (file.stream < 0) return "no decoder for its audio";
    file.codec = ff.avcodec_alloc_context3(decoder);
    file.packet = ff.av_packet_alloc();
    file.frame = ff.av_frame_alloc();
    if (!file.codec || !file.packet || !file.frame) return errorText(AVERROR(ENOMEM));
    int error = ff.avcodec_parameters_to_context(file.codec, file.format->streams[file.stream]->codecpar);
    if (error >= 0) error = ff.avcodec_open2(file.codec, decoder, nullptr);
    if (error < 0) return errorText(error);
    if (file.codec->ch_layout.nb_channels < 1) return "its audio has no channels";
    copyLayout(file.layout, file.codec->ch_layout);
    file.rate = file.codec->sample_rate;
    return "";
}

// The next decoded frame into file.frame; false once the samples end. A packet the
// decoder refuses (damaged) is left out.
bool decodeFrame(MediaFile& file) {
    while (true) {
        int got = ff.avcodec_receive_frame(file.codec, file.frame);
        if (got >= 0) return true;
        if (got != AVERROR(EAGAIN) || file.flushed) return false;
        if (ff.av_read_frame(file.format, file.packet) < 0) {
            file.flushed = true;
            ff.avcodec_send_packet(file.codec, nullptr);
            continue;
        }
        if (file.packet->stream_index == file.stream) ff.avcodec_send_packet(file.codec, file.packet);
        ff.av_packet_unref(file.packet);
    }
}

// Sets the converter up for frames like file.frame, unless it already is.
bool prepareConverter(MediaFile& file) {
    const AVFrame& frame = *file.frame;
    AVChannelLayout in{};
    copyLayout(in, frame.ch_layout);
    bool same = file.converter && frame.format == file.inFormat && frame.sample_rate == file.inRate &&
                ff.av_channel_layout_compare(&in, &file.inLayout) == 0;
    if (!same) {
        copyLayout(file.inLayout, in);
        file.inFormat = frame.format;
        file.inRate = frame.sample_rate;
        ff.swr_free(&file.converter);
        int error = ff.swr_alloc_set_opts2(&file.converter, &file.layout, AV_SAMPLE_FMT_FLT, file.rate, &in,
                                        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        if (error < 0 || ff.swr_init(file.converter) < 0) ff.swr_free(&file.converter);
    }
    ff.av_channel_layout_uninit(&in);
    return file.converter != nullptr;
}

// The frame's samples into file.ready; false when they cannot be converted.
bool convertFrame(MediaFile& file) {
    if (!prepareConverter(file)) return false;
    const AVFrame& frame = *file.frame;
    size_t channels = static_cast<size_t>(file.layout.nb_channels);
    int room = ff.swr_get_out_samples(file.converter, frame.nb_samples);
    file.ready.resize(static_cast<size_t>(std::max(room, 0)) * channels);
    file.readyAt = 0;
    uint8_t* out = reinterpret_cast<uint8_t*>(file.ready.data());
    int got = ff.swr_convert(file.converter, &out, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    file.ready.resize(static_cast<size_t>(std::max(got, 0)) * channels);
    return got >= 0;
}

}  // namespace

MediaFilePointer openMediaFile(const std::string& path, std::string& reason) {
    if (!loadFfmpeg(reason)) return nullptr;
    // The libraries' own lines would stand among the program's: the reason says what failed.
    ff.av_log_set_level(AV_LOG_QUIET);
    MediaFilePointer file(new MediaFile);
    int error = ff.avformat_open_input(&file->format, path.c_str(), nullptr, nullptr);
    if (error >= 0) error = ff.avformat_find_stream_info(file->format, nullptr);
    reason = error < 0 ? errorText(error) : openDecoder(*file);
    if (!reason.empty()) return nullptr;
    return file;
}

SampleSource sourceOf(MediaFile& file) {
    SampleSource source;
    source.sampleRate = file.rate;
    source.channels = file.layout.nb_channels;
    source.read = [&file](float* interleaved, size_t frames) {
        size_t channels = static_cast<size_t>(file.layout.nb_channels);
        size_t given = 0;
        while (given < frames) {
            if (file.readyAt == file.ready.size()) {
                if (!decodeFrame(file) || !convertFrame(file)) break;
                continue;
            }
            size_t part = std::min((file.ready.size() - file.readyAt) / channels, frames - given);
            std::memcpy(interleaved + given * channels, file.ready.data() + file.readyAt, part * channels * sizeof(float));
            file.readyAt += part * channels;
            given += part;
        }
        return given;
    };
    return source;
}

#else

// Built without the libraries: no file opens here, and the verifier keeps its advice to
// convert such a recording first.
struct MediaFile {};

void MediaFileCloser::operator()(MediaFile* file) const { delete file; }

bool readsMediaFiles() { return false; }

MediaFilePointer openMediaFile(const std::string&, std::string& reason) {
    reason = "built without FFmpeg's libraries";
    return nullptr;
}

SampleSource sourceOf(MediaFile&) { return {}; }

#endif
