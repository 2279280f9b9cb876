#pragma once
// Runs the converter program (ffmpeg) as a child process for one job step at a time, collects
// its output, turns its frame= progress lines into part progress and gives up on a run that has
// been silent too long. The program gets its arguments as a list, never as one command line, so
// a file name with blanks or quotes stays one argument. A failed run throws a QString.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

class IStatusReceiver;
class Logger;
class QProcess;

// The text after the fourth-last line feed (the last three lines of output that ends in one).
QString output_tail(const QByteArray& output);
// The program and its arguments as one line for the log and for messages, each argument with a
// blank in double quotes, so the reader sees where an argument ends.
QString command_line_text(const QString& program, const QStringList& arguments);

class ProcessRunner {
public:
    static constexpr int default_silence_limit_ms = 10000;

    // Its lines go to log (the conversion log); none without one.
    ProcessRunner(IStatusReceiver* receiver, QString program, Logger* log = nullptr,
                  int silenceLimitMs = default_silence_limit_ms);
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // Runs program with arguments and returns its standard output; frameCount 0 means the run
    // reports no part progress.
    QByteArray runProcess(const char* title, const QStringList& arguments, uint32_t frameCount);
    // From any thread: the running program is killed at the runner's next look (within 100 ms)
    // and the run fails as a crash.
    void stop();
    bool stopRequested() const { return stop_requested_; }
    void clearStop() { stop_requested_ = false; }

    void setCurrentItem(const QString& item) { current_item_ = item; }
    const QString& program() const { return program_; }
    const QByteArray& errorOutput() const { return error_output_; }

private:
    // The process object, made on first use and kept; both output buffers emptied.
    void prepareProcess();
    void readStandardOutput();
    void readStandardError();
    void finish();

    IStatusReceiver* receiver_;
    QString program_;
    Logger* log_;
    int silence_limit_ms_;
    std::unique_ptr<QProcess> process_;
    std::atomic<bool> stop_requested_{false};
    QByteArray standard_output_;
    QByteArray error_output_;
    uint32_t frame_count_ = 0;
    QString current_item_;
};
