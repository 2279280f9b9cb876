#include "core/input/subsystem_hooks.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

constexpr int hook_count = int(SubsystemHook::count);

const char* const names[hook_count] = {
#define CORVANE_HOOK_NAME(name, fallback) #name,
    CORVANE_SUBSYSTEM_HOOKS(CORVANE_HOOK_NAME)
#undef CORVANE_HOOK_NAME
};

const int fallbacks[hook_count] = {
#define CORVANE_HOOK_FALLBACK(name, fallback) fallback,
    CORVANE_SUBSYSTEM_HOOKS(CORVANE_HOOK_FALLBACK)
#undef CORVANE_HOOK_FALLBACK
};

std::atomic<HookFunction> functions[hook_count];
std::atomic<bool> recording{true};
std::mutex record_lock;
std::deque<std::string> record;

void note(SubsystemHook hook, const HookArgs& args) {
    if (!recording) return;
    std::string line = names[int(hook)];
    if (args.text) {
        line += "(";
        line += args.text;
        line += ")";
    } else if (args.a || args.b || args.c || args.d) {
        line += "(" + std::to_string(args.a) + "," + std::to_string(args.b) + "," + std::to_string(args.c) + "," +
                std::to_string(args.d) + ")";
    }
    std::lock_guard guard(record_lock);
    record.push_back(std::move(line));
    if (record.size() > 4096) record.pop_front();
}

}  // namespace

void set_subsystem_hook(SubsystemHook hook, HookFunction function) { functions[int(hook)] = function; }

void reset_subsystem_hooks() {
    for (auto& f : functions) f = nullptr;
}

const char* subsystem_hook_name(SubsystemHook hook) { return names[int(hook)]; }

bool subsystem_hook_connected(SubsystemHook hook) { return functions[int(hook)].load() != nullptr; }

int call_hook(SubsystemHook hook, const HookArgs& args) {
    note(hook, args);
    HookFunction f = functions[int(hook)];
    return f ? f(args) : fallbacks[int(hook)];
}

int call_hook_text(SubsystemHook hook, const char* text, int a) {
    HookArgs args;
    args.text = text ? text : "";
    args.a = a;
    return call_hook(hook, args);
}

std::vector<std::string> recent_hook_calls() {
    std::lock_guard guard(record_lock);
    return {record.begin(), record.end()};
}

void clear_recent_hook_calls() {
    std::lock_guard guard(record_lock);
    record.clear();
}

void record_hook_calls(bool on) { recording = on; }
