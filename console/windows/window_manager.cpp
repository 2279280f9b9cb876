/*
 * Keeps the open windows in a linked list, front first, and works out from it which window holds
 * each quarter of each screen. A change to the list must be followed by recompute_quadrants, since
 * window_is_shown and the search for the next window read the quarters, not the list. The front
 * window of a screen then gets its focus message, and the main screen's buttons are blanked when
 * another window takes them over. The closing functions hide a window first and then raise
 * whatever is now in front, or the next window still in sight.
 */
#include "console/windows/window_manager.h"

#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

int soft_button_owner_window = 0;
bool window_reraise_active = false;

namespace {

constexpr int screen_count = 8;
constexpr int close_window_key = 186;
constexpr uint32_t key_press = 0x800000;
constexpr int file_manager_window = 18;
constexpr int media_player_window = 37;
constexpr int execute_window = 27;
// Engine ticks are 30 ms.
constexpr uint32_t recent_selection_ticks = 5000 / 30;

// The front window, linked to those behind it through next; null when the list is empty.
ConsoleWindow* list_head = nullptr;
// The window whose page the main screen's soft buttons and encoders hold; 0 for none.
int main_page_window = 0;
// Removing a window from the list leaves this unchanged, so close_window_and_refocus and
// close_temporary_window set it again themselves.
ConsoleWindow* last_activated = nullptr;
// Window ids by screen and quarter, 0 for a free quarter. Derived from the list alone and rebuilt
// whole by recompute_quadrants.
uint16_t quadrants[screen_count][4];

// Quarters a position code covers: bit q for quarter q (top-left, top-right, bottom-left,
// bottom-right); codes 9 and up (stacked slots) cover none.
unsigned quarters_of(uint16_t position) {
    // Code 1 is the top half, bits 0 and 1, hence 0x3; code 3 is the left half, bits 0 and 2,
    // hence 0x5.
    switch (position) {
    case 0: return 0xF;
    case 1: return 0x3;
    case 2: return 0xC;
    case 3: return 0x5;
    case 4: return 0xA;
    case 5: return 0x1;
    case 6: return 0x2;
    case 7: return 0x4;
    case 8: return 0x8;
    default: return 0;
    }
}

// Without the off-main-screen state a window counts as on screen 0, whatever its screen field
// holds.
int quadrant_screen(const ConsoleWindow& w) { return (w.state & window_off_main_screen) ? w.screen : 0; }

bool holds_a_quarter(const ConsoleWindow& w) {
    for (int s = 0; s < screen_count; ++s)
        for (uint16_t id : quadrants[s])
            if (id == w.id) return true;
    return false;
}

bool in_list(const ConsoleWindow* w) {
    for (const ConsoleWindow* p = list_head; p; p = p->next)
        if (p == w) return true;
    return false;
}

// Leaves the quarters as they were, so the caller has to recompute them.
void unlink(ConsoleWindow* w) {
    if (list_head == w) {
        list_head = w->next;
    } else {
        for (ConsoleWindow* p = list_head; p; p = p->next)
            if (p->next == w) {
                p->next = w->next;
                break;
            }
    }
    w->next = nullptr;
}

void activate_main_window() {
    if (auto activate = window_hooks().activate_main_window) activate();
}

void focus_front_or_next(int id) {
    if (list_head)
        raise_window(list_head->id);
    else
        focus_next_window(id, false);
}

// A window key's dialog answer must not be stolen by the main window.
bool question_dialog_open() {
    for (int dialog : {108, 107, 106}) {
        const QWidget* w = window_widget(dialog);
        if (w && w->isVisible()) return true;
    }
    return false;
}

// The window whose question a dialog still asks; 0 when none is open.
int window_asking_a_question() {
    if (confirm_dialog_state.open) return confirm_dialog_state.target;
    if (keyboard_dialog_state.open) return keyboard_dialog_state.target;
    if (select_dialog_state.open) return select_dialog_state.target;
    return 0;
}

void request_quit() {
    if (auto quit = window_hooks().request_quit) quit();
}

// A window that comes to the front of the main screen starts from blank buttons, so nothing of
// the window before it stays there; with no window in front the buttons are blank. The encoders
// stay with a palette window while the encoder mode keeps them there.
void load_main_page(int id) {
    // A repeated call for the same window must not blank the buttons it has already loaded.
    if (id == main_page_window) return;
    main_page_window = id;
    clear_main_soft_buttons(!(id && palette_window_keeps_encoders()));
}

}  // namespace

int current_window_id() { return list_head ? list_head->id : no_current_window_id; }

int last_activated_window_id() { return last_activated ? last_activated->id : 0; }
void set_last_activated_window(int id) {
    if (ConsoleWindow* w = console_window(id)) last_activated = w;
}

int current_window_position() { return list_head ? list_head->position : 0; }

int current_window_screen() { return list_head ? list_head->screen : 0; }

int window_is_open(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && (w->state & window_shown) ? 1 : 0;
}

// Shown means in sight: an open window counts when it holds at least one quarter. Stacked slots
// (positions above 8) hold none and count as soon as they are open, as does the execute window in
// execute-only mode.
int window_is_shown(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !(w->state & window_shown) || (w->flags & window_flag_external_monitor)) return 0;
    if (w->screen < screen_count)
        for (uint16_t holder : quadrants[w->screen])
            if (holder == id) return 1;
    if (execute_only_mode && id == execute_window) return 1;
    return w->position > 8 ? 1 : 0;
}

int window_is_hidden_check(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w || (w->flags & window_flag_keep_selection)) return 0;
    return clear_selection(id);
}

void window_list_push_front(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->id == 0) return;
    // A window already in the list has to come out first; pushing the front window again would
    // otherwise link it to itself and make the list endless.
    if (in_list(w)) unlink(w);
    w->next = list_head;
    list_head = w;
    recompute_quadrants();
    update_window_soft_buttons();
}

void window_list_remove(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w || !in_list(w)) return;
    // Read before recompute_quadrants below overwrites the quarters this window held.
    const bool held_quarter = holds_a_quarter(*w);
    unlink(w);
    if (!list_head) soft_button_owner_window = 0;
    bool main_front = false;
    for (const ConsoleWindow* p = list_head; p && !main_front; p = p->next) main_front = quadrant_screen(*p) == 0;
    if (!main_front) load_main_page(0);
    recompute_quadrants();
    // The quarters are already recomputed here, so these are the windows that now hold them,
    // including those just uncovered; each is asked for a full repaint.
    if (held_quarter)
        for (int s = 0; s < screen_count; ++s)
            for (uint16_t holder : quadrants[s])
                if (ConsoleWindow* uncovered = console_window(holder)) uncovered->repaint_all = 1;
    if (!list_head) activate_main_window();
}

void recompute_quadrants() {
    for (auto& screen : quadrants)
        for (uint16_t& q : screen) q = 0;
    for (const ConsoleWindow* w = list_head; w; w = w->next) {
        const int s = quadrant_screen(*w);
        if (s < 0 || s >= screen_count) continue;
        const unsigned covered = quarters_of(w->position);
        // The walk goes front to back and the first claim stands. With a top-half window in front
        // of a full-screen one, the front window holds quarters 0 and 1 and the other 2 and 3.
        for (int q = 0; q < 4; ++q)
            if ((covered & (1u << q)) && quadrants[s][q] == 0) quadrants[s][q] = w->id;
    }
}

int quadrant_window(int screen, int quarter) {
    if (screen < 0 || screen >= screen_count || quarter < 0 || quarter > 3) return 0;
    return quadrants[screen][quarter];
}

void update_window_soft_buttons() {
    bool done[screen_count] = {};
    for (const ConsoleWindow* w = list_head; w; w = w->next) {
        const int s = quadrant_screen(*w);
        if (s < 0 || s >= screen_count || done[s]) continue;
        done[s] = true;
        // The page is blanked before the focus message goes out, so what the window loads in
        // answer is not wiped.
        if (s == 0) load_main_page(w->id);
        notify_window_focus(w->id);
    }
    if (!done[0]) load_main_page(0);
}

// Remembers in opened_from the window directly in front of this one, so that
// close_temporary_window can restore the order: itself when it is already in front, null when it
// is not in the list. This has to be found before raise_window changes the list.
void open_window_temporarily(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    w->opened_from = nullptr;
    if (list_head == w) {
        w->opened_from = w;
    } else {
        for (ConsoleWindow* p = list_head; p; p = p->next)
            if (p->next == w) {
                w->opened_from = p;
                break;
            }
    }
    if (!window_is_shown(id)) {
        set_window_visible(id, 1);
        w->state |= window_temporary | window_just_opened;
    }
    raise_window(id);
    recompute_quadrants();
    last_activated = w;
}

void close_temporary_window(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    w->state &= ~window_temporary;
    ConsoleWindow* from = w->opened_from;
    w->opened_from = nullptr;
    // The window was not in the list when it was opened, so closing it means hiding it.
    if (!from) {
        set_window_visible(id, 0);
        if (list_head)
            raise_window(list_head->id);
        else
            focus_next_window(id, false);
        return;
    }
    if (from != w) {
        // The window that used to be in front has been closed since, so there is no order to
        // restore.
        if (!in_list(from)) return;
        // The windows that were in front of it, front first: the second entry up to opened_from.
        std::vector<ConsoleWindow*> covered;
        // If the order was A, B, T when T was opened, opened_from is B and the list is now T, A,
        // B. This collects A and B; raising B and then A gives A, B, T again.
        for (ConsoleWindow* p = list_head ? list_head->next : nullptr; p; p = p->next) {
            covered.push_back(p);
            if (p == from) break;
        }
        window_reraise_active = true;
        for (auto it = covered.rbegin(); it != covered.rend(); ++it) {
            ConsoleWindow* c = *it;
            if (!(c->state & window_shown)) {
                set_window_visible(c->id, 1);
                c->state |= window_just_opened;
            }
            // The last one, which belongs in front, is left out here and raised below once
            // window_reraise_active is off again.
            if (std::next(it) != covered.rend()) raise_window(c->id);
        }
        window_reraise_active = false;
        if (!covered.empty()) raise_window(covered.front()->id);
    }
    recompute_quadrants();
    last_activated = list_head;
}

int focus_next_window(int id, bool forward) {
    int candidate = id;
    for (int step = 0; step < last_console_window_id; ++step) {
        // Ids run from 1 to last_console_window_id and wrap round at both ends: forward from the
        // last comes 1, backward from 1 comes the last.
        candidate = forward ? (candidate % last_console_window_id) + 1
                            : (candidate <= 1 ? last_console_window_id : candidate - 1);
        if (candidate == id) break;
        if (window_is_shown(candidate)) {
            raise_window(candidate);
            return 1;
        }
    }
    // Reached when no window other than id is shown; id itself is not tested. Buttons and encoders
    // are blanked so that no old labels remain.
    for (int b = 200; b < 220; ++b) set_soft_button(b, "", "", "", 0, 0, 0);
    for (int e = 400; e < 420; ++e) {
        set_soft_button(e, "", "", "", 0, 0, 0);
        set_encoder_legend(e, "", "", "", 0, 0, 0, 0);
    }
    return 0;
}

int close_window_and_refocus(int id) {
    // Open rather than "shown": a window that others cover completely must close as well.
    if (window_item_check(id)) {
        set_window_visible(id, 0);
        post_window_message(id, message_command, command_cancel, 0);
    }
    focus_front_or_next(id);
    // Set after the raise, so it names the window that has taken over, or none when the list is
    // empty.
    last_activated = list_head;
    return 0;
}

int close_covered_window(int id) {
    if (call_hook(SubsystemHook::panel_mode) == 9 && id == file_manager_window)
        if (auto set_mode = window_hooks().set_panel_mode) set_mode(8);
    if (execute_only_mode) {
        request_quit();
        return 0;
    }
    return close_window_and_refocus(id);
}

void close_window_by_key(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w || setup_value(opt_force_external_window) == uint32_t(id)) return;
    if (execute_only_mode) {
        request_quit();
        return;
    }
    set_window_visible(id, 0);
    if (list_head) {
        raise_window(list_head->id);
    } else {
        close_all_windows();
        focus_next_window(id, false);
    }
    const int key = int(key_press | close_window_key);
    // The window's procedure gets the key last, after the window is hidden and the focus has moved
    // on. The parameter is 0x800000 | 186, which is 0x8000BA.
    call_window_procedure(id, message_command, command_key, key);
}

int close_all_windows() {
    for (int id = 1; id <= last_console_window_id; ++id) set_window_visible(id, 0);
    // When no window is left in sight, this search finds nothing and blanks the soft buttons and
    // encoders.
    focus_next_window(last_console_window_id, false);
    // The question stays open, so its window keeps the step the answer carries on: a close of
    // every window (the start mode's among them) must not leave a YES that does nothing.
    cancel_all_windows(window_asking_a_question());
    if (!question_dialog_open()) activate_main_window();
    return 1;
}

void close_covered_media_player() {
    const ConsoleWindow* w = console_window(media_player_window);
    // Open, not merely in sight: a player covered completely is the one to close.
    if (!halvard_layout_active() || !w || !(w->state & window_shown)) return;
    if (w->screen >= screen_count) return;
    const unsigned covered = quarters_of(w->position);
    // One lost quarter is enough to close the player. A player in a stacked slot covers no
    // quarters and so stays open.
    for (int q = 0; q < 4; ++q)
        if ((covered & (1u << q)) && quadrants[w->screen][q] != media_player_window) {
            close_covered_window(media_player_window);
            return;
        }
}

bool execute_grid_mode() { return execute_only_mode != 0; }

int set_execute_grid_mode(bool on) {
    if (execute_grid_mode() == on) return 1;
    // Changed before the calls below, because window_is_shown and the closing functions read it.
    execute_only_mode = on ? 1 : 0;
    show_all_soft_buttons(on ? 0 : 1);
    if (on) {
        close_all_windows();
        // close_all_windows has just hidden this window too, so it has to be shown again.
        set_window_visible(execute_window, 1);
    } else {
        reapply_window_position(execute_window);
    }
    place_window(execute_window);
    redraw_window(execute_window, true);
    return 1;
}

int repaint_cursor_cell() {
    ConsoleWindow* w = list_head;
    if (!w || w->id > last_console_window_id) return 0;
    // Cells start at first_item, so cursor 57 with first_item 50 is cell 7. A cursor outside the
    // cells marks none, but the window is still marked dirty.
    if (w->cells && w->cursor >= w->first_item && w->cursor - w->first_item < w->cell_count)
        w->cells[w->cursor - w->first_item].paint_flags |= cell_repaint;
    mark_window_dirty(w->id);
    return 1;
}

int recent_selection() {
    const ConsoleWindow* w = list_head;
    if (!w || w->id > last_console_window_id || !(w->state & window_selection)) return 0;
    // 5000 / 30 is 166 ticks: a selection made at tick 1000 counts as recent up to tick 1165.
    return w->selection_tick + recent_selection_ticks > current_engine_tick() ? 1 : 0;
}

// Leaves the shown state of the windows alone, so relink_shown_windows can rebuild the list
// afterwards. The buttons are not blanked; only the note of whose page they hold is dropped.
void reset_window_manager() {
    for (int id = 1; id <= last_console_window_id; ++id) {
        console_window_table[id].next = nullptr;
        console_window_table[id].opened_from = nullptr;
    }
    list_head = nullptr;
    last_activated = nullptr;
    recompute_quadrants();
    soft_button_owner_window = 0;
    main_page_window = 0;
    window_reraise_active = false;
}

// Each window goes to the front in rising id order, so the open window with the highest id ends up
// in front: 3 and 7 give 7, 3.
void relink_shown_windows() {
    for (int id = 1; id <= last_console_window_id; ++id)
        if (window_item_check(id)) window_list_push_front(id);
}

// The list is emptied first, so that it does not run through records while they are being cleared.
void init_window_records() {
    reset_window_manager();
    for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
    for (uint16_t& flag : window_dirty_flags) flag = 0;
}
