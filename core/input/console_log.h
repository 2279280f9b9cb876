#pragma once
// The console log: one plain-text file per run in the log folder, written by every part of the
// core from any thread. Lines begin with the engine tick, ffff and (for text lines) a thread tag.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// Text line "%08lx,%04x,%s,<message>": only with both "Standard logging" and "Extended logging".
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text line as log_printf's, whenever "Standard logging" is on: what the operator must find
// without extended logging (a refused sender).
void log_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Plain line without the thread tag: whenever "Standard logging" is on.
void log_printf_plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A second writer every text line also goes to (quillon-vis's visualiser log); tagged is true for
// the lines of log_printf. Null: none.
using ConsoleLogMirror = void (*)(bool tagged, const char* format, va_list args);
void set_console_log_mirror(ConsoleLogMirror mirror);
// Numeric trace line, written whenever the log is open.
void write_trace_line(uint32_t code, uint32_t value, uint32_t a, uint32_t b);
// Trace line only when "Standard logging" is on.
void log_trace(uint32_t code, uint32_t value, uint32_t a, uint32_t b);

// The two setup options the writers test ("Standard logging" 147, "Extended logging" 148).
void set_log_options(bool standard_logging, bool extended_logging);
// The tick counter the lines carry; the engine installs its own.
void set_log_tick_source(uint32_t (*tick_source)());

// The program version 1.8.0.5, one byte a part, as trace line 12 and the show files carry it.
constexpr uint32_t software_version_word = 0x01080005;

// The start time's calendar text, "Mon Dec  7 09:05:02 2026".
std::string calendar_text(std::time_t t);
// The file stem of a log started at t: the calendar text with blanks and colons as underscores,
// for example Mon_Dec__7_09_05_02_2026.
std::string log_file_stem(std::time_t t);

// Opens "log/<stem>.log" under the data folder for this run: purges old logs through
// purge_old_logs (may be null), creates the folder, opens the file (truncating) and writes trace
// line 12. Failure leaves the log closed and every writer silent.
using LogPurge = void (*)(std::time_t now);
bool open_console_log(std::time_t now, LogPurge purge_old_logs);
// "System start time": the first 24 characters of the start time's calendar text.
const char* log_start_date_text();
const char* log_file_name();
void flush_console_log();
// Appends the rest of source to the open log in one piece, between other lines; false when the
// log is not open or a write failed.
bool append_to_console_log(FILE* source);
// The open log file, none before the log opens.
FILE* console_log_file();
// Closes the file (tests, and the very end of a run).
void close_console_log();
