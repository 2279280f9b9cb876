/*
 * Runs the converter as a child process and blocks the calling thread until it has ended, failed,
 * gone silent or been stopped. runProcess polls in short steps: each pass looks at the stop flag,
 * drains both output channels and restarts the silence clock if anything arrived. Standard output
 * becomes the result, while error output feeds the progress reports and the failure log. One
 * process object serves successive runs, so a run must leave it stopped.
 */
#include "media/library/process_runner.h"

#include "media/library/status_receiver.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

// Scans backwards: for "a\nb\nc\nd\ne\n" the fourth feed found is the one after b, which leaves
// "c\nd\ne\n". Output without a line feed is returned whole.
QString output_tail(const QByteArray& output) {
    int feeds = 0;
    int cut = -1;
    for (int i = output.size() - 1; i >= 0; --i) {
        if (output[i] != '\n') continue;
        cut = i;
        if (++feeds == 4) break;
    }
    return QString::fromLocal8Bit(cut < 0 ? output : output.mid(cut + 1));
}

QString command_line_text(const QString& program, const QStringList& arguments) {
    QStringList words{quote_if_spaced(program)};
    for (const QString& argument : arguments) words << quote_if_spaced(argument);
    return words.join(QLatin1Char(' '));
}

#define RUNNER_LOG(category, ...) \
    do { \
        if (log_ && log_->isEnabled(LogCategory::category)) log_->log(LogCategory::category, __VA_ARGS__); \
    } while (0)

ProcessRunner::ProcessRunner(IStatusReceiver* receiver, QString program, Logger* log, int silenceLimitMs)
    : receiver_(receiver), program_(std::move(program)), log_(log), silence_limit_ms_(silenceLimitMs) {}

ProcessRunner::~ProcessRunner() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

// Sets the flag and leaves the killing to the loop in runProcess, because the QProcess belongs to
// the thread that runs it.
void ProcessRunner::stop() {
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "FormatConversion::stop()");
    stop_requested_ = true;
}

void ProcessRunner::readStandardOutput() {
    const QByteArray chunk = process_->readAllStandardOutput();
    if (chunk.isEmpty()) return;
    RUNNER_LOG(D, "stdout: %s", chunk.constData());
    standard_output_ += chunk;
}

void ProcessRunner::readStandardError() {
    const QByteArray chunk = process_->readAllStandardError();
    if (chunk.isEmpty()) return;
    RUNNER_LOG(D, "stderr: %s", chunk.constData());
    if (frame_count_ != 0 && receiver_) {
        static const QRegularExpression progress(QStringLiteral("^frame\\s*=\\s*(\\d+)"));
        // The text ends at the first zero byte, if the chunk has one.
        const QString text = QString::fromLocal8Bit(chunk.constData(), int(qstrnlen(chunk.constData(), uint(chunk.size()))));
        const QRegularExpressionMatch m = progress.match(text);
        // A chunk starting with "frame=  120" reports 120 of frame_count_. Just the start of a
        // chunk is examined, so each chunk yields one report at most.
        if (m.hasMatch() && m.capturedStart() == 0) receiver_->partProgress(m.captured(1).toUInt(), frame_count_, current_item_);
    }
    error_output_ += chunk;
}

// Ends a child that is still alive, so that the kept process object can be started again after a
// failed run.
void ProcessRunner::finish() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void ProcessRunner::prepareProcess() {
    if (!process_) process_ = std::make_unique<QProcess>();
    // Emptied at the start rather than the end of a run, so errorOutput() can still be read after
    // a failure.
    standard_output_.clear();
    error_output_.clear();
}

// The stop flag is not reset here: after a stop(), clearStop() must come before the next run, or
// that run is killed on its first pass.
QByteArray ProcessRunner::runProcess(const char* title, const QStringList& arguments, uint32_t frameCount) {
    RUNNER_LOG(D, "%s: %s", title, qPrintable(command_line_text(program_, arguments)));
    prepareProcess();
    frame_count_ = frameCount;
    // The program and every argument go to the child as they are: no shell, no splitting.
    process_->setProgram(program_);
    process_->setArguments(arguments);
    process_->start(QIODevice::ReadWrite);
    if (!process_->waitForStarted(1000)) {
        // Composed before finish(), since killing the process can replace its error text.
        const QString message =
            QStringLiteral("process didn't start (%1) %2").arg(command_line_text(program_, arguments), process_->errorString());
        finish();
        throw message;
    }
    if (frame_count_ != 0 && receiver_) receiver_->partProgress(0, frame_count_, current_item_);
    // Measures the time since the last output, not the whole run: an hour-long conversion passes
    // as long as no gap exceeds the limit.
    QElapsedTimer silence;
    silence.start();
    while (process_->state() != QProcess::NotRunning) {
        if (stop_requested_) {
            process_->kill();
            process_->waitForFinished(1000);
            break;
        }
        // Waits 100 ms at most, so the stop flag and the error channel get their turn even while
        // standard output is quiet.
        process_->waitForReadyRead(100);
        const qint64 before = standard_output_.size() + error_output_.size();
        readStandardError();
        readStandardOutput();
        if (standard_output_.size() + error_output_.size() != before) silence.restart();
        // The state is tested again because the program may have ended during the wait, and an
        // ended run must not count as timed out.
        if (process_->state() != QProcess::NotRunning && silence.elapsed() > silence_limit_ms_) {
            finish();
            throw QStringLiteral("Process timed out");
        }
    }
    // Collects what was still buffered when the loop ended, before the output is judged or
    // returned.
    readStandardError();
    readStandardOutput();
    // Checked before the exit code, which has meaning only after a normal exit. A run killed by
    // stop() ends here too.
    if (process_->exitStatus() == QProcess::CrashExit) {
        const QString message = QStringLiteral("Didn't exit normally (%1)").arg(process_->exitCode());
        finish();
        throw message;
    }
    if (process_->exitCode() != 0) {
        const QString errorTail = output_tail(error_output_);
        RUNNER_LOG(E, "Last error output: %s", qPrintable(errorTail));
        RUNNER_LOG(E, "Last standard output: %s", qPrintable(output_tail(standard_output_)));
        QString message = QString::fromUtf8(title) + QStringLiteral(": ");
        // The output waits above leave Timedout behind as the last error whenever a wait ran out:
        // no fault of the program's, which ended on its own with its exit code.
        if (process_->error() == QProcess::UnknownError || process_->error() == QProcess::Timedout)
            message += QStringLiteral("FFMPEG failed with unknown error. Exit code=%1").arg(process_->exitCode());
        else
            message += process_->errorString();
        finish();
        throw message;
    }
    // Completes the part even when the last progress line fell short, say 240 of 250.
    if (frame_count_ != 0 && receiver_) receiver_->partProgress(frame_count_, frame_count_, current_item_);
    return standard_output_;
}
