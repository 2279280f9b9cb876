// Decoding 1080p intra-only H.264 and MJPEG clips to frames through the media decoder on one
// core, beside ffmpeg decoding the same file to null in the same run (counter ffmpeg_fps).
#include "media/src/media_decoder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int clip_frames = 50;

// One directory serves both clips and is removed with its contents when the static object is
// destroyed at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString make_clip(const QString& name, const QStringList& codec) {
    const QString file = scratch().filePath(name);
    // The benchmark function runs more than once, so a clip already encoded is used again.
    if (QFile::exists(file)) return file;
    // The duration is worked out from the frame count: 50 frames at 25 a second make 2 seconds.
    QStringList args{"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                     QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(clip_frames / 25.0)};
    // The codec options stand directly before the output name because ffmpeg applies options to
    // the file that follows them.
    QProcess::execute(CORVANE_FFMPEG, args + codec + QStringList{file});
    return file;
}

// ffmpeg's own decode of the file to null, one thread, in frames per second of real time.
double ffmpeg_fps(const QString& file) {
    QProcess ffmpeg;
    ffmpeg.start(CORVANE_FFMPEG, {"-benchmark", "-threads", "1", "-i", file, "-f", "null", "-"});
    ffmpeg.waitForFinished(120000);
    const QString out = QString::fromLatin1(ffmpeg.readAllStandardError() + ffmpeg.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("bench: utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s").match(out);
    // The third capture is the elapsed time: 0.25 s would give 200 frames a second. Without a
    // matching line, as when ffmpeg fails to start, the result is 0.
    return m.hasMatch() ? clip_frames / m.captured(3).toDouble() : 0;
}

void decode_clip(benchmark::State& state, const QString& file) {
    // Measured before the timed loop, so ffmpeg's run does not count towards the decoder's time.
    const double reference = ffmpeg_fps(file);
    MediaDecoder decoder(media_layer_context(0));
    int64_t pictures = 0;
    QObject::connect(&decoder, &MediaDecoder::newFrame, [&pictures](const Frame& f) { pictures += f.picture ? 1 : 0; });
    if (!decoder.open(file, true, false)) {
        state.SkipWithError("the clip does not open");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        for (FrameNumber n = 0; n < FrameNumber(decoder.frameCount()); ++n)
            decoder.seekToAndGet(Frame(n + 1, n, CONTINUE, 1.0f));
        frames += decoder.frameCount();
    }
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["ffmpeg_fps"] = reference;
}

void BM_DecodeH264Intra1080p(benchmark::State& state) {
    // A group size of 1 makes every picture a key frame.
    decode_clip(state, make_clip("h264_intra.mp4", {"-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p"}));
}
// Real time makes the fps rate use the wall clock, as ffmpeg's rtime does.
BENCHMARK(BM_DecodeH264Intra1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeMjpeg1080p(benchmark::State& state) {
    decode_clip(state, make_clip("mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "3"}));
}
BENCHMARK(BM_DecodeMjpeg1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
