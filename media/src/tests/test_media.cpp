/*
 * Makes small clips with ffmpeg and reads them back through ffprobe and ffmpeg for the tests to
 * compare with. test_clip() turns a name into arguments, and the one shared TestMedia runs ffmpeg
 * unless its folder already holds that file. probe_video() and reference_frame() both go through
 * run_tool(), so a failed tool reaches their callers as zeros or an empty array.
 */
#include "media/src/tests/test_media.h"

#include <QFile>
#include <QProcess>
#include <vector>

TestMedia::TestMedia() = default;

QByteArray run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // waitForFinished() is false when the program didn't start or ran past 60 s; the exit code
    // means something only after a normal exit, so that is tested first.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QString TestMedia::make(const QString& name, const QStringList& args) {
    const QString file = dir_.filePath(name);
    // The name alone decides: a second call with other arguments gets the first file.
    if (QFile::exists(file)) return file;
    QStringList all{"-y", "-loglevel", "error", "-nostdin"};
    all << args << file;
    QProcess process;
    process.start(CORVANE_FFMPEG, all);
    process.waitForFinished(60000);
    return file;
}

ProbedVideo probe_video(const QString& file) {
    const QByteArray out = run_tool(CORVANE_FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                      "-show_entries", "stream=avg_frame_rate,r_frame_rate,nb_read_frames,duration",
                                                      "-of", "default=noprint_wrappers=1", file});
    ProbedVideo probed;
    QString avg, base;
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        const QString value = line.section('=', 1);
        if (line.startsWith("avg_frame_rate=")) avg = value;
        if (line.startsWith("r_frame_rate=")) base = value;
        if (line.startsWith("nb_read_frames=")) probed.frames = value.toLongLong();
        if (line.startsWith("duration=")) probed.duration_s = value.toDouble();
    }
    // ffprobe writes a rate as a fraction: "25/1" gives 25 and 1, while an average of "0/0" has a
    // zero denominator and yields to r_frame_rate.
    const QString rate = avg.section('/', 1).toInt() != 0 ? avg : base;
    probed.rate_num = rate.section('/', 0, 0).toInt();
    probed.rate_den = rate.section('/', 1).toInt();
    return probed;
}

QByteArray reference_frame(const QString& file, int n, const QString& pixel_format, bool exactConversion) {
    // For n = 3 the filter passes only the fourth frame, as ffmpeg counts from 0; the backslash
    // keeps the comma from ending the filter. Passthrough stops ffmpeg from repeating the frame to
    // fill the time before it.
    QStringList args{"-v", "error", "-nostdin", "-threads", "1", "-i", file, "-vf",
                     QString("select=eq(n\\,%1)").arg(n), "-fps_mode", "passthrough", "-frames:v", "1",
                     "-f", "rawvideo", "-pix_fmt", pixel_format};
    if (exactConversion) args << "-sws_flags" << "accurate_rnd+full_chroma_int";
    return run_tool(CORVANE_FFMPEG, args << "-");
}

namespace {

const QStringList small_video{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"};

struct Clip {
    const char* name;
    QStringList args;
};

// The formats the engine plays.
const std::vector<Clip>& clips() {
    // The -g value is the longest keyframe distance: 1 makes each frame a keyframe, 25 lets later
    // frames depend on earlier ones.
    static const std::vector<Clip> all = {
        {"mjpeg.avi", small_video + QStringList{"-c:v", "mjpeg", "-q:v", "4"}},
        {"h264_intra.mp4", small_video + QStringList{"-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p"}},
        {"h264_gop.mp4", small_video + QStringList{"-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"}},
        {"still.png", QStringList{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "1"}},
        {"qtrle.mov", small_video + QStringList{"-c:v", "qtrle"}},
        {"pcm.mov", small_video + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "mjpeg",
                                              "-c:a", "pcm_s16le"}},
        {"aac.mp4", small_video + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "mjpeg",
                                              "-c:a", "aac"}},
    };
    return all;
}

}  // namespace

TestMedia& test_media() {
    static TestMedia made;
    return made;
}

QString test_clip(const char* name) {
    for (const Clip& c : clips())
        if (QString(name) == c.name) return test_media().make(c.name, c.args);
    // Not in the table because its arguments need the path of another clip, which the nested call
    // makes first.
    if (QString(name) == "cover.mp3")
        return test_media().make("cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", test_clip("still.png"),
                                          "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                          "-disposition:v", "attached_pic", "-id3v2_version", "3"});
    if (QString(name) == "vorbis.ogg")
        return test_media().make("vorbis.ogg", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libvorbis"});
    return {};
}

