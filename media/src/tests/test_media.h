#pragma once
// Small media files made for the tests with ffmpeg's generated sources, in a scratch folder, and
// the reference answers of ffprobe and ffmpeg on them.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

class TestMedia {
public:
    TestMedia();
    // Makes (once) the named clip from ffmpeg arguments placed after "-y -loglevel error"; the path.
    QString make(const QString& name, const QStringList& args);
    QString path(const QString& name) const { return dir_.filePath(name); }
    const QTemporaryDir& dir() const { return dir_; }

private:
    QTemporaryDir dir_;
};

// Runs a tool with arguments (no shell); its standard output, empty when it failed.
QByteArray run_tool(const QString& program, const QStringList& args);

struct ProbedVideo {
    int rate_num = 0, rate_den = 0;
    long long frames = 0;      // frames decoded by ffprobe -count_frames
    double duration_s = 0;     // the stream's duration
};
ProbedVideo probe_video(const QString& file);

// Frame n of the first video stream as ffmpeg decodes it, raw in the given pixel format; with
// exactConversion its colour conversion rounds exactly instead of taking its fast tables.
QByteArray reference_frame(const QString& file, int n, const QString& pixel_format, bool exactConversion = false);

// The scratch media of this test program: each clip (mjpeg.avi, h264_intra.mp4, h264_gop.mp4,
// still.png, qtrle.mov, pcm.mov, aac.mp4, cover.mp3, vorbis.ogg; 64x48, 25 frames a second, one
// second) is made when a test first asks for it.
TestMedia& test_media();
QString test_clip(const char* name);
