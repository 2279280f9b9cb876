/*
 * Decides which parent widget holds a console window and which screen and position a dragged
 * window lands on, and turns touches into Qt mouse events. Placement moves the widget between the
 * panel, a monitor container and a top-level window, then records the state, the screen and the
 * title band height that pointer delivery relies on. A drop first converts the point to
 * coordinates within one screen's window area, then to a position code, and lastly places the
 * window from its changed record. The panel and monitor containers must be registered beforehand;
 * without them, placement falls back to the parent a window has or to a top-level window.
 */
#include "console/windows/window_placement.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

// Indexed by window id directly, so entry 0 is unused. The value 0 means both in the panel and not
// placed since a reset.
int32_t window_placement_state[43];
// The screen of each window's last placement, by window id; place_window_widget reads it to tell
// whether a window has ever left screen 0.
int32_t window_screen_memory[740];
uint16_t dragged_window_id = 0;
uint16_t execute_only_mode = 0;

namespace {

constexpr int frame_title_height = 22;
constexpr int halvard_screen_width = 1920;

// Guarded pointers: a destroyed panel or container reads as null, and the callers then take the
// same path as when none was registered.
QPointer<QWidget> the_panel;
QPointer<QWidget> monitor_containers[screen_table_size];

// The pointer state of the last touch; no first touch counts as unchanged.
int last_touch_state = 65535;

// Reparents only when the widget is not already there: setParent hides it and resets its flags.
// Without a panel (none registered yet) a window stays with the parent it has.
void move_widget_to(QWidget* widget, QWidget* parent, bool top_level) {
    // The parent alone does not settle it, since a top-level window can have the panel as its
    // parent too; the window flag tells the two cases apart.
    const bool is_top_level = widget->windowFlags().testFlag(Qt::Window);
    if (!parent && !top_level) parent = widget->parentWidget();
    if (widget->parentWidget() != parent || is_top_level != top_level)
        widget->setParent(parent, top_level ? Qt::Window : Qt::Widget);
    // Needed after a reparent, because setParent leaves the widget hidden.
    widget->show();
}

// Pointer messages add this height to their y, so it has to match the frame the window has under
// its new parent.
void set_band(int id, int height) {
    if (ConsoleWindow* w = console_window(id)) w->band_height = uint16_t(height);
}

}  // namespace

void set_panel_widget(QWidget* panel) { the_panel = panel; }
QWidget* panel_widget() { return the_panel.data(); }

void set_monitor_container(int monitor, QWidget* container) {
    if (monitor >= 0 && monitor < screen_table_size) monitor_containers[monitor] = container;
}

QWidget* monitor_container(int monitor) {
    if (monitor < 0 || monitor >= screen_table_size) return nullptr;
    return monitor_containers[monitor].data();
}

int show_main_window(int flag) {
    // The panel is a child, so window() climbs to the top-level window that contains it.
    if (QWidget* panel = panel_widget()) panel->window()->setVisible(flag != 0);
    return 1;
}

// Tries a monitor container first when floating is asked for, and otherwise uses the panel or a
// top-level window. Being in the panel is state 0, the same value as a missing widget, so a caller
// that must tell them apart has to check the widget itself.
int place_window_widget(int id, bool floating, int screen) {
    QWidget* widget = window_widget(id);
    if (!widget || id < 1 || id > last_console_window_id) return 0;
    const int memory_screen = std::clamp(screen, 0, 739);
    if (halvard_layout_active() && screen == 0) {
        // With the Halvard layout, a window already remembered on screen 0 is left where it is.
        // One remembered on screen 2 has its floating request dropped and goes back into the
        // panel, with memory 0 and a band of 22.
        if (window_screen_memory[id] == 0) return 1;
        floating = false;
    } else if (floating) {
        if (QWidget* container = monitor_container(screen)) {
            // A monitor window's box container takes the window in itself.
            if (container->metaObject()->indexOfSlot("addWindow(int)") >= 0) {
                // A direct connection runs the slot before this call returns, so the window is
                // already in its container when it is shown.
                QMetaObject::invokeMethod(container, "addWindow", Qt::DirectConnection, Q_ARG(int, id));
                widget->show();
            } else {
                move_widget_to(widget, container, false);
            }
            window_screen_memory[id] = memory_screen;
            window_placement_state[id] = window_placement_monitor;
            set_band(id, frame_title_height);
            return window_placement_state[id];
        }
    }
    // Without a monitor window a floating window becomes a top-level window of its own.
    move_widget_to(widget, panel_widget(), floating);
    window_screen_memory[id] = memory_screen;
    window_placement_state[id] = floating ? window_placement_floating : window_placement_panel;
    // A top-level window has no title band of this layer's own, so pointer messages for it are not
    // shifted down.
    set_band(id, floating ? 0 : frame_title_height);
    return window_placement_state[id];
}

int attach_window_widget(int id, bool external, int monitor) {
    if (!external) {
        // Checked here because place_window_widget returns 0 for a window placed in the panel,
        // which would look like a failure.
        if (!window_widget(id)) return 0;
        place_window_widget(id, false, 0);
        return 1;
    }
    // Refused up front; without a container, place_window_widget would make the window top-level
    // instead of attaching it to a monitor.
    if (!monitor_container(monitor)) return 0;
    return place_window_widget(id, true, monitor) == window_placement_monitor ? 1 : 0;
}

void collapse_windows(int flag) {
    for (int id = 1; id <= last_console_window_id; ++id) {
        const ConsoleWindow& w = console_window_table[id];
        QWidget* widget = window_widget(id);
        // Closed windows and those without a live widget are skipped, so folding never opens
        // anything.
        if (!(w.state & window_shown) || !widget) continue;
        if (flag == 1)
            widget->setFixedSize(widget->width(), frame_title_height);
        else
            place_window(id);
    }
    if (QWidget* panel = panel_widget()) panel->window()->update();
}

// Finds the first fifth and the first quarter whose far edge lies beyond the point. In an area of
// 1000 by 800, the point (450, 100) is in column 2 and row 0, which gives code 1, and (100, 700)
// gives code 12. The two middle rows share codes 3, 0 and 4 in the inner columns.
int position_code_at(int x, int y, int g, int h) {
    static constexpr int codes[4][5] = {
        {9, 5, 1, 6, 13},
        {10, 3, 0, 4, 14},
        {11, 3, 0, 4, 15},
        {12, 7, 2, 8, 16},
    };
    // Starting at the last column, and likewise at the last row below, keeps a point past the
    // right or bottom edge in the outermost cell; a negative coordinate falls into the first.
    int column = 4;
    for (int c = 1; c <= 4; ++c)
        if (x < c * g / 5) {
            column = c - 1;
            break;
        }
    int row = 3;
    for (int r = 1; r <= 3; ++r)
        if (y < r * h / 4) {
            row = r - 1;
            break;
        }
    return codes[row][column];
}

bool drop_dragged_window() {
    if (dragged_window_id == 0) return false;
    QWidget* panel = panel_widget();
    const QPoint global = QCursor::pos();
    // Without a panel the desktop position is used unchanged.
    const QPoint local = panel ? panel->window()->mapFromGlobal(global) : global;
    return drop_dragged_window_at(local.x(), local.y());
}

bool drop_dragged_window_at(int x, int y) {
    const int id = dragged_window_id;
    if (id == 0) return false;
    // Restores windows that were folded during the drag, and does so even when the drop turns out
    // to change nothing.
    collapse_windows(0);
    ConsoleWindow* w = console_window(id);
    if (!w) {
        dragged_window_id = 0;
        return false;
    }
    const PanelMetrics& m = panel_metrics;
    const ScreenEntry& second = screen_table[1];
    // The target screen and the width and height of its window area; x and y are shifted below to
    // count from that area's corner.
    int e = 0, g = m.window_area_width, h = m.window_area_height;
    auto onto_panel = [&] {
        e = 0;
        g = m.window_area_width;
        h = m.window_area_height;
        // Takes off the panel's offset together with the encoder column and button row, which are
        // not part of the window area.
        x -= m.origin_x + m.left_encoder_width;
        y -= m.origin_y + m.button_row_height;
    };
    auto onto_second_halvard_screen = [&] {
        e = 1;
        g = second.width;
        // The button row and lower row take their share of the second screen's height, so
        // positions are quarters of what remains between them.
        h = second.height - m.button_row_height - m.lower_row_height;
        y -= m.button_row_height;
    };
    if (!halvard_layout_active()) {
        // The edge itself still belongs to the panel: x = 1920 stays there, while x = 2000 becomes
        // 80 on the second screen.
        if (x > halvard_screen_width) {
            e = 1;
            g = second.width;
            h = second.height;
            x -= halvard_screen_width;
        } else {
            onto_panel();
        }
    } else if (m.origin_x != 0) {
        // The panel is on the right-hand screen.
        if (x > halvard_screen_width)
            onto_panel();
        else
            onto_second_halvard_screen();
    } else if (x > halvard_screen_width) {
        onto_second_halvard_screen();
        // Here the second screen lies to the right, so its own x starts at the panel screen's
        // width. In the branch above it is the left one and x needs no shift.
        x -= halvard_screen_width;
    } else {
        onto_panel();
    }

    const int code = position_code_at(x, y, g, h);
    // On the same screen an unchanged position ends the drag without a move. On a different screen
    // the window counts as moved even when the position code is the same.
    if (e == w->screen) {
        if (code == w->position) {
            dragged_window_id = 0;
            return false;
        }
        set_window_position(id, code);
    } else {
        set_window_screen(id, e);
        // Compared after the screen change, so it tests the position that set_window_screen leaves
        // in the record.
        if (code != w->position) set_window_position(id, code);
    }
    place_window(id);
    mark_window_dirty(id);
    dragged_window_id = 0;
    return true;
}

int find_window_on_screen(int entry, bool monitor_windows) {
    if (entry < 0 || entry > 7) return 0;
    // The walk starts at the current window and follows the next links, so the first match is the
    // one nearest the front.
    for (const ConsoleWindow* w = console_window(current_window_id()); w; w = w->next) {
        if (!(w->state & window_shown)) continue;
        if (((w->state & window_off_main_screen) != 0) != monitor_windows) continue;
        if (monitor_for_screen(w->screen) == entry) return w->id;
    }
    return 0;
}

namespace {

// The monitor a bank of soft buttons or encoders shows on; -1 for none.
int bank_monitor(int id) {
    const SoftButton* b = soft_button_widget(id);
    return b ? b->monitor : -1;
}

}  // namespace

// A wing's encoder bank (700) or the Halvard top strip (220) on a monitor serves the front window
// of that monitor, so that window hears the focus too and loads its legends there.
void refresh_window_focus() {
    constexpr int wide_panel_module = 16;
    ConsoleWindow* current = console_window(current_window_id());
    // Nothing is sent when there is no current window or the encoder mode option is set.
    if (!current || setup_value(opt_encoder_mode) != 0) return;
    const bool module = call_hook(SubsystemHook::panel_module_detected, wide_panel_module) != 0;
    const bool halvard = halvard_layout_active();
    if (!module && !halvard) {
        notify_window_focus(current->id);
        return;
    }
    if (module) {
        if (const int m = bank_monitor(700); m >= 0) {
            const int w = find_window_on_screen(m, true);
            if (w == current->id) {
                // The monitor's bank already serves the current window, so the panel's front
                // window is notified as well.
                if (const int panel = find_window_on_screen(0, false)) notify_window_focus(panel);
            } else if (w) {
                notify_window_focus(w);
            }
        }
    }
    if (halvard) {
        if (const int m = bank_monitor(220); m > 0) {
            const int w = find_window_on_screen(m, true);
            if (w && w != current->id) notify_window_focus(w);
        }
        // When the current window is beyond screen 1, the nearest shown window behind it on screen
        // 0 or 1 also hears the focus.
        if (current->screen > 1) {
            for (const ConsoleWindow* w = current->next; w; w = w->next) {
                if (w->screen > 1 || !(w->state & window_shown)) continue;
                notify_window_focus(w->id);
                break;
            }
        }
    }
    if (module) {
        for (int id = 1; id <= last_console_window_id; ++id) {
            ConsoleWindow& w = console_window_table[id];
            if (!(w.state & window_shown)) continue;
            // The titles are flagged before the repaint is requested, so the repaint finds the
            // flag set.
            w.flags |= window_flag_title;
            update_window_widget(id);
        }
    }
    // The current window is notified last, after the other windows that share the focus.
    notify_window_focus(current->id);
}

void inject_pointer(int x, int y, int pressed) {
    const QPoint global(x, y);
    QWidget* widget = qApp ? QApplication::widgetAt(global) : nullptr;
    if (!widget) {
        // The state is remembered even where no widget lies under the touch, so the next touch is
        // compared with this one and not with an older one.
        last_touch_state = pressed;
        return;
    }
    const QPoint local = widget->mapFromGlobal(global);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const bool shift = shift_held();
    if (ctrl_held()) {
        modifiers = Qt::ControlModifier;
        if (shift) modifiers |= Qt::ShiftModifier;
    } else if (shift) {
        modifiers = Qt::ShiftModifier;
    }
    auto post = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Posted events are delivered later and Qt deletes them afterwards, so they must come from
        // the heap.
        QCoreApplication::postEvent(widget, new QMouseEvent(type, local, global, button, buttons, modifiers));
    };
    // The change of state picks the event. Starting from 65535, the states 1, 1, 0 give a plain
    // move and a press, then a move with the button held, then a release.
    if (pressed == last_touch_state) {
        post(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    } else if (pressed == 1) {
        // The plain move first brings the pointer to the touched spot, since a finger arrives
        // without the hovering a mouse would have done.
        post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        post(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    } else if (pressed == 0) {
        post(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }
    last_touch_state = pressed;
}

int inject_monitor_touch(int source, int x, int y, int pressed) {
    const ScreenEntry* screen = screen_of_touch_monitor(source);
    if (!screen) return 0;
    // Touches count from their own screen's corner: on a screen at desktop x 1920, a touch at x =
    // 10 is injected at 1930.
    inject_pointer(screen->x + x, screen->y + y, pressed);
    return 1;
}

// The registered panel and monitor containers are kept, and no widget is moved; only the
// remembered state goes back to its start values.
void reset_window_placement() {
    std::fill(std::begin(window_placement_state), std::end(window_placement_state), 0);
    std::fill(std::begin(window_screen_memory), std::end(window_screen_memory), 0);
    dragged_window_id = 0;
    execute_only_mode = 0;
    last_touch_state = 65535;
}
