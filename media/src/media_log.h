#pragma once
// The media log: one text file per run that the media engine, its server shell and its library
// write from any thread. Every line carries the time since the log started, a category letter,
// the writing thread's name and, for layer code, the layer's letter.
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

// The fourteen categories, in the order of their letters "FEWIDVtRCrMATX".
enum class LogCategory : int { F, E, W, I, D, V, t, R, C, r, M, A, T, X };
constexpr int media_log_category_count = 14;
constexpr char media_log_letters[] = "FEWIDVtRCrMATX";

// Starts the log in the file prefix + "_" + "yyyy-MM-dd_ddd_hh_mm_ss.log" (lower case) and writes
// its start line; does nothing while one is running. False when the file cannot be written (the
// log then stays off and every call stays silent).
// The date and time a log file is named by: "yyyy-MM-dd_ddd_hh_mm_ss", the day name in lower case.
QString log_file_stamp(const QDateTime& now);
bool start_media_log(const QString& prefix_path);
// The same for another program's log: its own start line, a printf format taking the time.
bool start_media_log(const QString& prefix_path, const char* start_line);
// Writes the stop line and closes the file; does nothing without a log.
void stop_media_logger();
void stop_media_log(const char* stop_line);
bool media_log_running();
QString media_log_file_path();

// True when the log runs and the category is on. Callers test it before formatting a line.
bool media_log_enabled(LogCategory category);
// Switches one category; F always stays on.
void set_media_log_category(LogCategory category, bool on);
// Switches on the categories of the hexadecimal mask in the first line of the file (bit n for
// category n) and logs "Enabled logging for %s" when any was switched on. Never switches one off.
void enable_media_log_from_file(const QString& path);

// One line without testing the category; a tag of 0 means no layer letter.
void media_log(LogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void media_log_tagged(LogCategory category, char tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void media_logv_tagged(LogCategory category, char tag, const char* format, va_list args);
// A debug line: written only while category D is on.
void media_log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The longest message of a line, without and with a layer letter.
constexpr int media_log_message_limit = 378;
constexpr int media_log_tagged_message_limit = 374;

// A log of its own file in the media log's line format (the conversion log): its times count from
// its making, and its categories are its own, F, E, W and I on at first.
class Logger {
public:
    Logger();
    explicit Logger(const QString& path);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Makes the file's folder and opens the file for writing, emptying it. A file that cannot be
    // made leaves the logger working without output.
    void open(const QString& path);
    QString filePath() const;
    bool isEnabled(LogCategory category) const;
    // F always stays on.
    void setEnabled(LogCategory category, bool on);
    // As enable_media_log_from_file, for this log.
    void enableFromFile(const QString& path);
    // One line when the category is on.
    void log(LogCategory category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // One line without testing the category; a tag of 0 means no layer letter.
    void logv(LogCategory category, char tag, const char* format, va_list args);

private:
    mutable std::mutex lock_;
    FILE* file_ = nullptr;
    QString path_;
    uint64_t start_ms_;
    std::atomic<bool> enabled_[media_log_category_count];
};
