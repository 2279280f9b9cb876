/*
 * Runs the BEAM window, which shows either palettes or the value ranges of a channel of the
 * current head, and gives the encoders their attributes on five pages. beam_window_init registers
 * the callbacks; after that beam_window_proc turns messages into presses, turns and holds, while
 * the title and cell callbacks fill the display. They share the window record (view, item count,
 * cursor), the palette window state with the encoder page, and the ranges state. A change is made
 * in that state first and the labels are then written from it, so labelling comes last in a
 * handler.
 */
#include "console/patch/beam_window.h"

#include <cstdio>

#include "console/patch/media_texts.h"
#include "console/patch/palette_ranges.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Used while the window has no current head; a row is an encoder page and a column the position of
// the encoder.
constexpr uint32_t default_encoders[beam_encoder_pages][8] = {
    {2, 3, 12, 13, 11, 10, 9, 8},
    {32, 33, 14, 15, 31, 30, 29, 28},
    {22, 23, 34, 35, 39, 38, 37, 36},
    {20, 21, 40, 41, 45, 44, 43, 42},
    {52, 53, 54, 55, 56, 57, 58, 59},
};
constexpr uint32_t key_flip = 206;
constexpr int lit = 1;

bool ranges_shown(int id) { return palette_ranges_shown(id) && palette_ranges_state(id).shown; }

// The picture a pixel-map head's channels 17 and 18 (bank, image) name; 0 for none.
int32_t pixel_map_picture(const ChannelSlot* head) {
    const ChannelSlot* bank = slot_of(head->channel + 17);
    const ChannelSlot* image = slot_of(head->channel + 18);
    // Both slots must belong to this head. On a head with too few channels the offsets would run
    // into the next head's channels and show a picture chosen there.
    if (!bank || !image || head_base_channel(bank->channel) != head->channel ||
        head_base_channel(image->channel) != head->channel)
        return 0;
    // For images up to 255, banks below 128 give negative numbers and higher ones zero or more.
    // Bank 1, image 5 gives 5 - 0x8000 = -32763. Banks 1 to 8 cover 0 to 2047 before that offset,
    // and bank 9 starts at 2048 and gives 0. Banks 64 to 67 cover 1024 to 2047, as 64 * 256 -
    // 15360 is 1024. Bank 129, image 5 gives 16777221.
    const int32_t b = bank->value, i = image->value;
    if (b == 0) return i - 0xC000;
    if (b < 64) return ((b - 1) << 8 | i) < 2048 ? ((b - 1) << 8 | i) - 0x8000 : 0;
    if (b < 128) return b * 256 + i - 15360 < 2048 ? b * 256 + i - 15360 - 0x8000 : 0;
    return (b - 128) << 24 | i;
}

constexpr uint16_t text_page = 1;   // PAGE 2: the text encoders of a pixel-map head

// SET on a text encoder of PAGE 2 stores the typed text as the head's chosen media text.
int store_typed_text(int id, int32_t slot) {
    // When no text was stored the window is not marked for redraw; press writes the labels again
    // in both cases.
    if (!store_typed_media_text(slot)) return 0;
    mark_window_dirty(id);
    return 1;
}

// An encoder on a channel the head type marks slow steps in whole units on fine encoders. After the
// legends: writing a legend clears the mark.
void mark_slow_encoders(int id) {
    const ChannelSlot* head = palette_current_head(id);
    if (!head || !head->personality) return;
    const Personality* p = head->personality;
    for (int k = 0; k < palette_encoder_count(); ++k) {
        const int encoder = first_encoder_button + k;
        const uint32_t attribute = beam_encoder_attribute(id, encoder);
        // The order matters: the attribute is checked before it is used as an index. An offset at
        // or past channel_count means that the head type has no channel for this attribute, and an
        // encoder owned by another window keeps its own step size.
        if (attribute >= 64 || encoder_owner(encoder, id) != id || p->coarse_channel_of[attribute] >= p->channel_count)
            continue;
        const ChannelSlot* channel = slot_of(head->channel + p->coarse_channel_of[attribute]);
        if (channel && (channel->patch_flags & channel_slow_encoder)) set_encoder_slow(encoder);
    }
}

void write_encoder_legends(int id) {
    // The ordinary legends go first, because the steps below read them back and replace just the
    // third line or the picture.
    for (int k = 0; k < palette_encoder_count(); ++k)
        palette_encoder_legend(id, first_encoder_button + k, beam_encoder_attribute(id, first_encoder_button + k));
    // PAGE 2: the text encoders of a pixel-map head show the text their channels choose.
    if (palette_window_state(id).encoder_page == text_page)
        for (const int encoder : {403, 407}) {
            if (palette_encoder_count() <= encoder - first_encoder_button || encoder_owner(encoder, id) != id) continue;
            const char* text =
                media_text(pixel_map_text_slot(palette_current_head(id), beam_encoder_attribute(id, encoder)));
            // With no text the ordinary legend stays.
            if (!text) continue;
            const EncoderLegendTexts t = encoder_legend_texts(encoder);
            // Room for 15 characters and the terminator; a longer text is cut.
            char shown[16];
            std::snprintf(shown, sizeof shown, "%.15s", text);
            set_encoder_legend(encoder, t.lines[0], t.lines[1], shown, id, encoder, t.style, 0);
        }
    // On PAGE 1 encoder 407 of a pixel-map head shows the picture its channels choose.
    const ChannelSlot* head = palette_current_head(id);
    constexpr int picture_encoder = 407;
    // Page 0 here and page 1 for the texts above, so encoder 407 shows a picture or a text but not
    // both at once.
    if (!head || palette_window_state(id).encoder_page != 0 || !personality_is_bitmap(head->personality) ||
        palette_encoder_count() <= picture_encoder - first_encoder_button || encoder_owner(picture_encoder, id) != id)
        return;
    const EncoderLegendTexts t = encoder_legend_texts(picture_encoder);
    set_encoder_legend(picture_encoder, t.lines[0], t.lines[1], t.lines[2], id, picture_encoder, t.style,
                       int(pixel_map_picture(head)));
}

void label_encoders(int id) {
    write_encoder_legends(id);
    mark_slow_encoders(id);
}

void label_buttons(int id) {
    const uint16_t page = palette_window_state(id).encoder_page;
    static const char* const numbers[beam_encoder_pages] = {"1", "2", "3", "4", "5"};
    for (uint16_t p = 0; p < beam_encoder_pages; ++p) {
        const int style = p == 4 ? 0x102 : 2;
        label_window_button(id, 200 + p, "PAGE", numbers[p], p == page ? (style | lit) : style);
    }
    // In playback start mode the button is blank, and press ignores it to match.
    if (start_flags.playback_start_mode) label_window_button(id, 205, "", "", 0x300);
    else label_window_button(id, 205, "VIEW", "PALETTE", 0x302);
    label_palette_item_buttons(id, &beam_window_cell);
    // Comes before the labels: the text, picture and slow-step parts of label_encoders pass over
    // encoders that this window does not own.
    attach_palette_encoders(id);
    label_encoders(id);
    soft_button_owner_window = id;
}

void leave_unless_latched(int id) {
    // An unlatched ranges view is good for one action; a latched one stays open.
    if (ranges_shown(id) && !palette_ranges_state(id).latched) leave_palette_ranges(id, &beam_window_set_view);
}

bool is_encoder(int button) {
    // Follows the number of encoders in use, whereas beam_encoder_attribute accepts eight
    // positions in any case.
    return button >= first_encoder_button && button < first_encoder_button + palette_encoder_count();
}

// Encoder 406 in the ranges view: the list is built again on the next redraw.
void rebuild_ranges_after(int id, int encoder) {
    ConsoleWindow* w = console_window(id);
    if (w && encoder == 406 && ranges_shown(id)) w->rebuilt_count = 0;
}

void press(int id, int button, bool centre) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    if (is_encoder(button)) {
        const uint32_t attribute = beam_encoder_attribute(id, button);
        const int32_t slot = pixel_map_text_slot(palette_current_head(id), attribute);
        // A negative slot means that the encoder does not choose a text, and the press then goes
        // on as an ordinary one even with SET active.
        if ((command_mode & mode_set) && palette_window_state(id).encoder_page == text_page && slot >= 0) {
            store_typed_text(id, slot);
            label_buttons(id);
            return;
        }
        // Like the text case above, this returns before leave_unless_latched, so an unlatched
        // ranges view stays open and the range can be stepped again.
        if (key_held(key_flip) && attribute < 64) {
            step_selected_heads_rotation_range(attribute);
            skip_next_mir_release();
            mark_data_windows_dirty();
            return;
        }
        palette_encoder_press(id, attribute, centre);
        rebuild_ranges_after(id, button);
    } else if (button >= 200 && button < 200 + beam_encoder_pages) {
        // Buttons 200 to 204 become pages 0 to 4.
        palette_window_state(id).encoder_page = uint16_t(button - 200);
        mark_window_dirty(id);
    } else if (button == 205) {
        if (!start_flags.playback_start_mode) show_cursor_palette_in_view(id);
    } else if (const int64_t item = palette_button_item(id, button); item >= 0) {
        // The same button means a range or a palette depending on the view, so this is asked
        // before anything below can leave the ranges.
        if (ranges_shown(id)) select_palette_range(id, uint32_t(item));
        else press_palette_item_button(id, button);
    }
    // Reached by page buttons and ordinary encoder presses too. It stands before label_buttons so
    // that the labels belong to the view gone back to.
    leave_unless_latched(id);
    label_buttons(id);
}

}  // namespace

uint32_t beam_encoder_attribute(int id, int encoder) {
    const int i = encoder - first_encoder_button;
    if (i < 0 || i > 7) return palette_no_encoder;
    // The remainder keeps the page inside the table. For the fourth encoder on page 1 a head is
    // asked for entry 192 + 8 + 3 = 203, while without a head the table gives 15.
    const uint16_t page = palette_window_state(id).encoder_page % beam_encoder_pages;
    if (const ChannelSlot* head = palette_current_head(id))
        return head_encoder_attribute(head, 192 + 8u * page + uint32_t(i));
    return default_encoders[page][i];
}

void beam_window_init(int id) {
    ConsoleWindowCallbacks* c = start_palette_window(id, "BEAM");
    if (!c) return;
    ConsoleWindow* w = console_window(id);
    w->view_count = 2;
    w->repaint_all = 1;
    c->refreshItems = &beam_window_title;
    c->itemText = &beam_window_cell;
    c->windowProc = &beam_window_proc;
    c->selectItem = &beam_window_select_item;
    c->setView = &beam_window_set_view;
    // Starts the ranges state afresh, so it has to come before the hold flag below and before the
    // first view is set.
    palette_ranges_state(id) = PaletteRangesState{beam_view_ranges};
    palette_ranges_state(id).hold = true;   // a release before any hold leaves nothing
    // Quiet, so that no labels are written and no redraw is asked for while the window is being
    // set up.
    beam_window_set_view(id, beam_view_palettes, 1);
}

void beam_window_set_view(int id, uint16_t view, int quiet) {
    ConsoleWindow* w = console_window(id);
    // A view number from a layout can be as high as 255; one past the ranges view is ignored and
    // the present view stays.
    if (!w || view > beam_view_ranges) return;
    switch_palette_window_view(id, view);
    if (!quiet) {
        label_buttons(id);
        mark_window_dirty(id);
    }
}

void beam_window_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    // Comes first because the ranges, the title and the encoder legends below are all worked out
    // from the current head.
    refresh_palette_current_head(id, false);
    char text[60] = "BEAM";
    if ((w->view & 0xff) == beam_view_ranges) {
        char name[20];
        // Fills in both the name and the count, so the item count is taken after it. Without a
        // current head the title stays plain BEAM.
        refresh_palette_ranges(id, name, sizeof name);
        w->item_count = palette_ranges_state(id).count;
        if (palette_current_head(id)) std::snprintf(text, sizeof text, "BEAM : %s ranges", name);
    } else {
        w->item_count = palette_window_items;
    }
    // The ranges list can shrink between redraws: with 5 items a cursor at 9 moves to 4. An empty
    // list puts it at 0 instead of counting down from zero.
    if (w->cursor >= w->item_count) w->cursor = w->item_count ? w->item_count - 1 : 0;
    label_encoders(id);
    set_palette_window_title(id, text);
}

void beam_window_cell(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    if ((w->view & 0xff) == beam_view_ranges) palette_range_cell(id, item, cell);
    else palette_cell_text(id, item, cell);
}

int beam_window_select_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    if ((w->view & 0xff) == beam_view_palettes) return palette_select_item(id, item);
    // With either key held nothing is selected and the ranges stay open.
    if (key_held(key_all) || key_held(181)) return 0;
    // Selects before leaving, while the item still refers to the list on display, and keeps the
    // result for the caller.
    const int done = select_palette_range(id, item);
    leave_unless_latched(id);
    mark_windows_for_change(id);
    label_buttons(id);
    return done;
}

void beam_key_repeat() {
    const int id = beam_window_id;
    if (!console_window(id)) return;
    PaletteWindowState& st = palette_window_state(id);
    // Goes from page 4 back to 0. Unlike a press on a PAGE button this leaves an open ranges view
    // as it is.
    st.encoder_page = uint16_t((st.encoder_page + 1) % beam_encoder_pages);
    label_buttons(id);
    mark_window_dirty(id);
}

int beam_window_proc(int id, int message, uint16_t code, int parameter) {
    if (!console_window(id)) return 1;
    // The shared handler has the first say; what it reports as handled does not reach the commands
    // below.
    if (palette_window_shared_message(id, message, code, parameter, &label_buttons, nullptr)) return 1;
    if (message != message_command) return 1;
    switch (code) {
    case command_soft_button: press(id, parameter, false); break;
    case command_encoder_middle: press(id, parameter, true); break;
    case command_button_held: {
        const uint32_t attribute = beam_encoder_attribute(id, parameter);
        // The third argument holds back the ranges for a button that is no encoder and for an
        // attribute of 64 or more.
        hold_palette_encoder(id, attribute, is_encoder(parameter) && attribute < 64, &beam_window_set_view);
        break;
    }
    case command_held_released: {
        const int i = parameter - first_encoder_button;
        // Leaves the ranges on release unless hold is set; beam_window_init sets it so that a
        // stray first release does nothing.
        if (i >= 0 && i <= 7 && !palette_ranges_state(id).hold) leave_palette_ranges(id, &beam_window_set_view);
        break;
    }
    case command_encoder: {
        uint32_t param = 0;
        const int32_t steps = take_encoder_steps(parameter, param, id);
        // No steps means no change, so the legends are left alone.
        if (!steps) break;
        palette_encoder_turn(id, beam_encoder_attribute(id, parameter), steps, false);
        rebuild_ranges_after(id, parameter);
        // After the turn, since the text and picture legends are read from channel values that it
        // may have changed.
        label_encoders(id);
        break;
    }
    // The low byte is the part of the view number that the title and cell callbacks compare.
    case command_layout_value: beam_window_set_view(id, uint16_t(parameter & 0xff), 0); break;
    case command_cancel:
        // Cancel closes the ranges just when this is the current window, so cancelling in another
        // one leaves them open here.
        if (ranges_shown(id) && current_window_id() == id) leave_palette_ranges(id, &beam_window_set_view);
        break;
    default: break;
    }
    return 1;
}
