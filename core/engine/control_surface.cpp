/*
 * Turns fader positions and fader buttons into playback levels, programmer values and selections,
 * with its state held in one static ControlSurface. Configuring a wing gives each of its faders a
 * type, a target and a requested level. Reported positions are compared with that level, and until
 * the fader meets it ("pickup") they are recorded but not applied. After that apply_fader_value
 * passes them on by fader type through the engine hooks, and must run before the new position is
 * stored, because it compares the two. Buttons go through run_fader_button, which handles
 * selection here and leaves other functions to a hook.
 */
#include "core/engine/control_surface.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"

namespace engine {

namespace {

ControlSurface surface;
// The fader whose own level is being applied: a release it causes has nothing to re-read.
uint32_t fader_being_applied = fader_count;

constexpr uint16_t second_master_slot = 202;
constexpr uint16_t programmer_slot = 203;

const EngineHooks& hooks() { return engine_hooks(); }

// Null for an index past the table, so callers check the pointer instead of the range.
FaderSlot* fader_at(uint32_t fader) { return fader < fader_count ? &surface.fader_table[fader] : nullptr; }

// Relaxed is enough: the tick is used as a plain number and orders no other data.
uint32_t tick_now() { return engine_tick.load(std::memory_order_relaxed); }

// Type and buttons are left alone. With current and requested both 0, the cleared fader shows no
// pickup mark although its pickup word does not say taken.
void reset_fader(FaderSlot& f) {
    f.current = f.requested = f.pickup = f.target = f.last_move_tick = 0;
}

// The one button function carried out in this file; other non-zero functions go to the playback
// button hook.
constexpr uint32_t select_function = 4;

// A head or group fader changes the selection only while no selection exists that no fader started.
bool fader_may_select() { return surface.fader_selection_started || hooks().head_selection_empty(); }

uint32_t level_of_channel(uint32_t channel) {
    const uint32_t l = hooks().channel_level(channel);
    return l > 255 ? 255 : l;
}

bool channel_exists(uint32_t channel) {
    return channel >= 1 && channel <= hooks().channel_count();
}

// A configuration assigns a new level the fader must pick up (motorised faders go there).
void assign_requested(FaderSlot& f, uint32_t level) {
    f.requested = level > 255 ? 255 : level;
    if (surface.motor_faders) {
        f.current = f.requested;
        f.pickup = pickup_taken;
    } else if (f.requested == f.current) {
        f.pickup = pickup_taken;
    } else {
        f.pickup = f.current < f.requested ? pickup_below : 0;
    }
}

// The first button has a parameter of its own because it may act on the fader's target, while the
// others get the common one. Held states are cleared, so a button kept down across a
// reconfiguration no longer counts as held.
void set_buttons(uint32_t fader, const uint32_t (&functions)[4], uint32_t parameter0, uint32_t parameter) {
    for (uint32_t b = 0; b < 4; ++b) {
        FaderButton& fb = surface.fader_buttons[fader][b];
        fb.function = functions[b];
        fb.parameter = b == 0 ? parameter0 : parameter;
        fb.state = 0;
    }
}

void make_playback_fader(uint32_t n) {
    FaderSlot& f = surface.fader_table[n];
    f.type = fader_playback;
    // A playback fader controls the playback of its own index, which is why the hooks here are
    // called with the fader number.
    f.target = n;
    assign_requested(f, hooks().stored_playback_level(n));
    set_buttons(n, {12, 9, 8, 3}, n, n);
}

uint16_t mode_of(uint32_t wing) {
    // Bit 0 is a separate flag, kept out of the mode. An unknown mode reads as playbacks, so
    // callers meet only the listed ones.
    const uint16_t m = uint16_t(surface.wing_mode[wing] & 0xfffe);
    switch (m) {
        case wing_heads: case wing_dmx_channels: case wing_selected_intensities: case wing_selected_head: case wing_groups:
            return m;
        default: return wing_playbacks;
    }
}

void set_target_intensity(const FaderSlot& f, uint32_t level) {
    if (f.type == fader_head) hooks().set_channel_programmer_value(f.target, level);
    if (f.type == fader_group) hooks().set_group_intensity(f.target, level);
}

void add_to_selection(const FaderSlot& f) {
    if (f.type == fader_head) hooks().select_head(f.target);
    if (f.type == fader_group) hooks().add_group_to_selection(f.target, true);
}

// Button function 4 on a head or group fader: a flash while recording is not allowed, else a
// selection (a range when the same button of another select fader is held).
void select_or_flash(uint32_t fader, uint32_t button, bool pressed) {
    const FaderSlot& f = surface.fader_table[fader];
    if ((f.type != fader_head && f.type != fader_group) || f.target == 0) return;
    // A flash sets full level on press. On release the level goes to 0 first, and then the head or
    // group leaves the programmer.
    if (!hooks().recording_allowed()) {
        set_target_intensity(f, pressed ? 255 : 0);
        if (!pressed && f.type == fader_head) hooks().remove_channel_from_programmer(f.target);
        if (!pressed && f.type == fader_group) hooks().remove_group_from_programmer(f.target);
        return;
    }
    // Selecting happens on the press; the release has nothing to undo.
    if (!pressed) return;
    // The search relies on the stored button states. With the button of fader 34 held, pressing
    // that of fader 37 replaces the selection with the targets of 34 to 37, in either order of
    // pressing. Faders of another type, without a target or with another function on that button
    // are passed over.
    for (uint32_t j = 0; j < fader_count; ++j) {
        const FaderButton& held = surface.fader_buttons[j][button];
        if (j == fader || !held.state || held.function != select_function) continue;
        hooks().deselect_all_heads();
        const uint32_t lo = j < fader ? j : fader, hi = j < fader ? fader : j;
        for (uint32_t k = lo; k <= hi; ++k) {
            const FaderSlot& g = surface.fader_table[k];
            if (surface.fader_buttons[k][button].function == select_function && g.type == f.type && g.target) add_to_selection(g);
        }
        return;
    }
    // When selecting is additive, a second press takes the head or group out again.
    const bool additive = hooks().selecting_additive();
    if (f.type == fader_head) {
        if (additive) {
            hooks().toggle_head_selection(f.target);
            return;
        }
        hooks().deselect_all_heads();
        hooks().select_head(f.target);
    } else if (additive) {
        hooks().add_group_to_selection(f.target, !hooks().group_selected(f.target));
    } else {
        hooks().select_group(f.target);
    }
}

}  // namespace

ControlSurface& control_surface() { return surface; }

// Clears levels, held buttons and button parameters but keeps fader types and button functions;
// configuring the faders again restores targets and parameters.
void reset_control_surface() {
    for (uint32_t i = 0; i < fader_count; ++i) {
        reset_fader(surface.fader_table[i]);
        for (FaderButton& b : surface.fader_buttons[i]) b.state = b.parameter = 0;
    }
    hooks().clear_wing_section_pages();
}

void clear_fader(uint32_t fader) {
    if (FaderSlot* f = fader_at(fader)) reset_fader(*f);
}

uint32_t get_fader_value(uint32_t fader) { return fader_at(fader) ? fader_at(fader)->current : 0; }
uint32_t get_fader_target(uint32_t fader) { return fader_at(fader) ? fader_at(fader)->target : 0; }

// Asks for a level without claiming the fader is there: current keeps the last reported position.
// The pickup word is written whole, so an earlier taken or touched flag goes too.
void move_fader(uint32_t fader, uint32_t level) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    if (level > 255) level = 255;
    f->requested = level;
    // Already standing there: nothing to pick up, and no motor command is sent.
    if (level == f->current) {
        f->pickup = pickup_taken;
        return;
    }
    if (surface.motor_faders) {
        log_printf("Main fader move %i, %i", int(fader + 1), int(level));
        hooks().set_motor_fader(fader, level);
    }
    f->pickup = f->current < level ? pickup_below : 0;
}

void resync_fader(uint32_t fader) {
    const FaderSlot* f = fader_at(fader);
    // Skipped for the fader whose own movement caused the change and during a bulk apply.
    // Otherwise a level just set from a fader would come back as a new request and undo its
    // pickup.
    if (!f || f->type != fader_playback || fader == fader_being_applied || surface.applying_fader_levels) return;
    move_fader(fader, hooks().stored_playback_level(fader));
}

// Handles one position report. Whether or not the position is applied, it becomes current, so
// later comparisons start from where the fader really stands.
void set_fader_touch_state(uint32_t fader, uint32_t position, bool touched) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    if (position > 255) position = 255;
    const uint32_t v = position;
    if (f->pickup & pickup_taken) {
        const bool begins = touched && !(f->pickup & pickup_touched);
        const bool ends = !touched && (f->pickup & pickup_touched);
        // Touching or letting go puts a taken fader back into pickup at its current level. If that
        // same report jumps by more than 3, say from 100 to 110, it is therefore ignored below.
        if (begins || ends) {
            f->pickup = (v < f->current ? pickup_below : 0) | (begins ? pickup_touched : 0);
            f->requested = f->current;
        }
    } else if (touched) {
        f->pickup |= pickup_touched;
    }
    if (v != f->current) {
        uint32_t value = v;
        if (!(f->pickup & pickup_taken)) {
            // The test is one-sided with a margin of 3. Coming from below to 180, position 176 is
            // ignored and 177 takes over, as does anything higher, so a fast move past the level
            // is not missed. Coming from above to 40, 44 is ignored and 43 takes over.
            const bool ignored = (f->pickup & pickup_below) ? v + 3 < f->requested : f->requested + 3 < v;
            if (ignored) {
                f->current = v;
                f->last_move_tick = tick_now();
                return;
            }
            f->pickup = (f->pickup & pickup_touched) | pickup_taken;
            // With motors the takeover applies the requested level itself, so the few steps of
            // margin cause no jump.
            if (surface.motor_faders) value = f->requested;
        }
        apply_fader_value(fader, value);
    }
    f->current = v;
    f->last_move_tick = tick_now();
}

// Does not store the level: callers write current afterwards, and old must still be the previous
// position for the rising tests to work.
void apply_fader_value(uint32_t fader, uint32_t level) {
    FaderSlot* f = fader_at(fader);
    if (!f) return;
    const uint32_t old = f->current;
    switch (f->type) {
        case fader_playback: {
            // Playback levels run to 256, so that a full fader scales by exactly one when
            // multiplied and shifted right by 8.
            const uint32_t l = level >= 255 ? 256 : level;
            // The previous value is put back afterwards, so a nested call leaves the outer fader's
            // mark in place.
            const uint32_t outer = fader_being_applied;
            fader_being_applied = fader;
            hooks().set_playback_fader_level(fader, l);
            fader_being_applied = outer;
            // Only a rising fader above the activation level takes the selection; pulling one down
            // does not.
            if (hooks().follows_last_touched() && old < l && l > hooks().ltp_activate_level()) hooks().select_playback(fader);
            break;
        }
        case fader_channel:
            hooks().set_channel_programmer_value(f->target, level);
            if (level == 0) hooks().remove_channel_from_programmer(f->target);
            break;
        case fader_head:
            hooks().set_channel_programmer_value(f->target, level);
            // The level has been applied by now; a selection that no fader started merely stops
            // the fader from changing the selection or removing the head.
            if (!fader_may_select()) break;
            if (level == 0) {
                hooks().remove_channel_from_programmer(f->target);
                hooks().deselect_head(f->target);
            } else if (old < level) {
                // Records that the selection belongs to the faders. Without it, the next head
                // fader would find a selection and fader_may_select would refuse it.
                surface.fader_selection_started = 1;
                if (f->target) {
                    if (!hooks().selecting_additive()) hooks().deselect_all_heads();
                    hooks().select_head(f->target);
                }
            }
            break;
        case fader_group:
            hooks().set_group_intensity(f->target, level);
            if (!fader_may_select()) break;
            // At zero the group leaves both the programmer and the selection. Lowering it to
            // anything above zero changes only the intensity.
            if (level == 0) {
                hooks().remove_group_from_programmer(f->target);
                hooks().add_group_to_selection(f->target, false);
            } else if (old < level) {
                surface.fader_selection_started = 1;
                if (hooks().selecting_additive()) hooks().add_group_to_selection(f->target, true);
                else hooks().select_group(f->target);
            }
            break;
        default: break;
    }
}

void apply_all_fader_levels() {
    // While this is set resync_fader does nothing, so levels applied in the loop cannot send
    // faders into a new pickup.
    surface.applying_fader_levels = true;
    for (uint32_t i = 0; i < fader_count; ++i) {
        const FaderSlot& f = surface.fader_table[i];
        // A playback whose fader serves heads, channels or groups keeps its own level, which the
        // masters still scale.
        if (f.type == fader_channel || f.type == fader_head || f.type == fader_group) {
            hooks().set_playback_fader_level(i, hooks().stored_playback_level(i));
            continue;
        }
        if (f.type != fader_playback) continue;
        // A fader still waiting for pickup counts with its requested level, not its position, or
        // the playback would jump to wherever the fader happens to stand.
        const uint32_t l = (f.pickup & pickup_taken) ? f.current : f.requested;
        hooks().set_playback_fader_level(i, l >= 255 ? 256 : l);
    }
    surface.applying_fader_levels = false;
    post_programmer_level();
    const uint16_t second = surface.preset_master_level > 256 ? 256 : surface.preset_master_level;
    engine_post_playback_levels(second_master_slot, second, 0, second, 0);
    if (hooks().channels_under_test()) hooks().refresh_channel_test_levels();
}

uint32_t programmer_level() {
    // An override of 0xffff means none, and the programmer master applies.
    const uint32_t own =
        surface.prog_level_override == 0xffff ? surface.programmer_master_level : surface.prog_level_override;
    // Levels are parts of 256: 128 under a grand master of 128 gives 64. The product is formed in
    // 64 bits so that a large level cannot overflow before the limit of 256 is applied.
    const uint64_t l = (uint64_t(own) * grand_master_output()) >> 8;
    return l > 256 ? 256 : uint32_t(l);
}

uint32_t grand_master_output() {
    if (surface.dbo_on) return 0;
    return surface.grand_master_level > 256 ? 256 : surface.grand_master_level;
}

// Sets the flag and posts nothing; the programmer slot follows at the next post_programmer_level.
void set_dbo_state(bool on) { surface.dbo_on = on; }

void post_programmer_level() {
    const uint16_t l = uint16_t(programmer_level());
    engine_post_playback_levels(programmer_slot, l, 0, l, 0);
}

// Declares the present positions to be the levels, which ends pending pickups, then applies them.
// Playbacks may jump to their faders here. Head, channel and group faders write no programmer
// value in this step.
void sync_all_faders() {
    for (FaderSlot& f : surface.fader_table) {
        if (f.type != fader_playback && f.type != fader_channel && f.type != fader_head && f.type != fader_group)
            continue;
        f.pickup = pickup_taken;
        f.requested = f.current;
    }
    apply_all_fader_levels();
}

// Returns 1 for a valid button even if it has no function, and 0 only for indices out of range. It
// does not record the held state.
uint32_t run_fader_button(uint32_t fader, uint32_t button, uint32_t pressed) {
    if (fader >= fader_count || button >= fader_button_count) return 0;
    const FaderButton& b = surface.fader_buttons[fader][button];
    if (b.function == select_function) select_or_flash(fader, button, pressed != 0);
    else if (b.function != 0) hooks().handle_playback_button(b.parameter, b.function, pressed);
    return 1;
}

uint32_t press_fader_button(uint32_t fader, uint32_t button, uint32_t pressed) {
    if (fader >= fader_count || button >= fader_button_count) return 0;
    // Stored so that a select button pressed later on another fader finds this one held and
    // selects the range.
    surface.fader_buttons[fader][button].state = pressed;
    return run_fader_button(fader, button, pressed);
}

void apply_dmx_input_faders(uint32_t wing) {
    if (wing >= wing_count || !(::wing_setup_word[wing] & 0x04)) return;
    // Wing 0 with bit 0 of its mode set starts at fader 0; otherwise the wings start at 10, 34, 58
    // and so on.
    const uint32_t first = (wing == 0 && (surface.wing_mode[0] & 1)) ? 0 : 10 + 24 * wing;
    const uint32_t count = surface.wing_fader_count[wing] > 24 ? 24 : surface.wing_fader_count[wing];
    for (uint32_t p = 0; p < count && first + p < fader_count; ++p) {
        if (surface.wing_input[wing][p][1] != 1) continue;
        const uint32_t n = first + p;
        FaderSlot& f = surface.fader_table[n];
        const uint32_t value = surface.wing_input[wing][p][0];
        // A command waiting for its playback takes the press on the select button.
        const uint32_t button = (::command_mode & mode_waiting) ? 3 : 0;
        // The top of the travel acts as a button. The stored state makes it fire once however many
        // inputs report the same position, and the level is not changed while it is held.
        if (value > 248) {
            if (!surface.fader_buttons[n][button].state) {
                run_fader_button(n, button, 1);
                surface.fader_buttons[n][button].state = 1;
            }
            continue;
        }
        // Both buttons are checked because the command mode may have changed since the press, and
        // the one actually pressed must get its release.
        for (uint32_t b : {0u, 3u}) {
            if (surface.fader_buttons[n][b].state) {
                run_fader_button(n, b, 0);
                surface.fader_buttons[n][b].state = 0;
            }
        }
        // Stretches 0 to 240 over the full range, leaving the rest of the travel to the button:
        // 120 gives 127, 240 gives 255.
        const uint32_t h = value > 240 ? 255 : (value * 272) >> 8;
        if (h != f.current) {
            bool apply = f.pickup & pickup_taken;
            // No margin here: the value must reach or pass the requested level from the side the
            // fader started on. For 128 requested from below, an input of 120 (127) waits and 121
            // (128) takes over.
            if (!apply && ((f.pickup & pickup_below) ? h >= f.requested : h <= f.requested)) {
                f.pickup |= pickup_taken;
                apply = true;
            }
            if (apply) apply_fader_value(n, h);
        }
        f.current = h;
    }
}

void set_playback_go_function(uint32_t fader, uint32_t code) {
    if (fader >= fader_count) return;
    uint32_t& f = surface.fader_buttons[fader][0].function;
    // Replaces only functions 1, 2 and 12, so a select button or an empty one on a head or group
    // fader is kept. Configuring the fader as a playback again brings back 12.
    if (f == 1 || f == 2 || f == 12) f = code;
}

// Shows which way to move: '^' when the fader stands below its level, 'v' when above, blank when
// nothing is pending.
char fader_pickup_mark(uint32_t fader) {
    const FaderSlot* f = fader_at(fader);
    // A fader standing at its level has nothing to pick up, whatever its word says (a cleared one).
    if (!f || (f->pickup & pickup_taken) || f->current == f->requested) return ' ';
    return (f->pickup & pickup_below) ? '^' : 'v';
}

void reset_all_faders() {
    for (uint32_t n = 0; n < fader_count; ++n) make_playback_fader(n);
}

// Rebuilds the 24 faders of a wing from its mode and offset. A target of 0 means the fader
// controls nothing; it still gets its type, so that it no longer acts as a playback.
void configure_wing_faders(uint32_t wing) {
    if (wing >= wing_count) return;
    const uint16_t mode = mode_of(wing);
    const int64_t o = surface.wing_offset[wing];
    for (uint32_t k = 0; k < 24; ++k) {
        const uint32_t n = 10 + 24 * wing + k;
        if (n >= fader_count) break;
        if (mode == wing_playbacks) {
            make_playback_fader(n);
            continue;
        }
        FaderSlot& f = surface.fader_table[n];
        uint32_t target = 0;
        switch (mode) {
            case wing_heads:
                f.type = fader_head;
                target = hooks().head_intensity_channel(uint32_t(o + k));
                break;
            case wing_dmx_channels:
                f.type = fader_channel;
                // The offset counts from zero and channels from one: offset 24 puts channel 25 on
                // the first fader. Channels past the last leave the target at 0.
                if (channel_exists(uint32_t(o + k + 1))) target = uint32_t(o + k + 1);
                break;
            case wing_selected_intensities: {
                f.type = fader_head;
                // The wing's own 24 places per wing are taken off the offset, so wing 1 at offset
                // 24 starts at index 0 of the selection, as wing 0 does at offset 0. A negative
                // index leaves the fader without a target.
                const int64_t index = o - 24 * int64_t(wing) + k;
                if (index >= 0) target = hooks().selected_head_channel(uint32_t(index));
                break;
            }
            case wing_selected_head: {
                f.type = fader_channel;
                const uint32_t first = hooks().first_selected_channel();
                // Counts from the first selected channel, or from 1 with nothing selected: first
                // 101, offset 0, fader 5 gives 106. The sum is 64-bit, so it is checked before it
                // is narrowed.
                const int64_t ch = int64_t(first ? first : 1) + o + k;
                if (ch <= 0xffffffffll && channel_exists(uint32_t(ch))) target = uint32_t(ch);
                break;
            }
            default:   // groups
                f.type = fader_group;
                // Groups ignore the offset: wing 1 starts at group 25.
                target = 24 * wing + k + 1;
                break;
        }
        f.target = target;
        // Group faders start with 0 requested, since no level is read back for a group here.
        const bool levelled = target && (f.type == fader_head || f.type == fader_channel);
        assign_requested(f, levelled ? level_of_channel(target) : 0);
        // In the two modes that follow the selection the buttons stay empty, so a press cannot
        // change the selection the faders are built from.
        const bool selects = target && (mode == wing_heads || mode == wing_dmx_channels || mode == wing_groups);
        set_buttons(n, {selects ? select_function : 0, 0, 0, 0}, selects ? target : n, n);
    }
    hooks().update_all_playback_legends();
}

void set_all_wing_modes(uint16_t mode) {
    for (uint32_t w = 0; w < wing_count; ++w) {
        // Bit 0 stays as each wing has it, because it decides where wing 0's inputs start and is
        // not part of the mode.
        surface.wing_mode[w] = uint16_t((mode & 0xfffe) | (surface.wing_mode[w] & 1));
        configure_wing_faders(w);
    }
}

// These two modes take their targets from the selection, so they are stale after a change of
// selection until this runs.
void refresh_selection_wings() {
    for (uint32_t w = 0; w < wing_count; ++w)
        if (mode_of(w) == wing_selected_intensities || mode_of(w) == wing_selected_head) configure_wing_faders(w);
}

void follow_programmer_levels() {
    bool any = false;
    for (uint32_t w = 0; w < wing_count; ++w) any = any || mode_of(w) != wing_playbacks;
    if (!any) return;
    const uint32_t now = tick_now();
    for (FaderSlot& f : surface.fader_table) {
        // A fader moved within the last 10 ticks is left alone, so it is not pulled back under the
        // operator's hand. The unsigned difference stays right when the tick counter wraps.
        if ((f.type != fader_channel && f.type != fader_head) || now - f.last_move_tick <= 10) continue;
        f.pickup = pickup_taken;
        // The channel's level is taken over as the position, so the next movement is measured from
        // it and counts at once.
        f.requested = f.current = level_of_channel(f.target);
    }
}

uint32_t set_channel_level_from_panel(uint32_t index, uint32_t level) {
    // The index counts from zero. The largest value is refused because adding 1 would wrap to
    // channel 0, and a level over 255 is refused rather than limited.
    if (level >= 256 || index >= 0xffffffffu) return 0;
    hooks().set_channel_programmer_value(index + 1, level);
    return 1;
}

void abbreviate_media_name(char* text) {
    if (!text) return;
    static const struct {
        const char* keyword;
        const char* code;
    } names[] = {{"Image", "I"}, {"Server ", "S"}, {"Layer ", "L"}, {"Mov ", "Mv"}, {"Pic ", "Pi"}};
    for (const auto& n : names) {
        char* at = std::strstr(text, n.keyword);
        if (!at) continue;
        const char* rest = at + std::strlen(n.keyword);
        const size_t code = std::strlen(n.code), tail = std::strlen(rest);
        // The code is never longer than its keyword, so the text only shrinks.
        std::memmove(text + code, rest, tail + 1);
        std::memcpy(text, n.code, code);
    }
}

void press_playback_button_command(char* text, uint32_t pressed) {
    uint32_t playback = hooks().selected_playback();
    if (text) {
        if (char* slash = std::strchr(text, '/')) {
            const size_t digits = std::strspn(text, "0123456789");
            if (digits > 0 && text + digits == slash) {
                playback = 0xffffffffu;   // too long a number is no playback
                // Typed numbers count from 1, so "12/" means playback 11. "0/" wraps to the
                // largest value and is rejected below like a number that is too long.
                if (digits <= 6) playback = uint32_t(std::strtoul(text, nullptr, 10)) - 1u;
            } else if (playback != 0) {
                --playback;
            }
            // Strips the number and the slash in place, so the caller is left with what follows:
            // "12/7" becomes "7".
            std::memmove(text, slash + 1, std::strlen(slash + 1) + 1);
        }
    }
    if (playback < fader_count) {
        // Button 3 is the last of the four. Its held state is not recorded, so a command never
        // serves as the held end of a range.
        run_fader_button(playback, 3, pressed);
        return;
    }
    post_command_line_message("Invalid Playback no", true);
    hooks().clear_command_mode();
}

}  // namespace engine
