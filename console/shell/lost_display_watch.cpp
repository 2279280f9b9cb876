#include "console/shell/lost_display_watch.h"

#include <QByteArray>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <glib.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* display_connection = nullptr;
void (*lost_handler)() = nullptr;
bool handled = false;

bool connection_broken() { return display_connection && xcb_connection_has_error(display_connection) != 0; }

// Qt's reader thread marks the connection broken before it wakes the event loop, and this source
// is of a higher priority than Qt's own: glib then dispatches it alone in that iteration.
gboolean lost_prepare(GSource*, gint* timeout) {
    *timeout = -1;
    return connection_broken();
}

gboolean lost_check(GSource*) { return connection_broken(); }

gboolean lost_dispatch(GSource*, GSourceFunc, gpointer) {
    if (!handled) {
        handled = true;
        if (lost_handler) lost_handler();
    }
    // Kept, so that Qt's handling never runs while the loop ends.
    return G_SOURCE_CONTINUE;
}

GSourceFuncs lost_funcs = {lost_prepare, lost_check, lost_dispatch, nullptr, nullptr, nullptr};

}  // namespace

bool display_was_lost() { return handled; }

bool watch_for_lost_display(void (*on_lost)()) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    display_connection =
        native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
               : nullptr;
    if (!display_connection) return false;
    lost_handler = on_lost;
    GSource* source = g_source_new(&lost_funcs, sizeof(GSource));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_name(source, "lost display watch");
    // The main thread's event loop runs on glib's default context.
    const bool attached = g_source_attach(source, g_main_context_default()) != 0;
    g_source_unref(source);
    return attached;
}
