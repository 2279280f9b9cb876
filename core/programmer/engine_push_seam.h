#pragma once
// What the engine push uses of the playback tables, pages, multi-console sync, the programmer and
// the windows. Their owners install the real functions; until then the defaults below record the
// calls where tests read them, and the loaded stacks come from a plain table.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/engine/engine_stack_copy.h"

struct Cue;
struct CueStack;

constexpr uint16_t push_playback_count = 202;   // 0-9 main playbacks, 10-201 wing playbacks

struct EnginePushHooks {
    uint32_t (*engine_tick)();                  // default: engine::engine_tick
    CueStack* (*playback_stack)(uint16_t p);    // the stack loaded on playback p, or null
    engine::EngineStackOptions (*stack_options)(const CueStack& stack);
    void (*unload_playback_stack)(uint16_t p);
    void (*load_page_stack_into_playback)(uint16_t p, uint32_t page);
    uint32_t (*loaded_page)();
    void (*cue_changed)(Cue* cue);
    void (*cue_stack_changed)(CueStack* stack);
    void (*clear_programmer)(int a, int b);
    void (*mark_all_windows_dirty)();
};
EnginePushHooks& engine_push_hooks();
// Puts back the recording defaults and empties the calls and the stack table.
void reset_engine_push_seam();

// The defaults' state.
struct EnginePushSeamState {
    CueStack* loaded_stacks[push_playback_count] = {};
    uint32_t page = 1;
    std::vector<uint16_t> unloaded, reloaded;   // playbacks
    std::vector<uint16_t> changed_cues, changed_stacks;   // numbers
    uint32_t programmer_clears = 0;
    uint32_t windows_dirty = 0;
};
extern EnginePushSeamState engine_push_seam;
