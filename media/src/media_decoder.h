#pragma once
// Opens one layer's medium with FFmpeg, works out its frame rate, count and duration, positions on
// a requested frame and decodes pictures and audio blocks in the codec's own formats. Requests come
// as Frames (seekToAndGetFrameRequest, queued into the decoder's thread); what the decoder produces
// leaves as its signals. Audio-only media are paced by marker frames instead of pictures.
#include "media/src/decoded_frame.h"
#include "media/src/media_types.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

// The last failure: where it happened and FFmpeg's code. Printed "%1: %2" with FFmpeg's text.
struct DecoderError {
    QString context = "<no context>";
    int code = 0;
    QString text() const;
};

// The frame rate a video stream is timed by: its average rate, its base rate when the average has
// no denominator, and 25/1 (with replaced set) when neither is usable.
struct FrameRate {
    int num = 25;
    int den = 1;
};
FrameRate usable_frame_rate(int avg_num, int avg_den, int base_num, int base_den, bool* replaced);

// The largest picture side a decoder opens. A picture's header can claim any size and its
// decoder would allocate the pixels first: a bigger one is refused before, with a log line. The
// cap holds an 8K frame; the output lowers it to its largest texture side when that is smaller.
constexpr int picture_side_cap = 8192;
void set_output_texture_limit(int largestTextureSide);
int largest_picture_side();

class MediaDecoder : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned error_limit = 10;

    explicit MediaDecoder(const LayerContext& context);
    ~MediaDecoder() override;
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    bool open(const QString& fileName, bool quiet, bool audioOnly);
    // The same on a medium read through the caller's I/O context (kept by the caller, which frees
    // it after close()); name is only used for the log.
    bool open(const QString& name, AVIOContext* io, bool quiet, bool audioOnly);
    bool reopen();

    bool seekToFrame(Frame& request, bool flush);
    bool getFrame(Frame& request, bool probe);
    Frame getAudioFrame();
    bool audioSeek(int64_t us);

    double frameRate() const { return double(rate_num_) / double(rate_den_); }
    int frameRateNumerator() const { return rate_num_; }
    int frameRateDenominator() const { return rate_den_; }
    // Read by the playback on its own thread: a short file lowers it when its real end is met.
    int64_t frameCount() const { return frame_count_.load(); }
    int32_t durationMs() const { return duration_ms_; }
    int64_t frameLengthUs() const { return frame_length_us_; }
    // The video stream's first time: frame n starts at startUs() + n × frameLengthUs().
    int64_t startUs() const { return start_us_; }
    bool allKeyFrames();
    bool isInterlaced();

    bool isOpen() const { return video_index_ >= 0 || audio_index_ >= 0; }
    bool hasVideo() const { return video_index_ >= 0; }
    bool hasAudio() const { return audio_index_ >= 0; }
    // The file's only picture is an attached one (cover art), which is not played.
    bool hasAttachedPicture() const { return attached_picture_; }
    AVCodecContext* videoCodec() const { return video_codec_; }
    AVCodecContext* audioCodec() const { return audio_codec_; }
    int videoStreamIndex() const { return video_index_; }
    int audioStreamIndex() const { return audio_index_; }
    const QString& shortName() const { return short_name_; }
    const DecoderError& lastError() const { return last_error_; }
    int64_t mediaSequence() const { return media_sequence_; }
    // Pictures the codec gave since the file was opened: one per request when seeks land on
    // their frame.
    int64_t decodedPictures() const { return decoded_pictures_; }

signals:
    // A picture (or an audio-only medium's marker) for a request; connected directly, it arrives
    // on the decoder's thread.
    void newFrame(const Frame& frame);
    void error(int code);
    // A request for one frame; the decoder's own connection serves it in the decoder's thread.
    void seekToAndGetFrameRequest(const Frame& request);
    void opened(const QString& shortName, MediaMode mode);
    void audioOpen(const QString& fileName, float frameRate, int rate, int channels, int format);
    void newAudioFrame(const Frame& frame);

public slots:
    void close();
    // Positions on the request's frame when it must, then decodes it.
    void seekToAndGet(Frame request);

private:
    bool openMedium(const QString& name, AVIOContext* io, bool quiet, bool audioOnly);
    void openVideo();
    bool pictureSizeAllowed(const AVStream* stream) const;
    void openAudio();
    void workOutTiming();
    void closeCodecs();
    void record(const char* context, int code);
    void reportError(const DecoderError& error);
    void handleDecodeError(const DecoderError& error, int64_t frame);
    // Notes a decoded picture: its index bounds the file's real end.
    void acceptPicture(Frame& request);
    bool takeAudioBlock(Frame& request, bool probe, SequenceNumber remembered);
    void emitMarker(const Frame& request);
    void noteRealEnd();
    void scan();
    char letter() const { return context_.letter; }
    int64_t toUs(int64_t ts, int num, int den) const;
    void keepFramePositionsInRange();

    LayerContext context_;
    std::recursive_timed_mutex mutex_;

    AVFormatContext* format_ = nullptr;
    AVPacket* packet_ = nullptr;
    QString file_name_, short_name_, description_;
    AVCodecContext* video_codec_ = nullptr;
    AVStream* video_stream_ = nullptr;
    int video_index_ = -1;
    bool no_video_ = true;
    AVCodecContext* audio_codec_ = nullptr;
    AVStream* audio_stream_ = nullptr;
    int audio_index_ = -1;

    int rate_num_ = 1, rate_den_ = 1;
    int64_t ticks_per_frame_ = 1;
    int64_t frame_length_us_ = 40000;
    std::atomic<int64_t> frame_count_{0};
    int64_t start_us_ = 0;
    int64_t start_ts_ = 0;   // the video stream's first timestamp
    int32_t duration_ms_ = 0;

    int64_t media_sequence_;
    int64_t next_index_ = 0;
    int64_t audio_frame_number_ = 0;
    int64_t current_frame_ = 0;
    unsigned error_count_ = 0;
    int64_t marker_threshold_ = 0;
    int64_t last_audio_ts_ = 0;
    int64_t last_picture_index_ = -1;
    int64_t decoded_pictures_ = 0;
    std::shared_ptr<AVFrame> only_picture_;   // the picture of a one-frame medium, once decoded

    bool first_seek_ = true;
    bool quiet_ = false;
    bool audio_only_ = false;
    bool scanned_ = false;
    bool interlaced_ = false;
    bool attached_picture_ = false;
    bool all_key_frames_ = true;
    bool non_key_warned_ = false;
    EndAction last_action_ = CONTINUE;
    DecoderError last_error_;
};
