/*
 * Carries edits of cues and stacks to the engine. A refresh request pushes at once, or is put off
 * to playback_stack_stage when a push already ran in the same engine tick. A push posts the
 * changed steps of each loaded stack plus at most one stack-level change, and marks the cues it
 * covered with cue_flag_pushed. The cue scan then clears the marks and has the engine drop the
 * changed cues that no push took. engine_push_state links the two: a new scan needs push_done, so
 * the pushed marks are set before it reads them.
 */
#include "core/programmer/engine_push.h"

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_stack_copy.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer_update.h"
#include "core/show/show_link_seam.h"

#include <cstdlib>
#include <cstring>

EnginePushState engine_push_state;

void reset_engine_push_state() {
    engine_push_state = EnginePushState{};
    delayed_programmer_clear_tick = 0;
}

namespace {

// The engine keeps the channel list it is sent and frees it as one block.
void* copy_channel_list(const OverrideList* list) {
    if (!list) return nullptr;
    const size_t bytes = sizeof(OverrideList) + size_t(list->count) * sizeof(CueEntry);
    auto* copy = static_cast<OverrideList*>(std::malloc(bytes));
    if (!copy) return nullptr;
    copy->count = list->count;
    // The entries follow the header in the same block and the pointer is turned to them, so the
    // copy does not lean on the show's own array.
    copy->entries = reinterpret_cast<CueEntry*>(copy + 1);
    if (list->count) std::memcpy(copy->entries, list->entries, size_t(list->count) * sizeof(CueEntry));
    return copy;
}


// Re-posts the runs of steps whose cues changed, marking those cues as taken by a playback.
void post_changed_step_runs(uint16_t p, CueStack& stack) {
    // Neighbouring changed steps go out as one command: with steps 1, 2 and 4 changed it posts 1
    // to 2, then 4 to 4. The changed mark stays set, so another playback holding the same cue
    // re-posts it too.
    int first = -1, last = -1;
    for (uint16_t i = 0; stack.steps && i < stack.step_count; ++i) {
        const uint16_t n = stack.steps[i].cue_number;
        Cue* cue = (n >= 1 && n <= max_cue_number) ? cue_table[n] : nullptr;
        if (cue && (cue->flags & cue_flag_changed)) {
            cue->flags |= cue_flag_pushed;
            if (first < 0) first = i;
            last = i;
        } else if (first >= 0) {
            engine::engine_post_reload_step_cues(p, uint16_t(first), uint16_t(last));
            first = -1;
        }
    }
    // A run that reaches the last step has no unchanged step after it to close it.
    if (first >= 0) engine::engine_post_reload_step_cues(p, uint16_t(first), uint16_t(last));
}

uint32_t engine_tick_now() { return engine::engine_tick.load(); }

// The stack change note of the show-data sync.
void note_stack_changed(const CueStack& stack) { cue_stack_changed(stack.number); }

void run_push(uint32_t tick) {
    // Both fields are set before the push, so a refresh asked for in the same tick while it runs
    // is deferred, not lost.
    engine_push_state.last_push_tick = tick;
    engine_push_state.push_deferred = false;
    push_changed_stacks_to_engine();
}

}  // namespace

void post_channel_list(uint16_t p, const OverrideList* list) {
    void* copy = copy_channel_list(list);
    // A null copy of a real list means memory ran out; posting it would look like a stack without
    // a list.
    if (list && !copy) return;
    // The copy changes owner only when the post succeeds.
    if (!engine::engine_post_channel_list(p, copy)) std::free(copy);
}

void refresh_playback_stacks() {
    const uint32_t tick = engine_tick_now();
    // Of three edits in tick 500, the first pushes and the others set the flag; the stage pushes
    // those together once the tick has moved on.
    if (tick == engine_push_state.last_push_tick) {
        engine_push_state.push_deferred = true;
        return;
    }
    run_push(tick);
}

void push_changed_stacks_to_engine() {
    for (uint16_t p = 0; p < playback_count; ++p) {
        CueStack* stack = playback_state.stack[p];
        if (!stack) continue;
        post_changed_step_runs(p, *stack);
        // The first change bit that matches decides: a reload carries the steps and the list.
        if (stack->stack_flags & stack_reload_needed) {
            unload_playback_stack(p);
            load_page_stack_into_playback(p, playback_state.loaded_page[p]);
            note_stack_changed(*stack);
        } else if (stack->stack_flags & stack_changed_flag) {
            engine::engine_post_stack_update(p, stack, engine::engine_stack_options(*stack), 1);
            note_stack_changed(*stack);
        } else if (stack->stack_flags & stack_channel_list_changed) {
            post_channel_list(p, stack->override_list);
            note_stack_changed(*stack);
        }
    }
    // Cleared only after the playback loop, because one stack can be loaded on several playbacks
    // and each has to see the bits.
    for (CueStack* s : cue_stack_table)
        if (s) s->stack_flags &= ~stack_push_bits;
    engine_push_state.push_done = true;
    if (engine_push_state.cue_scan_next == 1) scan_changed_cues();
}

void push_received_stack(CueStack& stack) {
    stack.stack_flags &= ~stack_push_bits;
    for (uint16_t p = 0; p < playback_count; ++p) {
        if (playback_state.stack[p] != &stack) continue;
        post_changed_step_runs(p, stack);
        engine::engine_post_stack_update(p, &stack, engine::engine_stack_options(stack), 1);
        break;   // the first playback holding it reloads it
    }
}

void scan_changed_cues() {
    EnginePushState& st = engine_push_state;
    if (st.cue_scan_next == 1) {
        if (!st.push_done) return;
        // Taken back at the start, so a push that comes while the scan is spread over passes earns
        // another scan.
        st.push_done = false;
    } else if (st.cue_scan_next > max_cue_number) {
        // The removal limit was met on the very last cue, so this pass only ends the scan.
        st.cue_scan_next = 1;
        return;
    }
    int removals = 0;
    for (uint32_t n = st.cue_scan_next; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue || !(cue->flags & cue_flag_changed)) continue;
        const bool taken = cue->flags & cue_flag_pushed;
        cue->flags &= uint16_t(~(cue_flag_changed | cue_flag_pushed));
        if (cue->flags & cue_flag_sync_pending) {
            cue->flags &= uint16_t(~cue_flag_sync_pending);   // passed on once, not on every later scan
            playback_hooks().cue_changed(cue->number);
        }
        if (taken) continue;
        // No loaded playback uses it: the engine drops its cached copy. The cue that fills the
        // slice is finished like the others, so its change still reaches multi-console sync.
        engine::engine_post_remove_cue(uint16_t(n));
        // Only removals count towards the slice: 250 changed cues that no playback took go out as
        // 101, 101 and 48 over three passes.
        if (++removals == cue_removals_per_pass) {
            st.cue_scan_next = n + 1;
            return;
        }
    }
    st.cue_scan_next = 1;
}

void playback_stack_stage() {
    EnginePushState& st = engine_push_state;
    if (st.push_deferred) {
        const uint32_t tick = engine_tick_now();
        if (tick != st.last_push_tick) run_push(tick);
    } else {
        scan_changed_cues();
    }
    // Tick 0 means no clear is waiting. A due clear still holds back while a push is deferred or
    // no scan has started since the last push.
    if (delayed_programmer_clear_tick && engine_tick_now() >= delayed_programmer_clear_tick && !st.push_done &&
        !st.push_deferred) {
        delayed_programmer_clear_tick = 0;
        clear_programmer(0, false);
        call_hook(SubsystemHook::mark_all_windows_dirty);
    }
}
