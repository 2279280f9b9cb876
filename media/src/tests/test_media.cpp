#include "media/src/tests/test_media.h"

#include <QFile>
#include <QProcess>

TestMedia::TestMedia() = default;

QByteArray run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QString TestMedia::make(const QString& name, const QStringList& args) {
    const QString file = dir_.filePath(name);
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
    const QString rate = avg.section('/', 1).toInt() != 0 ? avg : base;
    probed.rate_num = rate.section('/', 0, 0).toInt();
    probed.rate_den = rate.section('/', 1).toInt();
    return probed;
}

QByteArray reference_frame(const QString& file, int n, const QString& pixel_format) {
    return run_tool(CORVANE_FFMPEG, {"-v", "error", "-nostdin", "-threads", "1", "-i", file, "-vf",
                                     QString("select=eq(n\\,%1)").arg(n), "-fps_mode", "passthrough", "-frames:v", "1",
                                     "-f", "rawvideo", "-pix_fmt", pixel_format, "-"});
}
