/*
 * Dispatches hook calls through a table of atomic function pointers indexed by the enum value;
 * names and default results sit in parallel tables expanded from the same list, so the indexes
 * agree.
 */
#include "core/input/subsystem_hooks.h"

#include <atomic>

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
std::atomic<HookCallObserver> observer{nullptr};

}  // namespace

void set_subsystem_hook(SubsystemHook hook, HookFunction function) { functions[int(hook)] = function; }

void reset_subsystem_hooks() {
    for (auto& f : functions) f = nullptr;
}

const char* subsystem_hook_name(SubsystemHook hook) { return names[int(hook)]; }

bool subsystem_hook_connected(SubsystemHook hook) { return functions[int(hook)].load() != nullptr; }

int call_hook(SubsystemHook hook, const HookArgs& args) {
    // Runs before the lookup, so calls to unconnected hooks are observed too.
    if (HookCallObserver o = observer.load()) o(hook, args);
    // One load into a local: a reset on another thread between the test and the call cannot make
    // it null.
    HookFunction f = functions[int(hook)];
    return f ? f(args) : fallbacks[int(hook)];
}

int call_hook_text(SubsystemHook hook, const char* text, int a) {
    HookArgs args;
    // A null text reaches the observer and the hook as an empty string.
    args.text = text ? text : "";
    args.a = a;
    return call_hook(hook, args);
}

void set_hook_call_observer(HookCallObserver o) { observer = o; }
