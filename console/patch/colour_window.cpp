// The COLOUR window's record, title, views, soft buttons, encoders and messages.
#include "console/patch/colour_window.h"

#include <cstdio>
#include <cstdlib>

#include "console/patch/palette_ranges.h"
#include "console/patch/palette_window.h"
#include "core/heads/personality.h"
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// One state for the window, not one per id; the gel and mode code works on this same object
// through colour_window_state(). It holds the colour mode, the gel list COL MIX returns to, the
// pending mode question and the gel iterator, and colour_window_init resets all of it.
ColourWindowState state;

constexpr uint32_t none = palette_no_encoder;
// Used while no head is current: the row is the encoder page, the column the index from
// encoder_index. Row 0, column 2 gives attribute 18.
constexpr uint32_t default_encoders[2][8] = {
    {16, 17, 18, 19, 27, 60, 7, 6},
    {24, 25, 61, 62, none, 26, none, none},
};
constexpr int lit = 1;   // bit 0 lights a button on top of its own state word

// Expects a style with bit 0 clear, since the off case returns it unmasked: 0x202 stays 0x202 when
// off and becomes 0x203 when on.
int lit_when(int style, bool on) { return on ? (style | lit) : style; }

// The encoder index 0-7 a button 400-407 stands for, after the Halvard remapping.
int encoder_index(int encoder) {
    // In the Halvard layout buttons 400-403 give 4-7 and 404-407 give 3-0, so 405 becomes 7 - 5 =
    // 2. Buttons outside the eight come back below 0 or above 7, which callers must test before
    // using the index.
    const int i = encoder - first_encoder_button;
    if (i < 0 || i > 7 || halvard_layout() != halvard_layout_kind) return i;
    return i < 4 ? i + 4 : 7 - i;
}

// With a current head the answer comes from its numbers 128-143: index 2 on the second page asks
// for 128 + 8 + 2 = 138. Without one the default table answers. Any non-zero page counts as 1,
// which keeps the table's row in range.
uint32_t encoder_attribute(int id, int encoder) {
    const int i = encoder_index(encoder);
    if (i < 0 || i > 7) return none;
    const uint16_t page = palette_window_state(id).encoder_page ? 1 : 0;
    if (const ChannelSlot* head = palette_current_head(id))
        return head_encoder_attribute(head, 128 + 8u * page + uint32_t(i));
    return default_encoders[page][i];
}

bool ranges_view(const ConsoleWindow& w) { return (w.view & 0xff) == colour_view_ranges; }

void label_encoders(int id) {
    for (int k = 0; k < palette_encoder_count(); ++k) {
        const int encoder = first_encoder_button + k;
        const uint32_t attribute = encoder_attribute(id, encoder);
        if (!colour_mode_legend(id, encoder, attribute)) palette_encoder_legend(id, encoder, attribute);
    }
}

void label_buttons(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    const uint16_t view = uint16_t(w->view & 0xff);
    const uint16_t page = palette_window_state(id).encoder_page;
    label_window_button(id, 200, "PAGE", "1", lit_when(2, page == 0));
    label_window_button(id, 201, "PAGE", "2", lit_when(0x102, page == 1));
    label_window_button(id, 202, "COLOUR", "PICKER", 0x302);
    label_window_button(id, 203, "COL", "MIX", lit_when(0x202, view != colour_view_palettes));
    label_window_button(id, 204, "COL", "MODE", 0x102);
    // Blank in playback start mode, matching press_button, which then ignores button 205 in the
    // palettes view.
    if (view == colour_view_palettes && start_flags.playback_start_mode) label_window_button(id, 205, "", "", 0);
    else if (view == colour_view_palettes) label_window_button(id, 205, "VIEW", "PALETTE", 0x302);
    else label_window_button(id, 205, "COL", "TYPE", 0x302);
    label_palette_item_buttons(id, &colour_window_cell);
    attach_palette_encoders(id);
    label_encoders(id);
    soft_button_owner_window = id;
}

// The gel lists in the order COL TYPE steps through them; GAM and APOLLO only when loaded.
uint16_t next_gel_view(uint16_t view) {
    // An empty list is passed over by its zero count. With neither GAM nor APOLLO loaded the round
    // is STD, LEE, ROSCO, EXTENDED and back to STD.
    switch (view) {
    case colour_view_std: return colour_view_lee;
    case colour_view_lee: return colour_view_rosco;
    case colour_view_rosco:
        if (colour_gel_count(colour_view_gam)) return colour_view_gam;
        [[fallthrough]];
    case colour_view_gam:
        if (colour_gel_count(colour_view_apollo)) return colour_view_apollo;
        return colour_view_extended;
    case colour_view_apollo: return colour_view_extended;
    default: return colour_view_std;
    }
}

// The ranges view closes again after a button press or a choice unless it is latched; in other
// views this does nothing.
void leave_ranges_unless_latched(int id) {
    const ConsoleWindow* w = console_window(id);
    if (w && ranges_view(*w) && !palette_ranges_state(id).latched) leave_palette_ranges(id, &colour_window_set_view);
}

void press_button(int id, int button) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const uint16_t view = uint16_t(w->view & 0xff);
    PaletteWindowState& st = palette_window_state(id);
    if (button >= first_encoder_button && button < first_encoder_button + palette_encoder_count()) {
        palette_encoder_press(id, encoder_attribute(id, button), false);
    } else if (button == 200 || button == 201) {
        st.encoder_page = uint16_t(button - 200);
    } else if (button == 202) {
        if (auto open = window_hooks().open_colour_picker) open();
    } else if (button == 203) {
        colour_window_set_view(id, view == colour_view_palettes ? state.last_gel_view : uint16_t(colour_view_palettes), 0);
    } else if (button == 204) {
        ask_colour_mode(id);
    } else if (button == 205) {
        if (view == colour_view_palettes) {
            if (!start_flags.playback_start_mode) show_cursor_palette_in_view(id);
        } else {
            // Steps on from the remembered list rather than the view shown, so a press in the
            // ranges view also lands in a gel list. The new list is the one COL MIX comes back to.
            state.last_gel_view = next_gel_view(state.last_gel_view);
            colour_window_set_view(id, state.last_gel_view, 0);
        }
        mark_data_windows_dirty();
    } else if (const int64_t item = palette_button_item(id, button); item >= 0) {
        if (view == colour_view_palettes) press_palette_item_button(id, button);
        else if (view == colour_view_ranges) select_palette_range(id, uint32_t(item));
        else select_colour_gel(id, uint32_t(item));
    }
    // Runs after the branches, so a chosen range is applied before its view closes; the labels
    // follow because they depend on the view that results.
    leave_ranges_unless_latched(id);
    label_buttons(id);
    mark_window_dirty(id);
}

}  // namespace

ColourWindowState& colour_window_state() { return state; }

// Nothing is set up when the common palette setup returns no callbacks. Callbacks and both states
// are in place before the first view switch, which is quiet and so neither labels buttons nor
// marks the window dirty.
void colour_window_init(int id) {
    ConsoleWindowCallbacks* c = start_palette_window(id, "COLOUR");
    if (!c) return;
    ConsoleWindow* w = console_window(id);
    w->repaint_all = 1;
    w->view_count = colour_view_count;
    w->view = 0;
    c->refreshItems = &colour_window_title;
    c->itemText = &colour_window_cell;
    c->windowProc = &colour_window_proc;
    c->selectItem = &colour_window_select_item;
    c->setView = &colour_window_set_view;
    w->paintTitle = &colour_window_background;
    state = ColourWindowState{};
    palette_ranges_state(id) = PaletteRangesState{colour_view_ranges};
    colour_window_set_view(id, 0, 1);
}

void colour_window_set_view(int id, uint16_t view, int quiet) {
    ConsoleWindow* w = console_window(id);
    // Bounded by colour_view_end (8), not by the record's view count of 5, so that EXTENDED, GAM
    // and APOLLO (5-7) are accepted.
    if (!w || view >= colour_view_end) return;
    switch_palette_window_view(id, view);
    if (!quiet) {
        label_buttons(id);
        mark_window_dirty(id);
    }
}

void colour_window_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    refresh_palette_current_head(id, true);
    const uint16_t view = uint16_t(w->view & 0xff);
    char text[80] = "COLOUR";
    if (view == colour_view_palettes) {
        w->item_count = palette_window_items;
        w->title_height = 0;
    } else if (view == colour_view_ranges) {
        w->repaint_all = 1;
        w->title_height = 0;
        char name[20];
        // Brings the range list up to date and fills name, so it has to precede both the count and
        // the title text.
        refresh_palette_ranges(id, name, sizeof name);
        w->item_count = palette_ranges_state(id).count;
        if (palette_current_head(id)) std::snprintf(text, sizeof text, "COLOUR : %s ranges", name);
    } else {
        static const char* const names[colour_view_end] = {"", "STD", "LEE", "ROSCO", "", "EXTENDED", "GAM", "APOLLO"};
        w->flags |= window_flag_title;
        // The band above the cells is where colour_strip_pointer accepts the pointer: half the
        // client height for the EXTENDED field, 40 for the hue strip.
        w->title_height = uint16_t(view == colour_view_extended ? w->client_height / 2 : colour_strip_height);
        w->item_count = colour_gel_count(view);
        // Forgets the gel iterator, so the next lookup counts from the start of the list instead
        // of relying on a position found before the refresh.
        state.last_ordinal = -1;
        std::snprintf(text, sizeof text, "COLOUR MIXS %s", names[view]);
    }
    // Keeps the cursor on an item: with 12 items a cursor at 20 moves to 11, and an empty list
    // puts it at 0 instead of letting 0 - 1 wrap.
    if (w->cursor >= w->item_count) w->cursor = w->item_count ? w->item_count - 1 : 0;
    if (encoder_count > 0) label_encoders(id);
    set_palette_window_title(id, text);
}

void colour_window_cell(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    const uint16_t view = uint16_t(w->view & 0xff);
    if (view == colour_view_palettes) palette_cell_text(id, item, cell);
    else if (view == colour_view_ranges) palette_range_cell(id, item, cell);
    else colour_gel_cell(id, item, cell);
}

int colour_window_select_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const uint16_t view = uint16_t(w->view & 0xff);
    if (view == colour_view_palettes) return palette_select_item(id, item);
    // While either key is held, ranges and gels refuse the choice with 0; palettes were handed on
    // above and are not affected.
    if (key_held(key_all) || key_held(181)) return 0;
    int done = 0;
    if (view == colour_view_ranges) {
        done = select_palette_range(id, item);
        leave_ranges_unless_latched(id);
    } else {
        done = select_colour_gel(id, item);
    }
    mark_windows_for_change(id);
    label_buttons(id);
    return done;
}

void colour_key_repeat() {
    const int id = colour_window_id;
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    const bool palettes = (w->view & 0xff) == colour_view_palettes;
    colour_window_set_view(id, palettes ? state.last_gel_view : uint16_t(colour_view_palettes), 0);
    mark_data_windows_dirty();
}

// Messages are offered in a fixed order: the open mode question, the handler shared by the palette
// windows, the pointer, then the commands. Whoever takes a message ends the search, so moving a
// step changes who gets it.
int colour_window_proc(int id, int message, uint16_t code, int parameter) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    // Enter answers the colour mode question before anything else.
    if (state.mode_question && message == message_command && code == command_key &&
        (parameter & 0xffff) == key_enter && (parameter & key_press)) {
        answer_colour_mode(id);
        return 1;
    }
    if (palette_window_shared_message(id, message, code, parameter, &label_buttons, &colour_typed_item)) return 1;
    // x is in the low 16 bits and y in the high ones: 0x00140064 is x 100, y 20. Moves count as
    // well as releases, so dragging keeps setting the colour.
    if (message == message_pointer_move || message == message_pointer_release)
        return colour_strip_pointer(id, parameter & 0xffff, (parameter >> 16) & 0xffff);
    if (message != message_command) return 1;
    switch (code) {
    case command_soft_button: press_button(id, parameter); break;
    case command_encoder_middle: {
        palette_encoder_press(id, encoder_attribute(id, parameter), true);
        leave_ranges_unless_latched(id);
        label_buttons(id);
        break;
    }
    case command_button_held: {
        const uint32_t attribute = encoder_attribute(id, parameter);
        const int i = encoder_index(parameter);
        hold_palette_encoder(id, attribute, i >= 0 && i <= 7 && attribute < 64, &colour_window_set_view);
        break;
    }
    case command_held_released: {
        const int i = encoder_index(parameter);
        if (i >= 0 && i <= 7 && !palette_ranges_state(id).hold) leave_palette_ranges(id, &colour_window_set_view);
        break;
    }
    case command_encoder: {
        uint32_t param = 0;
        const int32_t steps = take_encoder_steps(parameter, param, id);
        const uint32_t attribute = encoder_attribute(id, parameter);
        // HSI turns are taken first because they work on hue, saturation or intensity instead of a
        // single attribute. Zero steps change nothing and leave the legends alone.
        if (steps && colour_mode_turn(id, attribute, steps)) {
            label_buttons(id);
        } else if (steps) {
            const ChannelSlot* head = palette_current_head(id);
            const bool rgb = head && head->personality && (head->personality->options & person_rgb_mixing);
            const bool colour = attribute >= 16 && attribute <= 18 && head;
            // Attributes 16-18 are set as cyan, magenta and yellow, so more red means less cyan: 5
            // steps are passed on as -5. That applies in RGB mode for any head and in NORM for
            // heads that mix RGB; CMY mode turns straight.
            bool invert = colour && (state.mode == colour_mode_rgb || (state.mode == colour_mode_norm && rgb));
            palette_encoder_turn(id, attribute, invert ? -steps : steps, false);
            label_buttons(id);
        }
        break;
    }
    case command_layout_value: colour_window_set_view(id, uint16_t(parameter & 0xff), 0); break;
    case command_cancel:
        // Cancel closes the ranges without asking for the latch, but only when this window is the
        // current one.
        if (ranges_view(*w) && current_window_id() == id) leave_palette_ranges(id, &colour_window_set_view);
        break;
    default: break;
    }
    return 1;
}

uint32_t colour_encoder_attribute(int id, int encoder) { return encoder_attribute(id, encoder); }
