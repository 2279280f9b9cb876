#include "core/input/console_log.h"

#include "core/platform/thread_name.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

uint32_t no_ticks() { return 0; }

std::mutex log_lock;   // keeps each line whole when threads write at once
FILE* log_file = nullptr;
char log_name[160] = "";
char start_date_text[25] = "";
std::atomic<bool> standard_logging{true};
std::atomic<bool> extended_logging{false};
std::atomic<uint32_t (*)()> tick_source{&no_ticks};

uint32_t current_tick() { return tick_source.load(std::memory_order_relaxed)(); }

// Eight characters: the thread's name padded with blanks or cut, or its id in hex when unnamed.
void thread_tag(char (&tag)[9]) {
    const std::string& name = platform::current_thread_name();
    if (name.empty()) {
        std::snprintf(tag, sizeof tag, "%08x", platform::current_thread_id());
        return;
    }
    // One byte per UTF-16 unit of the name, padded with blanks; a unit of 256 or more is stored as
    // 0 and so ends the tag.
    std::memset(tag, ' ', 8);
    tag[8] = 0;
    size_t n = 0;
    for (size_t i = 0; i < name.size() && n < 8; ++n) {
        const auto lead = uint8_t(name[i]);
        const size_t length = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        uint32_t unit = lead;
        if (length == 2 && i + 1 < name.size()) unit = ((lead & 0x1fu) << 6) | (uint8_t(name[i + 1]) & 0x3fu);
        if (length > 2) unit = 0x100;
        tag[n] = unit < 256 ? char(unit) : 0;
        i += length;
    }
}

// Formats prefix + message + LF into one buffer and writes it with a single call. Each line is
// flushed at once, so a log read while the console runs (or after a crash) holds every line.
void write_line(const char* prefix, const char* format, va_list args) {
    char line[2048];
    int n = std::snprintf(line, sizeof line, "%s", prefix);
    int m = std::vsnprintf(line + n, sizeof line - size_t(n) - 1, format, args);
    size_t len = size_t(n) + (m < 0 ? 0 : std::min<size_t>(size_t(m), sizeof line - size_t(n) - 2));
    line[len++] = '\n';
    std::lock_guard guard(log_lock);
    if (!log_file) return;
    std::fwrite(line, 1, len, log_file);
    std::fflush(log_file);
}

bool log_is_open() {
    std::lock_guard guard(log_lock);
    return log_file != nullptr;
}

}  // namespace

namespace {
std::atomic<ConsoleLogMirror> log_mirror{nullptr};

void mirror_line(bool tagged, const char* format, va_list args) {
    const ConsoleLogMirror m = log_mirror.load(std::memory_order_acquire);
    if (!m) return;
    va_list copy;
    va_copy(copy, args);
    m(tagged, format, copy);
    va_end(copy);
}
}  // namespace

void set_console_log_mirror(ConsoleLogMirror mirror) { log_mirror.store(mirror, std::memory_order_release); }

namespace {
void write_tagged_line(bool needs_extended, const char* format, va_list args) {
    if (log_mirror.load(std::memory_order_acquire)) mirror_line(needs_extended, format, args);
    if (!standard_logging || (needs_extended && !extended_logging) || !log_is_open()) return;
    char tag[9];
    thread_tag(tag);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08lx,%04x,%s,", (unsigned long)current_tick(), 0xffffu, tag);
    write_line(prefix, format, args);
}
}  // namespace

void log_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_tagged_line(true, format, args);
    va_end(args);
}

void log_notice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_tagged_line(false, format, args);
    va_end(args);
}

void log_printf_plain(const char* format, ...) {
    if (log_mirror.load(std::memory_order_acquire)) {
        va_list args;
        va_start(args, format);
        mirror_line(false, format, args);
        va_end(args);
    }
    if (!standard_logging || !log_is_open()) return;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08lx,%04x,", (unsigned long)current_tick(), 0xffffu);
    va_list args;
    va_start(args, format);
    write_line(prefix, format, args);
    va_end(args);
}

void write_trace_line(uint32_t code, uint32_t value, uint32_t a, uint32_t b) {
    char line[64];
    int n = std::snprintf(line, sizeof line, "%08lx,%04x,%04x,%08lx,%08lx,\n", (unsigned long)current_tick(),
                          code & 0xffffu, value & 0xffffu, (unsigned long)a, (unsigned long)b);
    std::lock_guard guard(log_lock);
    if (!log_file) return;
    std::fwrite(line, 1, size_t(n), log_file);
    std::fflush(log_file);
}

void log_trace(uint32_t code, uint32_t value, uint32_t a, uint32_t b) {
    if (standard_logging) write_trace_line(code, value, a, b);
}

void set_log_options(bool standard, bool extended) {
    standard_logging = standard;
    extended_logging = extended;
}

void set_log_tick_source(uint32_t (*source)()) { tick_source = source ? source : &no_ticks; }

// The fixed 24-character calendar form "Www Mmm dd hh:mm:ss yyyy", built without the locale so
// the weekday is always the English abbreviation that the log purge looks for.
std::string calendar_text(std::time_t t) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[parts.tm_wday % 7], months[parts.tm_mon % 12],
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
    return text;
}

std::string log_file_stem(std::time_t t) {
    std::string stem = calendar_text(t);
    for (char& c : stem)
        if (c == ' ' || c == ':') c = '_';
    return stem;
}

bool open_console_log(std::time_t now, LogPurge purge_old_logs) {
    std::string stem = log_file_stem(now);
    std::snprintf(start_date_text, sizeof start_date_text, "%.24s", calendar_text(now).c_str());
    if (purge_old_logs) purge_old_logs(now);
    // A log folder that links elsewhere would put the log outside the data folder.
    if (!make_own_folder(data_path_utf8("log"))) {
        std::lock_guard guard(log_lock);
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
        log_name[0] = 0;
        return false;
    }
    char relative[160];
    std::snprintf(relative, sizeof relative, "log/%s.log", stem.c_str());
    std::snprintf(log_name, sizeof log_name, "%s", relative);
    // Nor is a link in the log's own place followed: its name is known from the start time, and a
    // link planted under it would have the log empty the file it leads to.
    FILE* file = open_data_folder_file(relative, true);
    {
        std::lock_guard guard(log_lock);
        if (log_file) std::fclose(log_file);
        log_file = file;
    }
    if (standard_logging) write_trace_line(12, 0, uint32_t(now), software_version_word);
    return file != nullptr;
}

const char* log_start_date_text() { return start_date_text; }
const char* log_file_name() { return log_name; }

bool append_to_console_log(FILE* source) {
    if (!source) return false;
    std::lock_guard guard(log_lock);
    if (!log_file) return false;
    char block[8192];
    bool ok = true;
    for (size_t n; (n = std::fread(block, 1, sizeof block, source)) > 0;)
        ok = ok && std::fwrite(block, 1, n, log_file) == n;
    return std::fflush(log_file) == 0 && ok && !std::ferror(source);
}

void flush_console_log() {
    std::lock_guard guard(log_lock);
    if (log_file) std::fflush(log_file);
}

void close_console_log() {
    std::lock_guard guard(log_lock);
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
}

FILE* console_log_file() { return log_file; }
