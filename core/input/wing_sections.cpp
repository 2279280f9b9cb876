/*
 * Runs the wing button section, whose 72 item buttons, page buttons and legends change meaning
 * with one mode shared by all wings. wing_section_button sends each button event to the mode
 * button, the page buttons or item_button; wing_section_legend draws the two items of one encoder,
 * using the same item numbering so that a legend names the button it belongs to. Holding the mode
 * button puts the section in the choosing mode, an item press picks the new mode, and the release
 * settles which mode stays. Windows, heads and cues are reached through hooks, while the modes and
 * a page offset for each mode are kept here.
 */
#include "core/input/wing_sections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input/command_keys.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/panel_lamps.h"
#include "core/input/playback_legends.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

uint16_t wing_section_mode = 0;
uint16_t previous_wing_section_mode = 0;
// The mode in force when the mode button went down; it comes back after a long hold without a
// choice.
uint16_t saved_wing_section_mode = 0;
uint32_t mode_button_tick = 0;
uint32_t mode_chosen = 0;
uint16_t wing_section_page_offsets[wing_section_modes] = {};

namespace {

using H = SubsystemHook;

constexpr double ticks_per_second = 33.3333;
// 4928 is 5000 - 72. Offsets go in steps of 72, so the next page is allowed at 4896 and leads to
// 4968, whose first cue is 4969; from there it is refused.
constexpr uint32_t last_cue_page_offset = 4928, last_cue = 5000;
constexpr uint32_t enter_key = 13, enter_pressed = 0x800000;
constexpr uint32_t flash_on = 317, flash_off = 318;
constexpr uint32_t lamp_upper = 3, lamp_lower = 0;
constexpr uint32_t wexley_wing = 0x40, wexley_top = 0x80;
constexpr size_t item_chars = 5;

bool head_page_mode(uint16_t mode) { return mode == 2 || mode == 10 || mode == 14 || mode == 22; }
bool cue_page_mode(uint16_t mode) { return mode == 5 || mode == 17; }
// A mode beyond the offsets array reads as offset 0 rather than past its end.
uint16_t page_offset() { return wing_section_mode < wing_section_modes ? wing_section_page_offsets[wing_section_mode] : 0; }
bool in_command_mode() { return (command_mode & mode_active_mask) != 0; }

// The pairs below wing w: each Wexley Top below it starts another 72 items.
uint32_t pair_first_item(uint32_t wing) {
    // Only Tops at lower indexes count, so a Wing at 0 and its Top at 1 both start at item 0, and
    // a pair at 2 and 3 starts at 72.
    uint32_t k = 0;
    for (uint32_t j = 0; j < wing && j < std::size(wing_setup_word); ++j)
        if (wing_setup_word[j] & wexley_top) ++k;
    return wing_section_items * k;
}

// The first channel of the i-th head in head-number order; 0 beyond the heads.
uint32_t head_in_number_order(uint32_t i) {
    const int ch = call_hook(H::wing_head_channel, int(i));
    return ch > 0 ? uint32_t(ch) : 0;
}

int item_count(int window) { return call_hook(H::window_item_count, window); }

// One item of a legend: at most 5 characters, a single space when empty.
struct LegendItem {
    char text[item_chars + 1] = " ";
    bool lit = false;
    void set(const char* t) {
        std::snprintf(text, sizeof text, "%s", t && t[0] ? t : " ");
    }
};

void abbreviated(char (&text)[40]) {
    HookArgs a;
    a.out = text;
    a.out_size = sizeof text;
    call_hook(H::abbreviate_media_name, a);
    text[sizeof text - 1] = 0;
}

// A window's item: its second text when it has both, else whichever it has.
LegendItem window_item(int window, uint32_t index, bool abbreviate) {
    LegendItem item;
    // Compared as signed 64-bit, so a count of 0 or below puts every index out of range instead of
    // turning into a large unsigned number.
    if (int64_t(index) >= item_count(window)) return item;
    char texts[80] = {};
    HookArgs a;
    a.a = window;
    a.b = int(index);
    a.out = texts;
    a.out_size = sizeof texts;
    const int value = call_hook(H::window_item_text, a);
    if (value < 0) return item;
    texts[39] = texts[79] = 0;
    const char* first = texts;
    const char* second = texts + 40;
    char text[40];
    std::snprintf(text, sizeof text, "%s", second[0] ? second : first);
    if (abbreviate && text[0]) abbreviated(text);
    item.set(text);
    item.lit = value == 1;
    return item;
}

// Lit when the head is selected (selected) or has channels in the programmer.
LegendItem head_item(uint32_t i, bool selected) {
    LegendItem item;
    const uint32_t ch = head_in_number_order(i);
    if (!ch) return item;
    char text[40] = {};
    HookArgs a;
    a.a = int(ch);
    a.b = selected ? 1 : 0;
    a.out = text;
    a.out_size = sizeof text;
    item.lit = call_hook(H::wing_head_legend, a) != 0;
    item.set(text);
    return item;
}

LegendItem cue_item(uint32_t cue) {
    LegendItem item;
    if (cue < 1 || cue > last_cue) return item;
    char name[40] = {};
    HookArgs a;
    a.a = int(cue);
    a.out = name;
    a.out_size = sizeof name;
    if (!call_hook(H::cue_name, a)) return item;
    name[sizeof name - 1] = 0;
    // An unnamed cue shows its number; "Q5000", the longest, just fits the five characters of an
    // item.
    if (!name[0]) std::snprintf(name, sizeof name, "Q%u", unsigned(cue));
    item.set(name);
    item.lit = call_hook(H::cue_test_level, int(cue)) != 0;
    return item;
}

struct PaletteItem {
    int window;
    uint32_t index;
};

// The legends' window and palette for an upper item.
PaletteItem palette_of_upper_item(uint32_t u) {
    // In the first 72 items the upper ones are 0-11, 24-35 and 48-59, each with its lower item 12
    // further on; the other numbers there get window 0, meaning no palette.
    if (u < 12) return {window_group, u};
    if (u >= 24 && u < 32) return {window_position, u - 24};
    if (u >= 32 && u < 36) return {window_colour, u - 32};
    if (u >= 48 && u < 52) return {window_colour, u - 44};
    if (u >= 52 && u < 60) return {window_beam, u - 52};
    if (u >= 72) return {window_beam, u - 56};
    return {0, 0};
}

// The window and palette a press chooses.
PaletteItem palette_of_button(uint32_t i) {
    // Has to agree with palette_of_upper_item, or a press would choose another palette than the
    // legend shows. Item 50 is colour 6 and item 62, below it, colour 14: the step of 8 that
    // wing_section_legend adds for the lower text.
    if (i < 24) return {window_group, i};
    if (i < 32) return {window_position, i - 24};
    if (i < 36) return {window_colour, i - 32};
    if (i < 44) return {window_position, i - 28};
    if (i < 48) return {window_colour, i - 36};
    if (i < 52) return {window_colour, i - 44};
    if (i < 60) return {window_beam, i - 52};
    if (i < 64) return {window_colour, i - 48};
    return {window_beam, i - 56};
}

const char* mode_label(uint32_t mode) {
    static const char* const labels[12] = {"Play Back", "Exec", "Heads", "Palet",     "Media",   "Cue",
                                           "Cue Stack", "",     "",      "",          "Head Test", "DMX Test"};
    return mode < 12 ? labels[mode] : "";
}

void put_legend(uint32_t wing, uint32_t m, const LegendItem& upper, const LegendItem& lower) {
    set_wing_button_lamp(wing, m, lamp_upper, upper.lit ? 1 : 0);
    set_wing_button_lamp(wing, m, lamp_lower, lower.lit ? 2 : 0);
    char legend[16];
    std::snprintf(legend, sizeof legend, "%s %s", upper.text, lower.text);
    set_wing_encoder_legend(wing, m, legend, 0);
}

void choice_row_legend(uint32_t wing, uint32_t m, uint32_t slot) {
    set_wing_button_lamp(wing, m, lamp_upper, 0);
    set_wing_button_lamp(wing, m, lamp_lower, 0);
    // Slots 12-23 are the Top's first twelve encoders and name modes 0-11. The lit lamp marks the
    // mode in force before choosing began; a saved mode of 12 or more lights none.
    if (slot >= 12 && slot < 24) {
        if (slot - 12 == saved_wing_section_mode) set_wing_button_lamp(wing, m, lamp_upper, 1);
        set_wing_encoder_legend(wing, m, mode_label(slot - 12), 0);
    } else {
        set_wing_encoder_legend(wing, m, "", 0);
    }
}

// The playback whose legend shows item button n of the pair of wing w.
uint32_t legend_playback_of(uint32_t wing, uint32_t n) {
    // Items twelve apart share a legend: with wing 0, items 50 and 62 both give playback 24. Items
    // 48-71 lie on the given wing's own encoders 12-23 and items 0-47 on the next wing, hence
    // their higher playback numbers.
    const uint32_t p = n < 24 ? 46 + n % 12 : n < 48 ? 34 + (n - 24) % 12 : 22 + (n - 48) % 12;
    return 24 * wing + p;
}

void mode_button(bool pressed) {
    if (pressed) {
        saved_wing_section_mode = wing_section_mode;
        wing_section_mode = wing_section_choosing;
        mode_button_tick = current_engine_tick();
        return;
    }
    if (!mode_chosen) {
        // A release up to 33 ticks after the press counts as a tap: pressed at 1000, 1033 is below
        // 1033.3333 and 1034 is not.
        const bool tapped = double(current_engine_tick()) < double(mode_button_tick) + ticks_per_second;
        if (tapped) {
            // A tap swaps the two last modes.
            wing_section_mode = previous_wing_section_mode;
            previous_wing_section_mode = saved_wing_section_mode;
        } else {
            wing_section_mode = saved_wing_section_mode;
        }
    }
    mode_button_tick = 0;
    mode_chosen = 0;
}

// Gobo ranges of the selected heads: attribute 9 ("Gob2") on 74 and 75, 8 ("Gob1") on 76 and 77.
// False when no selected head has the attribute.
bool media_range_button(uint32_t n) {
    const int attribute = n <= 75 ? 9 : 8;
    const int ch = call_hook(H::find_selected_attribute_channel, attribute);
    if (ch <= 0) return false;
    if (n >= 74) {
        const int level = call_hook(H::channel_programmer_level, ch);
        // The odd buttons step to the next range and the even ones to the previous, starting from
        // the programmer level of the channel found; the one resulting value is then set for the
        // attribute.
        const bool next = n == 75 || n == 77;
        const int value = call_hook(next ? H::next_range_value : H::previous_range_value, ch, level);
        call_hook(H::set_selected_heads_attribute, attribute, value);
    }
    call_hook(H::mark_data_windows_dirty);
    return true;
}

// The previous and next page buttons (72, 73) and the media range buttons (74-77), on the press.
void page_button(uint32_t n) {
    if (wing_section_mode >= wing_section_modes) {   // the selection row: nothing to page
        call_hook(H::update_all_playback_legends);
        return;
    }
    uint16_t& offset = wing_section_page_offsets[wing_section_mode];
    const bool previous = n == wing_section_previous_page, next = n == wing_section_next_page;
    if (wing_section_mode == 1 || wing_section_mode == 13) {
        // The exec page is read and set through its hooks, and the offset of modes 1 and 13 is not
        // moved.
        const int page = call_hook(H::exec_page);
        if (previous) call_hook(H::set_exec_page, page - 1);
        if (next) call_hook(H::set_exec_page, page + 1);
    } else if (head_page_mode(wing_section_mode)) {
        // Offsets start at 0 and move by 72, so the test against 0 is enough to keep the
        // subtraction from wrapping.
        if (previous && offset != 0) offset = uint16_t(offset - wing_section_items);
        // With 100 heads, 100 >= 72 allows the page at 72, and 100 >= 144 fails, so paging stops
        // there.
        if (next && call_hook(H::wing_head_count) >= int(offset + wing_section_items)) offset = uint16_t(offset + wing_section_items);
    } else if (cue_page_mode(wing_section_mode)) {
        if (previous && offset != 0) offset = uint16_t(offset - wing_section_items);
        if (next && offset <= last_cue_page_offset) offset = uint16_t(offset + wing_section_items);
    } else if (wing_section_mode == 4 || wing_section_mode == 16) {
        if (!media_range_button(n)) return;
    }
    call_hook(H::update_all_playback_legends);
}

void select_only(int ch) {
    call_hook(H::deselect_all_heads);
    call_hook(H::select_head, ch);
}

bool head_in_programmer(uint32_t ch) { return call_hook(H::wing_head_in_programmer, int(ch)) != 0; }

void exec_item(uint32_t b, uint32_t key, bool pressed) {
    const uint16_t mode = wing_section_mode;
    const int item = int(b);
    if (in_command_mode()) {
        // In command mode the item goes to the window as an Enter key, on the press and on the
        // release, instead of being run.
        call_hook(H::window_item_visible, window_execute, item);
        call_hook(H::window_choose_media, window_execute, int(key));
    } else if (mode == 1) {
        call_hook(H::window_item_visible, window_execute, item);
        // Command mode was off on entry; it is tested again below because the calls in between can
        // have changed it.
        if (pressed) call_hook(H::exec_window_item_press, window_execute, item);
        // The item flashes while its button is held.
        if (!in_command_mode())
            call_hook(H::send_window_message, window_execute, message_command, int(pressed ? flash_on : flash_off), 0);
    } else {
        call_hook(H::exec_window_item_press, window_execute, item);
    }
    call_hook(H::mark_window_dirty, window_execute);
}

void item_button(uint32_t wing, uint32_t n, bool pressed) {
    const uint16_t mode = wing_section_mode;
    const uint32_t b = pair_first_item(wing) + n, offset = page_offset();
    const uint32_t key = enter_key | (pressed ? enter_pressed : 0);
    const bool shift = key_held(key_shift);
    switch (mode) {
    case 1:
    case 13:
        if (int64_t(b) >= item_count(window_execute)) return;
        exec_item(b, key, pressed);
        break;
    case 2:
    case 14: {
        const uint32_t ch = pressed ? head_in_number_order(b + offset) : 0;
        if (!ch) return;
        if (mode == 2 || shift) {
            call_hook(H::toggle_head_selection, int(ch));
        } else {
            select_only(int(ch));
            call_hook(H::update_all_playback_legends);
        }
        call_hook(H::mark_data_windows_dirty);
        break;
    }
    case 3:
    case 15: {
        const PaletteItem p = palette_of_button(b + offset);
        if (int64_t(p.index) >= item_count(p.window)) return;
        call_hook(H::window_item_visible, p.window, int(p.index));
        call_hook(H::window_choose_media, p.window, int(key));
        call_hook(H::mark_window_dirty, p.window);
        call_hook(H::update_all_playback_legends);
        return;
    }
    case 4:
    case 16:
        if (int64_t(b) >= item_count(window_media)) return;
        // Mode 4 selects on the press only, mode 16 on the release as well.
        if (pressed || mode == 16) call_hook(H::media_window_select_item, window_media, int(b));
        call_hook(H::mark_window_dirty, window_media);
        call_hook(H::update_all_playback_legends);
        return;
    case 5:
    case 17: {
        const uint32_t cue = b + offset + 1;
        char name[40];
        HookArgs a;
        a.a = int(cue);
        a.out = name;
        a.out_size = sizeof name;
        if (cue > last_cue || !call_hook(H::cue_name, a)) return;
        if (mode == 17) {
            // Mode 17 holds the cue at 255 while the button is down; mode 5 switches it between
            // 255 and 0 with each press.
            call_hook(H::test_cue, int(cue), pressed ? 255 : 0, 0);
        } else {
            if (!pressed) return;
            call_hook(H::test_cue, int(cue), call_hook(H::cue_test_level, int(cue)) == 0 ? 255 : 0, 0);
        }
        break;
    }
    case 10:
    case 22: {
        const uint32_t ch = head_in_number_order(b + offset);
        if (!ch) return;
        if (mode == 10 && !pressed) return;
        // Mode 22 adds the head on the press and removes it on the release; mode 10 toggles it on
        // the press, going by whether it is already in the programmer.
        const bool remove = mode == 22 ? !pressed : head_in_programmer(ch);
        if (remove) {
            call_hook(H::remove_head_elements_from_programmer, int(ch));
        } else {
            call_hook(H::test_head, int(ch));
            if (shift) call_hook(H::toggle_head_selection, int(ch));
            else select_only(int(ch));
        }
        call_hook(H::mark_data_windows_dirty);
        break;
    }
    case wing_section_choosing:
        // Items 24-47 pick modes 0-23, so the lower row, from 36, picks those from 12 up: item 26
        // gives 2 and item 38 gives 14. The mode left behind becomes the one a later tap returns
        // to.
        if (pressed && n >= 24 && n < 48) {
            wing_section_mode = uint16_t(n - 24);
            mode_chosen = 1;
            previous_wing_section_mode = saved_wing_section_mode;
        }
        return;
    default: return;
    }
    // Cases that leave by break redraw this button's legend here; those that return have either
    // asked for all legends already or need none redrawn.
    update_wing_section_legend(legend_playback_of(wing, n));
}

}  // namespace

void clear_wing_section_pages() {
    for (uint16_t& offset : wing_section_page_offsets) offset = 0;
}

void wing_section_button(uint32_t wing, uint32_t n, bool pressed) {
    if (wing >= std::size(wing_setup_word)) return;
    // Tested before the page buttons because it needs the release too, while they act on the press
    // alone; higher numbers are ignored.
    if (n == wing_section_mode_button) return mode_button(pressed);
    if (n > wing_section_mode_button) return;
    if (n >= wing_section_items) {
        if (pressed) page_button(n);
        return;
    }
    item_button(wing, n, pressed);
}

// Returns 1 when it has written the encoder and 0 when the encoder does not belong to the section.
// Without paging, c is the upper item and c + 12 the lower: in the first pair the Wing's encoder
// 14 shows items 50 and 62, the Top's encoder 2 items 26 and 38, and the Top's encoder 14 items 2
// and 14.
int wing_section_legend(uint32_t wing, uint32_t m) {
    if (wing >= std::size(wing_setup_word) || m >= 24) return 0;
    const uint32_t word = wing_setup_word[wing];
    uint32_t c = 0, slot = 0;
    if (word & wexley_wing) {
        if (m < 12) return 0;   // the Wing's own playbacks
        c = m + 36;
        slot = m + 24;
    } else if (word & wexley_top) {
        c = m < 12 ? m + 24 : m - 12;
        slot = m < 12 ? m + 12 : m - 12;
    } else {
        return 0;
    }
    c += pair_first_item(wing);
    const uint16_t mode = wing_section_mode;
    const uint32_t o = page_offset();
    LegendItem upper, lower;
    switch (mode) {
    case 1:
    case 13:
        upper = window_item(window_execute, c + o, false);
        lower = window_item(window_execute, c + o + 12, false);
        break;
    case 4:
    case 16:
        upper = window_item(window_media, c + o, true);
        lower = window_item(window_media, c + o + 12, true);
        break;
    case 3:
    case 15: {
        const PaletteItem p = palette_of_upper_item(c + o);
        if (!p.window) break;
        upper = window_item(p.window, p.index, true);
        lower = window_item(p.window, p.index + (p.window == window_group ? 12 : 8), true);
        break;
    }
    case 2:
    case 14:
    case 10:
    case 22: {
        const bool selected = mode == 2 || mode == 14;
        upper = head_item(c + o, selected);
        lower = head_item(c + o + 12, selected);
        break;
    }
    case 5:
    case 17:
        upper = cue_item(c + o + 1);
        lower = cue_item(c + o + 13);
        break;
    case wing_section_choosing: choice_row_legend(wing, m, slot); return 1;
    default:
        set_wing_button_lamp(wing, m, lamp_upper, 0);
        set_wing_button_lamp(wing, m, lamp_lower, 0);
        set_wing_encoder_legend(wing, m, "", 0);
        return 1;
    }
    put_legend(wing, m, upper, lower);
    return 1;
}
