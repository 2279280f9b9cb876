#include "apps/corvane-console/tests/console_vis_steps.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QApplication>
#include <cstdio>

#include "vis/plot/plot_widget.h"
#include "vis/view/view.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_widgets.h"
#include "vis/window/vis_box.h"
#include "vis/window/view_pane.h"
#include "vis/window/vis_window.h"
#include "vis/window/vis_window_control.h"

void print_vis_window(const char* tag, const char* folder) {
    VisWindow* w = vis_window();
    int views = 0, plot = 0, panes = 0, old = 0;
    if (w) {
        for (Vis::WindowChild* p : w->panes()) {
            ++panes;
            if (auto* pane = qobject_cast<Vis::ViewPane*>(p)) {
                views += pane->view()->framesDrawn() > 0;
                old += !pane->view()->newRendering();
            }
            plot |= qobject_cast<Plot::Widget*>(p) != nullptr;
        }
        w->grab().toImage().save(QStringLiteral("%1/%2.png").arg(QString::fromUtf8(folder), QString::fromUtf8(tag)));
    }
    std::printf("%s vis open %d mode %d panes %d views %d plot %d old %d\n", tag, w != nullptr, w ? int(w->mode()) : -1, panes,
                views, plot, old);
}

void choose_vis_mode(const char* text) {
    VisWindow* w = vis_window();
    if (!w) return;
    for (QAction* menu : w->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QString::fromUtf8(text)) a->trigger();
}

void print_vis_box(const char* tag, const char* folder) {
    QWidget* w = window_widget(vis_box_window_id);
    auto* box = qobject_cast<VisBox*>(w);
    Vis::View* view = box ? box->view() : nullptr;
    int lit = 0, stage = 0, all = 0;
    if (view && view->rendererStarted()) {
        const QImage picture = view->grabFramebuffer();
        all = picture.width() * picture.height();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int g = qGray(picture.pixel(x, y));
                stage += g > 16;
                lit += g > 96;
            }
        picture.save(QStringLiteral("%1/%2.png").arg(QString::fromUtf8(folder), QString::fromUtf8(tag)));
    }
    std::printf("%s box %s view %d started %d stage %d of %d lit %d renderer %s title %s\n", tag,
                w ? w->metaObject()->className() : "none", view != nullptr, view && view->rendererStarted(), stage, all, lit,
                view && !view->newRendering() ? "old" : "new", w ? w->windowTitle().toUtf8().constData() : "");
}

void click_vis_box_head(float x, float y, float z) {
    auto* box = qobject_cast<VisBox*>(window_widget(vis_box_window_id));
    Vis::View* view = box ? box->view() : nullptr;
    if (!view) return;
    box->buttonAction(1)->trigger(false);   // SELECT FIXTURES
    const QPoint at = view->roomPointToPixel({x, y, z}).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}
