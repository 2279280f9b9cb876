#include "console/shell/lost_display_watch.h"

#include <QByteArray>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
// A wait inside the shut-down that spins an event loop of its own gets only this source while the
// connection is broken; past this long it is let go to Qt's handling rather than hang.
constexpr auto nested_wait_limit = std::chrono::seconds(5);

xcb_connection_t* display_connection = nullptr;
void (*lost_handler)() = nullptr;
bool handled = false;
bool in_handler = false;
Clock::time_point nested_since{};

bool connection_broken() { return display_connection && xcb_connection_has_error(display_connection) != 0; }

bool holds_qt_back() {
    if (!connection_broken()) return false;
    if (!in_handler) return true;
    const Clock::time_point now = Clock::now();
    if (nested_since == Clock::time_point{}) nested_since = now;
    return now - nested_since < nested_wait_limit;
}

// Qt's reader thread marks the connection broken before it wakes the event loop, and this source
// is of a higher priority than Qt's own: glib then dispatches it alone in that iteration, and in
// the iterations of any event loop the shut-down spins (Qt's audio input does, when it closes).
gboolean lost_prepare(GSource*, gint* timeout) {
    *timeout = -1;
    return holds_qt_back();
}

gboolean lost_check(GSource*) { return holds_qt_back(); }

gboolean lost_dispatch(GSource*, GSourceFunc, gpointer) {
    if (!handled) {
        handled = true;
        in_handler = true;
        if (lost_handler) lost_handler();
        in_handler = false;
    }
    // Kept, so that Qt's handling never runs while the loop ends.
    return G_SOURCE_CONTINUE;
}

GSourceFuncs lost_funcs = {lost_prepare, lost_check, lost_dispatch, nullptr, nullptr, nullptr};

int (*lost_exit_code)() = nullptr;

// Qt may meet the broken connection first outside the event loop (a flush or a sync inside a
// paint) and end the process with exit(1) there: the shut-down then runs here, on the same thread
// with every object still in place, and the process ends before exit tears the statics down
// under threads still running.
void shut_down_at_exit() {
    if (handled || !connection_broken()) return;
    handled = true;
    in_handler = true;
    if (lost_handler) lost_handler();
    std::fflush(nullptr);
    std::_Exit(lost_exit_code ? lost_exit_code() : 0);
}

}  // namespace

bool display_was_lost() { return handled; }

bool watch_for_lost_display(void (*on_lost)(), int (*exit_code)()) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    display_connection =
        native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
               : nullptr;
    if (!display_connection) return false;
    lost_handler = on_lost;
    lost_exit_code = exit_code;
    std::atexit(&shut_down_at_exit);
    GSource* source = g_source_new(&lost_funcs, sizeof(GSource));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_can_recurse(source, TRUE);
    g_source_set_name(source, "lost display watch");
    // The main thread's event loop runs on glib's default context.
    const bool attached = g_source_attach(source, g_main_context_default()) != 0;
    g_source_unref(source);
    return attached;
}
