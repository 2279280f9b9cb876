#include "media/src/media_log.h"

#include "core/input/command_line_messages.h"
#include "core/platform/clock.h"
#include "core/platform/thread_name.h"
#include "core/services/file_access.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The log is one object for the life of the process: a thread that tests a category while
// another stops the log then finds the flags off instead of a freed object.
std::mutex log_lock;
FILE* log_file = nullptr;
QString log_path;
uint64_t start_ms = 0;
std::atomic<bool> running{false};
std::atomic<bool> enabled[media_log_category_count];

void set_default_categories() {
    for (int i = 0; i < media_log_category_count; ++i) enabled[i] = i <= int(LogCategory::I);
}

// Eight characters: the thread's name padded with blanks or cut, or its id in hex when unnamed.
void thread_field(char* out) {
    const std::string& name = platform::current_thread_name();
    if (name.empty()) {
        std::snprintf(out, 9, "%08x", platform::current_thread_id());
        return;
    }
    std::snprintf(out, 9, "%-8.8s", name.c_str());
}

// One line of either log into line: the time since start, the letter, the thread and the message
// cut to its limit, ending in a line feed. Gives the line's length; the message starts at *message.
size_t format_line(char* line, uint64_t start, LogCategory category, char tag, const char* format, va_list args,
                   size_t* message) {
    const int c = int(category);
    const uint32_t elapsed = uint32_t(platform::monotonic_ms() - start);
    char thread[9];
    thread_field(thread);
    int n = std::snprintf(line, 32, "%05u.%03u %c %s ", (elapsed / 1000u) % 100000u, elapsed % 1000u,
                          media_log_letters[c], thread);
    *message = size_t(n);
    int limit = media_log_message_limit;
    if (tag) {
        n += std::snprintf(line + n, 8, "[%c] ", tag);
        limit = media_log_tagged_message_limit;
    }
    char text[media_log_message_limit + 1];
    const int m = std::vsnprintf(text, size_t(limit) + 1, format, args);
    const size_t length = m < 0 ? 0 : std::min<size_t>(size_t(m), size_t(limit));
    std::memcpy(line + n, text, length);
    size_t total = size_t(n) + length;
    line[total++] = '\n';
    return total;
}

constexpr size_t line_size = 32 + media_log_message_limit + 2;

// A failure also shows on the console's command line, highlighted: the tag and the message, after
// the line's time, category and thread.
void show_failure(LogCategory category, const char* line, size_t message, size_t total) {
    if (category != LogCategory::F) return;
    constexpr int shown_limit = 373;
    char shown[16 + shown_limit + 1];
    const int tail = int(total - 1 - message);
    std::snprintf(shown, sizeof shown, "STELMAR-SERVER: %.*s", std::clamp(tail, 0, shown_limit), line + message);
    post_command_line_message(shown, true);
}

// One formatted line into the file under its lock, then the failure echo; nothing for a category
// out of range or while there is no file. Both logs write through it.
void write_formatted(std::mutex& lock, FILE* const& file, uint64_t start, LogCategory category, char tag,
                     const char* format, va_list args) {
    const int c = int(category);
    if (c < 0 || c >= media_log_category_count) return;
    char line[line_size];
    size_t message = 0;
    const size_t total = format_line(line, start, category, tag, format, args, &message);
    {
        std::lock_guard guard(lock);
        if (!file) return;
        std::fwrite(line, 1, total, file);
        std::fflush(file);
    }
    show_failure(category, line, message, total);
}

void write_line(LogCategory category, char tag, const char* format, va_list args) {
    if (!running.load(std::memory_order_acquire)) return;
    write_formatted(log_lock, log_file, start_ms, category, tag, format, args);
}

// The hexadecimal category mask in the first line of a marker file; false when there is none.
bool read_category_mask(const QString& path, unsigned* mask) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool ok = false;
    *mask = QTextStream(&file).readLine().trimmed().toUInt(&ok, 16);
    return ok;
}

// Switches on the categories of the mask through on, and gives their letters.
template <typename SwitchOn>
QByteArray enable_mask(unsigned mask, SwitchOn on) {
    QByteArray letters;
    for (int i = 0; i < media_log_category_count; ++i) {
        if (!(mask & (1u << i))) continue;
        on(LogCategory(i));
        letters += media_log_letters[i];
    }
    return letters;
}

// A log folder that links elsewhere would put the log outside the data folder.
bool make_log_folder(const QString& path) {
    // Every level is made by the check itself: a make of the whole path first would follow a link.
    const QString folder = QFileInfo(path).absolutePath();
    if (make_own_folder(QFile::encodeName(folder).constData())) return true;
    std::fprintf(stderr, "The log folder %s is a link out of the data folder or cannot be made: no log is written\n",
                 QFile::encodeName(folder).constData());
    return false;
}

void write(LogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write(LogCategory category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(category, 0, format, args);
    va_end(args);
}

}  // namespace

QString log_file_stamp(const QDateTime& now) { return QLocale::c().toString(now, "yyyy-MM-dd_ddd_hh_mm_ss").toLower(); }

bool start_media_log(const QString& prefix_path) { return start_media_log(prefix_path, "Keldwyn Stelmar starting at %s"); }

bool start_media_log(const QString& prefix_path, const char* start_line) {
    {
        std::lock_guard guard(log_lock);
        if (log_file) return true;
        const QDateTime now = QDateTime::currentDateTime();
        const QString path = prefix_path + "_" + log_file_stamp(now) + ".log";
        if (!make_log_folder(path)) return false;
        log_file = open_plain_file(QFile::encodeName(path).constData(), true);   // never through a link
        if (!log_file) return false;
        log_path = path;
        start_ms = platform::monotonic_ms();
        set_default_categories();
        running.store(true, std::memory_order_release);
    }
    write(LogCategory::I, start_line, QTime::currentTime().toString("hh:mm:ss").toLatin1().constData());
    return true;
}

void stop_media_logger() { stop_media_log("Stopping logger at %s"); }

void stop_media_log(const char* stop_line) {
    if (!running.load()) return;
    write(LogCategory::I, stop_line, QTime::currentTime().toString("hh:mm:ss").toLatin1().constData());
    std::lock_guard guard(log_lock);
    running.store(false, std::memory_order_release);
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
}

bool media_log_running() { return running.load(std::memory_order_acquire); }

QString media_log_file_path() {
    std::lock_guard guard(log_lock);
    return log_path;
}

bool media_log_enabled(LogCategory category) {
    const int c = int(category);
    return running.load(std::memory_order_acquire) && c >= 0 && c < media_log_category_count &&
           enabled[c].load(std::memory_order_relaxed);
}

void set_media_log_category(LogCategory category, bool on) {
    const int c = int(category);
    if (c >= 0 && c < media_log_category_count) enabled[c] = on;
    enabled[int(LogCategory::F)] = true;
}

void enable_media_log_from_file(const QString& path) {
    unsigned mask = 0;
    if (!read_category_mask(path, &mask)) return;
    const QByteArray letters = enable_mask(mask, [](LogCategory c) { set_media_log_category(c, true); });
    if (!letters.isEmpty()) write(LogCategory::I, "Enabled logging for %s", letters.constData());
}

void media_log(LogCategory category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(category, 0, format, args);
    va_end(args);
}

void media_log_tagged(LogCategory category, char tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(category, tag, format, args);
    va_end(args);
}

void media_logv_tagged(LogCategory category, char tag, const char* format, va_list args) {
    write_line(category, tag, format, args);
}

void media_log_debug(const char* format, ...) {
    if (!media_log_enabled(LogCategory::D)) return;
    va_list args;
    va_start(args, format);
    write_line(LogCategory::D, 0, format, args);
    va_end(args);
}

Logger::Logger() : start_ms_(platform::monotonic_ms()) {
    for (int i = 0; i < media_log_category_count; ++i) enabled_[i] = i <= int(LogCategory::I);
}

Logger::Logger(const QString& path) : Logger() { open(path); }

Logger::~Logger() {
    std::lock_guard guard(lock_);
    if (file_) std::fclose(file_);
}

void Logger::open(const QString& path) {
    std::lock_guard guard(lock_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    if (make_log_folder(path)) file_ = open_plain_file(QFile::encodeName(path).constData(), true);
}

QString Logger::filePath() const {
    std::lock_guard guard(lock_);
    return path_;
}

bool Logger::isEnabled(LogCategory category) const {
    const int c = int(category);
    return c >= 0 && c < media_log_category_count && enabled_[c].load(std::memory_order_relaxed);
}

void Logger::setEnabled(LogCategory category, bool on) {
    const int c = int(category);
    if (c >= 0 && c < media_log_category_count) enabled_[c] = on;
    enabled_[int(LogCategory::F)] = true;
}

void Logger::enableFromFile(const QString& path) {
    unsigned mask = 0;
    if (!read_category_mask(path, &mask)) return;
    const QByteArray letters = enable_mask(mask, [this](LogCategory c) { setEnabled(c, true); });
    if (!letters.isEmpty()) log(LogCategory::I, "Enabled logging for %s", letters.constData());
}

void Logger::log(LogCategory category, const char* format, ...) {
    if (!isEnabled(category)) return;
    va_list args;
    va_start(args, format);
    logv(category, 0, format, args);
    va_end(args);
}

void Logger::logv(LogCategory category, char tag, const char* format, va_list args) {
    write_formatted(lock_, file_, start_ms_, category, tag, format, args);
}
