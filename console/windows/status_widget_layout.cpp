#include "console/windows/status_widget_layout.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include "console/windows/command_button.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_button.h"
#include "console/windows/window_widgets.h"

int command_line_area_height() {
    const QWidget* line = window_widget(command_button_id);
    return line ? line->height() : 0;
}

int status_area_width() {
    const QWidget* status = window_widget(status_button_id);
    return status ? status->width() : 0;
}

namespace {

bool on_gui_thread() { return !qApp || QThread::currentThread() == qApp->thread(); }

// The widget table belongs to the GUI thread: another thread hands the look-up over with the
// repaint.
void update_on_gui_thread() {
    QMetaObject::invokeMethod(qApp, [] {
        if (QWidget* line = window_widget(command_button_id)) line->update();
    }, Qt::QueuedConnection);
}

}  // namespace

int repaint_command_line() {
    // A layout without a command line leaves the message in its record until one shows it.
    if (panel_metrics.command_width < 2) return 0;
    if (!on_gui_thread()) {
        update_on_gui_thread();
        return 1;
    }
    QWidget* line = window_widget(command_button_id);
    if (!line) return 0;
    line->repaint();
    return 1;
}
