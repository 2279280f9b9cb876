/*
 * Drives the visualiser's window and box inside the running console through their Qt widgets, and
 * reports what they show as lines on standard output and as PNG pictures. Each step looks its
 * window, box or pane up afresh, so no widget pointer is kept between steps. A widget that is
 * absent makes a printing step report zeros, -1, "none" or "outside", while a pressing or setting
 * step does nothing. Steps that grab a picture first run the event loop until the view's frame is
 * current.
 */
#include "apps/corvane-console/tests/console_vis_steps.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <string>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QApplication>
#include <cstdio>

#include "core/show/grid_store.h"
#include "vis/plot/plot_widget.h"
#include "vis/settings.h"
#include "vis/room_slots.h"
#include "vis/window/grid_from_plane_dialog.h"
#include "vis/view/view.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_widgets.h"
#include "hosted/vis_box.h"
#include "vis/window/vis_widget.h"
#include "vis/window/vis_window.h"
#include "vis/window/vis_window_control.h"

namespace {

// Pumps events instead of sleeping, so that work queued in this thread can go on while it waits. A
// null view returns at once; after 30 seconds it gives up without reporting, and the caller
// carries on with whatever the view shows.
void wait_for_view(Vis::View* view) {
    // A frame takes its time on a software renderer under load: wait until the view shows what
    // it was last told, with a generous limit.
    QElapsedTimer waited;
    waited.start();
    while (view && !view->frameUpToDate() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Waits for the 3D panes in a pass of its own, so the counts and the picture are taken after the
// last wait. Without a window it saves no picture and prints open 0, mode -1 and zero counts.
void print_vis_window(const char* tag, const char* folder) {
    VisWindow* w = vis_window();
    int views = 0, plot = 0, panes = 0, old = 0;
    if (w) {
        for (Vis::WindowChild* p : w->panes())
            if (auto* pane = qobject_cast<Vis::Widget*>(p)) wait_for_view(pane->view());
        for (Vis::WindowChild* p : w->panes()) {
            ++panes;
            if (auto* pane = qobject_cast<Vis::Widget*>(p)) {
                // Adds one per view that has drawn, not its number of frames: two panes with 7 and
                // 0 frames give views 1.
                views += pane->view()->framesDrawn() > 0;
                old += !pane->view()->newRendering();
            }
            // A flag, not a count: two plot panes still print plot 1.
            plot |= qobject_cast<Plot::Widget*>(p) != nullptr;
        }
        w->grab().toImage().save(QStringLiteral("%1/%2.png").arg(QString::fromUtf8(folder), QString::fromUtf8(tag)));
    }
    std::printf("%s vis open %d mode %d panes %d views %d plot %d old %d\n", tag, w != nullptr, w ? int(w->mode()) : -1, panes,
                views, plot, old);
}

// Searches each menu of the menu bar, one level deep, and triggers the entries whose text matches
// exactly, including any "&" in it. No match leaves the window as it was.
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
    wait_for_view(view);
    // A view whose renderer has not started is not grabbed, so the pixel counts stay 0 and no
    // picture is saved.
    if (view && view->rendererStarted()) {
        const QImage picture = view->grabFramebuffer();
        all = picture.width() * picture.height();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // qGray weighs the colours as (11r + 16g + 5b) / 32. Pure red gives 87, which
                // counts as stage but not as lit; pure green gives 127 and counts as both. Lit can
                // therefore never exceed stage.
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

void print_vis_box_pixel(const char* tag, float x, float y, float z) {
    auto* box = qobject_cast<VisBox*>(window_widget(vis_box_window_id));
    Vis::View* view = box ? box->view() : nullptr;
    wait_for_view(view);
    // An absent view or unstarted renderer leaves a null image, whose empty rectangle contains no
    // point. Those cases thus print "outside" too, and pixelColor is never asked for a point
    // beyond the picture.
    const QImage picture = view && view->rendererStarted() ? view->grabFramebuffer() : QImage();
    const QPoint at = view ? view->roomPointToPixel({x, y, z}).toPoint() : QPoint(-1, -1);
    if (!picture.rect().contains(at)) {
        std::printf("%s box pixel outside\n", tag);
        return;
    }
    const QColor c = picture.pixelColor(at);
    std::printf("%s box pixel %d %d %d\n", tag, c.red(), c.green(), c.blue());
}

void click_vis_box_head(float x, float y, float z) {
    auto* box = qobject_cast<VisBox*>(window_widget(vis_box_window_id));
    Vis::View* view = box ? box->view() : nullptr;
    if (!view) return;
    // Must come before the mouse events, so that the click lands while the view is selecting
    // fixtures.
    box->buttonAction(1)->trigger(false);   // SELECT FIXTURES
    const QPoint at = view->roomPointToPixel({x, y, z}).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // On release the left button is the one that changed, but it is no longer held, hence NoButton
    // for the held buttons. sendEvent delivers directly, so both events are handled before this
    // step returns.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// Fills in the numbers before pressing OK, then reads the grid from the table itself, not from the
// dialog. A grid that already exists is therefore printed even when no dialog is found.
void press_vis_grid_dialog_ok(int grid, int columns, int rows) {
    VisWindow* w = vis_window();
    auto* dialog = w ? w->findChild<Vis::GridFromPlaneDialog*>() : nullptr;
    std::string warning = "-";
    if (dialog) {
        dialog->gridNumber()->setValue(grid);
        dialog->columns()->setValue(columns);
        dialog->rows()->setValue(rows);
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) buttons->button(QDialogButtonBox::Ok)->click();
        // Read right after the click returns, which needs a warning that does not block inside
        // click(). The visibility test passes over a hidden box still owned by the dialog.
        if (auto* box = dialog->findChild<QMessageBox*>(); box && box->isVisible()) {
            warning = (box->windowTitle() + ": " + box->text()).toStdString();
            box->close();
        }
    }
    // Valid numbers run from 1 to max_grid_number inclusive; anything else prints as 0x0 with no
    // heads instead of indexing the table.
    const Grid* g = grid > 0 && grid <= int(max_grid_number) ? grid_table[grid] : nullptr;
    std::string heads;
    // Walks width times height cells in storage order: a 3x2 grid lists six heads, parted by
    // commas.
    for (uint32_t i = 0; g && i < uint32_t(g->width) * g->height; ++i) heads += (i ? "," : "") + std::to_string(g->cells[i].head);
    std::printf("grid dialog open %d warning %s grid %d %dx%d heads %s\n", dialog && dialog->isVisible(), warning.c_str(), grid,
                g ? int(g->width) : 0, g ? int(g->height) : 0, heads.c_str());
}

namespace {

// Takes panes in the window's own order and skips those that are not 3D views. Null when there is
// no window or no such pane, so callers must check.
Vis::Widget* first_view_pane() {
    VisWindow* w = vis_window();
    for (Vis::WindowChild* p : w ? w->panes() : std::vector<Vis::WindowChild*>{})
        if (auto* pane = qobject_cast<Vis::Widget*>(p)) return pane;
    return nullptr;
}

Vis::Widget* view_pane_of_slot(int slot) {
    VisWindow* w = vis_window();
    for (Vis::WindowChild* p : w ? w->panes() : std::vector<Vis::WindowChild*>{})
        if (auto* pane = qobject_cast<Vis::Widget*>(p); pane && pane->slot() == slot) return pane;
    return nullptr;
}

}  // namespace

void press_vis_slot_button(int slot, const char* text) {
    if (Vis::Widget* pane = view_pane_of_slot(slot))
        for (QAction* a : pane->toolBar()->actions())
            if (a->text() == QString::fromUtf8(text)) a->trigger();
}

// Prints the view's projection, the checked button and the shared setting side by side, so a
// disagreement between them shows. Slots 0 to 4 without a 3D pane are left out, and a pane with no
// checked button prints -1.
void print_vis_slot_projections(const char* tag) {
    std::printf("%s projections", tag);
    for (int slot = 0; slot < 5; ++slot)
        if (Vis::Widget* pane = view_pane_of_slot(slot)) {
            QAction* checked = pane->projectionActions()->checkedAction();
            std::printf(" slot %d view %d button %d", slot, pane->view()->projection, checked ? checked->data().toInt() : -1);
        }
    std::printf(" shared %d\n", vis_get_settings()->projection);
}

void press_vis_pane_button(const char* text) {
    if (Vis::Widget* pane = first_view_pane())
        for (QAction* a : pane->toolBar()->actions())
            if (a->text() == QString::fromUtf8(text)) a->trigger();
}

void set_vis_pane_camera(float azimuth, float elevation, float distance, float zoom) {
    if (Vis::Widget* pane = first_view_pane()) {
        const Vis::OrbitCamera& c = pane->view()->camera;
        // The present target is handed back in, so the view turns and zooms about the same point.
        pane->view()->setCameraParams(c.targetX, c.targetY, c.targetZ, azimuth, elevation, distance, zoom);
        pane->view()->setSelectMode(Vis::SelectFixtures);
    }
}

void print_vis_pane_camera(const char* tag) {
    Vis::Widget* pane = first_view_pane();
    if (!pane) {
        std::printf("%s camera none\n", tag);
        return;
    }
    const Vis::OrbitCamera& c = pane->view()->camera;
    std::printf("%s camera azimuth %g elevation %g distance %g zoom %g mode %d\n", tag, double(c.azimuth), double(c.elevation),
                double(c.distance), double(c.zoom), pane->view()->selectMode);
}

void print_vis_status_bar(const char* tag) {
    Vis::Widget* pane = first_view_pane();
    if (!pane) {
        std::printf("%s status bar none\n", tag);
        return;
    }
    // This step changes the pane: the action is triggered on each call, before the visibility of
    // either bar is read.
    pane->hideToolbarAction()->trigger();
    std::printf("%s status bar %d toolbar %d source %s projection %s fps %s\n", tag, pane->overlayBar()->isVisible(),
                pane->toolBar()->isVisible(), pane->sourceLabel()->text().toUtf8().constData(),
                pane->projectionLabel()->text().toUtf8().constData(), pane->fpsLabel()->text().trimmed().toUtf8().constData());
}

void print_vis_pane_projection(const char* tag, const char* folder) {
    Vis::Widget* pane = first_view_pane();
    if (!pane) {
        std::printf("%s projection none\n", tag);
        return;
    }
    Vis::View* view = pane->view();
    wait_for_view(view);
    view->grabFramebuffer().save(QStringLiteral("%1/%2.png").arg(QString::fromUtf8(folder), QString::fromUtf8(tag)));
    // The two points differ by 1 in x alone. The sign is dropped on printing, since x may run
    // leftwards in the picture: pixels 340 and 300 give -40, printed as 40.
    const double span = view->roomPointToPixel({1, 5, 0}).x() - view->roomPointToPixel({0, 5, 0}).x();
    std::printf("%s projection %d dmx camera %d choices %d label %s span %.0f\n", tag, view->projection,
                int(vis_get_settings()->DMXCameraEnabled), pane->projectionActions()->isEnabled(),
                pane->projectionLabel()->text().toUtf8().constData(), span < 0 ? -span : span);
}
