/*
 * Keeps the engine's preview slot in step with the selected playback while the visualiser shows a
 * playback source. Each pass of update_next_go_preview looks at the source state: on output it may
 * start a long-S preview, on the two playback sources it compares the selected playback with what
 * the slot was last given and posts engine commands only for a difference, and otherwise it ends
 * the preview. preview_selected_playback only switches source and selection; the loading follows
 * on the next pass.
 */
#include "core/programmer/playback_preview.h"

#include <algorithm>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_playback_builders.h"
#include "core/input/shell_state.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/show/show_link_seam.h"
#include "core/show/vis_settings_seam.h"

uint16_t preview_restore_playback = 0xFFFF;

namespace {

constexpr uint16_t none = 0xFFFF;
constexpr uint16_t source_output = 0, source_playback = 2, source_next_go = 3;
constexpr uint16_t preview_order = 200;
constexpr uint16_t preview_on_long_select = 0x4;   // "Visualiser" option bit 2
constexpr double preview_hold_ticks = 33.3333;     // one second of S held

// What slot 208 was last given: the selected playback, its step, stack and active flag. The stack
// is only compared, never read.
struct Shown {
    // The defaults match no snapshot of a real playback, so a cleared record makes the next
    // comparison fail and the slot load again.
    bool valid = false;
    uint16_t playback = none, step = 0, active = 0;
    const CueStack* stack = nullptr;
    bool operator==(const Shown&) const = default;
};
Shown shown;

uint32_t now() { return engine::engine_tick.load(); }

void post_source() {
    engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
    send_sync_status_to_links();
}

// Slot 208 stops showing the playback; what it showed is forgotten either way, so coming back to
// a playback source loads it again.
void end_shown_preview() {
    if (shown.stack && (vis_settings.source_flags & vis_preview_running)) {
        engine::engine_post_release_playback(preview_engine_slot, 0, 0);
        engine::engine_post_reset_playback(preview_engine_slot);
        vis_settings.source_flags &= uint16_t(~(vis_preview_running | vis_preview_by_blind));
        post_source();
    }
    shown = Shown{};
}

void show_selected_playback() {
    const uint16_t p = selected_playback;
    if (p >= playback_count) return;
    const PlaybackStateTable& ps = playback_state;
    const Shown seen{true, p, ps.current_step[p], ps.active[p], ps.stack[p]};
    if (seen == shown) return;
    const CueStack* before = shown.stack;
    shown = seen;
    const CueStack* s = seen.stack;
    if (!s) return;
    if (!(vis_settings.source_flags & vis_preview_running)) {
        vis_settings.source_flags |= vis_preview_running;
        post_source();
    }
    // A change of step or active flag alone keeps the loaded stack and only moves its step. A
    // different stack is loaded after the slot's release and reset, and activated last.
    if (s != before) {
        engine::engine_post_release_playback(preview_engine_slot, 0, 0);
        engine::engine_post_reset_playback(preview_engine_slot);
        engine::engine_post_load_playback_stack(preview_engine_slot, s, preview_order);
        engine::engine_post_activate_playback(preview_engine_slot, 255, 0, 0, 0, 255, 256, 256, preview_order, 0);
    }
    if (s->step_count < 2 || !s->steps) return;
    // An active playback's next GO plays the step after its current one.
    uint32_t target = seen.step;
    // With five steps and current step 2 naming next step 3, an active playback previews 3, while
    // an inactive one previews 2 itself. A next step of 9 is clamped to 4, the last index.
    if (seen.active) target = seen.step < s->step_count ? s->steps[seen.step].next_step : none;
    engine::engine_post_playback_control(preview_engine_slot, uint16_t(std::min<uint32_t>(target, s->step_count - 1u)), 1, 0);
}

}  // namespace

int preview_selected_playback(uint16_t p) {
    VisSettings& v = vis_settings;
    if (p == none) {
        if (v.saved_source_state == source_output) v.source_state = source_output;
        post_source();
        if (preview_restore_playback != none) {
            select_playback(preview_restore_playback);
            preview_restore_playback = none;
        }
        return 1;
    }
    if (v.source_state != source_output) return 0;
    // Has to be read before select_playback changes the selection: holding S of 7 with 3 selected
    // stores 3. When p is already selected, none is stored and the end of the preview reselects
    // nothing.
    preview_restore_playback = p == selected_playback ? none : selected_playback;
    v.source_state = source_playback;
    v.saved_source_state = source_output;
    select_playback(p);
    post_source();
    return 1;
}

void update_next_go_preview() {
    const VisSettings& v = vis_settings;
    if (!(v.source_flags & vis_attached)) return;
    if (v.source_state == source_output) {
        // The unsigned difference stays right when the tick counter wraps. Ticks are whole, so 33
        // is too few and 34 starts the preview.
        if ((console_settings.visualiser & preview_on_long_select) && select_held_playback != none &&
            double(now() - select_hold_start_tick) > preview_hold_ticks) {
            preview_selected_playback(select_held_playback);
            return;
        }
        end_shown_preview();
        return;
    }
    if (v.source_state == source_playback || v.source_state == source_next_go) return show_selected_playback();
    end_shown_preview();
}

void reset_next_go_preview() {
    shown = Shown{};
    preview_restore_playback = none;
}
