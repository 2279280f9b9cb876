/*
 * Opens a file or a custom input with FFmpeg and turns frame requests into decoded pictures, audio
 * blocks or, for a medium without usable video, markers on a virtual grid of 25 frames a second.
 * Opening picks the streams, opens their codecs and works out the timing that seeking relies on. A
 * request then passes through seekToAndGet, seekToFrame and getFrame, and its results leave as
 * newFrame and newAudioFrame signals. next_index_ ties these steps together, as it tells which
 * frame can be had without a seek. mutex_ is held while seeking, in getFrame and while closing; a
 * second, process-wide lock covers the opening and closing of codecs.
 */
#include "media/src/media_decoder.h"

#include "media/src/audio_rules.h"
#include "media/src/media_helpers.h"
#include "media/src/media_log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Codecs are opened and closed by one decoder at a time in the whole process.
std::recursive_mutex& codec_lock() {
    // Recursive because openMedium holds it while a failure calls close(), which takes it again in
    // the same thread.
    static std::recursive_mutex lock;
    return lock;
}

// The longest wait for mutex_. Whoever can't get it in this time logs an error and gives up its
// work instead of blocking its thread for good.
constexpr auto lock_limit = std::chrono::milliseconds(1000);

// Writes in the first category that is on; a tag of 0 gives a line without layer letter.
void decoder_log(LogCategory first, LogCategory second, char tag, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The second category is tried only when the first is off, and the line is written once at most.
// Callers with a single category pass it twice. With tag 0 the format carries the layer letter
// itself, as the "[%c]" lines do.
void decoder_log(LogCategory first, LogCategory second, char tag, const char* format, ...) {
    const LogCategory category = media_log_enabled(first) ? first : second;
    if (!media_log_enabled(category)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(category, tag, format, args);
    va_end(args);
}

// Gives UTF-8 bytes. The array is a temporary in the log calls, so its constData() is valid only
// until the end of the statement that makes it.
QByteArray latin(const QString& s) { return s.toUtf8(); }

// Atomic, so that the limit can be set in one thread while decoders read it in theirs. A medium
// already open keeps the pixel limit its codec got when it was opened.
std::atomic<int> picture_side_limit{picture_side_cap};

// The pixel count no picture passes: FFmpeg's decoders check it before they allocate a frame.
int64_t picture_pixel_limit() { return int64_t(largest_picture_side()) * largest_picture_side(); }

// A decoder for the stream, opened; null with FFmpeg's error in result when that fails.
AVCodecContext* open_stream_codec(const AVCodec* codec, const AVStream* stream, int& result) {
    // The order matters: the stream's parameters are copied into the context first, then the
    // fields below are set, and only then is the codec opened with them.
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    result = ctx ? avcodec_parameters_to_context(ctx, stream->codecpar) : AVERROR(ENOMEM);
    if (result >= 0) {
        // Decoded frames carry time stamps in this unit. getFrame, takeAudioBlock and emitMarker
        // read it back from the context to convert ticks to microseconds.
        ctx->pkt_timebase = stream->time_base;
        // The size in the header is checked before this call, but pictures can change size in
        // mid-stream. This limit holds for each picture the codec decodes.
        ctx->max_pixels = picture_pixel_limit();
        result = avcodec_open2(ctx, codec, nullptr);
    }
    // Freeing also sets ctx to null, which is how the caller learns of the failure; the reason is
    // in result.
    if (result < 0) avcodec_free_context(&ctx);
    return ctx;
}

}  // namespace

void set_output_texture_limit(int largestTextureSide) {
    // Zero or a negative side means that the output's limit is unknown, and the built-in cap
    // applies. A larger side than the cap is cut to it.
    picture_side_limit = largestTextureSide > 0 ? std::min(largestTextureSide, picture_side_cap) : picture_side_cap;
}

int largest_picture_side() { return picture_side_limit; }

// Takes the average rate, or the base rate when the average has a zero denominator, and falls back
// to 25/1 if the chosen one isn't positive. So 0/0 with a base of 30/1 gives 30/1, while 0/1 gives
// 25/1 and sets replaced, whatever the base is. The result can be used as a divisor either way
// round.
FrameRate usable_frame_rate(int avg_num, int avg_den, int base_num, int base_den, bool* replaced) {
    FrameRate rate{avg_num, avg_den};
    if (avg_den == 0) rate = FrameRate{base_num, base_den};
    *replaced = rate.num <= 0 || rate.den <= 0;
    if (*replaced) rate = FrameRate{25, 1};
    return rate;
}

QString DecoderError::text() const {
    char buffer[101] = "";
    av_strerror(code, buffer, 100);
    return QString("%1: %2").arg(context, QString::fromUtf8(buffer));
}

MediaDecoder::MediaDecoder(const LayerContext& context)
    : context_(context), media_sequence_((int64_t(context.index) + 1) * 1000) {
    // Signals that cross threads are queued, and Qt can only store arguments whose types are
    // registered.
    qRegisterMetaType<Frame>("Frame");
    qRegisterMetaType<MediaMode>("MediaMode");
    // One packet serves all reads. Each read fills it, and it must be unreferenced before the
    // next.
    packet_ = av_packet_alloc();
    // The decoder listens to its own signal: a request emitted in another thread is queued and
    // runs in the thread this object lives in, so the caller doesn't wait for the decoding.
    connect(this, &MediaDecoder::seekToAndGetFrameRequest, this, &MediaDecoder::seekToAndGet);
}

MediaDecoder::~MediaDecoder() {
    close();
    av_packet_free(&packet_);
}

// Converts ticks of num/den seconds to microseconds: 45000 ticks of 1/90000 give 500000. A zero
// denominator gives 0.
int64_t MediaDecoder::toUs(int64_t ts, int num, int den) const {
    if (den == 0) return 0;
    // av_rescale keeps the product exact, where a damaged stream's time stamp would overflow it.
    return av_rescale(ts, int64_t(num) * 1000000, den);
}

// Only notes the error. Whether it is logged, signalled or counted is decided later by reportError
// or handleDecodeError.
void MediaDecoder::record(const char* context, int code) {
    last_error_.context = QString::fromUtf8(context);
    last_error_.code = code;
}

bool MediaDecoder::open(const QString& fileName, bool quiet, bool audioOnly) {
    return openMedium(fileName, nullptr, quiet, audioOnly);
}

bool MediaDecoder::open(const QString& name, AVIOContext* io, bool quiet, bool audioOnly) {
    return io ? openMedium(name, io, quiet, audioOnly) : false;
}

bool MediaDecoder::reopen() { return openMedium(file_name_, nullptr, false, audio_only_); }

bool MediaDecoder::openMedium(const QString& name, AVIOContext* io, bool quiet, bool audioOnly) {
    quiet_ = quiet;
    audio_only_ = audioOnly;
    description_ = QString("'%1' ").arg(short_media_path(name));
    if (isOpen() || format_) close();
    std::lock_guard codec(codec_lock());
    file_name_ = name;
    short_name_ = short_media_path(name);
    last_error_ = DecoderError();

    format_ = avformat_alloc_context();
    if (!format_) {
        record("avformat_open_input()", AVERROR(ENOMEM));
        reportError(last_error_);
        return false;
    }
    if (io) {
        format_->pb = io;
        // With this flag FFmpeg leaves the I/O context alone when the input is closed. The caller
        // stays its owner and must keep it alive until then.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    int r = avformat_open_input(&format_, io ? "" : name.toUtf8().constData(), nullptr, nullptr);
    if (r < 0) {
        // When quiet, the code in last_error_ stays 0. reportError does nothing for quiet media,
        // so this path calls close() itself.
        if (!quiet) record("avformat_open_input()", r);
        format_ = nullptr;   // freed by the failed open
        reportError(last_error_);
        close();
        return false;
    }
    // Looking for the streams' parameters decodes a first picture: the pixel limit holds there too.
    std::vector<AVDictionary*> stream_options(format_->nb_streams, nullptr);
    for (AVDictionary*& options : stream_options) av_dict_set_int(&options, "max_pixels", picture_pixel_limit(), 0);
    // The options are an array with one dictionary per stream, in stream order; an input that
    // shows no streams yet passes null instead.
    r = avformat_find_stream_info(format_, stream_options.empty() ? nullptr : stream_options.data());
    // Freed before the result is looked at, so the error path below doesn't leak them.
    for (AVDictionary*& options : stream_options) av_dict_free(&options);
    if (r < 0) {
        if (!quiet) record("avformat_find_stream_info()", r);
        reportError(last_error_);
        close();
        return false;
    }
    if (!audioOnly) openVideo();
    // Covers more than a missing stream: cover art, a refused picture size, a codec that didn't
    // open and an audio-only request all leave the index negative. Such a medium still plays as
    // sound if its audio opens.
    no_video_ = video_index_ < 0;
    openAudio();
    // Audio is tried last, so when both fail the error reported is the one from openAudio.
    if (no_video_ && audio_index_ < 0) {
        reportError(last_error_);
        close();
        return false;
    }
    // With video, an unsupported audio codec costs only the sound: the codec is dropped and the
    // pictures play on. Without video there is nothing left to play and the open fails.
    if (audio_index_ >= 0 && !isSupportedAudioCodec(audio_codec_->codec_id, quiet || no_video_)) {
        if (!quiet && media_log_enabled(LogCategory::E))
            media_log_tagged(LogCategory::E, letter(), "Unsupported audio codec (%s) in '%s'",
                             avcodec_get_name(audio_codec_->codec_id), latin(short_name_).constData());
        if (no_video_) {
            record("Unsupported audio codec", -1);
            reportError(last_error_);
            close();
            return false;
        }
        avcodec_free_context(&audio_codec_);
        audio_stream_ = nullptr;
        audio_index_ = -1;
    }
    // Runs once the streams are settled: it reads audio_stream_ or video_stream_ depending on
    // no_video_, and the check above made sure that the one it reads exists.
    workOutTiming();
    next_index_ = 0;
    // Makes the first request after an open seek even if its index seems to follow on, and keeps
    // that seek from being announced to the audio side as a jump.
    first_seek_ = true;
    error_count_ = 0;
    audio_frame_number_ = 0;
    non_key_warned_ = false;
    last_action_ = CONTINUE;
    last_picture_index_ = -1;
    decoded_pictures_ = 0;
    only_picture_.reset();
    if (!quiet && media_log_enabled(LogCategory::I))
        media_log_tagged(LogCategory::I, letter(), "%s", latin(description_).constData());
    // Counts the media opened by this layer. seekToAndGet stamps it on each request, which sets
    // frames of the former medium apart from those of this one. Layer index 0 starts at 1000, so
    // its first medium gets 1001.
    ++media_sequence_;
    const MediaMode mode = video_index_ >= 0 ? (audio_index_ >= 0 ? VIDEO_AND_AUDIO : VIDEO_ONLY)
                                             : (audio_index_ >= 0 ? AUDIO_ONLY : NO_MEDIA);
    emit opened(short_name_, mode);
    if (audio_index_ >= 0)
        emit audioOpen(short_name_, float(frameRate()), audio_codec_->sample_rate,
                           audio_codec_->ch_layout.nb_channels, audio_codec_->sample_fmt);
    return true;
}

void MediaDecoder::openVideo() {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) {
        record("Couldn't find a video stream", index);
        return;
    }
    AVStream* stream = format_->streams[index];
    // Cover art in a sound file is reported as a video stream. No error is recorded, because the
    // file then plays as audio only.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
        attached_picture_ = true;
        if (!quiet_ && media_log_enabled(LogCategory::W))
            media_log_tagged(LogCategory::W, letter(), "'%s' contains an attached picture that won't be displayed.",
                             latin(short_name_).constData());
        return;
    }
    // Checked on the header's values, before a codec is opened for the stream.
    if (!pictureSizeAllowed(stream)) {
        record("Picture size refused", AVERROR(EINVAL));
        return;
    }
    int r = 0;
    AVCodecContext* ctx = open_stream_codec(codec, stream, r);
    if (!ctx) {
        record("Couldn't open video codec", r);
        return;
    }
    video_codec_ = ctx;
    video_stream_ = stream;
    video_index_ = index;
}

// Logged even when quiet: the operator must learn why a picture stays black.
bool MediaDecoder::pictureSizeAllowed(const AVStream* stream) const {
    const int width = stream->codecpar->width, height = stream->codecpar->height;
    const int limit = largest_picture_side();
    // Each side is checked by itself, as the codec's pixel limit alone isn't enough. With a limit
    // of 4096, a picture of 5000x3000 has 15,000,000 pixels, fewer than 4096 x 4096 = 16,777,216,
    // yet is too wide.
    if (width > 0 && height > 0 && width <= limit && height <= limit) return true;
    if (media_log_enabled(LogCategory::W)) {
        if (width > 0 && height > 0)
            media_log_tagged(LogCategory::W, letter(), "'%s' is %dx%d: larger than the output can show (%dx%d at most)",
                             latin(short_name_).constData(), width, height, limit, limit);
        else
            media_log_tagged(LogCategory::W, letter(), "'%s' has no picture size the output can show (%dx%d at most)",
                             latin(short_name_).constData(), limit, limit);
    }
    return false;
}

void MediaDecoder::openAudio() {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0) {
        record("Couldn't find an audio stream", index);
        return;
    }
    AVStream* stream = format_->streams[index];
    int r = 0;
    AVCodecContext* ctx = open_stream_codec(codec, stream, r);
    if (!ctx) {
        record("Couldn't open audio codec", r);
        return;
    }
    audio_codec_ = ctx;
    audio_stream_ = stream;
    audio_index_ = index;
    // The audio part of the description comes first; workOutTiming appends the video part, or the
    // length of a sound file.
    description_ += QString("%1(%2)%3x%4[%5] ")
                        .arg(avcodec_get_name(ctx->codec_id))
                        .arg(av_get_sample_fmt_name(ctx->sample_fmt) ? av_get_sample_fmt_name(ctx->sample_fmt) : "?")
                        .arg(ctx->sample_rate)
                        .arg(ctx->ch_layout.nb_channels)
                        .arg(ctx->frame_size);
}

namespace {

// A damaged header can carry any 64-bit duration: rescale without overflow and keep it in range.
int32_t duration_in_ms(int64_t duration, AVRational tb) {
    // An unknown, negative or zero duration, or an unusable time base, counts as 0, which callers
    // take as "not known".
    if (duration == AV_NOPTS_VALUE || duration <= 0 || tb.num <= 0 || tb.den <= 0) return 0;
    // 900000 ticks of 1/90000 give 10000 ms. The upper bound is about 24.8 days, the most that
    // fits in 32 bits of milliseconds.
    return int32_t(std::clamp<int64_t>(av_rescale_q(duration, tb, AVRational{1, 1000}), 0, INT32_MAX));
}

}  // namespace

// Every frame's time stamp (index × ticks per frame + start) must fit in 64 bits, or the seeks
// would overflow: a stream claiming more frames than that is cut to what can be addressed.
void MediaDecoder::keepFramePositionsInRange() {
    // A quarter of the range for the frames' ticks and a quarter for the start: their sum stays
    // below half of the 64-bit range, which also leaves space for the end of the last frame.
    constexpr int64_t room = INT64_MAX / 4;
    // Must come before the frame count, whose bound divides by it. The cap of room / 2 keeps that
    // bound at 1 or more, as std::clamp needs a lower limit that doesn't exceed the upper one.
    ticks_per_frame_ = std::clamp<int64_t>(ticks_per_frame_, 1, room / 2);
    start_ts_ = std::clamp<int64_t>(start_ts_, -room, room);
    frame_count_ = std::clamp<int64_t>(frame_count_.load(), 1, room / ticks_per_frame_ - 1);
}

void MediaDecoder::workOutTiming() {
    if (no_video_) {
        const AVRational tb = audio_stream_->time_base;
        start_us_ = 0;
        start_ts_ = 0;
        last_audio_ts_ = 0;
        int64_t duration_ms = duration_in_ms(audio_stream_->duration, tb);
        // The container's duration is in microseconds, hence the division by 1000. It is used when
        // the stream gives no length.
        if (duration_ms <= 0 && format_->duration > 0) duration_ms = std::min<int64_t>(format_->duration / 1000, INT32_MAX);
        duration_ms_ = int32_t(duration_ms);
        rate_num_ = 25;
        rate_den_ = 1;
        // Sound without pictures is cut into virtual frames of 40 ms, so that it can be addressed
        // by frame index like video.
        frame_length_us_ = 40000;
        // Rounds up, so that a last part shorter than 40 ms gets a frame too: 1001 ms give 1040 /
        // 40 = 26 frames. An unknown length gives 1.
        frame_count_ = std::max<int64_t>(1, (duration_ms + 39) / 40);
        // With a time base of 1/48000 a virtual frame lasts 1920 ticks.
        ticks_per_frame_ = av_rescale_q(1, AVRational{1, 25}, tb);
        keepFramePositionsInRange();
        if (!quiet_) {
            description_ += QString("%1s").arg(duration_ms / 1000.0, 0, 'f', 2);
            decoder_log(LogCategory::D, LogCategory::D, letter(), "Audio: stream timebase = %d/%d = %f frame=%lld ticks",
                        tb.num, tb.den, tb.den ? av_q2d(tb) : 0.0, (long long)ticks_per_frame_);
        }
        return;
    }
    const AVRational tb = video_stream_->time_base;
    bool replaced = false;
    const FrameRate rate = usable_frame_rate(video_stream_->avg_frame_rate.num, video_stream_->avg_frame_rate.den,
                                             video_stream_->r_frame_rate.num, video_stream_->r_frame_rate.den, &replaced);
    // A stream without a usable rate would divide by zero below.
    if (replaced && media_log_enabled(LogCategory::W))
        media_log_tagged(LogCategory::W, letter(), "'%s' has no frame rate: using 25/1", latin(short_name_).constData());
    rate_num_ = rate.num;
    rate_den_ = rate.den;
    const AVRational frame_time{rate.den, rate.num};
    // 25 frames a second in a time base of 1/90000 give 3600 ticks. A time base coarser than a
    // frame would round to 0, and the index calculations divide by this value, so it is at least
    // 1.
    ticks_per_frame_ = std::max<int64_t>(1, av_rescale_q(1, frame_time, tb));
    // Rounded down: 30000/1001 gives 33366 us. It serves as the shown length of a frame; positions
    // are calculated from ticks, where this rounding can't add up.
    frame_length_us_ = 1000000LL * rate.den / rate.num;
    const int64_t duration = video_stream_->duration == AV_NOPTS_VALUE ? 0 : video_stream_->duration;
    duration_ms_ = duration_in_ms(duration, tb);
    frame_count_ = video_stream_->nb_frames;
    const char* source = nullptr;
    // Many containers don't store a frame count. It is then derived from the stream's duration, or
    // else from the container's: 900000 ticks of 1/90000 at 25 frames a second make 250 frames.
    if (frame_count_.load() <= 0) {
        source = "stream";
        frame_count_ = duration > 0 ? av_rescale_q(duration, tb, frame_time) : 0;
        if (frame_count_.load() <= 0) {
            source = "format";
            frame_count_ = format_->duration > 0 ? av_rescale_q(format_->duration, AV_TIME_BASE_Q, frame_time) : 0;
        }
    }
    // With no length to be found, the medium is treated as a single picture, which seekToFrame and
    // getFrame handle without seeking.
    if (frame_count_ <= 0) frame_count_ = 1;
    // Streams needn't start at 0. The offset is added to each video seek and taken off again when
    // acceptPicture works out a picture's index.
    start_ts_ = video_stream_->start_time == AV_NOPTS_VALUE ? 0 : video_stream_->start_time;
    keepFramePositionsInRange();
    start_us_ = toUs(start_ts_, tb.num, tb.den);
    if (quiet_) return;
    if (source) decoder_log(LogCategory::D, LogCategory::D, letter(), "Format claims 0 frames. Calulated from %s duration", source);
    description_ += QString("%1 %2x%3 %4,%5,%6s")
                        .arg(avcodec_get_name(video_codec_->codec_id))
                        .arg(video_codec_->width)
                        .arg(video_codec_->height)
                        .arg(frameRate(), 0, 'f', 2)
                        .arg(frame_count_.load())
                        .arg(duration_ms_ / 1000.0, 0, 'f', 2);
    const char* pixel_format = av_get_pix_fmt_name(video_codec_->pix_fmt);
    decoder_log(LogCategory::D, LogCategory::D, letter(),
                "pix_fmt=%d(%s) time_base=%d/%d (%f) ticks/frame=%d frame length=%dus start=%dus",
                int(video_codec_->pix_fmt), pixel_format ? pixel_format : "none", video_codec_->time_base.num,
                video_codec_->time_base.den, video_codec_->time_base.den ? av_q2d(video_codec_->time_base) : 0.0,
                int(ticks_per_frame_), int(frame_length_us_), int(start_us_));
    decoder_log(LogCategory::D, LogCategory::D, letter(),
                "stream timebase = %d/%d = %f, first DTS=%dus, index entries=%d ts duration=%fs", tb.num, tb.den,
                tb.den ? av_q2d(tb) : 0.0, int(start_us_), avformat_index_get_entries_count(video_stream_),
                format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0.0);
}

void MediaDecoder::closeCodecs() {
    // The stream pointers belong to format_ and aren't freed here, only cleared. This has to
    // happen before format_ is closed, or they would dangle. Freeing a context that is already
    // null does nothing.
    avcodec_free_context(&audio_codec_);
    audio_stream_ = nullptr;
    audio_index_ = -1;
    avcodec_free_context(&video_codec_);
    video_stream_ = nullptr;
    video_index_ = -1;
    attached_picture_ = false;
}

void MediaDecoder::close() {
    // mutex_ has to be recursive: seekToFrame and getFrame can come here through their error
    // handling while they hold it.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(lock_limit)) {
        if (media_log_enabled(LogCategory::E)) media_log_tagged(LogCategory::E, letter(), "avoiding deadlock 1");
        // The medium stays open in this case, with its codecs and names untouched.
        return;
    }
    std::lock_guard codec(codec_lock());
    closeCodecs();
    only_picture_.reset();
    file_name_.clear();
    short_name_.clear();
    if (format_) avformat_close_input(&format_);
    format_ = nullptr;
}

// For errors that end the use of a medium: logs, signals and closes. It does nothing at all when
// the medium was opened quietly or the code is 0, so callers that need the medium closed in that
// case call close() themselves.
void MediaDecoder::reportError(const DecoderError& error) {
    if (quiet_ || error.code == 0) return;
    if (media_log_enabled(LogCategory::E))
        media_log_tagged(LogCategory::E, letter(), "'%s', %s", latin(short_name_).constData(),
                         latin(error.text()).constData());
    emit MediaDecoder::error(error.code);
    close();
}

// For errors that a medium may survive: each is logged and counted, the end of the file included.
// A decoded video picture sets the count back to 0 in getFrame, so it takes a run of failures to
// get past error_limit and close the medium.
void MediaDecoder::handleDecodeError(const DecoderError& error, int64_t frame) {
    if (error.code == AVERROR_EOF) {
        if (media_log_enabled(LogCategory::W))
            media_log_tagged(LogCategory::W, letter(), "End of file '%s' in %s, [%d/%d]", latin(short_name_).constData(),
                             latin(error.context).constData(), int(frame), int(frame_count_));
    } else if (media_log_enabled(LogCategory::E)) {
        media_log_tagged(LogCategory::E, letter(), "'%s' frame %d, %s", latin(short_name_).constData(), int(frame),
                         latin(error.text()).constData());
    }
    if (++error_count_ > error_limit) {
        if (media_log_enabled(LogCategory::F))
            media_log_tagged(LogCategory::F, letter(), "'%s' More than %u errors: giving up",
                             latin(short_name_).constData(), error_limit);
        emit MediaDecoder::error(error.code);
        close();
    }
}

// Brings demuxer and codecs to the requested frame, if they aren't there already, so that the next
// getFrame delivers it. False means that no frame can be expected; an index beyond the end also
// closes the medium unless it is quiet.
bool MediaDecoder::seekToFrame(Frame& request, bool flush) {
    const int64_t target = request.index;
    // A one-frame medium needs no seek; its picture, once decoded, is handed out again (getFrame).
    if (frame_count_ == 1 && isOpen()) return true;
    if (!isOpen()) {
        decoder_log(LogCategory::t, LogCategory::t, letter(), "MediaDecoder::seekToFrame(%d) stream closed.", int(target));
        return false;
    }
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(lock_limit)) {
        if (media_log_enabled(LogCategory::E)) media_log_tagged(LogCategory::E, letter(), "avoiding deadlock 3");
        return false;
    }
    decoder_log(LogCategory::A, LogCategory::t, 0, "[%c] MediaDecoder::seekToFrame(%d), current %d", letter(),
                int(target), int(next_index_));
    // Kept for the error messages of the getFrame that follows.
    current_frame_ = target;
    if (target > frame_count_) {
        // The count itself is still a position (the end); past it lies nothing.
        DecoderError bounds;
        bounds.context = QString::asprintf("frame (%d) out of bounds [0-%d]", int(target), int(frame_count_));
        // Any code but 0 would do: reportError ignores an error whose code is 0.
        bounds.code = -1;
        reportError(bounds);
        return false;
    }
    bool ok = true;
    // The index that comes next without a seek. After frame 10 was delivered next_index_ is 11, so
    // a request for 11 returns at once: a seek would throw away what the codecs hold and announce
    // a jump to the audio side.
    const int64_t n = next_index_ == 0 ? 1 : next_index_;
    const bool was_first = first_seek_;
    if (no_video_) {
        request.type = VIDEO_MARKER;
        // The tick at which the requested virtual frame ends. For frame 10 at 1920 ticks each it
        // is 11 * 1920 = 21120; decoding runs until the sound has reached it.
        marker_threshold_ = (target + 1) * ticks_per_frame_;
        if (!first_seek_ && target == n) {
            last_action_ = request.action;
            return true;
        }
        first_seek_ = false;
        // One missed request in a sound file shouldn't be heard as a jump. With 11 next and 12
        // asked for, the marker for 11 is sent late with its own threshold, which also moves
        // next_index_ to 12, and the request then counts as following on.
        if (!was_first && target == n + 1) {
            decoder_log(LogCategory::V, LogCategory::A, 0, "[%c] MediaDecoder::seekToFrame() skipped one frame, supress jump",
                        letter());
            const int64_t threshold = marker_threshold_;
            marker_threshold_ = target * ticks_per_frame_;
            Frame skipped = request;
            skipped.index = FrameNumber(target - 1);
            emitMarker(skipped);
            // Puts back the threshold of the frame really asked for, which getFrame waits for.
            marker_threshold_ = threshold;
            last_action_ = request.action;
            return true;
        }
    } else {
        if (!first_seek_ && target == n) {
            last_action_ = request.action;
            return true;
        }
        first_seek_ = false;
    }
    // Frame 100 at 3600 ticks with a start of 7200 is at 367200. Virtual frames of a sound file
    // count from 0.
    const int64_t ts = target * ticks_per_frame_ + (no_video_ ? 0 : start_ts_);
    decoder_log(LogCategory::t, LogCategory::V, 0, "[%c] MediaDecoder::seekToFrame() ts = %d (calculated)", letter(),
                int(ts));
    // Straight onto the packet of the target, key frame or not (converted media hold only key
    // frames); backwards only when going back.
    int flags = AVSEEK_FLAG_ANY | AVSEEK_FLAG_FRAME;
    // n - 1 is the frame delivered last. After frame 10, a target of 5 sets the flag; 10 itself or
    // a later one doesn't.
    if (n - 1 >= 0 && target < n - 1) flags |= AVSEEK_FLAG_BACKWARD;
    int r = 0;
    if (no_video_) {
        r = av_seek_frame(format_, audio_index_, ts, flags);
        // Drops what was decoded before the jump, which would otherwise come out first. It also
        // ends the draining state a codec enters at the end of the file; without it the codec
        // would refuse new packets.
        if (flush) avcodec_flush_buffers(audio_codec_);
        // The old position must not stay, or seekToAndGet would take the sound to be past the new
        // threshold and send a marker without decoding.
        last_audio_ts_ = 0;
    } else {
        r = av_seek_frame(format_, video_index_, ts, flags);
        if (r < 0 && media_log_enabled(LogCategory::W)) media_log_tagged(LogCategory::W, letter(), "Video seeking failed!");
        if (flush) {
            avcodec_flush_buffers(video_codec_);
            if (audio_codec_) avcodec_flush_buffers(audio_codec_);
        }
    }
    if (r < 0) {
        DecoderError error;
        error.context = "av_seek_frame()";
        error.code = r;
        handleDecodeError(error, current_frame_);
        ok = false;
    } else {
        if (!was_first) {
            // Tells the audio side why its stream breaks off. The action of the previous request
            // decides: RESTART means that the medium looped, anything else is a jump.
            const FrameType type = last_action_ == RESTART ? LOOP : JUMP;
            decoder_log(LogCategory::A, LogCategory::A, letter(), "MediaDecoder::seekToFrame last %s - emitting %s",
                        end_action_name(last_action_), frame_type_name(type));
            emit newAudioFrame(Frame(type, request.mediaSequence));
        }
        // Moved only after a successful seek, so that a failed one doesn't make the target look
        // reached.
        next_index_ = target;
    }
    // Set last, because the choice between LOOP and JUMP above still needs the previous request's
    // action.
    last_action_ = request.action;
    return ok;
}

// Serves one request from start to end. A request that needs no decoding is answered with an empty
// frame, so the requester still gets a reply; when the seek fails, no frame is sent.
void MediaDecoder::seekToAndGet(Frame request) {
    decoder_log(LogCategory::V, LogCategory::t, 0, "[%c] seekToAndGet [%u] ~%lld %.3f", letter(), request.index,
                (long long)request.sequence, double(request.level));
    request.mediaSequence = media_sequence_;
    if (!request.needsDecoding()) {
        decoder_log(LogCategory::t, LogCategory::t, letter(), "seekToAndGet [%u] ~%lld not decoding", request.index,
                    (long long)request.sequence);
        request.clearPicture();
        emit newFrame(request);
        return;
    }
    if (!seekToFrame(request, true)) return;
    // Sound is decoded in blocks that needn't match the 40 ms grid. If the last block was at 21500
    // and the threshold is 21120, that stretch has been decoded already and only the marker is
    // due.
    if (no_video_ && last_audio_ts_ > marker_threshold_) {
        decoder_log(LogCategory::A, LogCategory::A, letter(), "seekToAndGet %lld, already at %lld - not getting new data.",
                    (long long)marker_threshold_, (long long)last_audio_ts_);
        emitMarker(request);
        return;
    }
    getFrame(request, false);
}

// Stands in for a picture where a sound file has none: it carries the request's data, starts at
// marker_threshold_ and lasts one virtual frame. It advances next_index_ just as a decoded picture
// does, so that sequential requests are recognised.
void MediaDecoder::emitMarker(const Frame& request) {
    Frame marker = request;
    marker.clearPicture();
    marker.type = VIDEO_MARKER;
    const AVRational tb = audio_codec_ ? audio_codec_->pkt_timebase : AVRational{1, 25};
    marker.setStart(toUs(marker_threshold_, tb.num, tb.den));
    marker.endUs = marker.startUs + frame_length_us_;
    ++next_index_;
    decoder_log(LogCategory::A, LogCategory::t, 0, "[%c] [V] MediaDecoder emitting marker ~%llu (m~%lld) %f-%f", letter(),
                (unsigned long long)marker.sequence, (long long)marker.mediaSequence, marker.startUs / 1e6,
                marker.endUs / 1e6);
    emit newFrame(marker);
}

// Called when the video codec has given out its last picture.
void MediaDecoder::noteRealEnd() {
    // A file that claims more frames than it holds: from now on its real end is the bound.
    if (last_picture_index_ < 0 || last_picture_index_ + 1 >= frame_count_) return;
    if (media_log_enabled(LogCategory::W))
        media_log_tagged(LogCategory::W, letter(), "'%s' ends after %lld of its %lld frames",
                         latin(short_name_).constData(), (long long)(last_picture_index_ + 1), (long long)frame_count_);
    // A file claiming 250 frames whose last picture had index 239 is cut to 240. seekToFrame then
    // refuses indexes above that.
    frame_count_ = last_picture_index_ + 1;
}

void MediaDecoder::acceptPicture(Frame& request) {
    AVFrame* picture = request.picture.get();
    // The best-effort stamp fills in for pictures whose own time stamp is missing or unusable, but
    // it can be unset as well.
    picture->pts = picture->best_effort_timestamp;
    // Half a frame is added so that the division rounds to the nearest index: with 3600 ticks and
    // a start of 7200, a stamp of 25100 gives (17900 + 1800) / 3600 = 5, where plain division
    // would give 4. The maximum keeps the furthest index seen when playback goes back.
    if (picture->pts != AV_NOPTS_VALUE && ticks_per_frame_ > 0)
        last_picture_index_ = std::max(last_picture_index_, (picture->pts - start_ts_ + ticks_per_frame_ / 2) / ticks_per_frame_);
    ++decoded_pictures_;
}

// Handles one decoded block for getFrame and returns true when its loop should end: a marker was
// due, the call is a probe, or there is no memory for another frame. False means that the block
// was sent on and request holds a new, empty frame.
bool MediaDecoder::takeAudioBlock(Frame& request, bool probe, SequenceNumber remembered) {
    AVFrame* block = request.picture.get();
    block->pts = block->best_effort_timestamp;
    last_audio_ts_ = block->pts;
    if (no_video_) {
        decoder_log(LogCategory::A, LogCategory::A, letter(), "Got pts %lld (%lld)", (long long)block->pts,
                    (long long)marker_threshold_);
        if (block->pts >= marker_threshold_) {
            // Earlier blocks of the same call have overwritten the sequence with their own count;
            // the marker must answer with the number of the request.
            request.sequence = remembered;
            emitMarker(request);
            return true;
        }
    }
    request.type = AUDIO;
    request.sequence = SequenceNumber(audio_frame_number_++);
    const AVRational tb = audio_codec_->pkt_timebase;
    request.setStart(toUs(block->pts == AV_NOPTS_VALUE ? 0 : block->pts, tb.num, tb.den));
    request.updateAudioEnd();
    if (probe) return true;
    decoder_log(LogCategory::A, LogCategory::A, letter(), "[A] MediaDecoder emitting ~%lld (m~%lld) pts %f-%f",
                (long long)request.sequence, (long long)request.mediaSequence, request.startUs / 1e6, request.endUs / 1e6);
    emit newAudioFrame(request);
    // avcodec_receive_frame clears the frame it is given. The emitted one may still be in use by a
    // receiver, so the next block needs a frame of its own.
    AVFrame* fresh = av_frame_alloc();
    request.setPicture(fresh);
    return !fresh;
}

// Decodes until one video picture or, in a sound file, one marker is ready. Each round first takes
// what the codecs hold and reads another packet only when they have nothing left. Audio blocks met
// on the way are sent as newAudioFrame. A probe sends nothing: it leaves its result in request and
// ends at an audio block too.
bool MediaDecoder::getFrame(Frame& request, bool probe) {
    decoder_log(LogCategory::t, LogCategory::t, letter(), "MediaDecoder::getFrame ~%lld", (long long)request.sequence);
    if (!isOpen()) return false;
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(lock_limit)) {
        if (media_log_enabled(LogCategory::E)) media_log_tagged(LogCategory::E, letter(), "avoiding deadlock 2");
        return false;
    }
    last_error_ = DecoderError();
    // A one-frame medium is read once: asked again, it gives the same picture.
    if (frame_count_ == 1 && only_picture_ && !probe) {
        request.picture = only_picture_;
        const AVRational tb = video_codec_->pkt_timebase;
        request.setStart(toUs(only_picture_->pts == AV_NOPTS_VALUE ? 0 : only_picture_->pts, tb.num, tb.den));
        request.endUs = request.startUs + frame_length_us_;
        request.type = VIDEO;
        emit newFrame(request);
        // Lets go of the request's share only; only_picture_ keeps the picture for the next time.
        request.clearPicture();
        return true;
    }
    AVFrame* fresh = av_frame_alloc();
    request.setPicture(fresh);
    if (!fresh) {
        record("av_frame_alloc() out of memory", -12);
        handleDecodeError(last_error_, current_frame_);
        return false;
    }
    // Audio blocks number themselves in the same request, so the requester's sequence is saved
    // here and put back before a picture or marker goes out.
    const SequenceNumber remembered = request.sequence;
    if (no_video_)
        decoder_log(LogCategory::A, LogCategory::A, letter(), "getFrame video seek pts %lld", (long long)marker_threshold_);
    bool done = false;
    bool failed = false;
    while (!done && !failed) {
        if (video_codec_) {
            // Asked before any packet is read, since one packet can yield its picture late or
            // several at once. Emptying the codec first also means that it has room for the next
            // packet.
            const int r = avcodec_receive_frame(video_codec_, request.picture.get());
            if (r == 0) {
                acceptPicture(request);
                ++next_index_;
                const AVRational tb = video_codec_->pkt_timebase;
                AVFrame* picture = request.picture.get();
                request.setStart(toUs(picture->pts == AV_NOPTS_VALUE ? 0 : picture->pts, tb.num, tb.den));
                request.endUs = request.startUs + frame_length_us_;
                request.sequence = remembered;
                // Seeking lands on any frame, key frame or not, and only key frames decode
                // properly by themselves. The warning is given once per open; the flag feeds
                // allKeyFrames().
                if (!picture->key_frame) {
                    all_key_frames_ = false;
                    if (!non_key_warned_ && !quiet_) {
                        non_key_warned_ = true;
                        if (media_log_enabled(LogCategory::W))
                            media_log_tagged(LogCategory::W, letter(), "Non-keyframe(s) in '%s'. Has this file been converted?",
                                             latin(short_name_).constData());
                    }
                }
                request.type = VIDEO;
                // Kept for probes as well, so a later real request for this single picture doesn't
                // need to read the file again.
                if (frame_count_ == 1) only_picture_ = request.picture;
                if (!probe) {
                    decoder_log(LogCategory::A, LogCategory::t, 0, "[%c] [V] MediaDecoder emitting %p ~%llu (m~%lld) %f-%f",
                                letter(), static_cast<void*>(picture), (unsigned long long)request.sequence,
                                (long long)request.mediaSequence, request.startUs / 1e6, request.endUs / 1e6);
                    emit newFrame(request);
                    request.clearPicture();
                }
                error_count_ = 0;
                done = true;
                break;
            }
            // Reached only after the empty packet below, once the codec has given out its
            // remaining pictures.
            if (r == AVERROR_EOF) {
                noteRealEnd();
                record("avcodec_decode_video2()", AVERROR_EOF);
                failed = true;
                break;
            }
            if (r != AVERROR(EAGAIN)) {
                record("avcodec_decode_video2()", r);
                failed = true;
                break;
            }
        }
        if (audio_codec_) {
            while (!done && !failed) {
                const int r = avcodec_receive_frame(audio_codec_, request.picture.get());
                if (r == AVERROR(EAGAIN)) break;
                // In a medium with pictures, the end of the sound doesn't end the call: the video
                // codec decides when it is over.
                if (r == AVERROR_EOF) {
                    if (no_video_) {
                        record("avcodec_decode_audio4()", AVERROR_EOF);
                        failed = true;
                    }
                    break;
                }
                if (r < 0) {
                    record("avcodec_decode_audio4()", r);
                    failed = true;
                    break;
                }
                if (takeAudioBlock(request, probe, remembered)) done = true;
            }
            if (done || failed) break;
        }
        int r = av_read_frame(format_, packet_);
        if (r == AVERROR_EOF) {
            // An empty packet lets the codec give out what it still holds.
            AVCodecContext* codec = video_codec_ ? video_codec_ : audio_codec_;
            r = avcodec_send_packet(codec, nullptr);
            // On later rounds the codec answers the repeated empty packet with AVERROR_EOF. That
            // is no failure here; the receive at the top of the loop reports the end.
            if (r < 0 && r != AVERROR_EOF) {
                record(video_codec_ ? "avcodec_decode_video2()" : "avcodec_decode_audio4()", r);
                failed = true;
            } else if (r == AVERROR_EOF && !video_codec_ && audio_codec_) {
                // Already drained: the receive above reports the end.
            }
            continue;
        }
        if (r < 0) {
            record("av_read_frame()", r);
            failed = true;
            break;
        }
        // Packets of streams that aren't played match neither index; they are just released below.
        if (packet_->stream_index == video_index_ && video_codec_) {
            r = avcodec_send_packet(video_codec_, packet_);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                record("avcodec_decode_video2()", r);
                failed = true;
            }
        } else if (packet_->stream_index == audio_index_ && audio_codec_) {
            r = avcodec_send_packet(audio_codec_, packet_);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                record("avcodec_decode_audio4()", r);
                failed = true;
            }
        }
        // packet_ is used again for the next read, so its data has to be released whatever
        // happened to it, including after a failed send.
        av_packet_unref(packet_);
    }
    // May close the medium while this call still holds mutex_, so nothing after it may touch the
    // codecs.
    if (failed) handleDecodeError(last_error_, current_frame_);
    return done;
}

// Lets a caller pull the sound of an audio-only medium block by block: the block is returned, not
// signalled, and no markers are made. An END frame comes back when the medium isn't open or has
// video, at its end and on errors.
Frame MediaDecoder::getAudioFrame() {
    decoder_log(LogCategory::A, LogCategory::A, letter(), "MediaDecoder::getAudioFrame");
    Frame result(END, 0);
    if (!isOpen() || !no_video_ || !audio_codec_) return result;
    AVFrame* fresh = av_frame_alloc();
    result.setPicture(fresh);
    last_error_ = DecoderError();
    if (!fresh) {
        record("av_frame_alloc() out of memory", -12);
        handleDecodeError(last_error_, current_frame_);
        return result;
    }
    bool got = false;
    bool failed = false;
    bool end = false;
    while (!got && !failed && !end) {
        int r = avcodec_receive_frame(audio_codec_, result.picture.get());
        if (r == 0) {
            AVFrame* block = result.picture.get();
            block->pts = block->best_effort_timestamp;
            last_audio_ts_ = block->pts;
            result.type = AUDIO;
            result.sequence = SequenceNumber(audio_frame_number_++);
            const AVRational tb = audio_codec_->pkt_timebase;
            result.setStart(toUs(block->pts == AV_NOPTS_VALUE ? 0 : block->pts, tb.num, tb.den));
            result.updateAudioEnd();
            got = true;
            break;
        }
        if (r == AVERROR_EOF) {
            end = true;
            break;
        }
        if (r != AVERROR(EAGAIN)) {
            record("avcodec_decode_audio4()", r);
            failed = true;
            break;
        }
        r = av_read_frame(format_, packet_);
        if (r == AVERROR_EOF) {
            // The empty packet starts the draining: the receive above then hands out the remaining
            // blocks, one per call, before it reports the end.
            if (avcodec_send_packet(audio_codec_, nullptr) < 0) end = true;
            continue;
        }
        if (r < 0) {
            record("av_read_frame()", r);
            failed = true;
            break;
        }
        if (packet_->stream_index == audio_index_) {
            if (packet_->side_data_elems > 0 && packet_->side_data[0].type == AV_PKT_DATA_SKIP_SAMPLES) {
                decoder_log(LogCategory::D, LogCategory::D, letter(), "AV_PKT_DATA_SKIP_SAMPLES");
            } else {
                r = avcodec_send_packet(audio_codec_, packet_);
                if (r < 0 && r != AVERROR(EAGAIN)) {
                    record("avcodec_decode_audio4()", r);
                    failed = true;
                }
            }
        }
        av_packet_unref(packet_);
    }
    // Replaces the frame allocated above, so that the caller gets END without an empty picture
    // attached.
    if (!got) result = Frame(END, 0);
    if (failed) handleDecodeError(last_error_, current_frame_);
    // Counts blocks here, not pictures; it is the number shown in error messages.
    ++current_frame_;
    return result;
}

bool MediaDecoder::audioSeek(int64_t us) {
    if (!isOpen() || !audio_codec_) return false;
    // A position past the end is cut to the duration. An unknown duration is 0, and then any
    // positive position leads to the start.
    const int64_t target = std::min<int64_t>(us, int64_t(duration_ms_) * 1000);
    const int64_t ms = target / 1000;
    const AVRational tb = audio_stream_->time_base;
    // Milliseconds to ticks: 2000 ms at 1/44100 are 2000 * 44100 / 1000 = 88200. The stream's
    // start time isn't added.
    const int64_t ts = tb.num ? int64_t(double(ms) * tb.den / tb.num + 0.5) / 1000 : 0;
    decoder_log(LogCategory::A, LogCategory::A, letter(), "MediaDecoder::audioSeek %.3f -> %lld", target / 1e6, (long long)ts);
    const int r = av_seek_frame(format_, audio_index_, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY | AVSEEK_FLAG_FRAME);
    // Done even if the seek failed, so no block from before the call comes out afterwards.
    avcodec_flush_buffers(audio_codec_);
    if (r < 0) {
        DecoderError error;
        error.context = "av_seek_frame()";
        error.code = r;
        handleDecodeError(error, current_frame_);
        return false;
    }
    return true;
}

// Looks at up to 50 pictures for interlaced and non-key frames. It reads on from the current
// position and doesn't go back, so a caller who wants a certain frame afterwards has to request it
// with a seek.
void MediaDecoder::scan() {
    if (scanned_) return;
    scanned_ = true;
    if (no_video_ || !isOpen()) return;
    const int64_t wanted = std::min<int64_t>(frame_count_, 50);
    int64_t seen = 0;
    // Probes that end at an audio block or fail use up a call without counting as a picture, so
    // the number of calls is bounded too. Errors can close the medium on the way, hence the
    // isOpen() in the condition.
    for (int calls = 0; calls < 1000 && seen < wanted && isOpen(); ++calls) {
        Frame probe;
        getFrame(probe, true);
        if (probe.type != VIDEO || !probe.picture || !probe.picture->data[0]) continue;
        ++seen;
        if (probe.picture->interlaced_frame) interlaced_ = true;
        if (!probe.picture->key_frame) all_key_frames_ = false;
        // Both answers are settled by now; further pictures can't change them.
        if (interlaced_ && !all_key_frames_) break;
    }
}

// True means that no other kind of frame has been met so far, not that the whole file was checked.
// getFrame can still turn it to false during playback.
bool MediaDecoder::allKeyFrames() {
    scan();
    return all_key_frames_;
}

// One picture marked as interlaced among those scanned is enough for true.
bool MediaDecoder::isInterlaced() {
    scan();
    return interlaced_;
}
