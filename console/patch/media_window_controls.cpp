// The MEDIA window's controls: the encoders mapped onto the attributes of the chosen parameter
// column, their legends and presses, the soft buttons, the CHOOSE view entered from an encoder,
// the server-type dialog and the removal of servers, groups and layers from the programmer.
#include <cstdio>

#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/active_values.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/programmer.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/media_server_seam.h"
#include "core/heads/personality_registry.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_texts.h"
#include "console/patch/media_window.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// no_attribute_here marks a hole in default_layout, while attr_none is what
// media_encoder_attribute returns for an encoder with nothing on it. media_encoder_legend blanks
// the encoder for values from 63 up.
constexpr uint32_t no_attribute_here = 65535, attr_none = 63, max_layers = 32;
constexpr uint32_t attr_media = 8, attr_fx2 = 15, attr_gobo3 = 28;
constexpr int programmer_window = 2, programmer_add_fx_button = 206;
constexpr uint16_t pending_server_dialog = 3;
// These codes go into the same value argument of add_select_choice as the media server types, so a
// server type must not take one of these numbers.
constexpr int32_t choice_remove = 0xffff, choice_ip = 0xfffc, choice_thumbs = 0xfffd, choice_erase = 0xfffa,
                  choice_advanced = 0xfffb;

// One row for each parameter column and one entry for each of the first eight encoders, used while
// no head is chosen. In column 0 only encoders 6 and 7 carry something, attributes 1 and 0.
const uint16_t default_layout[8][8] = {
    {65535, 65535, 65535, 65535, 65535, 65535, 1, 0}, {46, 47, 48, 49, 50, 51, 5, 4},
    {16, 17, 18, 19, 27, 60, 7, 6},                   {2, 3, 12, 14, 11, 10, 9, 8},
    {32, 33, 13, 15, 31, 30, 29, 28},                 {22, 23, 34, 35, 39, 38, 37, 36},
    {20, 21, 40, 41, 45, 44, 43, 42},                 {52, 53, 54, 55, 56, 57, 58, 59},
};

const char* view_name(uint16_t view) {
    switch (view) {
    case media_view_servers: return "SERVERS";
    case media_view_library: return "LIBRARY";
    case media_view_outputs: return "OUTPUTS";
    default: return "GROUPS";
    }
}

void button(int window, int id, const char* line1, const char* line2, int style) {
    set_soft_button(id, line1, line2, "", window, id, style);
}

bool chosen_server(const MediaWindowState& st, uint32_t* server) {
    return st.chosen_channel && media_head_server(st.chosen_channel, server, nullptr);
}

// A head on a pixel mapper: button 211 loads its banks instead of reloading thumbnails.
bool pixmap_head(const MediaWindowState& st) {
    uint32_t server = 0;
    return chosen_server(st, &server) && media_server_type(server) == media_type_pixmap;
}

void reload_thumbnails(int window, bool all) {
    MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0;
    if (!chosen_server(st, &server)) {
        post_command_line_message("No media server selected.", true);
    } else if (!media_server_enabled(server)) {
        post_command_line_message("Media server disabled.", true);
    } else if (all) {
        post_command_line_message("Reloading thumbs for all pages...", false);
        media_server_request_refresh(int32_t(server));
    } else {
        post_command_line_message("Reloading thumbs for current media page...", false);
        const Personality* p = channel_slot_table[st.chosen_channel].personality;
        uint16_t count = 0;
        // The bound check skips head types whose media channel index lies outside their channel
        // list. The returned list is not used; the call is made with both flags true, where the
        // lookup for the window title passes false.
        if (p && p->coarse_channel_of[attr_media] < p->channel_count)
            media_head_item_name(st.chosen_channel + p->coarse_channel_of[attr_media], &count, true, true);
    }
    st.relayout = 1;
}

// SET on an encoder: in the FX 1 column encoders 407 and 403 of a pixel-map head store the
// command line as the text its channels choose; else a typed value goes to the attribute. -1 when
// the press goes on to the range step.
int set_from_encoder(int window, int id, uint32_t attribute) {
    // The result steers media_button: 0 or 1 becomes its own result, and a negative one lets the
    // range step run. The pixel-map text case comes before the test for an empty command line, so
    // those two encoders do not fall through to the range step in that column.
    const MediaWindowState& st = get_media_window_state(window);
    const ChannelSlot* head = st.chosen_channel ? slot_of(st.chosen_channel) : nullptr;
    if (st.column == 4 && head && personality_is_bitmap(head->personality) && (id == 407 || id == 403)) {
        if (!store_typed_media_text(pixel_map_text_slot(head, id == 407 ? attr_gobo3 : attr_fx2))) return 0;
        media_soft_buttons(window);
        return 1;
    }
    if (!command_line_text[0]) return -1;
    if (head) {
        if (store_typed_attribute_value(attribute, find_selected_attribute_channel(attribute)))
            show_message("Stored value to attribute", false);
        media_soft_buttons(window);
    }
    // The command mode ends even when no head was chosen or the value was not stored, so the typed
    // line is used up by one press.
    clear_command_mode(1);
    return 1;
}

// On a Halvard panel the eight encoders of a wing follow the column's layout.
void media_encoder_order(uint16_t column) {
    if (!halvard_layout()) {
        reset_encoder_order();
        return;
    }
    static const int32_t first_columns[8] = {4, 5, 6, 7, 10, 11, 9, 8}, colour[8] = {8, 9, 10, 11, 4, 5, 6, 7},
                         frame[8] = {0, 1, 2, 3, 4, 5, 6, 7}, others[8] = {4, 5, 6, 7, 10, 11, 8, 9};
    // Columns 0 and 1 share one order, columns 2 and 7 have their own and the rest share the last.
    // The order depends on the column, so it has to be set again after each column change;
    // media_soft_buttons does that.
    set_encoder_order(column <= 1 ? first_columns : column == 2 ? colour : column == 7 ? frame : others);
}

void relabel_and_dirty(int window) {
    media_soft_buttons(window);
    mark_window_dirty(window);
}

void range_step(int window, uint32_t attribute) {
    // The step is worked out from the level of one channel, and the resulting value then goes to
    // the selected heads together. Heads that stood in different ranges therefore end up at the
    // same value.
    const uint32_t ch = find_selected_attribute_channel(attribute);
    if (!ch) return;
    const uint8_t level = get_channel_programmer_level(ch);
    const bool back = shift_held();
    const uint16_t value = back ? previous_range_value(ch, level) : next_range_value(ch, level);
    set_selected_heads_attribute(attribute, value, nullptr, 1);
    mark_data_windows_dirty();
    (void)window;
}

}  // namespace

uint32_t media_encoder_attribute(int window, uint32_t encoder) {
    const MediaWindowState& st = get_media_window_state(window);
    if (halvard_layout() == halvard_layout_kind) {
        // In this column the two halves of the wing change places and one of them runs backwards:
        // encoders 0 to 3 become 4 to 7, and encoders 4 to 7 become 3 to 0.
        if (st.column == 2 && encoder < 8) encoder = encoder < 4 ? encoder + 4 : 7 - encoder;
        if (st.column == 7 && encoder > 7) return attr_none;
    }
    // The index runs on past the eight encoders of a column, so with a chosen head encoder 8 in
    // column 0 reaches the same entry as encoder 0 in column 1.
    const uint32_t index = encoder + 8u * st.column;
    if (!st.chosen_channel) {
        if (encoder >= 8) return attr_none;
        const uint16_t a = default_layout[st.column & 7][encoder];
        return a == no_attribute_here ? attr_none : a;
    }
    const Personality* p = channel_slot_table[st.chosen_channel].personality;
    if (!p) return attr_none;
    // The head type's table keeps the first three columns in blocks that start at 0, 0x40 and
    // 0x80, and the rest run on from 0xc0. Index 10 becomes 0x42, index 20 becomes 0x84 and index
    // 63 becomes 0xe7. An empty entry holds 255.
    uint32_t entry = index < 8 ? index : index < 16 ? 0x40 + index - 8 : index < 24 ? 0x80 + index - 16 : 0xc0 + index - 24;
    if (entry > 255) return attr_none;
    const uint8_t a = p->encoder_attribute[entry];
    return a == 255 ? attr_none : a;
}

int media_encoder_legend(int window, int id) {
    // An encoder that belongs to another window is left alone, so the title pass of a window
    // without the encoders does not overwrite their legends.
    if (id < encoder_first_id || id >= encoder_first_id + encoder_count || encoder_owner(id, window) != window) return 0;
    const MediaWindowState& st = get_media_window_state(window);
    const uint32_t attribute = media_encoder_attribute(window, uint32_t(id - encoder_first_id));
    if (attribute >= 63) {
        set_encoder_texts(id, "", "", "", 0, 0, window);
        return 0;
    }
    uint32_t value = 0;
    int bytes = 0;
    if (st.chosen_channel && get_selected_attribute_value16(attribute, &value, &bytes)) {
        const uint32_t ch = find_selected_attribute_channel(attribute);
        const Personality* p = channel_slot_table[st.chosen_channel].personality;
        // Without a head type the offset becomes no_channel_index, and the test below then stops
        // before it uses p. The channel's own name is preferred, with the general attribute name
        // as the fallback.
        const uint16_t offset = p ? p->coarse_channel_of[attribute] : no_channel_index;
        const char* name = offset != no_channel_index && p->channels[offset].name[0] ? p->channels[offset].name
                                                                                      : attribute_long_name(attribute);
        char text[40] = "--";
        if (bytes) format_attribute_value(text, sizeof text, value, bytes, attribute, ch);
        int32_t range_value = 0;
        // Range names are looked up by the coarse byte, so a two-byte value of 0x8040 is looked up
        // as 0x80.
        const char* range = ch ? channel_range_name(ch, uint8_t(bytes == 2 ? value >> 8 : value), &range_value, false) : "";
        // A pixel-map head's text attributes show the text their channels choose.
        char shown[16];
        if (st.column == 4 && (attribute == attr_fx2 || attribute == attr_gobo3))
            if (const char* t = media_text(pixel_map_text_slot(slot_of(st.chosen_channel), attribute))) {
                // range points into shown until set_encoder_texts has run, which is why the buffer
                // is declared outside the if.
                std::snprintf(shown, sizeof shown, "%.15s", t);
                range = shown;
            }
        set_encoder_texts(id, name, text, range ? range : "", 2, 0, window);
    } else {
        set_encoder_texts(id, attribute_long_name(attribute), "", "", 0, 0, window);
    }
    return 1;
}

// Writes the whole strip again, blank buttons included, because several faces depend on state: the
// view, the bank, the preview output and the kind of server. Code that changes one of these has to
// call this afterwards.
void media_soft_buttons(int window) {
    const MediaWindowState& st = get_media_window_state(window);
    char bank[20];
    button(window, 200, "VIEW", view_name(st.view), 0x002);
    set_soft_button_shifted(200, "PREVIEW", "LAYER", "", window, 200, st.preview_output ? 0x102 : 0x103);
    std::snprintf(bank, sizeof bank, "BANK %i", int(st.bank + 1));
    button(window, 201, "SERV", bank, 0x102);
    button(window, 202, "INT", "@ ZERO", 0x202);
    button(window, 203, "LTP", "LOCATE", 0x002);
    button(window, 204, "INT", "@ FULL", 0x102);
    button(window, 205, "LOCATE", "", 0x202);
    button(window, 206, "ADD", "FX", 0x002);
    button(window, 207, "ACTIVE", "", 0x002);
    button(window, 208, "CLEAR", "SELECTED", 0x002);
    button(window, 209, "CLEAR", "ALL", 0x102);
    button(window, 210, "SERVER", "SETUP", 0x302);
    if (start_flags.playback_start_mode) {
        button(window, 211, "", "", 0);
    } else if (!pixmap_head(st)) {
        button(window, 211, "RELOAD", "THUMBS", 0x202);
        set_soft_button_shifted(211, "RELOAD", "ALL THUMBS", "", window, 211, 0x202);
    } else if (const int load = media_load_kind(window)) {
        // A load kind of 1 means a picture, 2 a movie and other non-zero values a GIF; with 0 the
        // button stays blank.
        button(window, 211, "LOAD", load == 1 ? "PICTURE" : load == 2 ? "MOVIE" : "GIF", 0x202);
    } else {
        button(window, 211, "", "", 0);
    }
    for (int id = 212; id < 220; ++id) button(window, id, "", "", 0);
    media_encoder_order(st.column);
    for (int id = encoder_first_id; id < encoder_first_id + 20; ++id) {
        // The encoder has to be attached before its legend is written, since media_encoder_legend
        // does nothing for an encoder whose owner is another window.
        attach_encoder(id, window, id);
        set_soft_button(id, "", "", "", window, id, 0);
        media_encoder_legend(window, id);
    }
}

int media_choose_start(int window, int id) {
    MediaWindowState& st = get_media_window_state(window);
    if (id < encoder_first_id || id >= encoder_first_id + 20) return 0;
    const uint32_t attribute = media_encoder_attribute(window, uint32_t(id - encoder_first_id));
    st.choose_entry = 1;
    // With shift held the choose view stays open after a choice; otherwise media_button closes it
    // after the next press that it handles.
    st.keep_choose = shift_held() ? 1 : 0;
    if (attribute >= 64) return 0;
    // Attribute and cursor are stored before the view changes: the layout of the choose view lists
    // the ranges of this attribute, and media_choose_end puts the cursor back where it was.
    st.media_attribute = uint16_t(attribute);
    if (const ConsoleWindow* w = console_window(window)) st.saved_cursor = w->cursor;
    media_window_set_view(window, media_view_choose);
    relabel_and_dirty(window);
    return 1;
}

void media_choose_end(int window) {
    MediaWindowState& st = get_media_window_state(window);
    if (ConsoleWindow* w = console_window(window)) w->cursor = st.saved_cursor;
    st.media_attribute = 8;
    media_window_set_view(window, media_view_servers);
    relabel_and_dirty(window);
    st.choose_entry = 0;
    st.keep_choose = 0;
}

int media_server_dialog(int window, uint32_t server) {
    MediaWindowState& st = get_media_window_state(window);
    if (server >= uint32_t(media_server_count)) return 0;
    begin_select_choices();
    const char* title = "Choose Media Server Type";
    // A type of 0 means the server is not set up yet, so the dialog offers the types to choose
    // from. Once it has a type, the dialog offers removal and, except on a pixmap server, the
    // address and thumbnail choices.
    if (media_server_type(server)) {
        add_select_choice("Remove Server", uint32_t(choice_remove), 0);
        if (media_server_type(server) != media_type_pixmap) {
            add_select_choice("Set Server IP", uint32_t(choice_ip), 0);
            add_select_choice("Get Thumbs", uint32_t(choice_thumbs), 0);
            add_select_choice("Erase Thumbs", uint32_t(choice_erase), 0);
        }
        title = "Change Media Server Type / Settings";
    } else {
        add_select_choice("Cv Pixmap", media_type_pixmap, 1);
        add_select_choice("Stelmar", media_type_stelmar, 0);
    }
    if (setup_value(opt_console_mode) != 1) add_select_choice("Adv Options", uint32_t(choice_advanced), 1);
    open_select_dialog_current(window, title, nullptr);
    // Marks the open question as this dialog, so that the next Enter can be taken as its answer;
    // command_cancel sets it back to 0.
    st.pending_dialog = pending_server_dialog;
    return 1;
}

int media_button(int window, int id) {
    MediaWindowState& st = get_media_window_state(window);
    const bool shift = shift_held();
    if (id >= encoder_first_id && id < encoder_first_id + 20) {
        const uint32_t attribute = media_encoder_attribute(window, uint32_t(id - encoder_first_id));
        // An encoder does nothing unless its attribute has a channel among the selected heads, and
        // in that case the choose view stays open too.
        if (attribute >= 64 || !find_selected_attribute_channel(attribute)) return 0;
        int result = 1;
        // The order decides when several apply: a held remove key wins over a held set key, which
        // wins over a typed command, and the range step is what remains.
        if (key_held(key_remove)) {
            remove_attribute_from_programmer(attribute);
        } else if (key_held(key_set)) {
            activate_attribute(attribute);
        } else if (const int set = (command_mode & mode_set) ? set_from_encoder(window, id, attribute) : -1; set >= 0) {
            result = set;
        } else {
            range_step(window, attribute);
            // The face of button 211 comes from media_load_kind on a pixel-map head, so the
            // buttons are written again after this encoder has moved to another range.
            if (id == 406 && pixmap_head(st)) media_soft_buttons(window);
        }
        if (st.view == media_view_choose && !st.keep_choose) media_choose_end(window);
        return result;
    }
    switch (id) {
    case 200:
        if (shift) {
            st.preview_output = st.preview_output ? 0 : 1;
        } else {
            // The views go round from servers to groups, library, outputs and back to servers. The
            // choose view is not part of the round and leads to servers.
            const uint16_t next = st.view == media_view_servers ? media_view_groups
                                  : st.view == media_view_groups ? media_view_library
                                  : st.view == media_view_library ? media_view_outputs : media_view_servers;
            media_window_set_view(window, next);
        }
        break;
    // Adding 7 modulo 8 steps back by one without going below zero: shift takes bank 0 to 7, and
    // without shift bank 7 goes to 0.
    case 201: st.bank = uint16_t(shift ? (st.bank + 7) % 8 : (st.bank + 1) % 8); break;
    case 202:
    case 204:
        set_selected_heads_attribute(0, id == 202 ? 0 : 255, nullptr, 1);
        mark_all_windows_dirty();
        break;
    case 203:
    case 205:
        locate_selected_heads(id == 205);
        mark_all_windows_dirty();
        break;
    case 206:
        if (!selected_head_list.first) {
            post_command_line_message("No heads selected", true);
            return 1;
        }
        // The programmer window is opened first so that it is there to receive the button press
        // posted after it.
        post_window_message(programmer_window, message_command, command_open, 0);
        post_window_message(programmer_window, message_command, command_soft_button, programmer_add_fx_button);
        return 1;
    case 207:
        make_selected_heads_active(~uint64_t(0));
        mark_all_windows_dirty();
        break;
    case 208:
    case 209:
        clear_programmer(id == 208 ? clear_selected : 0, false);
        mark_all_windows_dirty();
        break;
    case 210: {
        const ConsoleWindow* w = console_window(window);
        // Setup applies to the item under the cursor, so the button does nothing unless the cursor
        // is on a server cell.
        const MediaItem it = w ? media_item_kind(window, w->cursor) : MediaItem{media_kind_blank, 0};
        if (it.kind == media_kind_server) media_server_dialog(window, it.index);
        return 1;
    }
    case 211:
        if (start_flags.playback_start_mode) return 1;
        if (pixmap_head(st)) {
            media_load_button(window);
            return 1;
        }
        reload_thumbnails(window, shift);
        break;
    default: return 1;
    }
    // Reached by the cases that break; those that return skip both the closing of the choose view
    // and the relabelling.
    if (st.view == media_view_choose && !st.keep_choose) media_choose_end(window);
    relabel_and_dirty(window);
    return 1;
}

int media_remove_item(int window, uint32_t item) {
    MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0;
    // Without a chosen head that drives a server nothing is removed, not even for a group cell.
    if (!chosen_server(st, &server)) return 0;
    const MediaItem it = media_item_kind(window, item);
    const uint32_t layers = media_server_layer_count(server);
    switch (it.kind) {
    case media_kind_server:
        for (uint32_t l = 0; l < layers && l < max_layers; ++l) {
            const uint32_t head = media_layer_head(it.index, l);
            if (!head) return 0;
            remove_head_from_programmer(head, 0);
        }
        break;
    case media_kind_group:
        // Item indexes start at 0 and groups at 1. A group that does not exist removes nothing,
        // yet the call still counts as handled.
        if (const Group* g = group_at(it.index + 1))
            for (uint32_t m = 0; m < g->member_count; ++m) remove_head_from_programmer(g->members[m], 0);
        break;
    case media_kind_layer: {
        if (it.index >= max_layers) return 1;
        // A layer cell carries just the layer number, so the server comes from the chosen head.
        const uint32_t head = media_layer_head(server, it.index);
        if (!head) return 0;
        remove_head_from_programmer(head, 0);
        break;
    }
    default: break;
    }
    mark_data_windows_dirty();
    return 1;
}

int media_window_proc(int window, int message, uint16_t code, int parameter) {
    MediaWindowState& st = get_media_window_state(window);
    if (message == message_focus) {
        // Another window may have used the buttons and encoders in the meantime, so gaining the
        // focus claims them and writes their legends again.
        media_soft_buttons(window);
        end_programmer_edit();
        return 1;
    }
    if (message == message_pointer_release) {
        // The parameter packs two 16-bit numbers, the first in the low half: 0x00280064 is passed
        // on as 100 and 40.
        media_header_click(window, parameter & 0xffff, (parameter >> 16) & 0xffff);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // Enter: the answer to the window's question, else the pending command or the choice.
        if ((parameter & window_key_press) && (parameter & 0xffff) == key_enter) {
            // The low 16 bits hold the key code and the press flag lies outside them; the whole
            // parameter is handed on, so the flags are still there for the handler.
            media_window_enter(window, uint32_t(parameter));
            mark_data_windows_dirty();
        }
        break;
    case command_soft_button: media_button(window, parameter); break;
    // Holding a button opens the choose view for the attribute on that encoder; ids outside the
    // encoder range are turned away in media_choose_start.
    case command_button_held: media_choose_start(window, parameter); break;
    case command_cursor_moved:
        if (const ConsoleWindow* w = console_window(window)) st.first_visible = w->first_item;
        break;
    // Forgetting the question here keeps a later Enter from being taken as the answer to a dialog
    // that was cancelled.
    case command_cancel: st.pending_dialog = 0; break;
    case command_encoder: media_encoder_turned(window, parameter); break;
    default: break;
    }
    return 1;
}
