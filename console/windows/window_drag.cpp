/*
 * Moves a dragged window's widget with the pointer through an event filter on the whole
 * application. Starting copies dragged_window_id into the follower, installs the filter and
 * collapses the windows; ending undoes these steps and places the widget from its record, which
 * the drag itself never changes.
 */
#include "console/windows/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "console/windows/window_geometry.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

namespace {

// Watches every pointer move of the application while a drag runs, whichever widget has the grab.
class DragFollower : public QObject {
public:
    explicit DragFollower(QObject* parent) : QObject(parent) {}
    int id = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event is passed on afterwards, so the widget under the pointer still gets its move.
        if (event->type() == QEvent::MouseMove && id != 0) follow(static_cast<QMouseEvent*>(event)->globalPos());
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(const QPoint& global) {
        QWidget* widget = window_widget(id);
        const ConsoleWindow* w = console_window(id);
        if (!widget || !w) return;
        const QPoint grip(w->press_x, w->press_y);
        QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
        // A child widget moves in its parent's coordinates, a top-level one in global ones; taking
        // off the grip keeps the pressed point under the pointer.
        widget->move((parent ? parent->mapFromGlobal(global) : global) - grip);
        widget->raise();
    }
};

DragFollower* follower() {
    // The application owns the follower, and the guarded pointer turns null when it is deleted
    // with it.
    static QPointer<DragFollower> the_follower;
    if (!the_follower && qApp) the_follower = new DragFollower(qApp);
    return the_follower.data();
}

}  // namespace

int start_window_drag(int on) {
    DragFollower* f = follower();
    if (!f) return 0;
    if (on) {
        if (dragged_window_id == 0 || !window_widget(dragged_window_id)) return 0;
        f->id = dragged_window_id;
        qApp->installEventFilter(f);
        // Only the title bars stay in the way while the operator looks for the drop place.
        collapse_windows(1);
        return 1;
    }
    // Read before it is cleared, because it decides whether there was a drag to end.
    const int id = f->id;
    qApp->removeEventFilter(f);
    f->id = 0;
    dragged_window_id = 0;
    if (id == 0) return 0;
    collapse_windows(0);
    if (console_window(id)) place_window(id);
    return 1;
}

int window_drag_following() {
    DragFollower* f = follower();
    return f ? f->id : 0;
}
