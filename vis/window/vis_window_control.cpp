/*
 * Keeps at most one visualiser window and tells the engine whether anyone wants its output.
 * Opening and closing both end in set_window_feeding, which makes the window count at most once in
 * feeders; the console's boxes change the same count through vis_feed_console_output, and
 * post_feed turns it into flag bits for the engine. The window and the box are held in QPointers,
 * which become null when the objects are destroyed.
 */
#include "vis/window/vis_window_control.h"

#include <algorithm>

#include <QApplication>
#include <QPointer>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_tick.h"
#include "core/input/key_codes.h"
#include "core/show/vis_settings_seam.h"
#include "vis/settings.h"
#include "vis/window/vis_window.h"

namespace {

constexpr uint16_t feed_flags = 0x5;        // the console visualiser is open
constexpr double reopen_ticks = 166.6665;   // about 5 s of 30 ms ticks
constexpr uint32_t new_rendering = 0x400;

QPointer<VisWindow> window;
QPointer<QObject> console_box;
uint32_t last_opening = 0;
bool window_feeding = false;
int feeders = 0;   // the window and the console's visualiser boxes that show the console's output

void post_feed() {
    const bool on = feeders > 0;
    // Only the bits of feed_flags change: 0x2 becomes 0x7 while something shows the output and
    // goes back to 0x2 afterwards.
    vis_settings.source_flags = uint16_t(on ? (vis_settings.source_flags | feed_flags) : (vis_settings.source_flags & ~feed_flags));
    engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
}

void set_window_feeding(bool on) {
    // Only a change reaches the count, so showing an open window again, or closing it and then
    // hearing of its destruction, does not count twice. The flags are posted either way.
    if (on != window_feeding) {
        window_feeding = on;
        vis_feed_console_output(on);
    } else {
        post_feed();
    }
}

void hide_console_box() {
    if (console_box) QMetaObject::invokeMethod(console_box.data(), "hideBox");
}

// The console's main window, which the visualiser window belongs to.
QWidget* window_owner() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("CvMainWindow")) return w;
    return nullptr;
}

}  // namespace

void vis_feed_console_output(bool on) {
    // With the window and one box the count is 2, so closing one leaves the feed on. A stop
    // without a start stays at 0.
    feeders = std::max(0, feeders + (on ? 1 : -1));
    post_feed();
}

VisWindow* vis_window() { return window; }

bool vis_window_shown() { return window != nullptr; }

VisWindowHooks& vis_window_hooks() {
    static VisWindowHooks hooks;
    return hooks;
}

void vis_set_console_box(QObject* box) { console_box = box; }

void vis_show_window() {
    const VisWindowHooks& hooks = vis_window_hooks();
    if (hooks.in_wing_mode && hooks.in_wing_mode()) {
        if (window) window->closeOnce();
        set_window_feeding(false);
        if (hooks.open_box) hooks.open_box();
        return;
    }
    hide_console_box();
    if (!window) {
        window = new VisWindow(window_owner());
        const uint32_t now = engine::engine_tick_call_count();
        const Vis::VisWindowGeometry& g = Vis::vis_window_geometry();
        // Unsigned subtraction survives a wrap of the tick count: 100 - 4294967290 gives 106,
        // still a quick reopening. A last_opening of 0 means no window was made yet.
        if (shift_held() || (last_opening != 0 && double(now - last_opening) < reopen_ticks)) window->setGeometry(10, 10, 400, 300);
        else if (g.width && g.height) window->setGeometry(g.x, g.y, g.width, g.height);
        else window->setGeometry(1300, 10, 400, 300);
        // The console's main window does the bookkeeping of a window that went.
        if (QWidget* owner = window_owner())
            QObject::connect(window.data(), SIGNAL(destroyed()), owner, SLOT(HideVis()));
        else
            QObject::connect(window.data(), &QObject::destroyed, &vis_window_closed);
        window->show();
        last_opening = now;
    }
    set_window_feeding(true);
}

void vis_close_window() {
    if (window) window->closeOnce();
    hide_console_box();
    set_window_feeding(false);
}

void vis_window_closed() { set_window_feeding(false); }

void vis_reset_window_position() {
    Vis::VisWindowGeometry& g = Vis::vis_window_geometry();
    // The size must not be 0, or the next opening would take the fallback place at (1300, 10).
    g = {0, 0, 400, 300};
    if (window) window->resetGeometry();
}

void vis_show_old_window() {
    if (window) return;
    vis_get_settings()->setRenderOption(new_rendering, false);
    vis_show_window();
}
