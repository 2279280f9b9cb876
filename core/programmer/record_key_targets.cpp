/*
 * Carries out record, merge and update commands whose target is already known: the pending cue or
 * palette, the playback of a multiple-step record, or the current playback. The targets sit in
 * shared state, update_pending and the multi_step variables, which must be filled in beforehand.
 * Cue updates go through record_into_cue, palettes through record_palette_entry, and a merge into
 * the current playback is handed on as a press of its record button.
 */
#include "core/programmer/record_key_targets.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programmer_update.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"

namespace {

constexpr uint16_t none = 65535;
constexpr int palette_position = 2, palette_colour = 3, palette_beam = 4;
constexpr uint32_t record_button = 3;
constexpr uint32_t dmx_input_capture_request = 0x52435054;   // "RCPT"

// A missing stack or a step past its end gives 0, so callers can pass either unchecked.
float step_id(const CueStack* s, uint16_t step) { return s && step < s->step_count ? s->steps[step].cue_id : 0; }

// "Update clears programmer": the clear follows a second later, after the message was seen.
void schedule_programmer_clear() {
    // 33 engine ticks make about a second.
    if (programmer_options.update_clears_programmer == 1) delayed_programmer_clear_tick = engine::engine_tick + 33;
}

int update_pending_cue() {
    // A reference to shared state that record_into_cue resets, so the message has to be put
    // together before the recording.
    const UpdatePending& u = update_pending;
    char text[96];
    // These branches choose the wording only; whichever applies, it is u.cue that gets recorded.
    if (u.fx) {
        std::snprintf(text, sizeof text, "Updated FX F%i", int(u.fx));
    } else if (u.cue_stack && u.stack_playback == none) {
        const CueStack* s = u.cue_stack <= max_cue_stack_number ? cue_stack_table[u.cue_stack] : nullptr;
        std::snprintf(text, sizeof text, "Updated CS%i step id %2.2f", int(u.cue_stack), double(step_id(s, u.step)));
    } else if (playback_valid(u.stack_playback)) {
        std::snprintf(text, sizeof text, "Updated %s step id %2.2f", playback_name(u.stack_playback),
                      double(step_id(playback_state.stack[u.stack_playback], u.step)));
    } else {
        std::snprintf(text, sizeof text, "Updated Cue Q%i", int(u.cue));
    }
    // A result of 0, which includes a merge that ran out of FX room, skips both the message and
    // the clear. The function still returns 1, meaning the pending cue was dealt with.
    if (record_into_cue(u.cue, 1)) {
        schedule_programmer_clear();
        show_message(text, false);
    }
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return 1;
}

int update_pending_palette() {
    const uint16_t id = update_pending.palette & 0x7fff;
    const int type = palette_type_of(id);
    const char letter = type == palette_position ? 'P' : type == palette_colour ? 'C' : 'B';
    char text[64];
    // The low twelve bits are the number shown: a position palette whose id ends in 0x005 reads
    // "P5".
    std::snprintf(text, sizeof text, "Updated Palette entry %c%i", letter, int(id & 0xfff));
    record_palette_entry(palette_reference(id), palette_type_attributes(type), false);
    schedule_programmer_clear();
    CommandState& c = command_state;
    // The attribute restriction lasts for one command, so it is dropped after the palette is
    // recorded unless it was asked to stay.
    if (!c.keep_attribute_restriction) c.record_attribute_mask = c.record_attribute_groups = c.record_attribute_restricted = 0;
    show_message(text, false);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return 1;
}

}  // namespace

// -1 means no multiple-step record with a target is under way. A stack target answers with its
// window and takes precedence over a page, which answers 0.
int record_multiple_step() {
    if (!record_multi_step) return -1;
    if (multi_step_stack) return multi_step_window;
    return multi_step_page ? 0 : -1;
}

int record_to_multiple_playback() {
    if (!multi_step_page) return 0;
    // Emptied first, so any text found afterwards comes from this recording. The target survives a
    // success, ready for the next step, and is forgotten on failure.
    operation_result_text[0] = 0;
    const int done = record_programmer_to_playback(multi_step_page, multi_step_playback, false);
    if (done && operation_result_text[0]) show_message(operation_result_text, false);
    if (!done) forget_record_multiple_target();
    return done;
}

void forget_record_multiple_target() {
    multi_step_page = 0;
    multi_step_playback = 0;
    multi_step_stack = 0;
    multi_step_window = 0;
}

int merge_into_current_playback(bool update) {
    uint16_t p = 0;
    if (!get_current_playback(&p) || !playback_valid(p)) return 0;
    // The stack the playback runs, else the one its page gives it.
    const CueStack* s = playback_state.stack[p];
    const uint16_t page = playback_page(p);
    if (!s && page >= 1 && page <= max_page_number) s = page_table[page].stacks[p];
    if (!s) return 0;
    // A typed step id wins; otherwise the current step's is filled in. For step 2.5 an update
    // writes "2.500000" and a merge "2.50".
    if (!command_line_text[0]) {
        char id[32];
        std::snprintf(id, sizeof id, update ? "%f" : "%2.2f", double(step_id(s, playback_state.current_step[p])));
        set_command_line_text(id);
    }
    // The mode has to be set before the press, which starts the recording. The 1 returned says the
    // button was pressed, not that the merge succeeded.
    record_mode = 1;
    engine::press_fader_button(p, record_button, 1);
    return 1;
}

// A pending cue goes before a pending palette; -1 tells the caller that neither was there.
int update_pending_item() {
    if (update_pending.cue) return update_pending_cue();
    const int type = palette_type_of(update_pending.palette);
    if (type == palette_position || type == palette_colour || type == palette_beam)
        return update_pending_palette();
    return -1;
}

int read_dmx_input_for_capture() {
    // With no patched channels there is nothing to read, and 0 is returned without asking the
    // engine.
    const uint32_t n = patch_channel_count();
    return n ? engine::engine_post_read_dmx_input(0, n, dmx_input_capture_request) : 0;
}
