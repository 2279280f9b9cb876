/*
 * Turns presses, encoder turns, typed levels and window messages into changes of head intensity,
 * filters and selection. intensity_window_proc receives the messages and hands them to
 * intensity_button and intensity_encoder or, for Enter, through intensity_typed_level to the
 * common item commands. The handlers share one IntensityWindowState: filters and view decide which
 * rows exist, and edit_mode and relative tell the next applied command how to read the command
 * line. Bulk actions walk the filtered rows with the shared row iterator. Levels run from 0 to 255
 * inside; typed percents are converted before they are applied.
 */
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/show/attribute_ranges.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/level_format.h"
#include "core/programmer/park.h"
#include "core/programmer/programmer.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/level_commands.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/intensity_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/palette_window.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_widgets.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr uint16_t generic_dimmer_id = 1;
constexpr int patch_window = 3, programmer_window = 2;
// Bit 24, ORed onto the Enter key word before it goes to apply_command_to_selection.
constexpr uint32_t with_enter = 0x1000000;
constexpr const char* fuse_message = "May cause fuse/trip...to overide, select all, then upper right soft button";

IntensityWindowState& st() { return intensity_window_state(); }

void button(int window, int id, const char* line1, const char* line2, int style) {
    set_soft_button(id, line1, line2, "", window, id, style);
}

void legend(int window, int id, const char* line1, const char* line2, const char* line3, int style) {
    set_encoder_texts(id, line1, line2, line3, style, 0, window);
}

// The intensity channels of rows 0 to row count - 1 (heads without one are skipped).
template <typename F>
void for_each_row(F&& f) {
    // Counting afresh makes the walk cover the rows that pass the filters now, and leaves
    // row_count current for the cursor checks elsewhere. The loop also moves the shared iterator,
    // so its earlier position is lost.
    const uint32_t n = st().row_count = count_filtered_heads(st().gel_filter, st().type_filter, st().name_filter_on, st().name_filter);
    for (uint32_t r = 0; r < n; ++r) {
        const uint32_t ch = head_intensity_channel(intensity_seek_row(r));
        // Channel 0 means the head has no intensity, and the walk goes on to the next row. A false
        // from the callback ends the whole walk, not just this row.
        if (ch && !f(channel_slot_table[ch])) return;
    }
}

bool presets() { return st().view == intensity_view_presets; }

// Picks the store by view: the presets view writes the channel's preset level and leaves the
// programmer value alone, the programmer view does the reverse.
void set_level(ChannelSlot& s, uint8_t level) {
    if (presets()) set_channel_preset_level(s.channel, level);
    else set_channel_programmer_value(s.channel, level, nullptr);
}

bool in_programmer(const ChannelSlot& s) { return (s.selection_flags & SEL_IN_PROGRAMMER) != 0; }
bool parked(const ChannelSlot& s) { return (s.selection_flags & prog_parked) != 0; }

// In the programmer view a channel that is not in the programmer stays out of it: zeroing touches
// values already held there and skips those at 0. In the presets view parked channels are passed
// over and the walk continues.
void all_to_zero() {
    for_each_row([](ChannelSlot& s) {
        if (presets()) {
            if (!parked(s)) set_channel_preset_level(s.channel, 0);
        } else if (in_programmer(s) && s.value != 0) {
            set_channel_programmer_value(s.channel, 0, nullptr);
        }
        return true;
    });
}

void square_or_invert(bool invert) {
    for_each_row([invert](ChannelSlot& s) {
        if (presets()) {
            if (parked(s)) return false;
            const uint8_t v = s.park_level;
            // Both tests split between 127 and 128. A preset of 100 squares to 0 and inverts to
            // 255; one of 200 squares to 255 and inverts to 0.
            set_channel_preset_level(s.channel, invert ? (v <= 127 ? 255 : 0) : (v < 128 ? 0 : 255));
        } else if (invert) {
            // A channel outside the programmer counts as dark, so inverting brings it in at 255
            // whatever its value field holds.
            set_channel_programmer_value(s.channel, in_programmer(s) && s.value >= 128 ? 0 : 255, nullptr);
        } else if (in_programmer(s) && s.value != 0 && s.value != 255) {
            set_channel_programmer_value(s.channel, s.value < 128 ? 0 : 255, nullptr);
        }
        return true;
    });
}

void all_to_full() {
    for_each_row([](ChannelSlot& s) {
        if (presets() && parked(s)) return false;
        // Unlike all_to_zero this does not ask whether the channel is in the programmer, so listed
        // heads are brought in at 255. The fuse rule is not tested here; intensity_button tests it
        // before calling.
        set_level(s, 255);
        return true;
    });
}

void select_rows(bool shift) {
    deselect_all_heads();
    for_each_row([shift](ChannelSlot& s) {
        if (presets() && parked(s)) return false;
        // In the presets view a non-zero preset level qualifies and SHIFT changes nothing. In the
        // programmer view being in the programmer is enough, so a head held at 0 counts as active;
        // SHIFT also demands a non-zero value.
        const bool take = presets() ? s.park_level != 0 : shift ? s.value != 0 && in_programmer(s) : in_programmer(s);
        // The walk yields intensity channels while selection works on heads, so the channel is
        // mapped back to the head's first channel.
        if (take) select_head(head_base_channel(s.channel));
        return true;
    });
    mark_data_windows_dirty();
}

// Builds the word of an Enter press, so a button can finish a command the way the typed key does.
void apply_on_enter(int window) {
    apply_command_to_selection(window, uint32_t(window_key_press | key_enter | with_enter));
}

void switch_set_on() {
    // The set bit is ORed in, so other mode bits stay. In the palettes view it is left off, and
    // Enter there acts without a SET from this window.
    if (st().view != intensity_view_palettes) command_mode |= mode_set;
}

// SET NAME and SET GEL: with nothing typed the keyboard asks for the text, else the text is set.
void edit_text(int window, uint16_t mode, const char* prompt) {
    // The mode is set before the keyboard opens and outlives this call: the Enter branch of
    // intensity_window_proc reads it to treat the text as a name or gel, then puts it back to
    // level.
    st().edit_mode = mode;
    if (!command_line_text[0]) {
        open_keyboard_dialog(window, prompt, "");
        return;
    }
    // SET has to be on before the Enter is applied, and the edit mode goes back to level only
    // after that, so that the text is not taken for a level.
    switch_set_on();
    apply_on_enter(window);
    mark_all_windows_dirty();
    st().edit_mode = intensity_edit_level;
}

uint8_t row_level(uint32_t ch) {
    const ChannelSlot& s = channel_slot_table[ch];
    // In the presets view the row's level is read from park_level; in the other views it is the
    // channel's programmer level.
    return presets() ? s.park_level : get_channel_programmer_level(ch);
}

// Steps full, half, zero and round again: 255 gives 127, 127 gives 0, 0 gives 255. Values in
// between join the cycle: 200 goes to 127 and 60 goes to 255. Only exactly 127 counts as the half
// step.
uint8_t next_cycle_level(uint8_t v) { return v < 127 ? 255 : v == 127 ? 0 : 127; }

const char* personality_name_of(int16_t id) {
    if (id < 0) return "All";
    const Personality* p = find_personality_by_id(uint16_t(id));
    return p ? p->short_name : "???";
}

const char* head_label(uint32_t head) {
    const ChannelSlot& h = channel_slot_table[head];
    // Generic dimmers share one type name, so they are told apart by gel name. The bound on h.gel
    // keeps an unset or unknown gel from indexing past the table; such a dimmer falls back to the
    // type name.
    if (h.personality->id == generic_dimmer_id && h.gel < gel_count) return gel_table[h.gel].name;
    return h.personality->short_name;
}

// The channel of the head's type for the attribute (head = its first channel) and that channel's
// name; 0 when the type has no such channel.
uint32_t head_attribute_channel(uint32_t head, uint32_t attribute, const char** name) {
    *name = nullptr;
    const Personality* p = head ? channel_slot_table[head].personality : nullptr;
    // The attribute is range-checked before it indexes coarse_channel_of. Head 0 ends here too,
    // because it leaves p null.
    if (!p || attribute >= 64) return 0;
    const uint16_t k = p->coarse_channel_of[attribute];
    if (k == no_channel_index || k >= p->channel_count) return 0;
    *name = p->channels[k].name[0] ? p->channels[k].name : nullptr;
    // The type stores the channel as an offset from the head's first channel: head 101 with offset
    // 4 gives channel 105.
    return head + k;
}

// Gives the most significant byte, the one range lookups work with. With 2 bytes 0x80FF is shifted
// by 8 to 0x80; with 3 bytes the shift is 16; with 1 or 0 bytes the low byte is taken as it is.
uint8_t coarse_of(uint32_t value, int bytes) { return uint8_t(bytes >= 2 ? value >> ((bytes - 1) * 8) : value); }

// The intensity-mode legend of the programmer view: the selected heads' attribute 1.
void int_mode_legend(int window, int id) {
    const IntensityWindowState& s = st();
    uint32_t value = 0;
    int bytes = 0;
    if (s.view != intensity_view_programmer) return legend(window, id, "", "", "", 0);
    // With no selected head or no value to read, the legend keeps its caption but takes style 0
    // instead of 2.
    if (!s.first_selected || !get_selected_attribute_value16(1, &value, &bytes))
        return legend(window, id, "Int", "mode", "", 0);
    const char* name = nullptr;
    const uint32_t ch = head_attribute_channel(s.first_selected, 1, &name);
    char text[40] = "--";
    // With bytes at 0 the "--" stays as the value text. When the type has no such channel the
    // head's first channel stands in for the formatter.
    if (bytes) format_attribute_value(text, sizeof text, value, bytes, 1, ch ? ch : s.first_selected);
    int32_t colour = 0;
    const char* range = ch ? channel_range_name(ch, coarse_of(value, bytes), &colour, false) : nullptr;
    legend(window, id, name ? name : "Int mode", text, range && range[0] ? range : "", 2);
}

// The selected heads' intensity (their preset level in the presets view).
void selected_intensity_legend(int window, int id) {
    const IntensityWindowState& s = st();
    uint32_t value = 0;
    int bytes = 0;
    if (!s.first_selected || !get_selected_attribute_value16(0, &value, &bytes))
        return legend(window, id, "No selected", "Heads", "", 0);
    if (presets()) {
        // The attribute read above still decides whether there is anything to show, but its value
        // is replaced by the preset level. That is a single byte, so bytes becomes 1 and coarse_of
        // returns it unshifted.
        const uint32_t ch = find_selected_attribute_channel(0);
        value = ch ? channel_slot_table[ch].park_level : 0;
        bytes = 1;
    }
    const char* name = nullptr;
    const uint32_t ch = head_attribute_channel(s.first_selected, 0, &name);
    int32_t colour = 0;
    const char* range = ch ? channel_range_name(ch, coarse_of(value, bytes), &colour, false) : nullptr;
    char text[40] = "";
    format_attribute_value(text, sizeof text, value, bytes, 0, ch ? ch : s.first_selected);
    // The middle line takes the first of these that exists: the name of the range the level falls
    // in, the channel's own name, or "Int".
    legend(window, id, "Sel Heads", range && range[0] ? range : ch && name ? name : "Int", text, 2);
}

// The value button 407 sets: the 100-50-0 cycle of the selected heads' intensity (of their
// preset level in the presets view), or the next range when the intensity channel has ranges.
uint32_t next_selected_intensity(bool back) {
    uint32_t value = 0;
    int bytes = 0;
    if (!get_selected_attribute_value16(0, &value, &bytes)) return 0;
    const uint32_t ch = find_selected_attribute_channel(0);
    // Presets use the plain cycle even when the channel has named ranges, and the direction flag
    // has no effect on them.
    if (presets()) return next_cycle_level(ch ? channel_slot_table[ch].park_level : 0);
    const uint8_t v = coarse_of(value, bytes);
    // Without ranges there is nothing to step through, so the 100-50-0 cycle applies and back is
    // ignored. With ranges the coarse byte decides which one comes next or before.
    if (!ch || channel_range_count(ch) == 0) return next_cycle_level(v);
    return back ? previous_range_value(ch, v) : next_range_value(ch, v);
}

void refresh_after_filter(int window) {
    st().row_count = count_filtered_heads(st().gel_filter, st().type_filter, st().name_filter_on, st().name_filter);
    // The iterator may stand on a head the new filter drops, so it is cleared and the next seek
    // starts afresh.
    st().row_channel = 0;
    if (ConsoleWindow* w = console_window(window)) w->repaint_all = 3;
    mark_window_dirty(intensity_window_id);
    // The buttons are rebuilt because the filter legends and the style of ALL TO FULL depend on
    // the filters.
    intensity_soft_buttons(window);
}

// Turns the text after any sign into a level from 0 to 255, rounding down. "/" gives 0, "50" gives
// 50 * 255 / 100 = 127, and a percent above 100, such as "150", gives 0, not full.
void typed_percent_level(const char* rest, bool* ok, long* level) {
    *ok = true;
    // After a dot the number is taken as plain percent, without the single-digit rule below: ".5"
    // is 5 %, level 12, while "5" is 50 %, level 127.
    if (rest[0] == '.') {
        const long p = std::strtol(rest + 1, nullptr, 10);
        *level = p > 100 ? 0 : p * 255 / 100;
    } else if (rest[0] == '/') {
        *level = 0;
    } else {
        const long p = std::strtol(rest, nullptr, 10);
        const size_t n = std::strlen(rest);
        // The text length separates "5" from "05", which parse to the same number: one digit from
        // 1 to 9 is multiplied by ten, two digits are kept. A lone "0" stays 0.
        const long percent = n == 1 && p >= 1 && p <= 9 ? p * 10 : p;
        *level = percent > 100 || percent < 0 ? 0 : percent * 255 / 100;
    }
}

}  // namespace

bool intensity_fuse_rule_applies() {
    const IntensityWindowState& s = st();
    // Filtering on the generic dimmer type still lists plain dimmers, so it counts the same as no
    // type filter. A name filter of "Dimmer", in upper or lower case, is treated alike below. The
    // selected-only switch plays no part.
    const bool type_plain = s.type_filter == -1 || s.type_filter == int16_t(generic_dimmer_id);
    const bool name_plain = s.name_filter_on != 1 || strcasecmp(s.name_filter, "Dimmer") == 0;
    return s.gel_filter == 0xffff && type_plain && name_plain;
}

int intensity_level_enter(int key, bool queued) {
    if (window_widget(intensity_window_id)) {
        // A posted message is handled later from the queue; a sent one runs the window procedure
        // before this returns.
        if (queued) return post_window_message(intensity_window_id, message_command, command_key, key);
        return send_window_message(intensity_window_id, message_command, command_key, key);
    }
    // Without the window an empty line has no command to run, yet the Enter still counts as
    // handled.
    if (!command_line_text[0]) return 1;
    execute_level_command(false);
    mark_data_windows_dirty();
    return 1;
}

int intensity_typed_level() {
    IntensityWindowState& s = st();
    // The presets view directs a command to preset levels only while this window is the current
    // one; otherwise the same line goes to the programmer.
    const bool presets_flag = s.view == intensity_view_presets && current_window_id() == intensity_window_id;
    if (std::strchr(command_line_text, '@')) return execute_level_command(presets_flag);
    // With this option on, a plain number is run as a level command too. Name and gel entry is
    // kept out by the edit mode, and the palettes view returns 0 so its line reaches the caller
    // unchanged.
    if (setup_value(opt_select_on_keypad_level) && s.edit_mode == intensity_edit_level)
        return s.view == intensity_view_palettes ? 0 : execute_level_command(presets_flag);
    if (s.view == intensity_view_palettes) return 0;
    const char* line = command_line_text;
    long level = 0;
    bool negative = false, offset = false;
    // "#" is looked for in the first two places, so "+#" also means full. This branch skips the
    // sign handling, which makes it an absolute 255 and not an offset.
    if (line[0] == '#' || (line[0] && line[1] == '#')) {
        level = 255;
    } else {
        const char* rest = line;
        if (rest[0] == '+' || rest[0] == '-') {
            offset = true;
            negative = rest[0] == '-';
            ++rest;
        }
        bool ok = false;
        typed_percent_level(rest, &ok, &level);
    }
    // The percent on the command line is replaced by its level for the SET that follows: "50"
    // becomes "127" and "-10" becomes "-25". "+10" becomes "25"; its sign is dropped from the
    // text, so relative has to carry the fact that it is an offset.
    char text[16];
    std::snprintf(text, sizeof text, negative ? "-%li" : "%li", level);
    set_command_line_text(text);
    if (offset) s.relative = 1;
    // 0 tells the caller that the line has only been rewritten and must still be applied.
    return 0;
}

void intensity_soft_buttons(int window) {
    const IntensityWindowState& s = st();
    if (s.view == intensity_view_palettes) {
        button(window, 200, "VIEW", "PALETTES", 3);
        button(window, 201, "VIEW", "PROG", 2);
        button(window, 202, "VIEW", "PRESETS", 0x102);
        button(window, 203, "VIEW", "PALETTE", 0x202);
        // The unused buttons are blanked explicitly, since the other views put faces on several of
        // these ids.
        for (int id = 204; id < 220; ++id) button(window, id, "", "", 0);
    } else {
        const bool playback_start = start_flags.playback_start_mode != 0;
        button(window, 200, "VIEW", "PALETTES", 2);
        button(window, 201, "VIEW", "PROG", s.view == intensity_view_programmer ? 3 : 2);
        button(window, 202, "VIEW", "PRESETS", s.view == intensity_view_presets ? 0x103 : 0x102);
        button(window, 203, "ALL TO", "ZERO", 0x202);
        button(window, 204, "SQUARE", "OFF", 2);
        // The shifted face keeps id 204, so intensity_button tells SQUARE from INVERT by reading
        // shift_held. 206 and 207 work the same way.
        set_soft_button_shifted(204, "INVERT", "LEVELS", "", window, 204, 2);
        // The style follows the same test that makes intensity_button refuse the press, so a
        // filter change has to redraw this button.
        button(window, 205, "ALL TO", "FULL", intensity_fuse_rule_applies() ? 0x100 : 0x102);
        if (s.view == intensity_view_presets) {
            button(window, 206, "SELECT", "NON ZERO", 2);
        } else {
            button(window, 206, "SELECT", "ACTIVE", 2);
            set_soft_button_shifted(206, "SELECT", "NON ZERO", "", window, 206, 2);
        }
        button(window, 207, "SELECT", "ALL", 0x102);
        set_soft_button_shifted(207, "DESELECT", "ALL", "", window, 207, 0x102);
        button(window, 208, playback_start ? "" : "SET", playback_start ? "" : "NAME", playback_start ? 0 : 0x202);
        button(window, 209, playback_start ? "" : "SET", playback_start ? "" : "GEL", playback_start ? 0 : 0x102);
        // Blank in the presets view, where intensity_button ignores 210 and clears nothing.
        if (s.view == intensity_view_presets) button(window, 210, "", "", 0x302);
        else button(window, 210, "CLEAR", "ALL", 0x302);
        button(window, 211, playback_start ? "" : "REMOVE", playback_start ? "" : "CURSOR", playback_start ? 0 : 2);
        for (int id = 212; id < 220; ++id) button(window, id, "", "", 0);
    }
    reset_encoder_order();
    // The encoders' own button faces: the filters step on with a press, back with SHIFT.
    struct EncoderFace {
        const char* line1;
        const char* shifted;
    };
    // Indexed by the distance from encoder_first_id, so the order must match the encoder ids
    // handled in intensity_button and intensity_encoder.
    static const EncoderFace faces[8] = {{"All/Sel", nullptr}, {"Next head", "Prev head"}, {"Next gel", "Prev gel"},
                                         {"Next name", "Prev name"}, {"100-50-0%", nullptr}, {"", nullptr},
                                         {"", nullptr}, {"100-50-0%", nullptr}};
    for (int id = encoder_first_id; id < encoder_first_id + 20; ++id) {
        const int k = id - encoder_first_id;
        const bool palettes = s.view == intensity_view_palettes;
        // The palettes view keeps just the last two of the eight encoders, which act on the
        // selected heads and need no row list. The rest lose both face and legend.
        if (k >= 8 || (palettes && k < 6)) {
            button(window, id, "", "", 0);
            set_encoder_legend(id, "", "", "", window, id, 0, 0);
            continue;
        }
        button(window, id, faces[k].line1, "", k >= 6 ? 0 : 2);
        if (faces[k].shifted) set_soft_button_shifted(id, faces[k].shifted, "", "", window, id, 2);
        // The attach comes before the legend call, because intensity_encoder_legend returns at
        // once when encoder_owner does not name this window.
        attach_encoder(id, window, id);
        intensity_encoder_legend(window, id);
    }
    set_soft_button_target(200, window, 200);
    soft_button_owner_window = window;
}

int intensity_encoder_legend(int window, int id) {
    if (encoder_owner(id, window) != window) return 0;
    const IntensityWindowState& s = st();
    char line[format_text_capacity];
    switch (id) {
    case 400: legend(window, id, s.selected_only ? "Selected" : "All", "Heads", "", 2); break;
    case 401: legend(window, id, "Head Type", personality_name_of(s.type_filter), "", 2); break;
    case 402:
        legend(window, id, "Gel", s.gel_filter == 0xffff ? "All" : s.gel_filter < gel_count ? gel_table[s.gel_filter].name : "???",
               "", 2);
        break;
    case 403: legend(window, id, "Head Name", s.name_filter_on == 1 ? s.name_filter : "All", "", 2); break;
    case 404: {
        const ConsoleWindow* w = console_window(window);
        // In the palettes view the cursor is on a palette, not a head, and after a filter change
        // it may lie past the last row. Both cases give head 0, shown as "No int". The seek moves
        // the shared iterator.
        const uint32_t head = w && s.view != intensity_view_palettes && w->cursor < s.row_count
                                  ? intensity_seek_row(w->cursor) : 0;
        const uint32_t ch = head ? head_intensity_channel(head) : 0;
        if (!ch) {
            legend(window, id, "Cursor", "No int", "", 0);
            break;
        }
        const uint8_t v = row_level(ch);
        // Typed 50 % is stored as 127, which is just under half of 255 (49.8 %), so it gets its
        // text directly to read as the round number.
        if (v == 127) std::snprintf(line, sizeof line, "%s", "50%");
        else format_level_percent(line, v);
        char name[16];
        std::snprintf(name, sizeof name, "%.15s", head_label(head));
        legend(window, id, "Cursor", name, line, 2);
        break;
    }
    case 405: legend(window, id, "Scroll", "Window", "", 2); break;
    case 406: int_mode_legend(window, id); break;
    case 407: selected_intensity_legend(window, id); break;
    default: return 0;
    }
    return 1;
}

int intensity_button(int window, int id) {
    IntensityWindowState& s = st();
    ConsoleWindow* w = console_window(window);
    if (!w) return 0;
    const bool shift = shift_held();
    // PREV HEAD with an attribute key held steps the range buttons back as SHIFT does.
    const bool back = shift || input_state.previous_step_flag;
    // In the palettes view the ids from 203 to 405 end here and only 203 acts. The view buttons
    // 200 to 202 and the selected-head encoders 406 and 407 go on to the switch below.
    if (s.view == intensity_view_palettes && id > 202 && id < 406) {
        if (id != 203) return 0;
        const PaletteKind* kind = palette_kind_of_window(window);
        if (kind && w->cursor < palette_window_items) show_palette_in_view(palette_item_id(*kind, w->cursor));
        post_window_message(palette_view_window_id, message_command, command_open, 0);
        return 1;
    }
    switch (id) {
    case 200:
    case 201:
    case 202:
        intensity_set_view(window, id == 200 ? intensity_view_palettes : id == 201 ? intensity_view_programmer
                                                                                   : intensity_view_presets);
        mark_window_dirty(intensity_window_id);
        intensity_soft_buttons(window);
        return 1;
    case 203:
    case 204:
    case 205:
        // The refusal comes before any channel is written. It can be lifted by a filter on another
        // head type, a gel or another name.
        if (id == 205 && intensity_fuse_rule_applies()) {
            post_command_line_message(fuse_message, true);
            return 0;
        }
        if (id == 203) all_to_zero();
        else if (id == 204) square_or_invert(shift);
        else all_to_full();
        mark_window_dirty(programmer_window);
        mark_window_dirty(intensity_window_id);
        mark_window_dirty(patch_window);
        // Preset changes go to the engine once, after the whole walk, instead of per channel.
        if (presets()) send_parked_channels_to_engine();
        return 1;
    case 206: select_rows(shift); return 1;
    case 207:
        deselect_all_heads();
        // The selection is replaced, not extended: it was emptied just above. Heads without an
        // intensity channel are left out, because for_each_row skips them.
        if (!shift) for_each_row([](ChannelSlot& c) { select_head(head_base_channel(c.channel)); return true; });
        mark_data_windows_dirty();
        return 1;
    case 208: edit_text(window, intensity_edit_name, "Enter name for the head"); return 1;
    case 209: edit_text(window, intensity_edit_gel, "Enter gel name or number"); return 1;
    case 210:
        if (!presets()) {
            clear_programmer(0, false);
            mark_all_windows_dirty();
        }
        return 1;
    case 211:
        command_mode |= mode_remove;
        apply_command_to_selection(window, uint32_t(window_key_press));
        return 1;
    case 400:
        // The selected-only switch toggles only when no filter is set. Otherwise the press clears
        // the gel, type and name filters and leaves the switch as it was, so going from a gel
        // filter to selected heads takes two presses.
        if (s.gel_filter == 0xffff && s.type_filter == -1 && s.name_filter_on != 1) {
            s.selected_only = s.selected_only ? 0 : 1;
        } else {
            s.name_filter[0] = 0;
            s.gel_filter = 0xffff;
            s.type_filter = -1;
            s.name_filter_on = -1;
        }
        refresh_after_filter(window);
        return 1;
    case 401:
    case 402:
    case 403: {
        const int step = shift ? -1 : 1;
        if (id == 401) step_type_filter(step);
        else if (id == 402) step_gel_filter(step);
        else step_name_filter(step);
        refresh_after_filter(window);
        return 1;
    }
    case 404: {
        if (w->cursor >= s.row_count) return 1;
        if (held_key_action(0)) return 1;
        const uint32_t ch = head_intensity_channel(intensity_seek_row(w->cursor));
        if (!ch) return 1;
        char text[16];
        // The number put on the line is a level, not a percent: a cursor row at 255 gets "127".
        // relative is cleared first so that it is taken as an absolute value.
        std::snprintf(text, sizeof text, "%i", int(next_cycle_level(row_level(ch))));
        s.relative = 0;
        set_command_line_text(text);
        command_mode |= mode_set;
        apply_on_enter(window);
        mark_window_dirty(intensity_window_id);
        return 1;
    }
    case 405: window_move_rows(window, 0); return 1;
    case 406: {
        if (presets()) return 1;
        const uint32_t ch = find_selected_attribute_channel(1);
        if (!ch) return 0;
        uint32_t value = 0;
        bool typed = false;
        if ((command_mode & mode_set) && command_line_text[0]) {
            const long p = std::strtol(command_line_text, nullptr, 10);
            if (p > 100 || p < 0) return 0;
            // Here a single digit is plain percent: "5" gives level 12, unlike a level typed with
            // Enter, where it means 50 %. Numbers outside 0 to 100 leave before anything changes.
            value = uint32_t(p * 255 / 100);
            typed = true;
            show_message("Stored value to attribute", false);
            intensity_soft_buttons(window);
            clear_command_mode(0);
        }
        if (held_key_action(1)) return 1;
        if (!typed) {
            const uint8_t level = get_channel_programmer_level(ch);
            // Without a typed value the press steps through the channel's named ranges, starting
            // from its programmer level.
            value = back ? previous_range_value(ch, level) : next_range_value(ch, level);
        }
        set_selected_heads_attribute(1, value, nullptr, 0);
        mark_data_windows_dirty();
        return 1;
    }
    case 407: {
        if (held_key_action(0)) return 1;
        // The stepped value is worked out first and serves as the default; a percent typed under
        // SET replaces it below.
        uint32_t value = next_selected_intensity(back);
        if ((command_mode & mode_set) && command_line_text[0]) {
            const long p = std::strtol(command_line_text, nullptr, 10);
            if (p > 100 || p < 0) return 0;
            value = uint32_t(p * 255 / 100);
            show_message("Stored value to attribute", false);
            clear_command_mode(0);
            intensity_soft_buttons(window);
        }
        if (presets()) set_selected_heads_preset_level(0, uint8_t(value));
        else set_selected_heads_attribute(0, value, nullptr, 0);
        mark_window_dirty(intensity_window_id);
        mark_window_dirty(patch_window);
        return 1;
    }
    default: return 1;
    }
}

int intensity_encoder(int window, int id) {
    IntensityWindowState& s = st();
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(id, param, window);
    if (s.view == intensity_view_palettes && id != 406 && id != 407) return 0;
    switch (id) {
    case 401:
    case 402:
    case 403: {
        const int changed = id == 401 ? step_type_filter(steps) : id == 402 ? step_gel_filter(steps) : step_name_filter(steps);
        // A turn that leaves the filter where it was skips the recount and repaint.
        if (changed) refresh_after_filter(window);
        return 1;
    }
    case 404: {
        if (s.view == intensity_view_head_types) return 1;
        // intensity_set_row_level takes its level from the command line, so the turn is passed as
        // text with relative on: three steps back become the offset "-3". Line and flag are
        // cleared after the loop, or the next level would be read as an offset.
        s.relative = 1;
        char text[16];
        std::snprintf(text, sizeof text, "%i", int(steps));
        set_command_line_text(text);
        uint32_t item = 0;
        // n counts through the window's item range until window_item_range reports the end. Items
        // past the last row are passed over.
        for (uint32_t n = 0; window_item_range(window, &item, n); ++n)
            if (item < s.row_count) intensity_set_row_level(item);
        clear_message();
        set_command_line_text("");
        if (!presets()) request_programmer_update(0);
        s.relative = 0;
        mark_window_dirty(intensity_window_id);
        return 1;
    }
    case 405:
        if (steps) window_move_rows(window, steps);
        return 1;
    case 406:
        if (held_key_action(1)) return 1;
        if (!presets()) adjust_selected_heads_attribute(1, steps, nullptr, false);
        mark_window_dirty(intensity_window_id);
        return 1;
    case 407:
        if (held_key_action(0)) return 1;
        if (presets()) adjust_selected_heads_preset_level(0, steps);
        else adjust_selected_heads_attribute(0, steps, nullptr, false);
        mark_window_dirty(intensity_window_id);
        return 1;
    default: return 0;
    }
}

constexpr int key_repeat_bit = 0x400000;

int intensity_window_proc(int window, int message, uint16_t code, int parameter) {
    IntensityWindowState& s = st();
    ConsoleWindow* w = console_window(window);
    if (!w) return 1;
    if (message == message_focus) {
        intensity_soft_buttons(window);
        end_programmer_edit();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key: {
        // The low 16 bits hold the key code and the press bit lies above them. Releases and other
        // keys are ignored here.
        if (!(parameter & window_key_press) || (parameter & 0xffff) != key_enter) break;
        const uint32_t key = uint32_t(parameter) | with_enter;
        // The order of the tests matters: a command already in progress takes the Enter first,
        // then a pending name or gel entry, then an empty line, which selects. Only what is left
        // is read as a level.
        if (command_mode_active()) {
            apply_command_to_selection(window, key);
        } else if (s.edit_mode != intensity_edit_level) {
            switch_set_on();
            apply_command_to_selection(window, key);
        } else if (!command_line_text[0]) {
            command_mode |= mode_select;
            apply_command_to_selection(window, key);
        } else {
            // A palette number typed at a key's prompt scrolls to that palette; a repeated
            // Enter (bit 22) does not move the view again.
            if (s.view == intensity_view_palettes && !std::strchr(command_line_text, '@') && any_key_pending() &&
                !(parameter & key_repeat_bit)) {
                const long n = std::strtol(command_line_text, nullptr, 10);
                // Palette numbers start at 1 and items at 0, so "12" brings item 11 into view.
                if (n > 0 && uint32_t(n) < w->item_count) window_item_visible(window, uint32_t(n - 1));
                strip_to_after_slash(command_line_text);
            }
            // A result of 1 means the level command has already run, and applying the line again
            // would set it twice. On 0 the line, by now usually a level from 0 to 255, still has
            // to go through SET.
            if (intensity_typed_level()) {
                if (setup_value(opt_encoder_mode) & 0x2)
                    post_window_message(intensity_window_id, message_command, command_open, 0);
            } else {
                switch_set_on();
                apply_command_to_selection(window, key);
            }
        }
        mark_data_windows_dirty();
        // Edit mode and offset hold for one Enter; resetting them in each path keeps a "+10" from
        // turning the next plain level into an offset.
        s.edit_mode = intensity_edit_level;
        s.relative = 0;
        break;
    }
    case command_cell_level: {
        if (shift_held()) break;
        // The ends snap so that full and zero are easy to hit: 250 becomes 255 and 5 becomes 0,
        // while 128 is kept.
        int level = parameter >= 249 ? 255 : parameter < 8 ? 0 : parameter;
        char text[16];
        std::snprintf(text, sizeof text, "%i", level);
        set_command_line_text(text);
        if (s.view != intensity_view_head_types) intensity_set_row_level(w->cursor);
        // The line was only a carrier for the level, so it is emptied before it can be taken for
        // something typed.
        set_command_line_text("");
        show_message("", false);
        break;
    }
    case command_soft_button: intensity_button(window, parameter); break;
    case command_encoder: intensity_encoder(window, parameter); break;
    case command_cursor_moved: intensity_encoder_legend(window, 404); break;
    case command_layout_value:
        // The view is the low byte of the stored value: 0x102 gives view 2. A byte of 4 or more
        // falls back to the programmer view.
        intensity_set_view(window, uint16_t(parameter & 0xff) < 4 ? uint16_t(parameter & 0xff) : 0);
        intensity_soft_buttons(window);
        mark_window_dirty(intensity_window_id);
        break;
    case command_cancel:
        // A cancel meant for another window leaves a pending offset or name entry here untouched.
        if (current_window_id() == intensity_window_id) s.relative = 0, s.edit_mode = intensity_edit_level;
        break;
    default: break;
    }
    return 1;
}
