/*
 * Works the stage plot of a console running in the same process and prints its state as tagged
 * lines on stdout. Each step looks the plot widget up again, so no pointer is kept between steps.
 * The acting steps send Qt mouse events or call the box's own actions, and do nothing without a
 * plot; the printing steps then show -1 or none.
 */
#include "apps/corvane-console/tests/console_plot_steps.h"

#include "core/show/selection.h"
#include "core/input/command_line_messages.h"
#include "core/show/grid_store.h"
// After the show records: the head type record has a field named like Qt's "slots" keyword.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdio>

#include "console/setup/outputs_window.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "hosted/plot_box.h"
#include "vis/element.h"
#include "vis/plot/items.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"

namespace {

// Null when the window's widget is missing or of another type, so callers test it first.
PlotBox* plot_box() { return qobject_cast<PlotBox*>(window_widget(plot_window_id)); }

}  // namespace

void print_plot_box(const char* tag) {
    PlotBox* box = plot_box();
    // Without a plot the scene's values print as -1, while the title and param0 still come from
    // the window table.
    Plot::Scene* s = box ? box->scene() : nullptr;
    std::printf("%s plot title %s fixtures %d param0 %04x filter %d elevation %d selected %u\n", tag,
                console_window_table[plot_window_id].title, s ? s->fixtureItemCount() : -1,
                console_window_table[plot_window_id].layout_params[0], s ? int(s->filter) : -1, s ? int(s->elevation) : -1,
                count_selected_heads());
}

void print_plot_follow(const char* tag) {
    PlotBox* box = plot_box();
    CvAction* fit = box ? box->buttonAction(4) : nullptr;
    CvAction* follow = box ? box->shiftButtonAction(4) : nullptr;
    if (!fit || !follow) return void(std::printf("%s follow none\n", tag));
    std::printf("%s follow %s checkable %d checked %d shifted %d banding %d\n", tag, qPrintable(fit->buttonLine(0)),
                int(fit->isCheckable()), int(fit->isChecked()), int(follow->isChecked()), int(box->scene()->rubberBandingEnabled));
}

void print_plot_state(const char* tag) {
    PlotBox* box = plot_box();
    Plot::Scene* s = box ? box->scene() : nullptr;
    const Grid* g = grid_table[1];
    const bool outputs_shown = console_window_table[1].state & window_shown;
    std::printf("%s plot mode %d heads %d grid %dx%d outputs %u %s message [%s]\n", tag, s ? int(s->selectMode) : -1,
                box && box->buttonAction(0) ? int(box->buttonAction(0)->isChecked()) : -1, g ? int(g->width) : 0,
                g ? int(g->height) : 0, unsigned(outputs_window_state(1).grid_number), outputs_shown ? "shown" : "hidden",
                current_command_line_message().text.c_str());
}

void band_over_plot() {
    PlotBox* box = plot_box();
    if (!box || !box->view()) return;
    Plot::View* view = box->view();
    // The margin starts and ends the drag just outside the drawing: bounds from (0, 0) to (10, 6)
    // give a band from (-0.2, -0.2) to (10.2, 6.2).
    const QRectF all = box->scene()->drawingBounds().adjusted(-0.2, -0.2, 0.2, 0.2);
    const QPoint from = view->mapFromScene(all.topLeft()), to = view->mapFromScene(all.bottomRight());
    QWidget* port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    // A move has no button of its own, but the held left button must be in its buttons, or the
    // view does not see a drag.
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
}

void click_plot_cell(unsigned ch) {
    PlotBox* box = plot_box();
    if (!box || !box->view()) return;
    for (QGraphicsItem* g : box->scene()->items()) {
        // The type test has to come before the static_cast, as the scene can hold items that are
        // no Plot::Item.
        if (g->type() != Plot::PlotHeadItemType) continue;
        auto* i = static_cast<Plot::Item*>(g);
        Vis::Element* e = i->element();
        // Only a head's first channel matches; with no match nothing is clicked and nothing is
        // reported.
        if (!e || e->firstChannel() != ch) continue;
        Plot::View* view = box->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(i->scenePos()));
        return;
    }
}

void choose_group_front() {
    PlotBox* box = plot_box();
    if (!box) return;
    for (int i = 0; i < 4; ++i) box->encoderAction(0)->turn(15);
    box->buttonAction(3)->trigger(false);
    // The answer goes straight to the box, so no key is typed into a dialog.
    box->commandEntered(QStringLiteral("1"), 0);
}

void reset_and_refocus_plot() {
    PlotBox* box = plot_box();
    if (!box) return;
    const uint16_t stored = console_window_table[plot_window_id].layout_params[0];
    box->scene()->setFilterAndElevation(0);
    // Whatever the reset did to param 0, the old value is back before the focus message, so the
    // stored choice and the scene differ when the plot handles it.
    console_window_table[plot_window_id].layout_params[0] = stored;
    qtbox_window_proc(plot_window_id, message_focus, 0, 0);
}
