#include "console/patch/head_macros_window.h"
#include "console/patch/palette_window.h"

#include <cstdio>

#include "core/input/command_keys.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

HeadMacrosWindowState state;

constexpr int enter_key = 13, close_button = 209;
constexpr uint16_t cell_flags_cleared = cell_drawn | 0x40 | 0x80 | 0x100;

const Personality* listed_type() {
    const ChannelSlot* s = slot_of(state.head);
    return state.enabled == 1 && s ? s->personality : nullptr;
}

const PersonalityMacro* macro_at(const Personality* p, uint32_t n) {
    const PersonalityMacro* m = p ? p->macros : nullptr;
    for (uint32_t i = 0; m && i < n; ++i) m = m->next;
    return m;
}

}  // namespace

void head_macros_window_init(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    state = HeadMacrosWindowState{};
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "HEAD MACROS");
    w->kind = 0;
    w->cursor = 0;
    w->title_height = 0;
    w->cell_frame[0] = w->cell_frame[1] = 5;
    w->flags |= window_flag_message_band;
    w->item_count = 0;
    w->repaint_all = 0;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &head_macros_draw_title;
    c.itemText = &head_macros_item_text;
    c.windowProc = &head_macros_window_proc;
    c.recordItem = &window_callback_false;
    c.setItem = &window_callback_false;
    c.moveItem = &window_callback_false;
    c.copyItem = &window_callback_false;
    c.removeItem = &window_callback_false;
    c.includeItem = &window_callback_false;
    state.enabled = 1;
}

void head_macros_draw_title(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    state.head = 0;
    w->item_count = 0;
    const ChannelSlot* first = selected_head_list.first;
    if (first && state.enabled == 1) {
        state.head = head_base_channel(first->channel);
        if (const Personality* p = listed_type()) w->item_count = p->macro_count;
    }
    char selection[201] = {};
    format_selection_title(selection, sizeof selection);
    char title[220];
    std::snprintf(title, sizeof title, "Head Macro : %s", selection);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(window, title);
    std::snprintf(w->message, sizeof w->message, "%s",
                  state.head && w->item_count == 0 ? "No macros for selected heads." : "");
}

void head_macros_item_text(int window, uint32_t item, WindowCell* cell) {
    (void)window;
    cell->cell_flags = uint16_t(cell->cell_flags & ~cell_flags_cleared);
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    const Personality* p = listed_type();
    if (!p || item >= p->macro_count) return;
    const PersonalityMacro* m = macro_at(p, item);
    if (!m) return;
    cell->colour = last_head_macro(p) == m ? 1 : 2;
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", m->name);
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
}

void head_macros_soft_buttons(int window) {
    for (int id = 200; id < 212; ++id) {
        if (id == close_button) set_soft_button(id, "CLOSE", "WINDOW", "", window, id, 2);
        else set_soft_button(id, "", "", "", window, id, 0);
    }
    for (int id = encoder_first_id; id < encoder_first_id + 20; ++id) {
        set_soft_button(id, "", "", "", window, id, 0);
        set_encoder_legend(id, "", "", "", window, id, 0, 0);
    }
    soft_button_owner_window = window;
}

int head_macros_window_proc(int window, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        head_macros_soft_buttons(window);
        end_programmer_edit();
        return 1;
    }
    if (message != message_command) return 1;
    if (code == command_key && (parameter & window_key_press) && (parameter & 0xffff) == enter_key) {
        if (command_mode_active()) return 1;
        if (state.enabled == 1) run_head_macro(cursor_cell_text(window));
        mark_data_windows_dirty();
    } else if ((code == command_soft_button || code == command_held_released) && parameter == close_button) {
        post_window_message(window, message_close);
    }
    return 1;
}
