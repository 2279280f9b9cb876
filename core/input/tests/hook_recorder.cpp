/*
 * Turns observed hook calls into text lines, so tests can check behaviour by comparing strings.
 * The observer formats a call and appends it to a bounded queue; readers get a copy made under the
 * same lock. Bytes sent to the fake front-panel link are also kept whole in a list of their own.
 */
#include "core/input/tests/hook_recorder.h"

#include "core/input/subsystem_hooks.h"

#include <deque>
#include <mutex>

namespace {

std::mutex record_lock;
std::deque<std::string> record;

// Text wins over numbers, and arguments that are all zero leave the bare name, so an expectation
// for such a call has no parentheses.
void note(SubsystemHook hook, const HookArgs& args) {
    std::string line = subsystem_hook_name(hook);
    if (args.text) {
        line += "(";
        line += args.text;
        line += ")";
    } else if (args.a || args.b || args.c || args.d) {
        line += "(" + std::to_string(args.a) + "," + std::to_string(args.b) + "," + std::to_string(args.c) + "," +
                std::to_string(args.d) + ")";
    }
    if (args.time) line += " at " + std::to_string(args.time);
    std::lock_guard guard(record_lock);
    record.push_back(std::move(line));
    if (record.size() > 4096) record.pop_front();
}

int keep_front_panel_message(const HookArgs& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.text);
    // The text pointer carries raw bytes here, so out_size sets the length, not a terminator.
    front_panel_link_messages().emplace_back(p, p + a.out_size);
    return int(a.out_size);
}

// Watching from the start, so a test that reads the record without clearing it first sees the calls.
struct WatchFromStart {
    // Constructed after the lock and the queue above it, which the observer needs from its first
    // call.
    WatchFromStart() { set_hook_call_observer(&note); }
} watch_from_start;

}  // namespace

std::vector<std::string> recent_hook_calls() {
    std::lock_guard guard(record_lock);
    return {record.begin(), record.end()};
}

void clear_recent_hook_calls() {
    set_hook_call_observer(&note);
    std::lock_guard guard(record_lock);
    record.clear();
}

std::vector<std::vector<uint8_t>>& front_panel_link_messages() {
    static std::vector<std::vector<uint8_t>> messages;
    return messages;
}

void record_front_panel_link() {
    front_panel_link_messages().clear();
    set_subsystem_hook(SubsystemHook::write_front_panel_link, &keep_front_panel_message);
}
