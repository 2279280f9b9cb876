/*
 * Runs the window of 64 attribute boxes, soft buttons and encoders that sets what recording,
 * copying and including take in. The choices themselves live in the shared programmer and command
 * variables; the window keeps little more than whether a dialog answer is awaited. The command
 * mode is read afresh at each draw and press, so one button can have a different label and effect
 * in each mode. Messages enter through record_options_window_proc, which passes them to the
 * button, box or encoder handler; these change the shared variables and then refresh the buttons
 * or the boxes.
 */
#include "console/patch/record_options_window.h"

#include <cstdio>
#include <cstdlib>

#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr int enter_key = 13;
constexpr uint32_t box_count = 64;
constexpr int state_lit = 1;
constexpr uint16_t cell_filled = 0x1, cell_marked = 0x100;
// Values 0 to 3 are the rows of the option dialog, while 5 and 6 are reached only by the copy
// buttons. They share one variable, so choosing one of them drops the others.
constexpr uint16_t channel_default = 0, channel_selected_heads = 3, copy_to_selected = 5, copy_heads = 6;

RecordOptionsWindowState state;

const SelectChoice channel_options[4] = {{0, "Default"}, {1, "Active"}, {2, "All of head"}, {3, "Selected heads"}};

bool copy_mode() { return (command_mode & mode_copy) != 0; }
bool include_mode() { return (command_mode & mode_include) != 0; }

// While the filter is off no attribute counts as filtered, whatever bits the mask still holds.
bool in_filter(uint32_t a) {
    return programmer_filter_on && attribute_bit_test(a, &programmer_attribute_filter.filter);
}

// The head the boxes name channels of: the first selected, else the programmer's first. Read at
// each draw through the list's guard, never kept: a reallocated slot table frees what it pointed at.
const ChannelSlot* reference_head() {
    const ChannelSlot* s = selected_head_list.first ? selected_head_list.first : programmer_list_first();
    // The boxes read the head's type from its first channel, so the channel found is exchanged for
    // that one.
    return s ? slot_of(s->head_start) : nullptr;
}

void button(int id, int b, const char* line1, const char* line2, int style) {
    set_soft_button(b, line1, line2, "", id, b, style);
}

// The lit state is bit 0 of the style, so 0x102 becomes 0x103 when on. Base styles must therefore
// leave that bit clear.
int lit(bool on, int style) { return on ? style | state_lit : style; }

void record_options_encoder_legend(int id, int e) {
    // Encoders are shared between windows, so a legend is written only while this window owns the
    // encoder.
    if (encoder_owner(e, id) != id) return;
    if (e == 402)
        set_encoder_legend(e, "Mask", command_state.keep_attribute_restriction ? "Locked" : "Unlocked", "", id, e, 2, 0);
    if (e == 403) set_encoder_legend(e, "Rec", "Default", "", id, e, 2, 0);
    if (e == 405) set_encoder_legend(e, "Scroll", "Window", "", id, e, 2, 0);
}

void scroll_to(int id, int32_t item) {
    ConsoleWindow* w = console_window(id);
    // An empty window is refused here because the clamp below subtracts one from the unsigned
    // count, which would wrap.
    if (!w || !w->item_count) return;
    if (item < 0) item = 0;
    // The target is held within the boxes: item 68 of 64 becomes 63, and a negative one has
    // already become 0.
    if (uint32_t(item) >= w->item_count) item = int32_t(w->item_count - 1);
    window_item_visible(id, uint32_t(item));
    mark_window_dirty(id);
}

// The number the channel-option dialog typed: one of its rows, else nothing is stored.
void take_channel_option() {
    // The question ends here whatever was typed. After an invalid answer the next Enter toggles a
    // box again instead of being read as a second answer.
    state.choice_pending = 0;
    clear_message();
    // An empty command line keeps the present option and gives no error.
    if (!command_line_text[0]) return;
    char* end = nullptr;
    const long v = std::strtol(command_line_text, &end, 10);
    // The whole text has to be a number from 0 to 3, so "2x" is refused for its tail and "4" for
    // its range.
    if (end == command_line_text || *end || v < 0 || v > long(channel_selected_heads)) {
        post_command_line_message("Invalid channel option", true);
        return;
    }
    record_channel_option = uint16_t(v);
}

}  // namespace

RecordOptionsWindowState& record_options_window_state() { return state; }

namespace {

// The boxes take REC, SET and REM without change; MOVE and COPY are refused.
int record_options_accept_item(int, uint32_t) { return 1; }
int record_options_refuse_item(int, uint32_t, uint32_t) { return 0; }

}  // namespace

// Prepares the window's record, points its callbacks at the handlers here and clears any dialog
// answer still awaited, so that an Enter after a restart acts on a box. The filter and the record
// options are left as they are.
void record_options_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "RECORD OPTIONS");
    w->kind = 0;
    w->cursor = 0;
    w->title_height = 24;
    w->repaint_all = 1;
    w->item_count = box_count;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &record_options_draw_title;
    c.itemText = &record_options_item_text;
    c.windowProc = &record_options_window_proc;
    c.recordItem = &record_options_accept_item;
    c.setItem = &record_options_accept_item;
    c.removeItem = &record_options_accept_item;
    c.moveItem = &record_options_refuse_item;
    c.copyItem = &record_options_refuse_item;
    c.selectItem = &record_options_select_item;
    state.choice_pending = 0;
    state.saved_first_item = w->first_item;
    state.saved_cursor = w->cursor;
    state.mode = 0;
}

void record_options_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    w->item_count = box_count;
    record_options_encoder_legend(id, 402);
    record_options_encoder_legend(id, 405);
    // The soft buttons belong to whichever window is active, so a redraw in the background must
    // not replace them.
    if (active_window_id() == id) record_options_soft_buttons(id);
    const char* title = include_mode() ? "INCLUDE OPTIONS" : copy_mode() ? "COPY OPTIONS" : "RECORD OPTIONS";
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
    const char* word = include_mode() ? "Including" : copy_mode() ? "Copy" : "Recording";
    const uint16_t types = programmer_attribute_filter.type_flags;
    if (!programmer_filter_on) {
        // The message has four cases, tested in this order: filter off, chosen by type with at
        // least one type, by type with none left, and single attributes.
        std::snprintf(w->message, sizeof w->message, "%s default", word);
    } else if (programmer_attribute_filter.by_type && (types & 0xf)) {
        // Each type bit adds its own word: bits 1 and 4 while recording read "Recording Intensity
        // Col ".
        std::snprintf(w->message, sizeof w->message, "%s %s%s%s%s", word, (types & 1) ? "Intensity " : "",
                      (types & 2) ? "Pos " : "", (types & 4) ? "Col " : "", (types & 8) ? "Beam " : "");
    } else if (programmer_attribute_filter.by_type) {
        std::snprintf(w->message, sizeof w->message, "%s nothing", word);
    } else {
        std::snprintf(w->message, sizeof w->message, "%s individual attributes", word);
    }
}

void record_options_item_text(int id, uint32_t item, WindowCell* cell) {
    (void)id;
    // Only the two flags this function manages are cleared; other bits in the cell are kept.
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_filled | cell_marked));
    cell->colour = 0;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    if (item >= box_count) return;
    // Labels count from 1 while items count from 0, so item 0 reads "O1".
    std::snprintf(cell->text1, sizeof cell->text1, "O%u", item + 1);
    const ChannelSlot* head = reference_head();
    const Personality* p = head ? head->personality : nullptr;
    if (head && !p) {
        // Without a type it cannot be told which attributes the head has, so the box shows only
        // whether its attribute is in the filter: colour 1 if so, 2 if not.
        cell->colour = in_filter(item) ? 1 : 2;
    } else if (p && p->coarse_channel_of[item] != no_channel_index) {
        cell->colour = in_filter(item) ? 1 : 2;
        // The channel's own name is written only while the filter is off; otherwise the box
        // carries its number and colour.
        if (!programmer_filter_on)
            std::snprintf(cell->text2, sizeof cell->text2, "%.15s", p->channels[p->coarse_channel_of[item]].name);
    } else {
        // The head lacks this attribute, or there is no head at all. The box then shows the
        // general name, and colour 3 marks an attribute that is in the filter all the same.
        if (in_filter(item)) cell->colour = 3;
        std::snprintf(cell->text2, sizeof cell->text2, "%.15s", attribute_long_name(item));
    }
    cell->cell_flags |= cell_filled;
}

int record_options_select_item(int id, uint32_t item) {
    if (item >= box_count) return 1;
    // Flips one attribute and leaves the other bits of the mask alone. The mask may then no longer
    // match a set of types, so the type choice is dropped and the message changes to individual
    // attributes. The filter is also switched on, as the mask has no effect while it is off.
    attribute_bit_toggle(item, programmer_attribute_filter.filter.words);
    programmer_attribute_filter.type_flags = 0;
    programmer_attribute_filter.by_type = false;
    programmer_filter_on = true;
    record_options_soft_buttons(id);
    mark_window_dirty(id);
    return 1;
}

// Relabels buttons 200 to 219 and encoders 400 to 419 for the current mode. It writes blanks too,
// since a button left out would keep the label of the former mode or window.
void record_options_soft_buttons(int id) {
    const uint16_t types = programmer_attribute_filter.type_flags;
    const bool copy = copy_mode(), include = include_mode();
    if (include) {
        button(id, 200, "", "", 0);
        button(id, 201, "", "", 0);
        button(id, 202, "FX", "ONLY", lit(include_fx_only, 0x202));
    } else if (copy) {
        button(id, 200, "COPY", "HEADS", lit(record_channel_option == copy_heads, 0x102));
        button(id, 201, "", "", 0);
        button(id, 202, "", "", 0);
    } else {
        // Merge and remove are values 1 and 2 of one variable, so at most one of the two is lit; 0
        // lights neither.
        button(id, 200, "REC", "MERGE", lit(record_mode == 1, 2));
        button(id, 201, "REC", "REMOVE", lit(record_mode == 2, 2));
        button(id, 202, "CUE", "ONLY", lit(record_cue_only, 0x102));
    }
    button(id, 203, "SELECTED", "ONLY", lit(record_channel_option == channel_selected_heads, 0x302));
    button(id, 204, "ENTIRE", "STATE", lit(record_entire_state, 0x302));
    if (copy) {
        button(id, 205, "COPY", "UNLINKED", lit(command_state.copy_unlinked, 0x202));
        button(id, 206, "COPY", "TO SEL", lit(record_channel_option == copy_to_selected, 2));
    } else if (include) {
        button(id, 205, "", "", 0);
        button(id, 206, "", "", 0);
    } else {
        button(id, 205, "MULTI", "STEP", lit(record_multi_step, 0x302));
        button(id, 206, "REC", "TYPE", 0x302);
    }
    const char* word = copy || include ? "INC" : "REC";
    // Buttons 207 to 210 show type bits 0 to 3, the same order in which record_options_button
    // toggles them.
    button(id, 207, word, "INT", lit(types & 1, 0x202));
    button(id, 208, word, "POS", lit(types & 2, 2));
    button(id, 209, word, "COL", lit(types & 4, 2));
    button(id, 210, word, "BEAM", lit(types & 8, 0x102));
    button(id, 211, "CLOSE", "OPTIONS", 2);
    for (int b = 212; b < 220; ++b) button(id, b, "", "", 0);
    for (int e = 400; e < 420; ++e) {
        if (e == 402 || e == 403 || e == 405) {
            set_soft_button(e, e == 402 ? "Lock/Unlck" : "", "", "", id, e, 2);
            // The encoder is attached before its legend is asked for, because the legend function
            // writes nothing for an encoder another window owns.
            attach_encoder(e, id, e);
            record_options_encoder_legend(id, e);
        } else {
            set_soft_button(e, "", "", "", id, e, 0);
            set_encoder_legend(e, "", "", "", id, e, 0, 0);
        }
    }
    soft_button_owner_window = id;
}

// Carries out a press of a soft button or encoder. Cases that break go on to relabel the buttons
// at the end; those that return skip that step.
void record_options_button(int id, int b) {
    const bool copy = copy_mode(), include = include_mode();
    switch (b) {
    case 200:
        if (copy) {
            // A second press returns to the default rather than to the option that was set before.
            record_channel_option = record_channel_option == copy_heads ? channel_default : copy_heads;
            // The source heads may already be chosen, the destination still to come.
            if (record_channel_option == copy_heads)
                show_message(command_state.copy_destination_entered ? "Select destination heads to copy to"
                                                                    : "Select heads to copy",
                             false);
            mark_window_dirty(id);
        } else {
            record_mode = record_mode == 1 ? 0 : 1;
        }
        break;
    case 201:
        if (!copy) record_mode = record_mode == 2 ? 0 : 2;
        break;
    case 202:
        if (include) include_fx_only = !include_fx_only;
        else record_cue_only = !record_cue_only;
        break;
    case 203:
        record_channel_option = record_channel_option == channel_selected_heads ? channel_default : channel_selected_heads;
        break;
    case 204: record_entire_state = !record_entire_state; break;
    case 205:
        if (copy) command_state.copy_unlinked = !command_state.copy_unlinked;
        else record_multi_step = !record_multi_step;
        break;
    case 206:
        if (copy) {
            record_channel_option = record_channel_option == copy_to_selected ? channel_default : copy_to_selected;
            mark_window_dirty(id);
            break;
        }
        // Marks the next Enter as the dialog's answer, to be read by take_channel_option.
        state.choice_pending = 1;
        clear_message();
        // A copy option such as 5 has no row in this dialog, so row 0 is preselected for it.
        open_select_dialog(id, "Select an option for which channels are recorded", channel_options, 4,
                           record_channel_option < 4 ? record_channel_option : 0, nullptr, nullptr);
        // Leaves without the relabelling below, since the dialog has just been opened.
        return;
    case 207:
    case 208:
    case 209:
    case 210:
        // The button number gives the type bit: 207 is 1, 208 is 2, 209 is 4 and 210 is 8.
        toggle_attribute_type_filter(uint16_t(1 << (b - 207)));
        mark_window_dirty(id);
        break;
    case 211: post_window_message(id, message_close); return;
    case 402:
        command_state.keep_attribute_restriction = !command_state.keep_attribute_restriction;
        mark_window_dirty(id);
        break;
    case 403:
        // Back to default clears the mask and the type choice as well as the switch; otherwise the
        // next box press would turn old bits on again.
        programmer_filter_on = false;
        programmer_attribute_filter.filter = AttributeMask{};
        programmer_attribute_filter.type_flags = 0;
        programmer_attribute_filter.by_type = false;
        mark_window_dirty(id);
        break;
    case 405: window_move_rows(id, 0); return;
    default: return;
    }
    record_options_soft_buttons(id);
}

namespace {

// Only encoder 405 turns: it scrolls the boxes by whole rows.
void record_options_encoder(int id, int encoder) {
    uint32_t param = 0;
    // The steps are taken before the encoder is checked, so a turn of another encoder is used up
    // here without effect.
    const int32_t steps = take_encoder_steps(encoder, param, id);
    ConsoleWindow* w = console_window(id);
    // One step moves a whole row, counted from the cursor: with 8 columns, two steps from item 5
    // aim at item 21. A column count of 0 is treated as 1, and scroll_to limits the result, so
    // turning back past the first box stops at item 0.
    if (encoder == 405 && w) scroll_to(id, int32_t(steps * int32_t(w->box_columns ? w->box_columns : 1) + int32_t(w->cursor)));
}

}  // namespace

int record_options_window_proc(int id, int message, uint16_t code, int parameter) {
    // Another window may have taken the shared soft buttons in the meantime, so gaining focus
    // writes them again.
    if (message == message_focus) {
        record_options_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        if ((parameter & 0x800000) && (parameter & 0xffff) == enter_key) {
            // An awaited dialog answer comes before the boxes; without this order the Enter that
            // ends the dialog would toggle the box under the cursor.
            if (state.choice_pending) {
                take_channel_option();
            } else if (ConsoleWindow* w = console_window(id)) {
                record_options_select_item(id, w->cursor);
            }
        }
        break;
    case command_encoder: record_options_encoder(id, parameter); break;
    case command_soft_button:
    case command_held_released: record_options_button(id, parameter); break;
    default: break;
    }
    return 1;
}
