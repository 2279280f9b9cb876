/*
 * Turns pointer events on the on-screen panel into emulated front-panel messages, and shows what
 * the console reports back. A press finds an item in panel_item_table and marks its press_state,
 * drags follow the marked fader or dial, and a release sends the closing message and clears the
 * marks. Between press and release, repeat_panel_encoders keeps a held encoder turning. In the
 * other direction the set_panel functions store lamps, levels and legends in panel_state_table and
 * panel_legend_table first, then invalidate the item that shows them, so a value that arrives
 * while its item is hidden is kept for a later mode.
 */
#include "console/shell/panel_input.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <iterator>

#include "console/shell/halvard_playback_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_drag.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "core/input/base_task.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_lamps.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_link.h"
#include "core/net/board_emulation.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer_services.h"

#include <strings.h>

PanelStateTable panel_state_table;
char panel_legend_table[61][16];
PanelInputState panel_input_state;

namespace {

// Bits in the low byte of press_state. Bit 0 means pressed for keys, encoders and faders alike,
// but a fader keeps its grab offset in the bits above it, so the other two may be tested on
// encoders only.
constexpr uint16_t pressed_bit = 0x1, upper_half_bit = 0x2, dragged_bit = 0x4;
constexpr int hidden_mode = 6;
// The on-screen keys that act as one modifier. Their lamps are switched together, whichever of
// them was clicked.
constexpr uint32_t ctrl_keys[] = {80, 81}, shift_keys[] = {79, 82, 50};
constexpr uint32_t grand_master = 10, sub_master = 11;
constexpr uint32_t clear_key = 53;
// level_cells has to match the size of shown_levels in PanelInputState, which is indexed with the
// same counter.
constexpr int simple_mode = 8, level_cells = 48;
constexpr double repeat_delay_ticks = 16.66665;   // about half a second

// Works by pointer difference, so the argument must be a reference into the table itself; a copied
// item would give a meaningless index.
int item_index(const PanelItem& it) { return int(&it - panel_item_table.items); }

// The comparisons are strict, so the border pixels belong to the panel: with origin_x 40, x = 40
// is panel and x = 41 is window area. Layer 1 has no window area at all.
bool in_window_area(int x, int y, int layer) {
    const PanelMetrics& m = panel_metrics;
    return layer == 0 && x > m.origin_x && x < m.origin_x + m.panel_width && y > m.origin_y &&
           y < m.origin_y + m.panel_height;
}

// "hold" typed on the command line keeps keys down in the console after their release.
bool holding_keys() { return strcasecmp(command_line_text, "hold") == 0; }

bool key_kind(uint16_t kind) {
    return kind == PANEL_BUTTON || kind == PANEL_KEY || kind == PANEL_EXTRA_KEY || kind == PANEL_WING_KEY;
}
// These two kinds have their own number range and go out through the second pair of key messages,
// see send_key.
bool extra_kind(uint16_t kind) { return kind == PANEL_EXTRA_KEY || kind == PANEL_WING_KEY; }

// The kind is tested because numbers repeat between kinds: the extra keys 80 and 81 are page keys
// in the layouts, and without the test they would latch as CTRL.
bool is_ctrl(const PanelItem& it) { return (it.kind == PANEL_BUTTON || it.kind == PANEL_KEY) && (it.number == 80 || it.number == 81); }
bool is_shift(const PanelItem& it) {
    return (it.kind == PANEL_BUTTON || it.kind == PANEL_KEY) && (it.number == 79 || it.number == 82 || it.number == 50);
}

// Stops at the first PANEL_KEY with the number. PANEL_BUTTON items are passed over, so a lamp
// change does not repaint them.
void repaint_panel_key(uint32_t key) {
    if (panel_state.mode == hidden_mode) return;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == PANEL_KEY && it.number == key) return repaint_panel_item(i);
    }
}

// Writes key_lamps without a range check, unlike set_panel_key_lamp; the keys passed must stay
// below 223.
void set_lamps(const uint32_t* keys, int n, uint16_t state) {
    for (int i = 0; i < n; ++i) {
        panel_state_table.key_lamps[keys[i]] = state;
        repaint_panel_key(keys[i]);
    }
}

// Runs on the release of a modifier: the first click sends key down and leaves it down, the next
// one sends key up. The key is remembered so that release_panel_latches can later let go of the
// one that was latched.
void toggle_latch(bool& latched, uint16_t& latched_key, uint32_t key, const uint32_t* lamps, int n) {
    if (!latched) {
        emu_panel_key_down(key);
        set_lamps(lamps, n, 2);
        latched = true;
        latched_key = uint16_t(key);
    } else {
        emu_panel_key_up(key);
        set_lamps(lamps, n, 0);
        latched = false;
    }
}

// A latched CTRL or SHIFT stays down for exactly one following key.
void release_panel_latches() {
    PanelInputState& v = panel_input_state;
    if (v.ctrl_latched) {
        // The remembered key goes up, not the first of the pair: a CTRL latched through 81 needs
        // the key up for 81.
        emu_panel_key_up(v.ctrl_key);
        set_lamps(ctrl_keys, 2, 0);
        v.ctrl_latched = false;
    }
    if (v.shift_latched) {
        emu_panel_key_up(v.shift_key);
        set_lamps(shift_keys, 3, 0);
        v.shift_latched = false;
    }
}

void send_key(const PanelItem& it, bool down) {
    if (extra_kind(it.kind)) down ? emu_panel_key2_down(it.number) : emu_panel_key2_up(it.number);
    else down ? emu_panel_key_down(it.number) : emu_panel_key_up(it.number);
}

// Keys pressed on the panel and released elsewhere are released here.
void release_held_panel_keys() {
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        // While "hold" is typed no key up is sent, yet the pressed mark below still goes, so the
        // key stays down in the console but is no longer tracked here.
        if ((it.press_state & pressed_bit) && key_kind(it.kind) && !holding_keys()) {
            release_panel_latches();
            send_key(it, false);
        }
        // Done for each item, faders and encoders of both layers included, so no drag or encoder
        // repeat outlives the release.
        it.press_state &= 0xff00;
    }
}

// A fader pulled below its bottom in wing mode acts as key 205 + n until the next release.
constexpr int bump_key_offset = 205;
// Stages kept in a fader's auxiliary: armed by a press at level 0, down once the drag has sent the
// key.
constexpr uint16_t bump_armed = 1, bump_down = 2;
void release_panel_fader_bumps() {
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        // The kind must be tested first, because encoders keep their dial angle in auxiliary and
        // an angle of 2 would pass for bump_down. Fader 3 releases key 208.
        if ((it.kind != PANEL_FADER && it.kind != PANEL_WING_FADER) || it.auxiliary != bump_down) continue;
        emu_panel_key_up(uint32_t(it.number) + bump_key_offset);
        it.auxiliary = 0;
    }
}

bool wing_mode_on() { return panel_state.wing_mode != 0; }

// A dial turned by dragging: the larger of the two movements since the last point.
void drag_dial(PanelItem& it, int x, int y) {
    // Both differences are taken before last_x and last_y are overwritten. The step keeps its
    // sign, and a tie takes the vertical movement: dx = 3 and dy = -5 give -5.
    const int dx = x - it.last_x, dy = y - it.last_y;
    it.last_x = uint16_t(x);
    it.last_y = uint16_t(y);
    const int step = std::abs(dx) > std::abs(dy) ? dx : dy;
    emu_panel_encoder(it.number, step, false);
    // Computed as a signed int because auxiliary is unsigned: angle 3 with step -5 becomes -2 and
    // wraps to 358, and 350 with step 15 wraps to 5.
    int angle = int(it.auxiliary) + step;
    while (angle < 0) angle += 360;
    while (angle >= 360) angle -= 360;
    it.auxiliary = uint16_t(angle);
    // Tells panel_release not to add a click step, and repeat_panel_encoders not to turn the dial
    // by itself.
    it.press_state |= dragged_bit;
    repaint_panel_item(item_index(it));
}

PanelItem* first_pressed_dial() {
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        // The search ends at the first pressed encoder of either layer; when that one is no dial
        // the answer is null and later items are not tried.
        if (it.kind == PANEL_ENCODER && (it.press_state & pressed_bit)) return (it.style & panel_style_dial) ? &it : nullptr;
    }
    return nullptr;
}

// Returns a reference, so panel_drag writes the new level through it. The modulo keeps the index
// inside the array.
uint16_t& stored_level(const PanelItem& it) {
    return it.kind == PANEL_WING_FADER ? panel_state_table.wing_fader_levels[it.number % 24]
                                       : panel_state_table.fader_levels[it.number % 61];
}

// The pixels over which the level runs from 255 to 0: 89 for a plain fader 116 high, 83 for a
// large one 120 high. panel_drag divides by this, so a fader must be taller than the amount
// subtracted.
int travel_of(const PanelItem& it) { return it.height - ((it.style & panel_style_large) ? 37 : 27); }

// Sends one step and moves the drawn angle two degrees the other way, kept within 0 to 359: upper
// takes 1 to 359, lower takes 359 to 1. Repainting is left to the caller.
void turn_encoder(PanelItem& it, bool upper) {
    emu_panel_encoder(it.number, upper ? 1 : -1, true);
    it.auxiliary = uint16_t(upper ? (it.auxiliary < 2 ? it.auxiliary + 358 : it.auxiliary - 2)
                                  : (it.auxiliary + 2 >= 360 ? it.auxiliary + 2 - 360 : it.auxiliary + 2));
}

// A click on the panel gives the keyboard back to the console window that had it before.
void refocus_previous_window() {
    const int previous = last_activated_window_id();
    if (previous != 0 && previous != current_window_id()) focus_window(previous);
}

}  // namespace

int panel_press(int x, int y, int layer) {
    if (in_window_area(x, y, layer)) return 0;
    refocus_previous_window();
    PanelItem* it = find_panel_item(x, y, layer);
    // A press on bare panel still counts as the panel's and returns 1, so the caller does not hand
    // it to the windows.
    if (!it) return 1;
    if (it->kind == PANEL_FADER || it->kind == PANEL_WING_FADER) {
        const int level = stored_level(*it);
        // Level 255 puts the knob at the item's top, level 0 a full travel lower. With y = 600,
        // height 116 and level 127 the knob is at 600 + 128 * 89 / 255 = 644; a press at 650 then
        // stores 6 * 2 + 1 = 13, which panel_drag halves back to an offset of 6.
        const int knob = it->y + (255 - level) * travel_of(*it) / 255;
        // Arms the bump only when the fader was already down at the press, so pulling a raised
        // fader to the bottom in one drag does not fire the key.
        it->auxiliary = level == 0 ? 1 : 0;
        // A click above the knob does not move the fader.
        if (y >= knob) it->press_state = uint16_t((y - knob) * 2 + 1);
    } else if (key_kind(it->kind)) {
        it->press_state |= pressed_bit;
        // CTRL and SHIFT send nothing yet; they toggle their latch on release.
        if (!is_ctrl(*it) && !is_shift(*it)) send_key(*it, true);
        repaint_panel_item(item_index(*it));
    } else if (it->kind == PANEL_ENCODER) {
        // Assigned rather than or-ed, which also drops a dragged mark from an earlier press. The
        // half pressed here sets the direction of the repeat.
        it->press_state = uint16_t(pressed_bit | (y <= it->y + it->height / 2 ? upper_half_bit : 0));
        it->last_x = uint16_t(x);
        it->last_y = uint16_t(y);
        // 0 means idle, so a press on the very first tick counts as tick 1.
        it->press_tick = std::max(current_engine_tick(), 1u);
        repaint_panel_item(item_index(*it));
    }
    return 1;
}

int panel_release(int x, int y, int layer) {
    // A console window carried over the panel is put down where it is.
    if (dragged_window_id != 0) {
        drop_dragged_window();
        return 1;
    }
    if (in_window_area(x, y, layer)) {
        // Needed on this path too, since the early return below skips the call at the end, and a
        // bump key would stay down in the console.
        if (wing_mode_on()) release_panel_fader_bumps();
        // A fader or encoder dragged over the windows is let go there too, or it would go on
        // following (or repeating) after the button is up.
        if (PanelItem* held = find_held_panel_control(layer)) {
            held->press_state &= 0xff00;
            held->press_tick = 0;
            // An encoder keeps its auxiliary because that is the dial angle, which has to survive
            // the release.
            if (held->kind != PANEL_ENCODER) held->auxiliary = 0;
            repaint_panel_item(item_index(*held));
        }
        return 0;
    }
    refocus_previous_window();
    if (PanelItem* it = find_panel_item(x, y, layer)) {
        if (key_kind(it->kind) && holding_keys()) {
            // The key stays down until it is clicked again once "hold" has gone.
        } else if (key_kind(it->kind)) {
            // Cleared before release_held_panel_keys runs at the end, which would otherwise send a
            // second key up for the same key.
            it->press_state &= uint16_t(~pressed_bit);
            if (is_ctrl(*it)) {
                toggle_latch(panel_input_state.ctrl_latched, panel_input_state.ctrl_key, it->number, ctrl_keys, 2);
            } else if (is_shift(*it)) {
                toggle_latch(panel_input_state.shift_latched, panel_input_state.shift_key, it->number, shift_keys, 3);
            } else {
                // The key goes up before the latches, so a latched CTRL or SHIFT is still down in
                // the console for the whole keystroke.
                send_key(*it, false);
                release_panel_latches();
                // Picked up by the next refresh_panel_level_cells in mode 8, which then repaints
                // all cells, changed or not.
                if (it->number == clear_key) panel_input_state.force_level_cells = true;
                if (it->style & panel_style_large) {
                    emu_panel_key_click(84);   // the window the button opened goes to full size
                }
            }
            repaint_panel_item(item_index(*it));
        } else if (it->kind == PANEL_ENCODER) {
            // A dragged dial has already sent its movement. Otherwise the release adds one step,
            // also after a hold that has been repeating, in the direction of the half under the
            // pointer now.
            if (!((it->style & panel_style_dial) && (it->press_state & dragged_bit)))
                turn_encoder(*it, y <= it->y + it->height / 2);
            it->press_state &= 0xff00;
            it->press_tick = 0;
            repaint_panel_item(item_index(*it));
        } else if (it->kind == PANEL_FADER || it->kind == PANEL_WING_FADER) {
            it->press_state &= 0xff00;
            // The auxiliary is zeroed straight after, so release_panel_fader_bumps below does not
            // send the same key up again.
            if (wing_mode_on() && it->auxiliary == bump_down) emu_panel_key_up(uint32_t(it->number) + bump_key_offset);
            it->auxiliary = 0;
        } else if (it->kind == PANEL_MODE_BUTTON) {
            const int mode = get_panel_mode();
            // The item numbers are not panel modes: button 4 selects mode 8 and button 2 mode 1.
            // Button 1 steps through 2, 10, 15 and back to 2, and enters at 2 from any other mode.
            switch (it->number) {
                case 0: set_panel_mode(0); break;
                case 1: set_panel_mode(mode == 2 ? 10 : mode == 10 ? 15 : 2); break;
                case 2: set_panel_mode(1); break;
                case 3: set_panel_mode(3); break;
                case 4: set_panel_mode(8); break;
                case 5:
                    if (main_window) main_window->ToggleVis();
                    break;
                default: break;
            }
        }
    }
    if (wing_mode_on()) release_panel_fader_bumps();
    release_held_panel_keys();
    return 1;
}

int panel_drag(int x, int y, int layer) {
    // The right button holds the mouse for pan and tilt: on a console working another, there.
    if (mouse_pan_tilt_on()) {
        if (remote_control_active) {
            call_hook(SubsystemHook::forward_input_to_linked_console, 109, y, x, 2);
            return 1;
        }
        if (poll_mouse_pan_tilt()) return 1;
    }
    // A held fader or dial keeps the pointer over the window area too; only a free pointer
    // belongs to the windows there.
    if (!find_held_panel_control(layer) && in_window_area(x, y, layer)) {
        if (PanelItem* it = find_panel_drag_target(x, y, 0)) it->press_state &= 0xff00;
        return 0;
    }
    PanelItem* it = find_panel_drag_target(x, y, layer);
    // The target may be a control merely under a free pointer, so the pressed mark is required
    // before anything moves.
    if (it && (it->kind == PANEL_FADER || it->kind == PANEL_WING_FADER) && (it->press_state & pressed_bit)) {
        uint16_t& stored = stored_level(*it);
        // For a fader at y = 600 with height 116 the key goes down from y = 717 on. Setting
        // bump_down makes the condition fail for the following drag events, so the key is sent
        // once per press.
        if (it->kind == PANEL_FADER && wing_mode_on() && stored == 0 && y > it->y + it->height && it->auxiliary == bump_armed) {
            emu_panel_key_down(uint32_t(it->number) + bump_key_offset);
            it->auxiliary = bump_down;
        }
        const int d = y - it->y;
        const int grab = it->press_state / 2;
        // Subtracting the grab offset keeps the knob from jumping under the pointer. With offset 6
        // and travel 89, a distance of 6 or less gives level 255, 95 gives 89 * 255 / 89 = 255 and
        // so level 0, and anything lower is held at 0.
        const int v = d < grab ? 0 : (d - grab) * 255;
        const int t = v / travel_of(*it);
        uint16_t level = uint16_t(t > 255 ? 0 : 255 - t);
        // With SHIFT held the fader creeps one step towards the pointer.
        if (shift_held()) level = level > stored ? uint16_t(stored + 1) : stored > 0 ? uint16_t(stored - 1) : 0;
        stored = level;
        if (it->kind == PANEL_FADER) emu_panel_fader(it->number, level);
        else emu_panel_fader_high(it->number, level);
        repaint_panel_item(item_index(*it));
    } else if (it && it->kind == PANEL_ENCODER && (it->press_state & pressed_bit) && (it->style & panel_style_dial)) {
        // Must return here: the general dial search below would find the same dial and turn it
        // twice.
        drag_dial(*it, x, y);
        return 1;
    }
    if (PanelItem* dial = first_pressed_dial()) drag_dial(*dial, x, y);
    return 1;
}

void repeat_panel_encoders() {
    const uint32_t now = current_engine_tick();
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        // Skips encoders without a press_tick, since 0 stands for idle.
        if (it.kind != PANEL_ENCODER || !(it.press_state & pressed_bit) || !it.press_tick) continue;
        if ((it.style & panel_style_dial) && (it.press_state & dragged_bit)) continue;
        // The count is in whole ticks: 16 elapsed ticks still wait, 17 turn. From then on the
        // encoder steps on every call, as press_tick is not renewed.
        if (double(now - it.press_tick) <= repeat_delay_ticks) continue;
        turn_encoder(it, it.press_state & upper_half_bit);
        if (it.style & panel_style_dial) repaint_panel_item(item_index(it));
    }
}

void set_panel_key_lamp(uint32_t key, uint32_t state) {
    if (key >= 223) return;
    panel_state_table.key_lamps[key] = uint16_t(state);
    repaint_panel_key(key);
}

void follow_builtin_wing_lamps() {
    // Nothing is noted while the layout is off; lamps that changed meanwhile still differ from the
    // followed copy and are passed on at the next call with it on.
    if (!halvard_layout_active()) return;
    uint8_t (&wing_followed)[119] = panel_input_state.core_wing_lamps;
    const uint8_t* wing_lamps = onscreen_wing_lamp_states();
    for (uint32_t lamp = 0; lamp < std::size(wing_followed); ++lamp) {
        // Compared with the value last followed, not with the lamp shown, so a wing lamp set by
        // another caller stays until the core's own value changes.
        if (wing_lamps[lamp] == wing_followed[lamp]) continue;
        wing_followed[lamp] = wing_lamps[lamp];
        set_panel_wing_key_lamp(lamp, wing_lamps[lamp]);
    }
}

void set_panel_wing_key_lamp(uint32_t key, uint32_t state) {
    if (key >= std::size(panel_state_table.wing_key_lamps)) return;
    // Stored before the mode check, so the lamp is right when the panel leaves the hidden mode.
    panel_state_table.wing_key_lamps[key] = uint16_t(state);
    if (panel_state.mode == hidden_mode) return;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == PANEL_WING_KEY && it.number == key) return repaint_panel_item(i);
    }
}

void set_panel_fader_level(uint32_t fader, uint32_t level) {
    if (fader >= 61) return;
    panel_state_table.fader_levels[fader] = uint16_t(level);
    // The playback and master faders show in every mode but the hidden one, the programmer's only in mode 8.
    const bool shown = fader <= 12 ? panel_state.mode != hidden_mode : panel_state.mode == simple_mode;
    // The level is already stored at this point; only the repaint is saved.
    if (!shown) return;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == PANEL_FADER && it.number == fader) return repaint_panel_item(i);
    }
}

void set_panel_wing_fader_level(uint32_t fader, uint32_t level) {
    if (fader >= std::size(panel_state_table.wing_fader_levels)) return;
    panel_state_table.wing_fader_levels[fader] = uint16_t(level);
    if (panel_state.mode == hidden_mode) return;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == PANEL_WING_FADER && it.number == fader) return repaint_panel_item(i);
    }
}

void set_panel_button_legend(uint32_t number, const char* text) {
    if (number >= 61) return;
    // A null text clears the legend, and longer text is cut to 15 characters.
    std::snprintf(panel_legend_table[number], sizeof panel_legend_table[number], "%s", text ? text : "");
    // Without the wand flag only six characters remain: "Chorus 1" becomes "Chorus".
    if (!start_flags.wand) panel_legend_table[number][6] = 0;
    // The playback legends show in every mode but the hidden one, the programmer's only in mode 8.
    const bool shown = number <= 12 ? panel_state.mode != hidden_mode : panel_state.mode == simple_mode;
    if (!shown) return;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        // No early return here: a label and a legend can share a number. The layouts give their
        // labels number 0, so a change of legend 0 repaints all labels.
        if ((it.kind == PANEL_LABEL || it.kind == PANEL_LEGEND) && it.number == number) repaint_panel_item(i);
    }
}

int refresh_panel_level_cells() {
    // Returning before the force flag is touched keeps a pending full repaint alive until mode 8
    // is shown.
    if (panel_state.mode != simple_mode) return 0;
    bool marked[level_cells] = {};
    bool any = false;
    for (int n = 0; n < level_cells; ++n) {
        // Cell n shows channel n + 1. Only the high byte is compared, so a value going from 0x8000
        // to 0x80ff repaints nothing.
        const uint8_t level = uint8_t(channel_readback_values(uint32_t(n) + 1) >> 8);
        if (level == panel_input_state.shown_levels[n] && !panel_input_state.force_level_cells) continue;
        panel_input_state.shown_levels[n] = level;
        marked[n] = any = true;
    }
    panel_input_state.force_level_cells = false;
    if (!any) return 0;
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        // The number is checked before it indexes marked. Output views repaint as soon as a single
        // cell has changed.
        if (it.kind == PANEL_OUTPUT_VIEW || (it.kind == PANEL_LEVEL_CELL && it.number < level_cells && marked[it.number]))
            repaint_panel_item(i);
    }
    return 1;
}

void reset_panel_values() {
    panel_state_table = PanelStateTable{};
    std::memset(panel_legend_table, 0, sizeof panel_legend_table);
    // Drops the latches without sending key up to the console, and sets force_level_cells again,
    // so the next refresh in mode 8 repaints all cells.
    panel_input_state = PanelInputState{};
    panel_state_table.fader_levels[grand_master] = panel_state_table.fader_levels[sub_master] = 255;
}

// Layer-1 items live on the Halvard playback screen, while it exists.
void repaint_panel_item(int index) {
    if (!main_window || index < 0 || index >= panel_item_table.count) return;
    const PanelItem& it = panel_item_table.items[index];
    // Without wing mode a layer-1 item has no widget to go to and the call does nothing. update()
    // only schedules the paint, so repainting many items in a row is cheap.
    QWidget* target = (it.style & panel_style_playback_window)
                          ? (panel_state.wing_mode ? static_cast<QWidget*>(main_window->halvardPlaybackWindow()) : nullptr)
                          : main_window->panel();
    if (target) target->update(it.x, it.y, it.width, it.height);
}

void repaint_panel() {
    if (!main_window) return;
    if (panel_state.wing_mode)
        if (QWidget* playback = main_window->halvardPlaybackWindow()) playback->update();
    if (QWidget* panel = main_window->panel()) panel->update();
}

void redraw_all_windows() {
    if (main_window) main_window->update();
    mark_all_windows_dirty();
}
