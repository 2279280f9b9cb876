/*
 * Joins each record-drawn console window to a Qt widget: the widget carries focus, timers and the
 * progress overlay, while title, state bits, cells and callbacks live in the window's record.
 * Construction resets the record, lets the window's type fill it in and only then sizes the cells.
 * Messages and commands go to the record's window procedure when it has one, else to the virtual
 * method of the widget. The free functions work by window id and look the widget up themselves, so
 * showing, raising and retitling keep record, widget and window list in step.
 */
#include "console/windows/boxs.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/qt_box.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_sources.h"
#include "core/input/shell_state.h"

namespace {

const char default_overlay_text[] = "Please wait...";

// Windows whose types keep a word per DMX channel beside their record.
bool needs_channel_buffer(int id) {
    return id == 1 || id == 3 || id == 12 || id == 25 || id == 31 || id == 33 || id == 34;
}

// Runs the type initialiser of the window id; the types of the other subsystems add theirs here
// as they are built.
void init_window_type(ConsoleWindow& window, int id) {
    // A registered initialiser does the whole job; the fallbacks below run only for an id without
    // one.
    if (WindowTypeInit init = registered_window_type(id)) return init(id);
    if (id == 37) std::snprintf(window.type_name, sizeof window.type_name, "%s", "MEDIA PLAYER");
    // The Qt-drawn windows: a plain box standing in for one shows only the notice in its title.
    if (is_qtbox_window(id)) init_qtbox_window(window);
}

// A text cut to its buffer may end inside a UTF-8 character; that character is dropped whole.
void cut_partial_character(char* text) {
    // Steps back over continuation bytes to the last lead byte and checks that its character fits.
    // A text ending in C3 alone needs 2 bytes and has 1, so C3 is dropped; one ending in C3 A9 is
    // left as it is.
    const size_t length = std::strlen(text);
    if (length == 0) return;
    size_t start = length - 1;
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    const uint8_t lead = uint8_t(text[start]);
    const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start + needed > length) text[start] = 0;
}

}  // namespace

// Null also when the window's widget is of a class not derived from Boxs, so the functions below
// that start with this lookup do nothing for such a window.
Boxs* window_box(int id) {
    if (id < 1 || id >= console_window_count) return nullptr;
    return qobject_cast<Boxs*>(window_widget(id));
}

// The id indexes the table unchecked, so the caller must pass a valid one. The caption is set here
// from the type name because create_box_for_window registers the widget only after construction,
// and set_window_title cannot find this box before that.
Boxs::Boxs(QWidget* parent, int id)
    : QWidget(parent, Qt::WindowFlags()),
      window(console_window_table[id]),
      windowId(id),
      overlayText(QString::fromLatin1(default_overlay_text)) {
    init_window_record();
    setWindowTitle(QString::fromUtf8(window.type_name));
    setContentsMargins(2, 22, 4, 4);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    grabGesture(Qt::PanGesture, Qt::GestureFlags());
}

// Returns 0 when the cells or the channel buffer cannot be allocated, else 1; the constructor does
// not look at the result.
int Boxs::init_window_record() {
    ConsoleWindow& w = window;
    w.id = uint16_t(windowId);
    w.kind = 2;
    w.flags = 0;
    w.title_height = 0;
    w.band_height = 22;
    // Added to the state rather than assigned, so the other state bits survive when a box is made
    // again for the same window.
    w.state |= 0x8;
    w.paintTitle = nullptr;
    ConsoleWindowCallbacks& c = w.callbacks;
    c.itemText = nullptr;
    c.windowProc = nullptr;
    c.recordItem = nullptr;
    c.setItem = nullptr;
    c.moveItem = nullptr;
    c.copyItem = nullptr;
    c.removeItem = nullptr;
    c.selectItem = nullptr;
    c.mode8Item = nullptr;
    c.includeItem = nullptr;
    c.editPrompt = nullptr;
    c.spareHook = nullptr;
    c.runAction = nullptr;
    c.helpTopic = nullptr;
    w.drawn_first = w.drawn_end = w.drawn_count = 0;
    w.row_height_nominal = w.row_height = 39;
    std::memset(w.cell_frame, 0, sizeof w.cell_frame);
    const uint16_t box_columns = panel_metrics.default_columns;
    w.nominal_columns = w.box_columns = box_columns;
    // Whole-number division: an area 1000 wide in 16 columns gives 62 each. With no columns the
    // width is 0, which avoids dividing by zero.
    const uint16_t column_width = box_columns ? uint16_t(panel_metrics.window_area_width / box_columns) : 0;
    for (int k = 0; k < 1024; ++k) w.column_min_widths[k] = w.column_widths[k] = column_width;
    w.columns = 1;
    w.rows = w.rebuilt_count = w.first_item = w.cursor = 0;
    w.first_column = w.frozen_columns = 0;
    w.cell_count = 0;
    w.range_anchor = w.range_end = 0;
    w.previous_position = 2;
    w.saved_position = 0;
    w.drag_item = w.click_item = w.resume_item = 0xFFFF;
    for (int k = 0; k < 128; ++k) w.column_flags[k] = 1;
    w.next = w.opened_from = nullptr;
    w.view_index = 0;
    // A Qt-drawn window reads its parameters back when its box is made again.
    if (!is_qtbox_window(windowId)) std::memset(&w.layout_params, 0, sizeof w.layout_params);
    w.title[0] = w.message[0] = w.background[0] = 0;

    // Must come after the defaults above, which would overwrite what the type sets, and before the
    // steps below, which read its name, position, client size, kind and row height.
    init_window_type(w, windowId);

    set_window_title(windowId, w.type_name);
    set_window_position(windowId, w.position);
    w.frame_width = w.client_width;
    w.frame_height = w.client_height;

    // Sizes the cells when the type gave no count. For kind 1, a client height of 400 with no
    // title and rows of 39 holds 10 rows, so 2 columns make 20 cells. The max with 0 matters
    // because a negative row count would turn into a huge unsigned one. The default kind 2 keeps 0
    // and allocates nothing here.
    if (w.cell_count == 0 && w.row_height_nominal != 0) {
        if (w.kind == 1 || (w.kind == 0 && w.item_count == 0))
            w.cell_count = uint32_t(std::max(0, (int(w.client_height) - int(w.title_height)) / w.row_height_nominal)) *
                           w.columns;
        else if (w.kind == 0)
            w.cell_count = uint32_t(w.visible_rows) * w.columns;
    }
    if (w.cell_count != 0) {
        // A box made again for the window starts from fresh cells.
        const uint32_t count = w.cell_count;
        // Pointer and count are cleared together with the block, so a failed allocation does not
        // leave the record pointing at freed cells.
        std::free(w.cells);
        w.cells = nullptr;
        w.cell_count = 0;
        if (!allocate_window_cells(windowId, count)) return 0;
        redraw_window(windowId, true);
        // Checked again because the redraw can build the cells anew.
        if (w.cells != nullptr && w.cell_count != 0) w.cells[0].cell_flags |= 0x4;
    }
    if (needs_channel_buffer(windowId)) {
        std::free(w.type_buffer);
        // One zeroed 32-bit word per channel; the buffer of an earlier box is freed first, so its
        // values do not carry over.
        w.type_buffer = std::calloc(console_channel_count(), sizeof(uint32_t));
        return w.type_buffer != nullptr ? 1 : 0;
    }
    return 1;
}

// Virtual operations: the record's callback where it has one, else nothing.
int Boxs::refreshItems() {
    // Returns 0 whether or not a callback ran, unlike recordItem, setItem, removeItem and
    // selectItem, which hand back the callback's own result.
    if (window.callbacks.refreshItems) window.callbacks.refreshItems(windowId);
    return 0;
}
int Boxs::itemText(int item, WindowCell& cell) {
    if (window.callbacks.itemText) window.callbacks.itemText(windowId, item, &cell);
    return 0;
}
int Boxs::setView(uint16_t view, int argument) {
    if (window.callbacks.setView) window.callbacks.setView(windowId, view, argument);
    return 0;
}
int Boxs::encoderTurned(int) { return 0; }
// Goes straight to the callback with the item as parameter. Without a callback nothing happens;
// the virtual windowProc is not tried.
int Boxs::itemCommand(int item) {
    if (window.callbacks.windowProc) window.callbacks.windowProc(windowId, 273, 303, item);
    return 0;
}
int Boxs::encoderNotify(int) { return 0; }
int Boxs::windowNotify() { return 0; }
// An override in a derived class is reached from the dispatchers here only when the record has no
// callback, since they test the callback first.
int Boxs::windowProc(int message, uint16_t code, int parameter) {
    if (window.callbacks.windowProc) window.callbacks.windowProc(windowId, message, code, parameter);
    return 0;
}
int Boxs::recordItem(int item) { return window.callbacks.recordItem ? window.callbacks.recordItem(windowId, item) : 0; }
int Boxs::setItem(int item) { return window.callbacks.setItem ? window.callbacks.setItem(windowId, item) : 0; }
int Boxs::moveItem(int, int) { return 0; }
int Boxs::copyItem(int, int) { return 0; }
int Boxs::removeItem(int item) { return window.callbacks.removeItem ? window.callbacks.removeItem(windowId, item) : 0; }
int Boxs::selectItem(int item) { return window.callbacks.selectItem ? window.callbacks.selectItem(windowId, item) : 0; }
int Boxs::mode8Item(int, int) { return 0; }
int Boxs::includeItem(int) { return 0; }
int Boxs::editPrompt(int*, char*, void*, int*, int*, int*, char*) { return 0; }
int Boxs::reservedOp1(int, int, int) { return 0; }
int Boxs::reservedOp2(int, int, int, int) { return 0; }
int Boxs::helpTopic(char*) { return 0; }

void Boxs::send_focus_to_procedure(int code, int parameter) {
    if (window.callbacks.windowProc)
        window.callbacks.windowProc(windowId, 7, code, parameter);
    else
        windowProc(7, uint16_t(code), parameter);
}

// Takes the focus mark from every other window and repaints those that had it.
static void clear_other_focus(int id) {
    // Entry 0 is passed over, as ids start at 1. A window without a Boxs loses its mark too; only
    // its repaint falls away.
    for (int other = 1; other < console_window_count; ++other) {
        if (other == id || !(console_window_table[other].state & 0x4)) continue;
        console_window_table[other].state &= ~0x4;
        console_window_table[other].flags |= 0x1;
        update_window_widget(other);
    }
}

// The redraw and the cursor and window keys are the framework's; every other command goes to the
// window procedure.
void Boxs::run_window_command(uint16_t code, int parameter) {
    if (window_handles_command(windowId, code, parameter)) {
        window_command(windowId, 273, code, parameter);
    } else if (window.callbacks.windowProc) {
        window.callbacks.windowProc(windowId, 273, code, parameter);
    } else {
        windowProc(273, code, parameter);
    }
}

// Handles commands (273), focus gained (7) and focus lost (8); other messages are dropped.
void Boxs::window_proc_entry(int message, int code, int parameter) {
    switch (message) {
    case 273:
        run_window_command(uint16_t(code), parameter);
        return;
    case 7: {
        // A locked desk keeps its focus marks.
        if (desk_locked) return;
        if (current_window_id() != windowId) window_list_push_front(windowId);
        // Bit 0x100 is set by the first showing in set_window_visible, so a window that was never
        // shown is not told of focus.
        if (window.state & 0x100) send_focus_to_procedure(uint16_t(code), parameter);
        window.flags |= 0x1;
        window.state |= 0x4;
        // A one-time mark: it suppresses this one repaint and is cleared, while the focus mark set
        // above stays.
        if (window.state & 0x10) {
            window.state &= ~0x10;
            return;
        }
        post_window_update(windowId);
        return;
    }
    case 8:
        if (desk_locked) return;
        window.state &= ~0x4;
        post_window_update(windowId);
        return;
    default:
        return;
    }
}

// Does nothing under flag 0x200. A window that is already current only gets bit 0x20, with no
// command, focus message or repaint.
void Boxs::activate() {
    if (window.flags & 0x200) return;
    if (current_window_id() == windowId) {
        window.state |= 0x20;
        return;
    }
    // Moved to the front of the list first, so the handlers called by the next two steps already
    // find it there.
    window_list_push_front(windowId);
    send_window_message(windowId, 273, 302, 0);
    if (window.state & 0x100) send_focus_to_procedure(0, 0);
    clear_other_focus(windowId);
    window.repaint_all = 1;
    window.state |= 0x4;
    if (window.state & 0x10) {
        window.state &= ~0x10;
        return;
    }
    update();
}

// Passing 0 rather than 0x100 means that a QtBox is also asked to delete itself, not just hidden.
void Boxs::hide_window() {
    set_window_screen(windowId, 0);
    set_window_visible(windowId, 0);
}

void Boxs::setOverlayText(const QString& text) {
    // An empty text brings back the default wording, so the overlay cannot be left without a
    // message.
    overlayText = text.isEmpty() ? QString::fromLatin1(default_overlay_text) : text;
}

void Boxs::start_progress_overlay() {
    // A second start would overwrite the id of the running timer, which could then no longer be
    // killed.
    if (overlayOn) return;
    overlayOn = true;
    overlayTimer = startTimer(20, Qt::CoarseTimer);
    invalidate_window(windowId);
    update();
}

void Boxs::stop_progress_overlay() {
    if (!overlayOn) return;
    killTimer(overlayTimer);
    // Zero stands for no timer, which timerEvent tests before comparing ids. The bar's position is
    // kept, so the next overlay goes on from there.
    overlayTimer = 0;
    overlayOn = false;
    invalidate_window(windowId);
}

void Boxs::timerEvent(QTimerEvent* event) {
    if (overlayTimer != 0 && event->timerId() == overlayTimer) {
        // The position climbs by 2 every 20 ms from -50 to 200, and the step to 202 wraps it back
        // to -50. A full sweep is 126 ticks, about 2.5 s.
        overlayPos += 2;
        if (overlayPos > 200) overlayPos = -50;
        update();
    } else if (windowTimer != 0 && event->timerId() == windowTimer) {
        // The window's own timer arrives as command 323, so it takes the same route as any other
        // command.
        run_window_command(323, 0);
    }
}

void Boxs::paint_overlay(QPainter& painter) {
    const int w = window.client_width, h = window.height;
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w, window.client_height)), scheme_colour(SchemeRole::background));
    painter.setPen(scheme_colour(SchemeRole::text));
    painter.drawText(QRect(QPoint(0, h / 2 - 100), QPoint(w - 1, h / 2 - 51)), Qt::AlignCenter, overlayText);
    // QRect includes both corner points, so the track is 200 wide and 15 high, centred across the
    // window.
    const QRect track(QPoint(w / 2 - 100, h / 2 - 50), QPoint(w / 2 + 99, h / 2 - 36));
    painter.fillRect(track, QColor(50, 50, 50));
    const int p = overlayPos;
    const int left = p >= 0 ? track.left() + p : track.left();
    // A block 50 wide slides through the track and is clipped at both ends. At position -30 the
    // first 20 pixels show at the left edge, at 100 all 50 show, and at 180 the last 20 show at
    // the right edge.
    const int width = p < 0 ? p + 50 : (p >= 151 ? 200 - p : 50);
    painter.fillRect(QRect(left, track.top(), width, track.height()), Qt::blue);
    window.repaint_all = 0;
}

void Boxs::closeEvent(QCloseEvent* event) {
    // Window 27 is not closed by Qt: its procedure gets message 16 and decides, and ignoring the
    // event keeps the widget open meanwhile.
    if (windowId == 27) {
        send_window_message(27, 16, 0, 0);
        event->ignore();
        return;
    }
    event->accept();
}

void Boxs::showEvent(QShowEvent*) {}
void Boxs::hideEvent(QHideEvent*) {}

// A null text counts as empty, and the result is 1 even for an id out of range.
int set_window_title(int id, const char* text) {
    if (id < 1 || id >= console_window_count) return 1;
    ConsoleWindow& w = console_window_table[id];
    char copy[200];
    // Working on a local copy lets the caller pass the record's own title. At most 199 bytes are
    // kept, and a character split by that cut is then removed.
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    cut_partial_character(copy);
    // The comparison ignores case, so a title that differs only in capitals leaves the stored one
    // in place.
    if (strcasecmp(copy, w.title) != 0) {
        std::memcpy(w.title, copy, sizeof copy);
        // A new title may mean new rows: the next redraw builds the cells again.
        w.rebuilt_count = 0xffffffffu;
        w.flags |= 0x1;
    }
    // Many windows write their record's title before handing it here; the widget's own title
    // (the caption of a window placed outside the panel) follows the record either way, and a
    // caption that has not followed yet is painted again.
    Boxs* box = window_box(id);
    // Read back from the record, not from the text passed in, so the caption matches what the
    // record really holds.
    const QString title = QString::fromUtf8(w.title);
    if (box && box->windowTitle() != title) {
        box->setWindowTitle(title);
        w.flags |= 0x1;
    }
    return 1;
}

// Values 0 and 0x100 hide the window and take it off the list; any other value shows it. The
// result is 0 when there is no Boxs or when showing is refused.
int set_window_visible(int id, int how) {
    Boxs* box = window_box(id);
    if (box == nullptr) return 0;
    ConsoleWindow& w = console_window_table[id];
    if (how == 0 || how == 0x100) {
        w.state &= ~(0x1 | 0x200);
        box->hide();
        window_list_remove(id);
        if (how == 0)
            if (auto* qt_box = qobject_cast<QtBox*>(box)) qt_box->requestDelete(1000);
        return 1;
    }
    // In execute-only mode window 27 alone may still be shown; hiding has already been dealt with
    // above and stays possible for all.
    if (execute_only_mode != 0 && id != 27) return 0;
    w.state |= 0x1;
    w.state &= ~0x200;
    w.rebuilt_count = 0xffffffffu;
    box->show();
    raise_window(id);
    // Runs on the first showing only: the bit stays set through later hiding, so the window is not
    // placed again from here.
    if (!(w.state & 0x100)) {
        w.state |= 0x100;
        place_window(id);
    }
    // A window shown draws its rows on the next pass, also one whose box had no room for cells
    // when it was made (its first redraw lays them out). A redraw it missed while closed runs
    // now, before its first paint.
    if (id >= 1 && id <= last_console_window_id && window_dirty_flags[id - 1]) redraw_window_now(id);
    mark_window_dirty(id);
    return 1;
}

int raise_window(int id) {
    Boxs* box = window_box(id);
    if (box == nullptr) return 0;
    ConsoleWindow& w = console_window_table[id];
    w.repaint_all = 1;
    box->setFocus(Qt::OtherFocusReason);
    box->raise();
    window_list_push_front(id);
    if (halvard_layout_active()) close_covered_media_player();
    // The mark is taken from the others before this window gets it, so one window at a time shows
    // focus.
    clear_other_focus(id);
    w.state |= 0x4;
    refresh_window_focus();
    update_window_soft_buttons();
    return 1;
}

void notify_window_focus(int id) {
    if (window_box(id) == nullptr || !(console_window_table[id].state & 0x100)) return;
    call_window_procedure(id, 7, 0, 0);
}

// The callback is called even when the window has no widget; the widget is needed only for the
// virtual fallback.
void call_window_procedure(int id, int message, uint16_t code, int parameter) {
    if (id < 1 || id >= console_window_count) return;
    const ConsoleWindow& w = console_window_table[id];
    if (w.callbacks.windowProc)
        w.callbacks.windowProc(id, message, code, parameter);
    else if (Boxs* box = window_box(id))
        box->windowProc(message, code, parameter);
}

int update_window_widget(int id) {
    Boxs* box = window_box(id);
    if (box == nullptr) return 0;
    // Only schedules a paint; Qt merges several requests made before the event loop runs again.
    box->update();
    return 1;
}

// A window has one timer at most. While it runs, another start returns 0 and leaves the interval
// alone, so changing the interval takes a stop first.
int start_window_timer(int id, int milliseconds) {
    Boxs* box = window_box(id);
    if (box == nullptr || box->windowTimer != 0) return 0;
    box->windowTimer = box->startTimer(milliseconds, Qt::CoarseTimer);
    return box->windowTimer;
}

int stop_window_timer(int id) {
    Boxs* box = window_box(id);
    if (box == nullptr || box->windowTimer == 0) return 0;
    box->killTimer(box->windowTimer);
    // Clearing the id is what lets start_window_timer accept a new timer.
    box->windowTimer = 0;
    return 1;
}
