/*
 * Routes messages addressed to numeric window ids to the Qt widgets registered under them, and
 * keeps the marks that say which console windows still need a redraw. A posted message waits in a
 * fixed ring until drain_window_messages hands it to dispatch_window_message, while a sent one
 * reaches the same dispatcher at once. Marks become messages later: redraw_dirty_windows posts a
 * redraw command for the marked windows that are open, and a drain then delivers it. Ids outside
 * the widget table go to a global hook instead. Delivery touches widgets, so it belongs on the GUI
 * thread.
 */
#include "console/windows/window_messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <initializer_list>

#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/selection.h"

WindowMessageQueue window_message_queue;
// Indexed by id - 1, unlike the widget table, which is indexed by the id itself. The loops here
// run to last_console_window_id, so that constant must not exceed 42.
uint16_t window_dirty_flags[42];
// Guarded pointers that own nothing: when Qt destroys a widget its entry reads as null, and later
// messages for that id are dropped instead of reaching a dead object.
QPointer<QWidget> window_widget_table[window_widget_count];

QWidget* window_widget(int id) {
    if (id < 0 || id >= window_widget_count) return nullptr;
    return window_widget_table[id].data();
}

void set_window_widget(int id, QWidget* widget) {
    if (id >= 0 && id < window_widget_count) window_widget_table[id] = widget;
}

namespace {

constexpr int panel_mode_with_on_screen_panel = 8;

bool goes_to_global_handler(int window) {
    return window == 0 || window == no_current_window_id || window >= window_widget_count || window < 0;
}

// Returns 1 when no handler is installed, the same result as a message that was queued or
// delivered.
int global_message(int message, uint16_t code, int parameter) {
    if (auto handler = window_hooks().handle_global_window_message) return handler(message, code, parameter);
    return 1;
}

// The parameter packs x in the low 16 bits and y in the high 16 bits, both unsigned. The y counts
// from below the title band, so the band's height is added to get widget coordinates. With a band
// of 22, parameter 0x00100020 gives x = 32 and y = 16 + 22 = 38.
void deliver_pointer(QWidget* widget, int window, int message, int parameter) {
    // Console windows use the band height their placement last set, other ids below 200 a fixed
    // 22, and ids from 200 up have no band.
    int top = 0;
    if (window <= last_console_window_id)
        top = console_window_table[window].band_height;
    else if (window < 200)
        top = 22;
    const QPoint at(parameter & 0xffff, int((uint32_t(parameter) >> 16) & 0xffff) + top);
    const QEvent::Type type = message == message_pointer_move    ? QEvent::MouseMove
                              : message == message_pointer_press ? QEvent::MouseButtonPress
                                                                 : QEvent::MouseButtonRelease;
    // The keypad modifier marks the event as made from a message, not by the pointer itself.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::KeypadModifier);
    // sendEvent delivers before it returns, which is why the event may live on the stack.
    QApplication::sendEvent(widget, &event);
}

void deliver_command(QWidget* widget, int window, uint16_t code, int parameter) {
    if (window >= 100) {
        // The command interface is looked up on the widget itself, so different widget classes can
        // serve these ids. A widget that does not implement it drops the command.
        if (auto* target = dynamic_cast<WindowCommandTarget*>(widget))
            target->handleWindowMessage(message_command, code, parameter);
        return;
    }
    // Ids below 100 take commands only through a Boxs; another kind of widget ignores them.
    if (auto* box = qobject_cast<Boxs*>(widget)) box->window_proc_entry(message_command, code, parameter);
}

void mark_each(std::initializer_list<int> windows) {
    for (int w : windows) mark_window_dirty(w);
}

}  // namespace

int post_window_message(int window, int message, uint16_t code, int parameter) {
    if (goes_to_global_handler(window)) return global_message(message, code, parameter);
    WindowMessageQueue& q = window_message_queue;
    // One slot stays empty so that read == write can only mean an empty ring. With read at 0 and
    // write at 999, next wraps to 0 and the message is refused, which leaves 999 waiting.
    const uint32_t next = (q.write + 1) % window_ring_slots;
    if (next == q.read) return 1;   // full: dropped, the poster is not told
    q.entries[q.write] = WindowMessage{window, message, code, parameter};
    q.write = next;
    return 1;
}

int send_window_message(int window, int message, uint16_t code, int parameter) {
    if (goes_to_global_handler(window)) return global_message(message, code, parameter);
    // Skips the ring, so a sent message overtakes those already posted for the same window.
    return dispatch_window_message(window, message, code, parameter);
}

int dispatch_window_message(int window, int message, uint16_t code, int parameter) {
    if (goes_to_global_handler(window)) return 1;
    QWidget* widget = window_widget(window);
    // Creation happens before the switch, so the same open command then goes on to the new box
    // through deliver_command.
    if (!widget && message == message_command && code == command_open) widget = create_box_for_window(window);
    if (!widget) return 1;
    switch (message) {
    case message_focus:
        widget->setFocus(Qt::OtherFocusReason);
        // A console window's box also hears it: it comes to the front and loads its soft buttons.
        if (Boxs* box = qobject_cast<Boxs*>(widget); box && window <= last_console_window_id)
            box->window_proc_entry(message_focus, code, parameter);
        break;
    case message_focus_lost:
        if (Boxs* box = qobject_cast<Boxs*>(widget); box && window <= last_console_window_id)
            box->window_proc_entry(message_focus_lost, code, parameter);
        break;
    case message_update:
        // A widget that can compare its shown state is spared the repaint when nothing it shows
        // has changed; other widgets repaint at each update message.
        if (auto* checked = dynamic_cast<ChangeCheckedWidget*>(widget); checked && !checked->shownStateChanged()) break;
        widget->update();
        break;
    case message_close:
        // Closing a console window also has to pass the focus on, while other widgets are just
        // hidden and stay registered.
        if (window <= last_console_window_id)
            close_window_and_refocus(window);
        else
            widget->hide();
        break;
    case message_command:
        deliver_command(widget, window, code, parameter);
        break;
    case message_pointer_move:
    case message_pointer_press:
    case message_pointer_release:
        deliver_pointer(widget, window, message, parameter);
        break;
    default:
        break;
    }
    return 1;
}

int drain_window_messages() {
    WindowMessageQueue& q = window_message_queue;
    // The cap keeps deliveries that post new messages from holding the GUI pass forever. With 450
    // messages waiting and none added, three calls deliver 200, 200 and 50.
    for (int delivered = 0; q.read != q.write && delivered < messages_per_drain; ++delivered) {
        const uint32_t r = q.read;
        q.read = (r + 1) % window_ring_slots;   // before delivering: the delivery may post again
        // Copied out of the ring, so the message being delivered does not depend on what happens
        // to its slot meanwhile.
        const WindowMessage m = q.entries[r];
        if (m.window != 0) dispatch_window_message(m.window, m.message, m.code, m.parameter);
        q.entries[r].window = 0;
    }
    return 1;
}

int queued_window_messages() {
    const WindowMessageQueue& q = window_message_queue;
    // Adding the ring size first keeps the unsigned subtraction from going below zero after a
    // wrap: write 3 and read 998 give (3 + 1000 - 998) % 1000 = 5.
    return int((q.write + window_ring_slots - q.read) % window_ring_slots);
}

void clear_window_messages() {
    // A value-initialised queue has read and write both at 0, which is the empty state.
    window_message_queue = WindowMessageQueue{};
    for (uint16_t& flag : window_dirty_flags) flag = 0;
}

// Ids outside the console windows are ignored, and the id comes back unchanged either way.
int mark_window_dirty(int window) {
    if (window >= 1 && window <= last_console_window_id) window_dirty_flags[window - 1] = 1;
    return window;
}

void mark_all_windows_dirty() {
    for (uint16_t& flag : window_dirty_flags) flag = 1;
}

void mark_data_windows_dirty() {
    mark_each({2, 3, 5, 7, 8, 9, 10, 12, 22, 23, 24, 27, 28, 30, 31, 38, 39, 40});
    // The colour picker is not covered by a mark; it reloads at once through its hook, if one is
    // installed.
    if (auto reload = window_hooks().reload_colour_picker) reload();
}

void mark_windows_14_26_dirty() { mark_each({14, 26}); }

void mark_windows_27_39_40_dirty() { mark_each({27, 39, 40}); }

// A palette or group window changed the programmer: it and the other palette windows redraw at
// once, the windows that show programmer values at the next pass.
void mark_windows_for_change(int window) {
    // A selection set aside for a moment (a linked group's press) is not drawn: the windows
    // redraw on the next pass, with the operator's selection back.
    if (head_selection_saved()) {
        // These are only marked here, because an immediate redraw would show the selection while
        // it is set aside.
        mark_each({5, 8, 9, 10, 28});
    } else {
        if (window >= 1 && window <= last_console_window_id) redraw_window_now(window);
        // The changed window was redrawn just above, so it is skipped here and not refilled twice.
        for (int other : {5, 9, 8, 10})
            if (other != window) redraw_window_now(other);
    }
    mark_each({2, 3, 7, 12, 22, 23, 24, 27, 30, 31, 38, 39, 40});
    if (auto reload = window_hooks().reload_colour_picker) reload();
}

void mark_outputs_windows_dirty() {
    // Only open windows are marked, unlike mark_data_windows_dirty, which also marks closed ones.
    for (int w : {1, 25, 33, 34})
        if (window_item_check(w)) mark_window_dirty(w);
    if (call_hook(SubsystemHook::panel_mode) == panel_mode_with_on_screen_panel)
        if (auto redraw = window_hooks().redraw_on_screen_panel) redraw();
}

int redraw_dirty_windows() {
    for (int id = 1; id <= last_console_window_id; ++id) {
        // A closed window keeps its mark and redraws when it is shown: refilling rows nobody sees
        // costs a walk of the show each time (the CUE window's rows at every step of a chase).
        if (!window_dirty_flags[id - 1] || !window_item_check(id)) continue;
        post_window_message(id, message_command, command_redraw, 0);
        window_dirty_flags[id - 1] = 0;
    }
    return 0;
}

// The open state is not checked here, so a closed window whose widget still exists refills too.
// The mark is cleared before the send, so one made during the redraw survives.
void redraw_window_if_marked(int window) {
    if (window < 1 || window > last_console_window_id || !window_dirty_flags[window - 1]) return;
    window_dirty_flags[window - 1] = 0;
    send_window_message(window, message_command, command_redraw, 0);
}

void redraw_window_now(int window) {
    if (window < 1 || window > last_console_window_id) return;
    if (!window_item_check(window)) {
        window_dirty_flags[window - 1] = 1;
        return;
    }
    // Cleared first, so a mark the redraw itself makes is kept for the next pass.
    window_dirty_flags[window - 1] = 0;
    send_window_message(window, message_command, command_redraw, 0);
}

// Raises the title and refill flags in the window's record, then marks the window so that the next
// pass acts on them. A window without a record is left alone, and 1 is returned regardless.
int invalidate_window(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return 1;
    w->flags |= window_flag_title | window_flag_refill;
    w->rebuilt_count = 0xffffffffu;
    mark_window_dirty(window);
    return 1;
}

void invalidate_all_windows() {
    for (int id = 1; id <= last_console_window_id; ++id) invalidate_window(id);
}

// Ids start at 1, so a spared value of 0 matches no window and all of them hear the command.
// Windows whose widget does not exist are passed over by the dispatcher.
void cancel_all_windows(int spared) {
    for (int id = 1; id <= last_console_window_id; ++id)
        if (id != spared) send_window_message(id, message_command, command_cancel, 0);
}

bool is_execute_window(int window) { return window == 27 || window == 39 || window == 40; }

bool is_outputs_window(int window) { return window == 1 || window == 25 || window == 33 || window == 34; }

int focus_window(int window) {
    if (window < 1 || window >= window_widget_count) return 0;
    QWidget* widget = window_widget(window);
    if (!widget) return 0;
    // The dispatcher sets the focus as well, but the message is still needed: through it a console
    // window's box learns that it has the focus.
    widget->setFocus(Qt::OtherFocusReason);
    send_window_message(window, message_focus, 0, 0);
    return 1;
}

// Qt reports the active top-level window, so only an id whose own widget is top-level can match.
// When a window docked in the panel has the focus, the active window is the main window and the
// result is 0 unless that widget is registered itself.
int active_window_id() {
    const QWidget* active = QApplication::activeWindow();
    if (!active) return 0;
    for (int id = 1; id < window_widget_count; ++id)
        if (window_widget_table[id].data() == active) return id;
    return 0;
}

bool show_window_widget(int window, bool show) {
    // This id stands for no window, so there is nothing to show and the call counts as done.
    if (window == no_current_window_id) return true;
    QWidget* widget = goes_to_global_handler(window) ? nullptr : window_widget(window);
    if (!widget) return false;
    widget->setVisible(show);
    return true;
}

namespace {

void post_updates(int first, int count) {
    for (int id = first; id < first + count; ++id) post_window_message(id, message_update);
}

constexpr int keyboard_dialog = 108;
constexpr int wide_panel_module = 16;

}  // namespace

// Posts repaints for the button and encoder widgets, adding the Halvard strip and the panel
// module's banks only when they are present. An id without a widget costs a ring slot but is
// dropped on delivery.
void redraw_encoder_bank() {
    // The second argument is a count, so this covers ids 400 to 443.
    post_updates(400, 44);
    post_updates(200, soft_button_count);
    if (halvard_layout_active()) post_updates(220, soft_button_count);
    if (call_hook(SubsystemHook::panel_module_detected, wide_panel_module)) {
        post_updates(240, soft_button_count);
        post_updates(700, 8);
    }
    post_window_message(keyboard_dialog, message_update);
}

void update_all_window_widgets() {
    post_updates(1, last_console_window_id);
    redraw_encoder_bank();
    post_updates(300, 10);
    if (layout_buttons_always_active() || halvard_layout_active()) post_updates(500, 12);
}

void refresh_all_windows() {
    if (QWidget* panel = panel_widget()) panel->window()->update();
    // Set before the updates are posted, so the flag is already in each record when the repaints
    // are delivered.
    for (int id = 1; id <= last_console_window_id; ++id) console_window_table[id].rebuild_cells = 1;
    update_all_window_widgets();
}
