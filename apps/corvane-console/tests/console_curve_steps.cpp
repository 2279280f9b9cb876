/*
 * Reads and drives the curve editor from steps that run inside the started console. Each step
 * looks the box up again by its window id, and the two mouse steps return quietly when it or its
 * view is not there. Both place a handle on the view the same way: values grow upwards and scene y
 * downwards, so value v lies at y 65535 - v.
 */
#include "apps/corvane-console/tests/console_curve_steps.h"

#include "core/engine/engine_state.h"
// After the engine state: its playback table has a field named like Qt's "slots" keyword.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdio>

#include "console/shell/cv_message_box.h"
#include "console/tools/curve_box.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_widgets.h"

// With no box, curve and handles show as -1 and unsaved as 0, so the line keeps its shape.
void print_curve_box(const char* tag) {
    auto* box = qobject_cast<CurveBox*>(window_widget(curve_window_id));
    auto* question = qobject_cast<CvMessageBox*>(window_widget(message_box_window_id));
    std::printf("%s curve %d handles %d unsaved %d dimmer %d question %s\n", tag, box ? int(box->curveNumber()) : -1,
                box && box->scene() ? int(box->scene()->handles().size()) : -1, box && box->hasUnsavedChanges(),
                int(engine::es.dimmer_curves[4][127]), question ? question->text().toUtf8().constData() : "none");
}

void drag_curve_middle_up() {
    auto* box = qobject_cast<CurveBox*>(window_widget(curve_window_id));
    if (!box || !box->view()) return;
    // Counts on a curve without handles: only then do three presses leave the middle one at index
    // 1.
    for (int i = 0; i < 3; ++i) box->buttonAction(3)->trigger(false);
    CurveEditor::View* view = box->view();
    const Handle* middle = box->scene()->handles()[1];
    const QPoint from = view->mapFromScene(QPointF(middle->x(), 65535 - middle->value()));
    const QPoint to = view->mapFromScene(QPointF(127.5, 65535 - 60000));
    QWidget* port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    // The left button given as held makes this move a drag; the event's own button is none, since
    // no button causes a move.
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
}

void click_curve_middle() {
    auto* box = qobject_cast<CurveBox*>(window_widget(curve_window_id));
    if (!box || !box->view() || box->scene()->handles().size() < 3) return;
    CurveEditor::View* view = box->view();
    const Handle* middle = box->scene()->handles()[1];
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(QPointF(middle->x(), 65535 - middle->value())));
}
