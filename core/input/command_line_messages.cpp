/*
 * Keeps the operator's messages: the current one and a bounded history share one mutex, while
 * sinks, hooks, the error count and the repaint flag are atomics. A posted message is stored first
 * and then handed to a sink on the posting thread, after the lock is released.
 * set_command_line_message calls no sink; it raises a flag that take_command_line_repaint_request
 * reads and clears.
 */
#include "core/input/command_line_messages.h"
#include "core/platform/utf8_cut.h"
#include "core/input/engine_tick_source.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

constexpr size_t max_message_bytes = 199;
constexpr size_t max_recent = 256;
constexpr double error_seconds = 3, ticks_per_second = 33.3333;

std::mutex message_lock;
CommandLineMessage current;
std::deque<CommandLineMessage> recent;
std::atomic<uint64_t> errors_posted{0};
std::atomic<CommandLineSink> sink{nullptr};
std::atomic<CommandLineSink> now_sink{nullptr};
std::atomic<bool> repaint_requested{false};
std::atomic<void (*)()> clear_typed{nullptr};
std::atomic<void (*)()> redraw_line{nullptr};

void redraw() {
    if (auto r = redraw_line.load()) r();
}

void store(const CommandLineMessage& message) {
    std::lock_guard guard(message_lock);
    current = message;
    if (message.error) ++errors_posted;
    recent.push_back(message);
    // With 256 messages held, the next one pushes out the oldest.
    if (recent.size() > max_recent) recent.pop_front();
}

void deliver(CommandLineMessage message) {
    store(message);
    // The store has released message_lock by now, so a sink may read the current message back
    // without deadlock.
    if (CommandLineSink s = sink.load()) s(message);
}

void deliver_now(CommandLineMessage message) {
    store(message);
    if (CommandLineSink s = now_sink.load()) s(message);
}

// The sink hears of a cleared message only when no new one follows at once.
void forget_current(bool tell_sink) {
    {
        std::lock_guard guard(message_lock);
        current = CommandLineMessage{};
    }
    // The empty message goes to the sink alone; the history keeps what was posted.
    if (CommandLineSink s = sink.load(); s && tell_sink) s(CommandLineMessage{});
}

}  // namespace


std::string bounded_command_line_text(const char* text) {
    // Building a std::string from null is undefined, so null becomes empty text.
    std::string s = text ? text : "";
    return s.substr(0, utf8_cut_length(s.data(), s.size(), max_message_bytes));
}

void set_command_line_sink(CommandLineSink s) { sink = s; }

void post_command_line_message(const char* text, bool error) {
    deliver(CommandLineMessage{bounded_command_line_text(text), error, false, 0});
}

void post_command_line_progress(const char* text, float fraction) {
    deliver(CommandLineMessage{bounded_command_line_text(text), false, true, fraction});
}


// Null only clears, whereas an empty string is posted and enters the history like any other
// message.
void show_message(const char* text, bool error) {
    if (auto c = clear_typed.load()) c();
    forget_current(text == nullptr);
    redraw();
    if (text) {
        post_command_line_message(text, error);
        redraw();
    }
}

void clear_command_line_message() { forget_current(true); }

// For an error at tick 1000 the expiry is 1000 + 3 * 33.3333, cut to 1099; a comment gets 0.
void set_command_line_message(const char* text, bool error) {
    // The highlight lasts from now, not from when the command line next paints.
    const uint32_t expiry = error ? uint32_t(double(current_engine_tick()) + error_seconds * ticks_per_second) : 0;
    store(CommandLineMessage{bounded_command_line_text(text), error, false, 0, expiry});
    // Raised after the store, so whoever takes the request finds the new text in place.
    repaint_requested = true;
}

// Reading and clearing in one step loses no request made in between.
bool take_command_line_repaint_request() { return repaint_requested.exchange(false); }

void show_command_line_message_now(const char* text, bool comment) {
    deliver_now(CommandLineMessage{bounded_command_line_text(text), !comment, false, 0});
}

void set_command_line_now_sink(CommandLineSink s) { now_sink = s; }

void set_show_message_hooks(void (*on_clear)(), void (*redraw_hook)()) {
    clear_typed = on_clear;
    redraw_line = redraw_hook;
}

void clear_message() { show_message("", false); }

CommandLineMessage current_command_line_message() {
    std::lock_guard guard(message_lock);
    return current;
}

std::vector<CommandLineMessage> recent_command_line_messages() {
    std::lock_guard guard(message_lock);
    return {recent.begin(), recent.end()};
}

void clear_recent_command_line_messages() {
    std::lock_guard guard(message_lock);
    recent.clear();
}

uint64_t command_line_errors_posted() { return errors_posted.load(); }
