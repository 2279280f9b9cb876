/*
 * Plays timed DMX steps into the programmer, with one shared position per head type, so heads of
 * one type stay in step. start picks the heads, start_on_head queues their type once and sets
 * prog_head_macro on the channels, and play_step writes to marked heads only. The base task must
 * keep calling step_running_head_macros, which plays what is due and drops what has ended. The
 * running list holds the timing while the channel flags say who takes part, and a new start is
 * refused as long as any patched channel has the flag.
 */
#include "core/programmer/head_macros.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/clear_locate.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"

namespace {

constexpr uint16_t generic_dimmer_id = 1;
constexpr int macro_window = 6;

// One entry per head type, not per head. step is the next step to play and next_tick the engine
// tick at which it falls due.
struct RunningMacro {
    Personality* personality;
    const PersonalityMacro* macro;
    uint32_t next_tick;
    uint16_t step;
};
std::vector<RunningMacro> running;
// Tells finish to clear the programmer once the last head type is done.
bool all_heads_macro = false;
// The macro each head type last started; it stays after the macro has ended.
struct LastMacro {
    const Personality* personality;
    const PersonalityMacro* macro;
};
std::vector<LastMacro> last_started;

uint32_t now() { return engine::engine_tick.load(); }

// A show load or reset may free head types while a macro runs; their macros end with them.
bool still_loaded(const Personality* p) {
    // Compares addresses only and doesn't read through p, so it may be asked about a head type
    // that is already freed.
    for (const Personality* q = personality_list; q; q = q->next)
        if (q == p) return true;
    return false;
}

RunningMacro* running_for(const Personality* p) {
    for (RunningMacro& r : running)
        if (r.personality == p) return &r;
    return nullptr;
}

const PersonalityMacro* find_macro(const Personality* p, const char* name) {
    for (const PersonalityMacro* m = p->macros; m; m = m->next)
        if (strncasecmp(m->name, name, sizeof m->name) == 0) return m;
    return nullptr;
}

bool any_channel_running() {
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->selection_flags & prog_head_macro) return true;
    return false;
}

void mark_head(uint32_t first, bool on) {
    const uint32_t n = head_channel_count(first);
    for (uint32_t i = 0; i < n; ++i)
        if (ChannelSlot* s = slot_of(first + i)) {
            if (on) s->selection_flags |= prog_head_macro;
            else s->selection_flags &= ~prog_head_macro;
        }
}

void start_on_head(ChannelSlot& head, const char* name) {
    Personality* p = head.personality;
    // The first head of a type starts the macro; later heads of that type only join by being
    // marked. A head whose type has no macro of this name stays unmarked.
    if (!running_for(p)) {
        const PersonalityMacro* m = find_macro(p, name);
        if (!m) return;
        // Due at once, so the stepping call at the end of start plays the first step right away.
        running.push_back({p, m, now(), 0});
        bool kept = false;
        for (LastMacro& l : last_started)
            if (l.personality == p) l.macro = m, kept = true;
        if (!kept) last_started.push_back({p, m});
    }
    mark_head(head.channel, true);
}

int start(const char* name, bool all_heads) {
    if (!name) return 0;
    if (any_channel_running()) {
        show_message("A macro is already running", true);
        return 0;
    }
    if (!patched_head_list) return 0;
    if (!all_heads && !selected_head_list.first) return 0;
    all_heads_macro = all_heads;
    char text[64];
    std::snprintf(text, sizeof text, "Running macro %s", name);
    show_message(text, false);
    if (all_heads) {
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            if (s->head_offset == 0 && s->personality && s->personality->id != generic_dimmer_id) start_on_head(*s, name);
    } else {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0 && s->personality && !(s->selection_flags & prog_out_of_step)) start_on_head(*s, name);
    }
    call_hook(SubsystemHook::mark_window_dirty, macro_window);
    step_running_head_macros();
    return 1;
}

// One step of the macro on every head of its type that runs it.
void play_step(RunningMacro& r) {
    const PersonalityMacro& m = *r.macro;
    const uint32_t n = m.channel_count;
    // The data opens with n channel offsets, then each step has n + 1 bytes: its time and n
    // values. With n = 3, step 2 begins at byte 3 + 2 * 4 = 11 and its values are at 12 to 14.
    const uint8_t* step = m.data + n + uint32_t(r.step) * (n + 1);
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (s->head_offset != 0 || s->personality != r.personality || !(s->selection_flags & prog_head_macro)) continue;
        // Offsets past the end of the head type are skipped, or they would write to channels
        // behind the head.
        for (uint32_t i = 0; i < n; ++i)
            if (m.data[i] < r.personality->channel_count)
                set_channel_programmer_value(s->channel + m.data[i], step[1 + i], nullptr);
    }
    // Step times are in tenths of a second.
    r.next_tick = now() + uint32_t(engine_ticks_per_second * step[0] / 10);
    ++r.step;
}

void finish(const RunningMacro& r) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->head_offset == 0 && s->personality == r.personality) mark_head(s->channel, false);
    call_hook(SubsystemHook::mark_window_dirty, macro_window);
    // The marks are cleared above first, so this holds only when no other head type still plays.
    if (all_heads_macro && !any_channel_running()) {
        clear_programmer(0, false);
        all_heads_macro = false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Macro completed for %.16s", r.personality->short_name);
    show_message(text, false);
}

}  // namespace

int run_head_macro(const char* name) { return start(name, false); }
int run_head_macro_on_all_heads(const char* name) { return start(name, true); }
void lamp_on_off(int on) { run_head_macro_on_all_heads(on ? "Lamp on" : "Lamp off"); }
void reset_all_heads() { run_head_macro_on_all_heads("Reset"); }

int step_running_head_macros() {
    for (size_t i = 0; i < running.size();) {
        RunningMacro& r = running[i];
        if (!still_loaded(r.personality)) {
            running.erase(running.begin() + long(i));
            continue;
        }
        // A macro without data or steps is never playable and ends on its first pass.
        const bool playable = r.macro->data && r.step < r.macro->step_count;
        if (playable && now() < r.next_tick) {
            ++i;
            continue;
        }
        if (playable) play_step(r);
        if (!playable || r.step >= r.macro->step_count) {
            // Copied because the erase invalidates r. i stays put, as the next entry moves into
            // its place.
            const RunningMacro ended = r;
            running.erase(running.begin() + long(i));
            finish(ended);
            continue;
        }
        ++i;
    }
    return running.empty() ? 0 : 1;
}

void reset_head_macros() {
    running.clear();
    last_started.clear();
    all_heads_macro = false;
}

const PersonalityMacro* running_head_macro(const Personality* p) {
    const RunningMacro* r = running_for(p);
    return r ? r->macro : nullptr;
}

const PersonalityMacro* last_head_macro(const Personality* p) {
    if (!p || !still_loaded(p)) return nullptr;
    for (const LastMacro& l : last_started) {
        if (l.personality != p) continue;
        // A macro deleted from the head type since is no longer its last.
        for (const PersonalityMacro* m = p->macros; m; m = m->next)
            if (m == l.macro) return m;
    }
    return nullptr;
}
