#include "console/windows/remote_window_mirror.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/dialog_state_message.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/remote_dialog_state.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/status_button.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_layouts.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/remote_windows.h"
#include "core/net/sync_roles.h"

namespace {

constexpr int window_command = 273, open_command = 302;
// The buttons a client mirrors: the soft-button bank 200 up, the lower row's fader buttons 300 up
// and the encoders 400 up, as many of each as the layout shows.
constexpr int first_soft_button = 200, mirrored_bank_buttons = 20, first_extra_button = 300,
              mirrored_extra_buttons = 60, first_encoder = 400, mirrored_encoders = 20;
constexpr int mirrored_button_texts = mirrored_bank_buttons + mirrored_extra_buttons + 2 * mirrored_encoders;
constexpr int dialog_kinds = 4;

bool mirrored[console_window_count];
// What the worked console last said about its size per window, to answer only changes.
uint16_t reported_size[console_window_count][2];
char message_copy[status_text_size];
bool message_error = false;

// What went out on each link, so unchanged legends and dialogs are not sent again; forgotten when
// the link slot holds another connection.
struct LinkSent {
    uint32_t opened_tick = 0;
    uint32_t ip = 0;
    uint32_t buttons[mirrored_button_texts] = {};
    uint32_t dialogs[dialog_kinds] = {};
    bool windows_primed = false;   // every window's title and cells went to this connection once
};
LinkSent sent[comms_link_count];

uint32_t text_hash(uint32_t h, const char* text) {
    for (const char* p = text ? text : ""; *p; ++p) h = (h ^ uint8_t(*p)) * 16777619u;
    return (h ^ 0xff) * 16777619u;
}

uint32_t bytes_hash(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h | 1;   // never 0, the "nothing sent yet" mark
}

LinkSent& sent_on(int n) {
    LinkSent& s = sent[n];
    const CommsLink& l = comms_links[n];
    if (s.opened_tick != l.opened_tick || s.ip != l.ip) {
        s = LinkSent{};
        s.opened_tick = l.opened_tick;
        s.ip = l.ip;
    }
    return s;
}

// Face 0 of a button widget (the face a client shows), null without a widget.
const ButtonFace* normal_face(int id) {
    const SoftButton* b = soft_button_widget(id);
    return b ? &b->faces[face_normal] : nullptr;
}

bool is_open(const ConsoleWindow& w) { return (w.state & window_shown) != 0; }
bool full_remote(const CommsLink& l) { return (l.link_flags & link_full_remote) != 0; }
bool in_block(const CommsLink& l, const ConsoleWindow& w) {
    return w.screen >= l.window_base && w.screen < l.window_base + l.window_block_size;
}
// A window off the main screen is the one a block client may be shown.
bool shown_to_remote(const ConsoleWindow& w) { return (w.state & window_off_main_screen) != 0; }
// The link may see the window: every open one for a full remote; for a block client an open one
// shown to remote clients on one of its screens.
bool link_sees(const CommsLink& l, const ConsoleWindow& w) {
    return is_open(w) && (full_remote(l) || (shown_to_remote(w) && in_block(l, w)));
}
uint16_t mirrored_state(const ConsoleWindow& w) {
    return uint16_t((is_open(w) ? mirrored_open : 0) | (shown_to_remote(w) ? mirrored_shown_to_remote : 0));
}
// A remote client that follows this console's screens (0x0001 with 0x0100) shows what the screen
// table shows: a window on the main screen (any window, for a client in the console keyboard
// mode, and one on screen 1 of the built-in wing layout for a peer above version 9) only while the
// table lists it for its screen; any other window only while the current screen lists none.
bool screen_lists(int screen, int id) {
    for (int q = 0; q < 4; ++q)
        if (quadrant_window(screen, q) == id) return true;
    return false;
}
bool screen_rule_shows(const CommsLink& l, const ConsoleWindow& w) {
    if (!full_remote(l) || !(l.link_flags & link_follow_screens)) return true;
    const bool builtin_wing_screen = w.screen == 1 && l.peer_version > 9 && halvard_layout_active();
    if (w.screen == 0 || (l.link_flags & link_keyboard_mode) || builtin_wing_screen) return screen_lists(w.screen, w.id);
    const int current = console_window_table[0].screen;
    for (int q = 0; q < 4; ++q)
        if (quadrant_window(current, q) != 0) return false;
    return true;
}
int last_window_for(const CommsLink& l) { return l.peer_version != 0 && l.peer_version < 8 ? 35 : last_console_window_id; }

uint16_t column_at(const ConsoleWindow& w, int shown) {
    return uint16_t(shown < w.frozen_columns ? shown : shown + w.first_column);
}

WindowStateMessage state_of(const ConsoleWindow& w, const CommsLink&) {
    WindowStateMessage s;
    uint16_t* v = s.words;
    v[ws_id] = w.id;
    v[ws_kind] = w.kind;
    v[ws_state] = mirrored_state(w);
    v[ws_flags] = w.flags;
    v[ws_view] = w.view;
    v[ws_x] = uint16_t(w.x);
    v[ws_y] = uint16_t(w.y);
    v[ws_content_height] = w.client_height;
    v[ws_content_width] = w.client_width;
    v[ws_width_margin] = uint16_t(w.width - w.client_width);
    v[ws_height_margin] = uint16_t(w.title_height + w.band_height);
    v[ws_height_margin_2] = uint16_t(w.height - w.client_height - w.title_height - w.band_height);
    v[ws_row_height] = w.row_height;
    v[ws_first_column] = w.first_column;
    v[ws_display + 0] = uint16_t(w.first_item);
    v[ws_display + 1] = uint16_t(w.first_item >> 16);
    v[ws_display + 2] = uint16_t(w.cursor);
    v[ws_display + 3] = uint16_t(w.cursor >> 16);
    v[ws_display + 4] = uint16_t(w.item_count);
    v[ws_display + 5] = uint16_t(w.item_count >> 16);
    v[ws_display + 6] = v[ws_display + 5];
    v[ws_visible_columns] = w.visible_columns;
    v[ws_rows] = w.visible_rows;
    v[ws_frozen_columns] = w.frozen_columns;
    v[ws_title_height] = w.title_height;
    for (int i = 0; i < window_state_widths; ++i) v[ws_column_widths + i] = w.column_widths[i];
    v[ws_layout] = w.row_height;
    v[ws_layout + 1] = w.band_height;
    v[ws_layout + 2] = w.scroll_bar_width;
    v[ws_position] = w.position;
    v[ws_columns_per_row] = uint16_t(w.columns);
    v[ws_rows_on_screen] = w.visible_rows;
    v[ws_redraw] = w.repaint_all;
    return s;
}

// Single-window clients (the wand) see the execute window scaled to their 664 by 418 pixels.
bool scale_for_wand(WindowStateMessage& s) {
    const uint16_t columns = s.words[ws_columns_per_row], rows = s.words[ws_rows_on_screen];
    if (columns == 0 || rows == 0) return false;
    for (int i = 0; i < window_state_widths; ++i) s.words[ws_column_widths + i] = uint16_t(664 / columns);
    s.words[ws_layout] = uint16_t(418 / rows);
    s.words[ws_state] |= mirrored_open;
    return true;
}

bool send_title(int n, const ConsoleWindow& w) {
    static WindowTitleMessage t;
    t = WindowTitleMessage{};
    t.window = w.id;
    std::snprintf(t.title, sizeof t.title, "%s", w.title[0] ? w.title : w.type_name);
    if (w.kind == 1) {
        const int shown = std::min<int>(w.visible_columns, mirrored_headings);
        for (int i = 0; i < shown; ++i) {
            const uint16_t col = column_at(w, i);
            if (col < window_titled_columns && w.column_widths[col] >= 6)
                std::snprintf(t.headings[i], sizeof t.headings[i], "%s", w.column_titles[col]);
        }
        t.heading_count = uint16_t(shown);
    }
    return send_window_title(n, t) != 0;
}

WindowCellMessage cell_message(const ConsoleWindow& w, const WindowCell& c, uint16_t position) {
    WindowCellMessage m;
    m.window = w.id;
    m.position = position;
    m.word1 = c.value;
    m.word2 = uint16_t(c.paint_flags & ~cell_repaint);
    m.dword1 = c.media;
    m.dword2 = uint32_t(c.colour);
    std::snprintf(m.text[0], sizeof m.text[0], "%s", c.text1);
    std::snprintf(m.text[1], sizeof m.text[1], "%s", c.text2);
    std::snprintf(m.text[2], sizeof m.text[2], "%s", c.text3);
    m.flags = uint16_t(c.cell_flags & ~cell_values_flag);
    // A timeline bar keeps ten values where the second text goes: they are not text, and a zero
    // byte among them would cut them short.
    if (c.paint_flags & cell_timeline_bar) {
        m.has_values = true;
        std::memcpy(m.values, c.text2, sizeof m.values);
    }
    return m;
}

// The changed cells of the visible grid (all of them with force); a cell whose send fails keeps
// its mark and goes with the next pass. Columns under 6 pixels are never sent.
void send_window_cells(int n, ConsoleWindow& w, bool force) {
    if (!w.cells || w.columns == 0) return;
    const uint16_t bit = uint16_t(1u << n);
    for (uint32_t r = 0; r < w.visible_rows; ++r)
        for (int shown = 0; shown < w.visible_columns; ++shown) {
            const uint16_t col = column_at(w, shown);
            if (col >= w.columns || col >= window_max_columns) continue;
            const uint64_t k = uint64_t(r) * w.columns + col;
            if (k >= w.cell_count) continue;
            WindowCell& c = w.cells[k];
            if (force) c.snapshot_key |= bit;
            if (!(c.snapshot_key & bit)) continue;
            if (w.column_widths[col] >= 6 &&
                !send_window_cell(n, cell_message(w, c, uint16_t(r * w.visible_columns + shown))))
                return;
            c.snapshot_key &= uint16_t(~bit);
        }
}

void send_window(int n, ConsoleWindow& w, const CommsLink& l) {
    WindowStateMessage s = state_of(w, l);
    if ((l.link_flags & link_single_window) && !scale_for_wand(s)) return;
    if (!send_window_state(n, s)) return;
    if (w.extras_count) {
        WindowExtrasMessage e;
        e.window = w.id;
        e.count = std::min<uint16_t>(w.extras_count, window_extras_slots);
        for (int i = 0; i < window_extras_slots; ++i) {
            e.values[i] = w.extras_values[i];
            std::snprintf(e.texts[i], sizeof e.texts[i], "%s", w.extras_texts[i]);
        }
        send_window_extras(n, e);
    }
    const uint16_t bit = uint16_t(1u << n);
    const bool title_due = (w.resend_mask & bit) != 0;
    if (title_due && send_title(n, w)) w.resend_mask &= uint16_t(~bit);
    send_window_cells(n, w, title_due);
}

void send_dialog(int n, int kind, size_t (*state)(uint8_t*, size_t)) {
    static uint8_t block[dialog_state_header_size + dialog_state_max_bitmap + dialog_state_max_text];
    const size_t size = state(block, sizeof block);
    if (size == 0) return;
    uint32_t& last = sent_on(n).dialogs[kind];
    const uint32_t h = bytes_hash(block, size);
    if (h == last) return;
    // The dialog's state: kind, count and cursor, the two lengths, then the bitmap and the texts.
    const auto word = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
    const size_t bitmap = word(block + 6), texts = word(block + 8);
    if (dialog_state_header_size + bitmap + texts > size) return;
    const uint8_t* first = block + dialog_state_header_size;
    if (send_remote_dialog(n, word(block), word(block + 2), word(block + 4), first, bitmap, first + bitmap, texts))
        last = h;
}

void cut_trailing_blanks(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}

}  // namespace

void send_mirror_window_list(int n) {
    if (!link_is_open(n)) return;
    const CommsLink& l = comms_links[n];
    WindowListMessage list;
    list.count = uint16_t(last_window_for(l) + 1);
    int ids = 0;
    for (int id = 1; id < list.count; ++id) {
        const ConsoleWindow& w = console_window_table[id];
        uint16_t state = mirrored_state(w);
        if (l.link_flags & link_single_window) state = (id == 27 && is_open(w)) ? mirrored_open : 0;
        else if (!full_remote(l)) {
            if (!in_block(l, w)) state = uint16_t(state & ~mirrored_shown_to_remote);
            if (!(state & mirrored_shown_to_remote)) state = uint16_t(state & ~mirrored_open);
        }
        else if (!screen_rule_shows(l, w)) state = uint16_t(state & ~mirrored_open);
        list.states[id] = state;
    }
    // The open windows front to back, as the client stacks them; the wand has its one window.
    if (l.link_flags & link_single_window) {
        list.open_ids[ids++] = 27;
    } else {
        for (const ConsoleWindow* w = console_window(current_window_id()); w && ids < window_list_entries; w = w->next)
            if (w->id >= 1 && w->id < list.count && is_open(*w) && (full_remote(l) || in_block(l, *w)))
                list.open_ids[ids++] = uint16_t(w->id);
    }
    send_window_list(n, list);
}

void mark_external_windows_for_resend(bool all) {
    uint16_t mask = 0xFFFF;
    if (!all) {
        mask = 0;
        for (int n = 0; n < comms_link_count; ++n)
            if (link_is_open(n) && !(comms_links[n].link_flags & link_visualiser)) mask |= uint16_t(1u << n);
    }
    // Added to what is still due: a pending resend on another link is not lost.
    for (ConsoleWindow* w = console_window(current_window_id()); w; w = w->next)
        if (w->state & window_off_main_screen) w->resend_mask |= mask;
}

void mark_all_titles_for_resend() {
    for (ConsoleWindow& w : console_window_table) w.resend_mask = 0xffff;
}

void send_mirror_windows(int n) {
    if (!link_is_open(n)) return;
    const CommsLink& l = comms_links[n];
    // A new connection in this link's slot has seen nothing yet: every title (and with it every
    // cell) is due, whatever an earlier client of the slot was sent.
    LinkSent& fresh = sent_on(n);
    if (!fresh.windows_primed) {
        for (ConsoleWindow& w : console_window_table) w.resend_mask |= uint16_t(1u << n);
        fresh.windows_primed = true;
    }
    if (l.link_flags & link_single_window) {
        // The wand shows the execute window whether or not it is open here.
        send_window(n, console_window_table[27], l);
        return;
    }
    for (int id = 1; id <= last_window_for(l); ++id) {
        ConsoleWindow& w = console_window_table[id];
        if (link_sees(l, w) && screen_rule_shows(l, w)) send_window(n, w, l);
    }
}

void send_mirror_button_texts(int n) {
    if (!link_is_open(n)) return;
    LinkSent& s = sent_on(n);
    int slot = 0;
    // Sends one button's texts unless they are what this link got last; false when the send failed
    // (the rest go with the next pass).
    auto send = [&](uint16_t id, uint16_t kind, const char* const* lines, int count, uint32_t value1, uint32_t value2) {
        ButtonTextsMessage b;
        b.button = id;
        b.kind = kind;
        b.value1 = value1;
        b.value2 = value2;
        uint32_t h = text_hash(2166136261u ^ id ^ (uint32_t(kind) << 16), "");
        for (int j = 0; j < count; ++j) {
            std::snprintf(b.texts[j], sizeof b.texts[j], "%s", lines[j] ? lines[j] : "");
            h = text_hash(h, b.texts[j]);
        }
        h = ((h ^ value1) * 16777619u ^ value2) * 16777619u | 1;
        uint32_t& last = s.buttons[slot++];
        if (h == last) return true;
        if (!send_button_texts(n, b)) return false;
        last = h;
        return true;
    };
    for (int i = 0; i < std::clamp<int>(::soft_button_count, 0, mirrored_bank_buttons); ++i) {
        const uint16_t id = uint16_t(first_soft_button + i);
        const ButtonFace* f = normal_face(id);
        const SoftButtonTexts t = soft_button_normal_texts(id);
        if (!send(id, 0, t.lines, 3, f ? f->style : 0, f ? f->state : 0)) return;
    }
    // The lower row's fader-button legends: five lines, their colour tag, and as their state the
    // legend's style with the fader level it shows.
    for (int i = 0; i < std::clamp<int>(lower_row_count, 0, mirrored_extra_buttons); ++i) {
        const uint16_t id = uint16_t(first_extra_button + i);
        const ButtonFace* f = normal_face(id);
        const SoftButtonTexts t = soft_button_normal_texts(id);
        if (!send(id, 2, t.lines, 5, f ? uint32_t(f->image) : 0, f ? uint32_t(f->style) | uint32_t(f->level) << 16 : 0))
            return;
    }
    // An encoder button's own face, then its legend as the encoder's second text.
    for (int i = 0; i < std::clamp<int>(::encoder_count, 0, mirrored_encoders); ++i) {
        const uint16_t id = uint16_t(first_encoder + i);
        const ButtonFace* f = normal_face(id);
        const SoftButtonTexts t = soft_button_normal_texts(id);
        if (!send(id, 0, t.lines, 3, f ? f->style : 0, f ? f->state : 0)) return;
        const EncoderLegendTexts e = encoder_legend_texts(id);
        if (!send(id, 1, e.lines, 3, uint32_t(e.style), 0)) return;
    }
}

void send_mirror_dialogs(int n) {
    if (!link_is_open(n)) return;
    send_dialog(n, 0, &keyboard_dialog_state_message);
    send_dialog(n, 1, &confirm_dialog_state_message);
    send_dialog(n, 2, &select_dialog_state_message);
    send_dialog(n, 3, &fast_dialog_state_message);
}

bool mirror_window_grid(int window, uint16_t& columns, uint16_t& rows) {
    const ConsoleWindow* w = console_window(window);
    if (!w) return false;
    columns = uint16_t(std::min<uint32_t>(w->columns, 0xffff));
    rows = w->visible_rows;
    return true;
}

void apply_mirror_window_state(int n, const WindowStateMessage& s) {
    const int id = s.words[ws_id];
    ConsoleWindow* window = console_window(id);
    if (!window) return;
    const bool open_there = s.words[ws_state] & mirrored_open;
    if (!open_there) {
        if (mirrored[id] && is_open(*window)) close_window_and_refocus(id);
        mirrored[id] = false;
        return;
    }
    if (!mirrored[id]) {
        mirrored[id] = true;
        reported_size[id][0] = reported_size[id][1] = 0;
    }
    if (!is_open(*window)) send_window_message(id, window_command, open_command, 0);
    ConsoleWindow& w = *window;
    const uint16_t* v = s.words;
    w.first_column = v[ws_first_column];
    w.visible_columns = v[ws_visible_columns];
    w.visible_rows = v[ws_rows];
    w.frozen_columns = v[ws_frozen_columns];
    w.columns = v[ws_columns_per_row];
    w.first_item = uint32_t(v[ws_display]) | uint32_t(v[ws_display + 1]) << 16;
    w.cursor = uint32_t(v[ws_display + 2]) | uint32_t(v[ws_display + 3]) << 16;
    w.item_count = uint32_t(v[ws_display + 4]) | uint32_t(v[ws_display + 5]) << 16;
    for (int i = 0; i < window_state_widths; ++i) w.column_widths[i] = v[ws_column_widths + i];
    // A remote client lays the window out where the worked console has it: at its corner, as wide
    // as its content and width margin, as high as its content and both height margins. A
    // multi-window client and the wand keep their own layout.
    if (console_role != 2 && console_role != 3 && !start_flags.wand) {
        const int x = int16_t(v[ws_x]), y = int16_t(v[ws_y]);
        // The margins are the console's differences in 16 bits: a negative one comes back in the sum.
        const int width = int16_t(uint16_t(v[ws_content_width] + v[ws_width_margin]));
        const int height = int16_t(uint16_t(v[ws_content_height] + v[ws_height_margin] + v[ws_height_margin_2]));
        w.position = v[ws_position];
        if (x != w.x || y != w.y || width != w.width || height != w.height) {
            w.x = int16_t(x);
            w.y = int16_t(y);
            w.width = int16_t(width);
            w.height = int16_t(height);
            place_widget(id, x, y, width, height);
        }
    }
    // At most the grid the console shows: its rows by its columns per row.
    ensure_visible_window_cells(id);
    post_window_update(id);
    // The console learns at what size this client shows the window, once per change; a
    // multi-window client tells it only of windows 1 to 24.
    if ((console_role != 3 || id <= 24) &&
        (w.client_height != v[ws_content_height] || w.client_width != v[ws_content_width])) {
        if (reported_size[id][0] != w.client_height || reported_size[id][1] != w.client_width) {
            if (send_client_window_size(n, uint16_t(id), w.client_height, w.client_width)) {
                reported_size[id][0] = w.client_height;
                reported_size[id][1] = w.client_width;
            }
        }
    }
}

void apply_mirror_window_extras(const WindowExtrasMessage& e) {
    ConsoleWindow* window = console_window(e.window);
    if (!window || !mirrored[e.window]) return;
    window->extras_count = e.count;
    for (int i = 0; i < window_extras_slots; ++i) {
        window->extras_values[i] = e.values[i];
        std::snprintf(window->extras_texts[i], sizeof window->extras_texts[i], "%s", e.texts[i]);
    }
    post_window_update(e.window);
}

void store_mirror_client_window_size(int, uint16_t window, uint16_t height, uint16_t width, bool block_client) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    if (block_client) {
        // The window lives on the client's screens: it is laid out again at the client's size.
        w->block_height = height;
        w->block_width = width;
        post_window_update(window);
    } else {
        w->remote_height = height;
        w->remote_width = width;
    }
}

void apply_mirror_window_cell(const WindowCellMessage& m) {
    ConsoleWindow* window = console_window(m.window);
    if (!window || !mirrored[m.window] || !window->cells || window->visible_columns == 0) return;
    ConsoleWindow& w = *window;
    const uint32_t row = m.position / w.visible_columns, shown = m.position % w.visible_columns;
    const uint64_t k = uint64_t(row) * w.columns + column_at(w, int(shown));
    if (k >= w.cell_count) return;
    WindowCell& c = w.cells[k];
    c.value = m.word1;
    c.paint_flags = uint16_t(m.word2 | cell_repaint);
    c.media = m.dword1;
    c.colour = int32_t(m.dword2);
    c.cell_flags = uint16_t(m.flags & ~cell_values_flag);
    std::snprintf(c.text1, sizeof c.text1, "%s", m.text[0]);
    // Ten values take the second text's 40 bytes, each little-endian.
    static_assert(sizeof c.text2 == 4 * 10, "ten values fill the second text");
    if (m.has_values)
        for (int i = 0; i < 10; ++i) put_u32(reinterpret_cast<uint8_t*>(c.text2) + 4 * i, m.values[i]);
    else
        std::snprintf(c.text2, sizeof c.text2, "%s", m.text[1]);
    std::snprintf(c.text3, sizeof c.text3, "%s", m.text[2]);
    cut_trailing_blanks(c.text3);
    post_window_update(m.window);
}

void apply_mirror_window_title(const WindowTitleMessage& t) {
    ConsoleWindow* window = console_window(t.window);
    if (!window || !mirrored[t.window]) return;
    set_window_title(t.window, t.title);
    for (int i = 0; i < t.heading_count; ++i) {
        const int col = window->first_column + i;
        if (col >= window_titled_columns) break;
        std::snprintf(window->column_titles[col], sizeof window->column_titles[col], "%s", t.headings[i]);
    }
    window->flags |= window_flag_title;
    post_window_update(t.window);
}

void apply_mirror_window_list(const WindowListMessage& list) {
    for (int id = 1; id < list.count && id < console_window_count; ++id)
        if (!(list.states[id] & mirrored_open) && mirrored[id]) {
            mirrored[id] = false;
            if (is_open(console_window_table[id])) close_window_and_refocus(id);
        }
}

void apply_mirror_button_texts(const ButtonTextsMessage& b) {
    const int id = b.button;
    const bool bank = id >= first_soft_button && id < first_soft_button + mirrored_bank_buttons;
    const bool extra = id >= first_extra_button && id < first_extra_button + mirrored_extra_buttons;
    const bool encoder = id >= first_encoder && id < first_encoder + mirrored_encoders;
    const int style = int(b.value1 & 0xffff);
    if (b.kind == 0 && (bank || encoder))
        set_soft_button_plain(id, b.texts[0], b.texts[1], b.texts[2], style, -1);
    else if (b.kind == 1 && encoder)
        set_encoder_texts(id, b.texts[0], b.texts[1], b.texts[2], style, 0, -1);
    else if (b.kind == 2 && extra)
        set_soft_button_full(id, b.texts[0], b.texts[1], b.texts[2], b.texts[3], b.texts[4], int(b.value2 & 0xffff),
                             int32_t(b.value1), int(b.value2 >> 16));
}

void apply_mirror_status_texts(const StatusTextsMessage& s) {
    // The keys typed here went to the worked console: its command line is the one to see.
    show_mirrored_command_line(s.texts[1]);
    // The status line shows the worked console's two lines.
    if (auto* status = dynamic_cast<StatusButton*>(window_widget(status_button_id))) {
        const char* text = s.texts[3];
        const char* split = std::strchr(text, '\n');
        const QString line1 = split ? QString::fromUtf8(text, int(split - text)) : QString::fromUtf8(text);
        const QString line2 = split ? QString::fromUtf8(split + 1) : QString();
        if (line1 != status->line1() || line2 != status->line2()) status->setRemoteLines(line1, line2);
    }
    // An error there is an error here too.
    const bool error = (s.status_flags & status_message_is_error) != 0;
    if (std::strcmp(message_copy, s.texts[2]) != 0 || error != message_error) {
        std::snprintf(message_copy, sizeof message_copy, "%s", s.texts[2]);
        message_error = error;
        if (message_copy[0]) post_command_line_message(message_copy, error);
    }
}

void set_mirror_window_open(uint16_t window, bool open) {
    const ConsoleWindow* w = console_window(window);
    const bool shown = w && is_open(*w);
    if (open && !shown) send_window_message(window, window_command, open_command, 0);
    else if (!open && shown) close_window_and_refocus(window);
}

void focus_mirror_window(uint16_t window) {
    ConsoleWindow* w = console_window(window);
    if (w && mirrored[window] && is_open(*w) && current_window_id() != window) focus_window(window);
}

bool window_is_mirrored(int id) {
    return id >= 1 && id < console_window_count && mirrored[id] && is_remote_client();
}


void reset_window_mirror() {
    std::memset(mirrored, 0, sizeof mirrored);
    std::memset(reported_size, 0, sizeof reported_size);
    message_copy[0] = 0;
    message_error = false;
    for (LinkSent& s : sent) s = LinkSent{};
}
