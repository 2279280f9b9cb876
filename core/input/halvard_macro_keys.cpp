/*
 * Turns the twelve macro buttons into actions on the selected bank, with the bank type and that
 * type's page deciding which item a button means. step_halvard_macro_bank changes the type or the
 * page, and handle_halvard_macro_key reads both on each press and release. Exec and playback banks
 * act on both edges, the others on the release. A press made in a command mode is remembered, so
 * that its release takes the same path.
 */
#include "core/input/halvard_macro_keys.h"

#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_handlers.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

// Indexes halvard_macro_bank_page, so it has to stay within 0-8, as step_halvard_macro_bank keeps
// it.
uint16_t halvard_macro_bank_type = 0;
uint16_t halvard_macro_bank_page[9] = {};
uint32_t halvard_macro_in_mode = 0;

namespace {

using H = SubsystemHook;

constexpr uint32_t first_macro_key = 235, last_macro_key = 246, macro_keys = 12;
constexpr uint16_t last_type = 8, last_playback_page = 499;
constexpr uint32_t enter_key = 13, enter_pressed = 0x800000;
constexpr int layout_handler = 109, layout_store_command = 311, last_stored_layout = 20;
// The slot handle_wing_fader gives wing 1's first fader: 10 + 24 * 1.
constexpr int first_wing_one_playback = 34;

bool in_command_mode() { return (command_mode & mode_active_mask) != 0; }

// A page past its bank's end goes back to the first.
bool past_the_end(uint16_t type, uint32_t page) {
    // Tests the page's first item: in bank 1, page 40 starts at 480 and stays, while page 41
    // starts at 492 and goes back to 0.
    switch (type) {
    case 1: return page * macro_keys >= 486;
    case 2: return page > 500;
    case 3: return page * macro_keys >= 4986;
    case 4:
    case 5:
    case 6: return page * macro_keys >= 1010;
    default: return false;
    }
}

// The palette and macro banks choose an item of their window on the release.
int bank_window(uint16_t type) {
    switch (type) {
    case 1: return window_macro;
    case 3: return window_group;
    case 4: return window_position;
    case 5: return window_colour;
    case 6: return window_beam;
    case 7: return window_fx;
    default: return 0;
    }
}

void exec_grid_key(uint32_t i, bool pressed) {
    const int grid = halvard_macro_bank_page[0] + 1;
    if (in_command_mode() || halvard_macro_in_mode) {
        call_hook(H::select_exec_grid, grid);
        call_hook(H::window_item_visible, window_execute, int(i));
        call_hook(H::window_choose_media, window_execute, int(enter_key | (pressed ? enter_pressed : 0)));
        // Set on the press and cleared on the release. If the press itself ends the command mode,
        // the release still comes through this branch and completes the enter key.
        halvard_macro_in_mode = pressed;
        return;
    }
    if (pressed) {
        call_hook(H::exec_item_flash_on, grid, int(i));
    } else {
        call_hook(H::exec_item_release, grid, int(i));
        call_hook(H::exec_item_press, window_execute, grid, int(i));
    }
}

void playback_key(uint32_t code, bool pressed) {
    if (halvard_macro_bank_page[2] > last_playback_page) return;
    // Codes 235-246 give playbacks 34-45.
    const int playback = first_wing_one_playback + int(code - first_macro_key);
    if (in_command_mode() || halvard_macro_in_mode) {
        call_hook(H::press_fader_button, playback, button_select, pressed ? 1 : 0);
        halvard_macro_in_mode = pressed;
    } else if (call_hook(H::page_assigns_stack, halvard_macro_bank_page[2] + 1, playback)) {
        // Reached when the page assigns a stack to this playback; otherwise the key does nothing.
        call_hook(H::press_fader_button, playback, button_flash, pressed ? 1 : 0);
    }
}

void layout_key(uint32_t i) {
    // Layouts count from 1: the first button on page 1 is 13. In a command mode the number is
    // stored instead of recalled, and numbers above 20 are ignored.
    const int n = int(macro_keys * halvard_macro_bank_page[8] + i + 1);
    if (!in_command_mode()) call_hook(H::recall_window_layout, n);
    else if (n <= last_stored_layout)
        call_hook(H::send_window_message, layout_handler, message_command, layout_store_command, n + 499);
}

}  // namespace

void step_halvard_macro_bank(bool next, bool shift) {
    if (shift) {
        if (next && halvard_macro_bank_type < last_type) ++halvard_macro_bank_type;
        // The type stops at both ends instead of wrapping, and each type keeps its page while
        // another is selected.
        if (!next && halvard_macro_bank_type > 0) --halvard_macro_bank_type;
        return;
    }
    uint16_t& page = halvard_macro_bank_page[halvard_macro_bank_type];
    if (next) page = past_the_end(halvard_macro_bank_type, page + 1u) ? 0 : uint16_t(page + 1);
    else if (page > 0) --page;
    // The playback bank is the page of wing 1's playbacks.
    if (halvard_macro_bank_type == 2) call_hook(H::change_page, 3, page + 1);
}

int handle_halvard_macro_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    if (code < first_macro_key || code > last_macro_key) return 0;
    const uint32_t i = code - first_macro_key;
    const bool pressed = key_is_press(key);
    switch (halvard_macro_bank_type) {
    case 0: exec_grid_key(i, pressed); return 1;
    case 2: playback_key(code, pressed); return 1;
    case 8:
        if (!pressed) layout_key(i);
        return 1;
    default:
        // Items count from 0 here, unlike the layouts: the third button on page 2 selects item 26.
        if (!pressed) call_hook(H::select_window_item, bank_window(halvard_macro_bank_type), int(i + macro_keys * halvard_macro_bank_page[halvard_macro_bank_type]));
        return 1;
    }
}
