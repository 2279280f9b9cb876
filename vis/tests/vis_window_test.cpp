// The visualiser window on a real display (Xvfb with Mesa's software renderer): every mode lays
// out its panes, draws them (one screenshot per mode), merges the active pane's menus, and the 3D
// pane shows the console's live output; the console's open, close and reset of it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QMenuBar>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolBar>
#include <QTranslator>
#include <QPushButton>
#include <QtTest/QTest>
#include <cmath>
#include <algorithm>
#include <utility>

#include "apps/corvane-console/tests/virtual_display.h"
#include "core/heads/personality.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/layout_items.h"
#include "core/show/selection.h"
#include "core/show/vis_settings_seam.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/plot_widget.h"
#include "vis/plot/scene.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/vis_hooks.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/fixture.h"
#include "vis/tests/vis_test_support.h"
#include "vis/view/view.h"
#include "vis/window/grid_from_plane_dialog.h"
#include "vis/window/settings_dialog.h"
#include "vis/window/vis_widget.h"
#include "vis/window/vis_window.h"
#include "vis/window/vis_window_control.h"

namespace {

using namespace Vis;

class VisWindowTest : public VisShowTest {
protected:
    void SetUp() override {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        // Other test programs run in the same build folder at once: the show folder is the test's own.
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static int argc = 1;
        static char name[] = "vis_window_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        VisShowTest::SetUp();
        Personality* dimmer = make_type("Dim", {0});
        for (uint32_t k = 0; k < 3; ++k) {
            patch(1 + k, 1 + k, dimmer);
            set_layout_item_parent(find_layout_item(place_head(1 + k, float(k) - 1, 2.5f, 0)), 0);
        }
        live = vis_get_room(0);
        vis_update_rooms();
        // The program's tick: every room passes every 30 ms, which starts the views' frames.
        tick = std::make_unique<QTimer>();
        QObject::connect(tick.get(), &QTimer::timeout, [] {
            for (int slot = 0; slot < vis_room_slots; ++slot)
                if (vis_room_exists(slot)) { vis_get_room(slot)->lookChanged = false; Q_EMIT vis_get_room(slot)->roomHasBeenUpdated(); }
        });
        tick->start(30);
    }
    void TearDown() override {
        tick.reset();
        vis_close_window();
        settle();
        live.reset();
        if (app) VisShowTest::TearDown();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        set_data_folder(QString());
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A camera looking at a room point from the audience side turned by `turn` degrees, from `rise`
    // degrees above, `back` metres away: the view's target is the point's mirror, lifted by half
    // the room's height.
    OrbitCamera looking_at(const QVector3D& p, float turn, float rise, float back, float zoom) const {
        OrbitCamera c;
        const float h = live ? live->dimensions.y() : 0;
        c.targetX = -p.x(), c.targetY = h / 2 - p.y(), c.targetZ = -p.z();
        c.azimuth = turn, c.elevation = -rise, c.distance = -back, c.zoom = zoom;
        return c;
    }
    // The frames are drawn on the render thread: waits until the one on screen shows every change
    // made so far (the camera, the room's last update, the options).
    static bool wait_for_frame(View& v) {
        return QTest::qWaitFor([&] { return !v.rendererStarted() || v.frameUpToDate(); }, 10000);
    }
    // A view shown and drawn up to date.
    static bool show_and_wait(View& v) {
        v.show();
        return QTest::qWaitForWindowExposed(&v, 5000) && QTest::qWaitFor([&] { return v.startFinished(); }, 5000) &&
               wait_for_frame(v);
    }
    // Every 3D view of the window has drawn at least once.
    static void wait_for_views(VisWindow& w) {
        for (WindowChild* p : w.panes())
            if (auto* pane = qobject_cast<Widget*>(p)) {
                View* v = pane->view();
                EXPECT_TRUE(QTest::qWaitFor([&] { return v->startFinished(); }, 5000) && wait_for_frame(*v));
            }
        settle();
    }
    // The window shown at that size with its 3D pane drawn once; the pane.
    static Widget* show_3d_pane(VisWindow& window, int width, int height) {
        window.resize(width, height);
        window.show();
        settle();
        wait_for_views(window);
        return window.panes().empty() ? nullptr : qobject_cast<Widget*>(window.panes().front());
    }
    // The view's picture after a room update and a frame drawn for it.
    static QImage next_picture(View* view) {
        // A pass that finds the room held by the frame being prepared is skipped, as the program's
        // next pass takes the change: the test has no next pass, so it tries again until the view
        // has a change to draw (or, when nothing changed, a few times).
        for (int tries = 0; tries < 10; ++tries) {
            if (tries > 0) QTest::qWait(5);
            wait_for_frame(*view);
            vis_update_rooms();
            if (!view->frameUpToDate()) break;
        }
        wait_for_frame(*view);
        return view->grabFramebuffer();
    }
    QString shots() {
        const QByteArray dir = qgetenv("CORVANE_SCREENSHOT_DIR");
        return dir.isEmpty() ? scratch.path() : QString::fromLocal8Bit(dir);
    }

    VirtualDisplay display;
    QTemporaryDir data;
    std::unique_ptr<QApplication> app;
    std::shared_ptr<Room> live;
    std::unique_ptr<QTimer> tick;
    QTemporaryDir scratch;
};

TEST_F(VisWindowTest, EveryModeLaysOutAndDrawsItsPanes) {
    VisWindow window(true, WinMode3D, nullptr);
    window.resize(640, 480);
    window.show();
    struct Case {
        WinMode mode;
        const char* name;
        int views;
        bool plot;
        WinMode result;
    };
    for (const Case& c : {Case{WinMode3D, "3d", 1, false, WinMode3D}, Case{WinModePlot, "plot", 0, true, WinModePlot},
                          Case{WinMode3DPlot, "3d-plot", 1, true, WinMode3DPlot},
                          Case{WinModeLivePreview, "live-preview", 2, false, WinModeLivePreview},
                          Case{WinModeLive, "live", 1, false, WinMode3D}}) {   // a main window has no live-only mode
        window.setMode(c.mode);
        settle();
        wait_for_views(window);
        EXPECT_EQ(window.mode(), c.result) << c.name;
        int views = 0;
        bool plot = false;
        for (WindowChild* p : window.panes()) {
            if (auto* pane = qobject_cast<Widget*>(p)) {
                ++views;
                EXPECT_TRUE(pane->view()->rendererStarted()) << c.name;
                EXPECT_GE(pane->view()->framesDrawn(), 1) << c.name;
            }
            plot |= qobject_cast<Plot::Widget*>(p) != nullptr;
        }
        if (c.mode == WinModeLive) continue;
        EXPECT_EQ(views, c.views) << c.name;
        EXPECT_EQ(plot, c.plot) << c.name;
        ASSERT_NE(window.activePane(), nullptr) << c.name;
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(shots() + QStringLiteral("/vis-window-%1.png").arg(c.name))) << c.name;
        // The menu bar: File, the active pane's menus (the plot's one, a 3D pane's two, a 3D pane
        // of a fixed source its view menu alone), Window.
        const QList<QAction*> menus = window.menuBar()->actions();
        ASSERT_GE(menus.size(), 2) << c.name;
        EXPECT_EQ(menus.front()->text(), QStringLiteral("&File"));
        EXPECT_EQ(menus.back()->text(), QStringLiteral("&Window"));
        const bool plot_active = qobject_cast<Plot::Widget*>(window.activePane()) != nullptr;
        auto* active3d = qobject_cast<Widget*>(window.activePane());
        EXPECT_EQ(menus.size(), plot_active || (active3d && active3d->fixedSource()) ? 3 : 4) << c.name;
    }
}

TEST_F(VisWindowTest, ThePlotPaneDrawsTheLiveRoomsHeads) {
    VisWindow window(true, WinModePlot, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    Plot::Widget* pane = nullptr;
    for (WindowChild* p : window.panes()) pane = pane ? pane : qobject_cast<Plot::Widget*>(p);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->scene->fixtureItemCount(), 3);
    pane->view->readBaseScaleFactor();
    settle();
    const QImage image = pane->view->viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(0, 0, 0));
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 100;
    EXPECT_GT(lit, 20);
}

TEST_F(VisWindowTest, TheThreeDPaneShowsTheConsolesLiveOutput) {
    auto levels = [&] {
        std::vector<float> out;
        for (uint32_t id : live->objectIds())
            if (auto* f = dynamic_cast<Fixture*>(live->object(id)); f && !f->elements.empty()) out.push_back(f->elements[0].intensity);
        return out;
    };
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 320, 240);
    ASSERT_NE(pane, nullptr);
    // With the pane open the live room decodes the console's output every pass.
    vis_update_rooms();
    EXPECT_EQ(levels(), std::vector<float>(3, 0.0f));
    for (uint32_t ch = 0; ch < 3; ++ch) frame()[ch] = 255;
    vis_update_rooms();
    EXPECT_EQ(levels(), std::vector<float>(3, 1.0f));
    const int drawn = pane->view()->framesDrawn();
    ASSERT_TRUE(wait_for_frame(*pane->view()));
    EXPECT_GT(pane->view()->framesDrawn(), drawn);
    pane->view()->grabFramebuffer().save(shots() + "/vis-window-live-output.png");
    window.setMode(WinModePlot);
    settle();
    // Without a 3D pane the room no longer follows the console.
    for (uint32_t ch = 0; ch < 3; ++ch) frame()[ch] = 0;
    vis_update_rooms();
    EXPECT_EQ(levels(), std::vector<float>(3, 1.0f));
}

TEST_F(VisWindowTest, AHeadAtFullLightsItsBeamInTheThreeDPaneAndAtZeroItGoesDark) {
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 640, 480);
    ASSERT_NE(pane, nullptr);
    View* view = pane->view();
    auto picture = [view] { return next_picture(view); };
    // Only the middle head (at x 0, 2.5 m up) is raised; its neighbours hang 1 m either side.
    frame()[1] = 255;
    const QImage lit = picture();
    lit.save(shots() + "/vis-window-beam-at-full.png");
    const QPointF beam = view->roomPointToPixel({0, 1.2f, 0});         // half way down to the floor
    const QPointF neighbour = view->roomPointToPixel({1, 0.6f, 0});    // under a head left at 0
    const QPointF wall = view->roomPointToPixel({6, 1.2f, -10});       // the rear wall, away from every beam
    ASSERT_TRUE(lit.rect().contains(beam.toPoint()));
    const QColor on = lit.pixelColor(beam.toPoint()), off_wall = lit.pixelColor(wall.toPoint());
    EXPECT_GT(on.red(), off_wall.red() + 60) << "the full head's beam is lit";
    EXPECT_EQ(lit.pixelColor(neighbour.toPoint()), lit.pixelColor(view->roomPointToPixel({1.3f, 0.6f, 0}).toPoint()))
        << "a head at 0 lights nothing";
    // Its body, of the 15 % grey body picture, hangs dark against the grey rear wall.
    EXPECT_LT(lit.pixelColor(view->roomPointToPixel({1, 2.5f, 0}).toPoint()).red(), off_wall.red() * 3 / 5);

    frame()[1] = 0;
    const QImage dark = picture();
    dark.save(shots() + "/vis-window-beam-at-zero.png");
    const QColor gone = dark.pixelColor(beam.toPoint());
    EXPECT_LT(gone.red(), on.red() - 60) << "at 0 the beam goes dark";
    // A white head, white light: what the beam adds is as red as it is blue (the rear wall behind it
    // is a bluish grey of its own).
    EXPECT_NEAR(on.red() - gone.red(), on.blue() - gone.blue(), 2) << on.name().toStdString() << " over " << gone.name().toStdString();
    EXPECT_EQ(dark.pixelColor(wall.toPoint()), lit.pixelColor(wall.toPoint()));
}

TEST_F(VisWindowTest, ABeamTakesItsHeadsColourAndLevel) {
    // A dimmer and red, green and blue at channel 10, hanging 4 m stage left of the others.
    Personality* rgb = make_head_type("RGBDim", {{0}, {16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(10, 4, rgb);
    set_layout_item_parent(find_layout_item(place_head(10, 4, 2.5f, 0)), 0);
    vis_update_rooms();
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 640, 480);
    ASSERT_NE(pane, nullptr);
    View* view = pane->view();
    auto beam_colour = [&](uint8_t dim, uint8_t r, uint8_t g, uint8_t b) {
        frame()[9] = dim, frame()[10] = r, frame()[11] = g, frame()[12] = b;
        vis_update_rooms();
        wait_for_frame(*view);
        const QImage shot = view->grabFramebuffer();
        return shot.pixelColor(view->roomPointToPixel({4, 1.2f, 0}).toPoint());
    };
    const QColor wall = beam_colour(0, 255, 0, 0);   // red at 0: nothing but the wall behind
    const QColor red = beam_colour(255, 255, 0, 0);
    EXPECT_GT(red.red(), wall.red() + 60);
    EXPECT_EQ(red.green(), wall.green());
    EXPECT_EQ(red.blue(), wall.blue());
    const QColor green = beam_colour(255, 0, 255, 0);
    EXPECT_GT(green.green(), wall.green() + 60);
    EXPECT_EQ(green.red(), wall.red());
    // Half the level, about half the light the beam adds.
    const QColor half = beam_colour(128, 0, 255, 0);
    const int full_added = green.green() - wall.green(), half_added = half.green() - wall.green();
    EXPECT_GT(half_added, full_added / 3);
    EXPECT_LT(half_added, full_added * 2 / 3);

    // From below, looking up into the head: its lens glows in its light and is dark glass at 0.
    OrbitCamera under;
    under = looking_at(QVector3D(4, 2.5f, 0), 0, -89, 2, 40);
    view->setCamera(under);
    auto lens_colour = [&](uint8_t dim) {
        beam_colour(dim, 255, 0, 0);
        const QImage shot = view->grabFramebuffer();
        shot.save(shots() + QStringLiteral("/vis-window-lens-%1.png").arg(dim));
        return shot.pixelColor(view->roomPointToPixel({4, 2.5f, 0}).toPoint());
    };
    const QColor glowing = lens_colour(255);
    const uint32_t options = vis_get_settings()->renderOptions;
    view->setRenderOptions(options | 0x1);   // "Draw beams" off: no haze around the lens
    const QImage lit = next_picture(view);
    view->setRenderOptions(options);
    const QColor unlit = lens_colour(0);
    EXPECT_GT(glowing.red(), 200);
    EXPECT_LT(glowing.green(), 60);
    EXPECT_LT(unlit.red(), 40);
    EXPECT_EQ(unlit.red(), unlit.green());
    // The lit lens glows past its rim: just beside it brighter than farther out.
    const QPoint centre = view->roomPointToPixel({4, 2.5f, 0}).toPoint();
    int rim = centre.x();
    while (rim < lit.width() - 80 && lit.pixelColor(rim + 1, centre.y()).red() > 200) ++rim;
    EXPECT_GT(rim, centre.x());
    EXPECT_GT(lit.pixelColor(rim + 4, centre.y()).red(), lit.pixelColor(rim + 70, centre.y()).red() + 15);
}

Plot::Widget* plot_pane(VisWindow& w) {
    for (WindowChild* p : w.panes())
        if (auto* pane = qobject_cast<Plot::Widget*>(p)) return pane;
    return nullptr;
}

TEST_F(VisWindowTest, ThePlotsSettingsSurviveAModeChange) {
    VisWindow window(true, WinModePlot, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    Plot::Widget* pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    pane->scene->setFilter(Plot::FilterFlown);
    pane->scene->setElevation(Plot::ElevationFront);
    pane->scene->setDisplayMode(Plot::DisplayDmxAddresses);
    pane->view->setScaleFactor(1.25f, false);
    window.setMode(WinMode3D);
    settle();
    window.setMode(WinMode3DPlot);
    settle();
    pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->scene->filter, Plot::FilterFlown);
    EXPECT_EQ(pane->scene->elevation, Plot::ElevationFront);
    EXPECT_EQ(pane->scene->displayMode, Plot::DisplayDmxAddresses);
    EXPECT_FLOAT_EQ(pane->view->scaleFactor, 1.25f);
    EXPECT_EQ(pane->scene->selectMode, Plot::SelectWholeFixtures);   // the pane's own start mode
}

// The object the plot is attached to comes back after a mode change whatever its id (layout item
// ids run past 16 bits), and so do the zoom and the scroll positions.
TEST_F(VisWindowTest, ThePlotsAttachObjectZoomAndScrollSurviveAModeChange) {
    // Two trusses with ids past 16 bits and two whose ids are their low 16 bits.
    last_layout_item_id = 70000 - 0x10000;
    for (const char* name : {"Low A", "Low B"}) create_layout_object(kind_truss, 0x10002, name);
    last_layout_item_id = 70000;
    const uint32_t a = create_layout_object(kind_truss, 0x10002, "Far A");
    const uint32_t b = create_layout_object(kind_truss, 0x10002, "Far B");
    for (uint32_t id : {a, b, a & 0xFFFF, b & 0xFFFF}) {
        ASSERT_NE(find_layout_item(id), nullptr) << id;
        find_layout_item(id)->length = 4, find_layout_item(id)->width = 0.3f;
    }
    vis_update_rooms();
    // The plot starts on the first one; the operator attaches it to another, 4 m behind the heads
    // that hang on it, so that its plot is deep.
    const uint32_t far = live->attachObjectIds().front() == a ? b : a;
    set_layout_item_position(find_layout_item(far), 0, 5, 4, 0, 0, 0);
    for (uint32_t ch = 1; ch <= 3; ++ch) set_layout_item_parent(find_head_layout_item(ch), far);
    vis_update_rooms();
    VisWindow window(true, WinModePlot, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    Plot::Widget* pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    pane->scene->setFilter(Plot::FilterAttachObject);
    pane->scene->setAttachObject(far);
    ASSERT_EQ(pane->scene->attachObject, far);
    pane->view->setScaleFactor(2.5f, false);
    settle();
    QScrollBar* h = pane->view->horizontalScrollBar();
    QScrollBar* v = pane->view->verticalScrollBar();
    // Zoomed in, the plot scrolls along at least one of its axes.
    ASSERT_GT(std::max(h->maximum() - h->minimum(), v->maximum() - v->minimum()), 20);
    h->setValue(h->minimum() + (h->maximum() - h->minimum()) / 3);
    v->setValue(v->minimum() + (v->maximum() - v->minimum()) / 4);
    const int hWas = h->value(), vWas = v->value();
    const float zoomWas = pane->view->scaleFactor;   // 2.5 as far as this plot's size allows
    ASSERT_GT(zoomWas, 2.f);
    window.setMode(WinMode3D);
    settle();
    window.setMode(WinModePlot);
    settle();
    pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->scene->filter, Plot::FilterAttachObject);
    EXPECT_EQ(pane->scene->attachObject, far);
    ASSERT_NE(pane->attachObjectCombo.data(), nullptr);
    EXPECT_EQ(pane->attachObjectCombo.data()->currentText(), far == a ? QStringLiteral("Far A") : QStringLiteral("Far B"));
    EXPECT_FLOAT_EQ(pane->view->scaleFactor, zoomWas);
    EXPECT_NEAR(pane->view->horizontalScrollBar()->value(), hWas, 1);
    EXPECT_NEAR(pane->view->verticalScrollBar()->value(), vWas, 1);
}

// The zoom slider shows the view's zoom in tenths and asks for the zoom it is moved to; a zoom
// between two tenths (a wheel step, a fit) stays as it is. Reset View gives the defaults back.
TEST_F(VisWindowTest, ThePlotsZoomSliderFollowsTheZoomAndResetViewGivesTheDefaults) {
    VisWindow window(true, WinModePlot, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    Plot::Widget* pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    auto* slider = pane->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    Plot::View* view = pane->view;
    EXPECT_EQ(slider->value(), 10);
    struct Case {
        const char* what;
        int slider;      // -1: the view zooms by itself
        float request;
        float zoom;
        int shown;
    };
    for (const Case& c : {Case{"slider to 12", 12, 0, 1.2f, 12}, Case{"the view to 1.27", -1, 1.27f, 1.27f, 12},
                          Case{"the view to 0.83", -1, 0.83f, 0.83f, 8}, Case{"slider to 7", 7, 0, 0.7f, 7}}) {
        if (c.slider >= 0) slider->setValue(c.slider);
        else view->setScaleFactor(c.request, false);
        settle();
        EXPECT_FLOAT_EQ(view->scaleFactor, c.zoom) << c.what;
        EXPECT_EQ(slider->value(), c.shown) << c.what;
    }
    Plot::Scene* scene = pane->scene;
    scene->setElevation(Plot::ElevationSide);
    scene->setFilter(Plot::FilterFlown);
    scene->setDisplayMode(Plot::DisplayGels);
    for (QAction* a : pane->toolBar()->actions())
        if (a->text() == QStringLiteral("&Reset View")) a->trigger();
    settle();
    EXPECT_EQ(scene->elevation, Plot::ElevationPlan);
    EXPECT_EQ(scene->filter, Plot::FilterAll);
    EXPECT_EQ(scene->displayMode, Plot::DisplayHeadNumbers);
    EXPECT_FLOAT_EQ(view->scaleFactor, 1.0f);
    EXPECT_EQ(slider->value(), 10);
}

// The select modes act as one exclusive group; the focus modes wait for a console selection and,
// turned off, give back the mode the plot had.
TEST_F(VisWindowTest, ThePlotsModeActionsKeepOneModeAndFocusNeedsAConsoleSelection) {
    VisWindow window(true, WinModePlot, nullptr);
    window.show();
    settle();
    Plot::Widget* pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    Plot::Scene* scene = pane->scene;
    ASSERT_TRUE(pane->viewHeadsAction->isChecked());
    pane->viewHeadsAction->trigger();   // a click on the checked mode keeps it
    EXPECT_TRUE(pane->viewHeadsAction->isChecked());
    EXPECT_EQ(scene->selectMode, Plot::SelectWholeFixtures);
    pane->designModeAction->trigger();
    EXPECT_EQ(scene->selectMode, Plot::SelectItems);
    EXPECT_FALSE(pane->viewHeadsAction->isChecked());
    EXPECT_EQ(pane->designModeAction->toolTip(), "Design mode");
    // The icons ship with the program: each action's icon has its pictures.
    for (QAction* a : {pane->viewHeadsAction, pane->viewElementsAction, pane->designModeAction, pane->focusTargetAction,
                       pane->focusHoldAction, pane->hideToolbarAction()}) {
        const QImage picture = a->icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(picture.isNull()) << a->text().toStdString();
        EXPECT_GT(qAlpha(picture.pixel(16, 16)) + qAlpha(picture.pixel(10, 10)) + qAlpha(picture.pixel(22, 22)), 0)
            << a->text().toStdString();
    }

    EXPECT_FALSE(pane->focusTargetAction->isEnabled()) << "no heads selected on the console";
    live->hasCvSelection = true;
    Q_EMIT live->hasCvSelectionChanged(true);
    ASSERT_TRUE(pane->focusTargetAction->isEnabled());
    pane->focusTargetAction->trigger();
    EXPECT_EQ(scene->selectMode, Plot::FocusSelection);
    EXPECT_TRUE(pane->focusTargetAction->isChecked());
    pane->focusTargetAction->trigger();   // off again: back to the mode before
    EXPECT_EQ(scene->selectMode, Plot::SelectItems);
    EXPECT_FALSE(pane->focusTargetAction->isChecked());
    EXPECT_TRUE(pane->designModeAction->isChecked());

    // The undo pair answers only its shortcuts: it is on the pane, not on the tool bar.
    bool undo_on_pane = false;
    for (QAction* a : pane->actions()) undo_on_pane |= a->shortcut() == QKeySequence(QKeySequence::Undo);
    EXPECT_TRUE(undo_on_pane);
    live->hasCvSelection = false;
}

TEST_F(VisWindowTest, RefillingTheGroupListChoosesNoGroupOnTheWay) {
    live->storeGroup(3, QStringLiteral("Front"));
    live->storeGroup(7, QStringLiteral("Back"));
    VisWindow window(true, WinModePlot, nullptr);
    window.show();
    settle();
    Plot::Widget* pane = plot_pane(window);
    ASSERT_NE(pane, nullptr);
    pane->scene->setGroup(7);
    std::vector<uint16_t> chosen;
    QObject::connect(pane->scene, &Plot::Scene::groupChanged, [&](uint16_t g) { chosen.push_back(g); });
    pane->scene->setFilter(Plot::FilterGroup);
    ASSERT_NE(pane->groupCombo.data(), nullptr);
    EXPECT_EQ(pane->groupCombo.data()->count(), 2);
    EXPECT_EQ(pane->groupCombo.data()->itemText(1), QStringLiteral(" 7: Back"));
    EXPECT_EQ(pane->groupCombo.data()->currentData().toUInt(), 7u);
    pane->populateGroupCombo();
    EXPECT_TRUE(chosen.empty()) << chosen.size();
    EXPECT_EQ(pane->scene->group, 7u);
}

TEST_F(VisWindowTest, TheConsoleOpensPlacesAndClosesItsWindow) {
    vis_window_geometry() = {5, 6, 500, 350};
    vis_show_window();
    settle();
    ASSERT_TRUE(vis_window_shown());
    vis_show_window();   // open already: left where it is
    vis_reset_window_position();
    EXPECT_EQ(vis_window_geometry().width, 400);
    vis_close_window();
    settle();
    EXPECT_FALSE(vis_window_shown());
    // Opened again at once: the quick-reopen place.
    vis_show_window();
    settle();
    ASSERT_TRUE(vis_window_shown());
    EXPECT_EQ(vis_window()->geometry().size(), QSize(400, 300));
    vis_show_old_window();   // open: nothing
    vis_close_window();
    settle();
    EXPECT_FALSE(vis_window_shown());
}

// The console's split-preview bit: the next tick splits a window that shows its 3D room into live
// and preview, and the bit's end takes that split back; a split the operator chose stays.
TEST_F(VisWindowTest, TheConsolesSplitPreviewRequestSplitsTheThreeDViewUntilItEnds) {
    VisWindow window(true, WinMode3D, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    auto views = [&] {
        int n = 0;
        for (WindowChild* p : window.panes()) n += qobject_cast<Widget*>(p) != nullptr;
        return n;
    };
    auto request = [&](bool on) {
        vis_settings.display_options = on ? vis_display_split_preview : 0;
        vis_update_rooms();
        settle();
    };
    request(true);
    EXPECT_EQ(window.mode(), WinModeLivePreview);
    EXPECT_EQ(views(), 2);
    EXPECT_TRUE(window.modeAction(WinModeLivePreview)->isChecked());
    request(false);
    EXPECT_EQ(window.mode(), WinMode3D);
    EXPECT_EQ(views(), 1);
    // Only a window that shows its 3D room splits.
    window.setMode(WinModePlot);
    request(true);
    EXPECT_EQ(window.mode(), WinModePlot);
    request(false);
    // The operator's own split outlives the console's request. (The split's live room goes once
    // its views have let it go; while it lives, a request changes nothing.)
    window.setMode(WinMode3D);
    ASSERT_TRUE(QTest::qWaitFor([] { return !vis_split_preview_room_exists(); }, 5000));
    request(true);
    ASSERT_EQ(window.mode(), WinModeLivePreview);
    window.setMode(WinMode3DPlot);
    window.modeAction(WinModeLivePreview)->trigger();
    settle();
    request(false);
    EXPECT_EQ(window.mode(), WinModeLivePreview);
    // A request the window could not follow (a Pellix show has no live preview) leaves nothing to
    // undo: the split the operator makes once it can is still there when the request ends.
    window.setMode(WinMode3D);
    ASSERT_TRUE(QTest::qWaitFor([] { return !vis_split_preview_room_exists(); }, 5000));
    const std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setIsPellix(true);
    request(true);
    EXPECT_EQ(window.mode(), WinMode3D);
    settings->setIsPellix(false);
    window.modeAction(WinModeLivePreview)->trigger();
    settle();
    ASSERT_EQ(window.mode(), WinModeLivePreview);
    request(false);
    EXPECT_EQ(window.mode(), WinModeLivePreview);
    vis_settings = VisSettings{};
}

// The Window menu of a main window and of a secondary one: its entries in order, each with its
// tool tip; the multi-console entries only show in those modes.
TEST_F(VisWindowTest, TheWindowMenuOffersItsEntriesWithTheirTipsByKindOfWindow) {
    VisWindow main(true, WinMode3D, nullptr), secondary(false, WinMode3D, nullptr);
    using Entry = std::pair<std::string, std::string>;
    const auto entries = [](VisWindow& w) {
        std::vector<Entry> out;
        for (QAction* m : w.menuBar()->actions()) {
            if (m->text() != QLatin1String("&Window") || !m->menu()) continue;
            for (QAction* a : m->menu()->actions())
                if (!a->isSeparator() && a->isVisible()) out.emplace_back(a->text().toStdString(), a->toolTip().toStdString());
        }
        return out;
    };
    const Entry full{"Full Screen", "Use full screen"}, threeD{"3D View", "Show 3D visualisation"},
        plot{"Plot View", "Show 2D Plot"}, live{"Live View", "Show visualisation of live data"},
        livePreview{"Live/Preview View", "Show preview and live visualisation separately"},
        threeDPlot{"3D/Plot View", "Show 3D visualisation and 2D Plot"},
        vertical{"Vertical Split", "Divide split views vertically instead of horizontally"},
        show{"Show Tool Bars", "Show all the tool bars"}, hide{"Hide Tool Bars", "Hide all the tool bars"};
    EXPECT_EQ(entries(main), (std::vector<Entry>{full, {"Open New Window", "Open a new window"},
                                                 {"Open Training Window", "Open a new window using different ArtNet universes"},
                                                 threeD, plot, livePreview, threeDPlot, vertical, show, hide}));
    EXPECT_EQ(entries(secondary), (std::vector<Entry>{full, threeD, plot, live, livePreview, threeDPlot, vertical, show, hide}));
    // The multi-console entries exist with their tips, but the console's window places them in no
    // menu: it has no multi-console layouts to offer.
    main.setMode(WinModeSplitMC);
    EXPECT_EQ(entries(main), (std::vector<Entry>{full, {"Open New Window", "Open a new window"},
                                                 {"Open Training Window", "Open a new window using different ArtNet universes"},
                                                 threeD, plot, livePreview, threeDPlot, vertical, show, hide}));
    for (const auto& [m, e] : {std::pair{WinModeSplitMC, Entry{"Split MC View", "View 2 consoles in Multi Console session."}},
                               std::pair{WinModeTriMC, Entry{"Tri MC View", "View 2 consoles and overall output from Multi Console session"}},
                               std::pair{WinModeQuadMC, Entry{"Quad MC View", "View 4 consoles in Multi Console session."}}}) {
        ASSERT_NE(main.modeAction(m), nullptr) << e.first;
        EXPECT_EQ(Entry(main.modeAction(m)->text().toStdString(), main.modeAction(m)->toolTip().toStdString()), e);
    }
    main.setMode(WinMode3D);
    settle();
}

// The console's window lays out no pane in the quad, tri and quad multi-console modes: it shows
// its menu bar alone. In the split multi-console mode the first pane shows the shared source.
TEST_F(VisWindowTest, TheMultiViewModesShowOnlyTheMenuBarButTheSplitShowsTheSharedSource) {
    VisWindow window(false, WinMode3D, nullptr);
    const std::shared_ptr<Settings> settings = vis_get_settings();
    const Source before = settings->source;
    settings->setSource(2);
    for (WinMode m : {WinModeQuad, WinModeTriMC, WinModeQuadMC}) {
        window.setMode(m);
        settle();
        EXPECT_EQ(window.mode(), m);
        EXPECT_TRUE(window.panes().empty()) << int(m);
        EXPECT_EQ(window.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly).size(), 0) << int(m);
    }
    window.setMode(WinModeSplitMC);
    settle();
    const std::vector<WindowChild*> panes = window.panes();
    ASSERT_EQ(panes.size(), 2u);
    auto* first = qobject_cast<Widget*>(panes.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->slot(), 0);
    EXPECT_EQ(first->view()->source, 2);
    window.setMode(WinMode3D);
    settle();
    settings->setSource(before);
}

// A Pellix console has no live or preview output and no training consoles: the window offers
// neither while the flag is set.
TEST_F(VisWindowTest, APellixShowHidesTheLiveViewsNewWindowsAndTrainingWindows) {
    VisWindow main(true, WinMode3D, nullptr), secondary(false, WinMode3D, nullptr);
    auto shown = [](VisWindow& w, const char* text) {
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == QLatin1String(text)) return a->isVisible();
        return false;
    };
    const std::shared_ptr<Settings> settings = vis_get_settings();
    for (bool pellix : {true, false}) {
        settings->setIsPellix(pellix);
        EXPECT_EQ(shown(main, "Live/Preview View"), !pellix);
        EXPECT_EQ(shown(main, "Open New Window"), !pellix);
        EXPECT_EQ(shown(main, "Open Training Window"), !pellix);
        EXPECT_EQ(shown(secondary, "Live View"), !pellix);
        EXPECT_EQ(shown(secondary, "3D View"), true);
    }
}

// A mode entry asks for its mode whenever it is checked, by a click or otherwise; a mode the
// window refuses (no live preview on a Pellix console, no Live View in the main window) leaves
// the check mark on the mode it shows.
TEST_F(VisWindowTest, ACheckedModeEntrySetsItsModeAndARefusedOneGivesTheMarkBack) {
    VisWindow main(true, WinMode3D, nullptr);
    main.modeAction(WinModePlot)->setChecked(true);
    EXPECT_EQ(main.mode(), WinModePlot);
    main.modeAction(WinMode3D)->setChecked(true);
    EXPECT_EQ(main.mode(), WinMode3D);
    const std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setIsPellix(true);
    main.modeAction(WinModeLivePreview)->setChecked(true);
    EXPECT_EQ(main.mode(), WinMode3D);
    EXPECT_TRUE(main.modeAction(WinMode3D)->isChecked());
    EXPECT_FALSE(main.modeAction(WinModeLivePreview)->isChecked());
    main.modeAction(WinModeLive)->setChecked(true);
    EXPECT_EQ(main.mode(), WinMode3D);
    EXPECT_TRUE(main.modeAction(WinMode3D)->isChecked());
    settings->setIsPellix(false);
}

// A training window is a secondary 3D window on its console's room: it offers Live View, not
// the main window's entries, and its one pane shows room slot 2. The pane menus it merges are
// known to the meta-type system by the name its connections use.
TEST_F(VisWindowTest, ATrainingWindowIsASecondary3DWindowOnItsConsolesRoom) {
    VisWindow training(2, nullptr);
    EXPECT_EQ(training.mode(), WinMode3D);
    const std::vector<WindowChild*> panes = training.panes();
    ASSERT_EQ(panes.size(), 1u);
    auto* pane = dynamic_cast<Widget*>(panes.front());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->slot(), 2);
    ASSERT_NE(training.modeAction(WinModeLive), nullptr);
    bool offersNewWindows = false, offersLive = false;
    for (QAction* m : training.menuBar()->actions()) {
        if (m->text() != QLatin1String("&Window") || !m->menu()) continue;
        for (QAction* a : m->menu()->actions()) {
            offersNewWindows |= a->text() == QLatin1String("Open New Window") || a->text() == QLatin1String("Open Training Window");
            offersLive |= a == training.modeAction(WinModeLive);
        }
    }
    EXPECT_FALSE(offersNewWindows);
    EXPECT_TRUE(offersLive);
    EXPECT_NE(QMetaType::type("std::vector<QPointer<QMenu>>"), int(QMetaType::UnknownType));
}

// The stand-alone visualiser's title follows the connection state; the console's stays fixed.
TEST_F(VisWindowTest, TheTitleFollowsTheConnectionStateAndTurnsIntoTheFirewallHint) {
    VisWindow console(true, WinMode3D, nullptr);
    VisWindow window(true, WinMode3D, nullptr), training(false, WinMode3D, 2, nullptr);
    window.followConnectionState();
    training.followConnectionState();
    const std::shared_ptr<Settings> settings = vis_get_settings();
    struct Case {
        int32_t state;
        const char* info;
        const char* title;
        const char* training_title;
    };
    for (const Case& c : {Case{0, "", "Keldwyn Quillon: Searching for consoles", "Keldwyn Quillon: Searching for consoles"},
                          Case{2, "Desk 127.10.0.1", "Keldwyn Quillon: Grabbing show from Desk 127.10.0.1", nullptr},
                          Case{3, "Desk : 127.10.0.1", "Keldwyn Quillon: Synced to Desk : 127.10.0.1", nullptr},
                          Case{4, "/shows/gala.cvs", "Keldwyn Quillon: (/shows/gala.cvs)", "Keldwyn Quillon: Console 3"},
                          Case{7, "x", "Keldwyn Quillon: ", "Keldwyn Quillon: "}}) {
        Q_EMIT settings->connectionStateChanged(c.state, QString::fromLatin1(c.info));
        EXPECT_EQ(window.windowTitle().toStdString(), c.title) << c.state;
        if (c.training_title) {
            EXPECT_EQ(training.windowTitle().toStdString(), c.training_title) << c.state;
        }
    }
    EXPECT_EQ(console.windowTitle().toStdString(), "Corvane Visualiser");
    console.updateTitle(1, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(console.windowTitle().toStdString(), "Corvane Visualiser");
    // Both carry the program's icon, at its two sizes.
    EXPECT_EQ(console.windowIcon().availableSizes(), (QList<QSize>{QSize(32, 32), QSize(64, 64)}));

    // Still connecting when the check comes: the hint. Moved on by then: the title stays.
    Q_EMIT settings->connectionStateChanged(1, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(window.windowTitle().toStdString(), "Keldwyn Quillon: Trying to connect to 10.0.0.7");
    window.checkTitle();
    EXPECT_EQ(window.windowTitle().toStdString(), "Keldwyn Quillon: Check firewall settings!");
    Q_EMIT settings->connectionStateChanged(1, QStringLiteral("10.0.0.8"));
    Q_EMIT settings->connectionStateChanged(2, QStringLiteral("Desk 10.0.0.8"));
    window.checkTitle();
    EXPECT_EQ(window.windowTitle().toStdString(), "Keldwyn Quillon: Grabbing show from Desk 10.0.0.8");
}

// A language taken: every part of the title comes from the window's translation, the prefix, the
// show file's brackets and the firewall hint as well.
class TitleTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        if (qstrcmp(context, "VisWindow") != 0) return QString();
        for (const char* s : {"Keldwyn Quillon: ", "(%1)", "Trying to connect to %1", "Keldwyn Quillon: Check firewall settings!"})
            if (qstrcmp(source, s) == 0) return QStringLiteral("<%1>").arg(QLatin1String(s));
        return QString();
    }
};

TEST_F(VisWindowTest, TheTitleIsTranslatedWhole) {
    TitleTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    VisWindow window(true, WinMode3D, nullptr);
    window.followConnectionState();
    const std::shared_ptr<Settings> settings = vis_get_settings();
    Q_EMIT settings->connectionStateChanged(4, QStringLiteral("/shows/gala.cvs"));
    EXPECT_EQ(window.windowTitle().toStdString(), "<Keldwyn Quillon: ><(/shows/gala.cvs)>");
    Q_EMIT settings->connectionStateChanged(1, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(window.windowTitle().toStdString(), "<Keldwyn Quillon: ><Trying to connect to 10.0.0.7>");
    window.checkTitle();
    EXPECT_EQ(window.windowTitle().toStdString(), "<Keldwyn Quillon: Check firewall settings!>");
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(VisWindowTest, TheSettingsDialogChangesTheSharedSettingsAsItIsWorked) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setRenderOptions(0x400 | 0x8000, 0xFFFFFFFF);
    settings->setBeamBrightness(0.005f, true);
    SettingsDialog dialog;
    qRegisterMetaType<uint32_t>("uint32_t");
    QSignalSpy options(&dialog, &SettingsDialog::renderOptionsChanged);
    dialog.attach(settings.get());
    EXPECT_EQ(options.count(), 0);   // loading sends nothing back
    // The console's dialog: the drawing settings and an OK button, nothing else.
    ASSERT_EQ(dialog.tabs()->count(), 1);
    EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("3D Settings"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->buttons().size(), 1);
    EXPECT_EQ(dialog.beamSlider()->value(), 1);   // 0.5 cut to 0, held at the slider's minimum
    EXPECT_TRUE(dialog.checkBox("hideAllBeams")->isChecked());
    EXPECT_FALSE(dialog.checkBox("showSelectedFixtures")->isChecked());

    dialog.checkBox("hideAllBeams")->click();   // "Draw beams" off
    ASSERT_EQ(options.count(), 1);
    EXPECT_EQ(options.at(0).at(1).toUInt(), SettingsDialog::options_mask);
    EXPECT_EQ(settings->renderOptions & 0x1, 0x1u);
    EXPECT_EQ(settings->renderOptions & 0x8000, 0x8000u);
    dialog.beamSlider()->setValue(37);
    EXPECT_FLOAT_EQ(settings->beamBrightness, 0.37f);

    // The old renderer: its three shader options are off limits, the others stay; the window's
    // 3D panes are made again with it.
    VisWindow window(nullptr);
    window.resize(400, 300);
    window.show();
    settle();
    ASSERT_FALSE(window.panes().empty());
    auto* pane = qobject_cast<Widget*>(window.panes().front());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->view()->newRendering());
    EXPECT_FLOAT_EQ(pane->view()->beamBrightness, 0.37f);   // the panes draw with the shared settings
    dialog.beamSlider()->setValue(45);
    EXPECT_FLOAT_EQ(pane->view()->beamBrightness, 0.45f);
    dialog.oldRendering()->click();
    EXPECT_EQ(settings->renderOptions & 0x400, 0u);
    for (const char* off : {"blurEdges", "renderShadows", "fixturesCastShadows"}) EXPECT_FALSE(dialog.checkBox(off)->isEnabled()) << off;
    for (const char* on : {"highQualityBeams", "showSelectedFixtures", "extraGlFinishes"}) EXPECT_TRUE(dialog.checkBox(on)->isEnabled()) << on;
    settle();
    pane = qobject_cast<Widget*>(window.panes().front());
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->view()->newRendering());

    // A DMX camera holds the brightness; when it lets go the settings get the sliders back.
    dialog.roomSlider()->setValue(80);
    settings->setDMXCameraEnabled(true);
    EXPECT_FALSE(dialog.beamSlider()->isEnabled());
    settings->setBeamBrightness(0.9f, false);
    settings->setDMXCameraEnabled(false);
    EXPECT_TRUE(dialog.roomSlider()->isEnabled());
    EXPECT_FLOAT_EQ(settings->beamBrightness, 0.45f);
    EXPECT_FLOAT_EQ(settings->roomBrightness, 0.8f);
    window.close();
    settings->setRenderOptions(0x400, 0xFFFFFFFF);
}

// The File menu: Paperwork, a separator, Settings and About, and a closing separator, each
// entry with its tip and its key.
TEST_F(VisWindowTest, TheFileMenuHoldsPaperworkThenSettingsAndAboutBetweenSeparators) {
    VisWindow window(nullptr);
    std::vector<std::string> layout;
    for (QAction* a : window.fileMenu()->actions())
        layout.push_back(a->isSeparator() ? std::string("--") : a->text().toStdString() + " | " + a->toolTip().toStdString());
    EXPECT_EQ(layout, (std::vector<std::string>{"&Paperwork | Create paperwork for this show", "--",
                                                "&Settings | Change Quillon settings", "&About | About Quillon", "--"}));
    const QList<QAction*> entries = window.fileMenu()->actions();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_EQ(entries[2]->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(entries[3]->menuRole(), QAction::AboutRole);
}

TEST_F(VisWindowTest, FileSettingsOpensTheDialogAndWhatIsChangedStaysAfterItCloses) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setRenderOptions(0x400, 0xFFFFFFFF);
    VisWindow window(nullptr);
    QAction* entry = nullptr;
    for (QAction* a : window.fileMenu()->actions())
        if (a->text() == QStringLiteral("&Settings")) entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->statusTip(), QStringLiteral("Change Quillon settings"));
    bool seen = false;
    QTimer::singleShot(0, &window, [&seen] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        dialog->checkBox("highQualityBeams")->click();
        dialog->reject();   // Escape: what was changed stays
    });
    entry->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(settings->renderOptions & 0x4000, 0x4000u);
    settings->setRenderOptions(0x400, 0xFFFFFFFF);
}

// Opened on the old renderer the advanced options are greyed; choosing the new renderer in the
// same dialog offers all of them at once, and going back greys only its three shader options.
TEST_F(VisWindowTest, TheRendererButtonsGreyOnlyTheOptionsTheOldRendererCannotDraw) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    const char* const shader[] = {"blurEdges", "renderShadows", "fixturesCastShadows"};
    const char* const either[] = {"highQualityBeams", "showSelectedFixtures", "extraGlFinishes"};
    {
        // Opened on the new renderer: the old one greys the three shader options only, and the
        // new one gives them back.
        settings->setRenderOptions(0x400, 0xFFFFFFFF);
        SettingsDialog dialog;
        dialog.attach(settings.get());
        for (const char* name : shader) EXPECT_TRUE(dialog.checkBox(name)->isEnabled()) << name;
        dialog.oldRendering()->click();
        EXPECT_EQ(settings->renderOptions & 0x400, 0u);
        for (const char* name : shader) EXPECT_FALSE(dialog.checkBox(name)->isEnabled()) << name;
        for (const char* name : either) EXPECT_TRUE(dialog.checkBox(name)->isEnabled()) << name;
        dialog.newRendering()->click();
        EXPECT_EQ(settings->renderOptions & 0x400, 0x400u);
        for (const char* name : shader) EXPECT_TRUE(dialog.checkBox(name)->isEnabled()) << name;
        dialog.checkBox("renderShadows")->click();
        EXPECT_EQ(settings->renderOptions & 0x1000, 0x1000u);
    }
    {
        // Opened on the old renderer the advanced group stays greyed for this opening, whichever
        // renderer is chosen; the choice itself reaches the settings at once.
        settings->setRenderOptions(0, 0xFFFFFFFF);
        SettingsDialog dialog;
        dialog.attach(settings.get());
        dialog.newRendering()->click();
        EXPECT_EQ(settings->renderOptions & 0x400, 0x400u);
        for (const char* name : shader) EXPECT_FALSE(dialog.checkBox(name)->isEnabled()) << name;
        for (const char* name : either) EXPECT_FALSE(dialog.checkBox(name)->isEnabled()) << name;
    }
    settings->setRenderOptions(0x400, 0xFFFFFFFF);
}

TEST_F(VisWindowTest, OnTheOldRendererAHeadAtFullLightsItsBeamAndAtZeroItGoesDark) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setRenderOption(0x400, false);
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 640, 480);
    ASSERT_NE(pane, nullptr);
    View* view = pane->view();
    ASSERT_FALSE(view->newRendering());
    ASSERT_TRUE(view->rendererStarted()) << qPrintable(view->statusText());
    auto picture = [view] { return next_picture(view); };
    frame()[1] = 255;
    const QImage lit = picture();
    lit.save(shots() + "/vis-window-old-renderer-beam-at-full.png");
    const QPoint beam = view->roomPointToPixel({0, 1.2f, 0}).toPoint();
    const QPoint wall = view->roomPointToPixel({6, 1.2f, -10}).toPoint();
    ASSERT_TRUE(lit.rect().contains(beam));
    EXPECT_GT(lit.pixelColor(beam).red(), lit.pixelColor(wall).red() + 30) << "the full head's beam is lit";
    EXPECT_GT(lit.pixelColor(wall).red(), 0) << "the rear wall is drawn";
    frame()[1] = 0;
    const QImage dark = picture();
    EXPECT_LT(dark.pixelColor(beam).red(), lit.pixelColor(beam).red() - 30) << "at 0 the beam goes dark";
    EXPECT_EQ(dark.pixelColor(wall), lit.pixelColor(wall));
    window.close();
    settings->setRenderOption(0x400, true);
}

// The test room (three heads on a truss line over a set piece, the middle head at full) seen by a
// 3D view from a fixed camera, on each path, against its golden image: at most 2% of the pixels
// may differ by more than 48 in a channel (rasterising of edges), and the known points hold.
TEST_F(VisWindowTest, TheTestRoomMatchesItsGoldenImageOnEachPath) {
    if (!app) return;
    const uint32_t form = create_layout_object(kind_form, 0, "Riser");
    LayoutItem* riser = find_layout_item(form);
    ASSERT_NE(riser, nullptr);
    riser->length = 2, riser->width = 1, riser->height = 0.5f;
    set_layout_item_position(riser, 2.5f, 0.25f, 0, 0, 0, 0);
    const uint32_t truss = create_layout_object(kind_truss, 0x10002, "Truss");
    LayoutItem* bar = find_layout_item(truss);
    ASSERT_NE(bar, nullptr);
    bar->length = 3, bar->width = 0.3f, bar->height = 0.3f;
    set_layout_item_position(bar, 0, 2.85f, 0, 0, 0, 0);
    frame()[0] = 0, frame()[1] = 255, frame()[2] = 0;
    vis_add_view();   // the rooms decode the DMX while a view shows them
    vis_update_rooms();
    struct PathCase {
        bool newRendering;
        const char* golden;
    };
    for (const PathCase& c : {PathCase{true, "view_test_room_gl3.png"}, PathCase{false, "view_test_room_gl2.png"}}) {
        View view(live, c.newRendering ? GL3 : GL2);
        view.setRoomBrightness(1.0f);   // the room fully lit
        view.resize(240, 160);
        OrbitCamera cam;
        cam = looking_at(QVector3D(0, 1.5f, 0), -20, 10, 9, 40);
        view.setCamera(cam);
        ASSERT_TRUE(show_and_wait(view));
        ASSERT_TRUE(view.rendererStarted()) << c.golden;
        vis_update_rooms();
        wait_for_frame(view);
        const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        image.save(shots() + "/" + c.golden);
        const QString golden = QStringLiteral(CORVANE_VIS_GOLDEN "/") + c.golden;
        if (qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN")) {
            ASSERT_TRUE(image.save(golden));
        }
        const QImage expected(golden);
        ASSERT_FALSE(expected.isNull()) << golden.toStdString();
        ASSERT_EQ(expected.size(), image.size()) << c.golden;
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor a(image.pixel(x, y)), b(expected.pixel(x, y));
                differing += std::abs(a.red() - b.red()) > 48 || std::abs(a.green() - b.green()) > 48 ||
                             std::abs(a.blue() - b.blue()) > 48;
            }
        EXPECT_LE(differing, image.width() * image.height() / 50) << c.golden;
        // Known points: the lit beam half way down, under the dark heads either side nothing, the
        // rear wall away from them, the riser's top in the room's light (on the fixed-function
        // path a form's solid is 0.2 of the room's brightness, here full).
        const QPoint beam = view.roomPointToPixel({0, 1.2f, 0}).toPoint();
        const QPoint unlit = view.roomPointToPixel({-1, 1.2f, 0}).toPoint();
        const QPoint wall = view.roomPointToPixel({-4, 1.5f, -4}).toPoint();
        const QPoint top = view.roomPointToPixel({2.5f, 0.5f, 0}).toPoint();
        for (const QPoint& p : {beam, unlit, wall, top}) ASSERT_TRUE(image.rect().contains(p)) << c.golden;
        EXPECT_GT(image.pixelColor(beam).red(), image.pixelColor(wall).red() + 30) << c.golden;
        EXPECT_LT(image.pixelColor(unlit).red(), image.pixelColor(beam).red() - 30) << c.golden;
        EXPECT_GT(image.pixelColor(wall).red(), 10) << c.golden;
        if (c.newRendering) EXPECT_GT(image.pixelColor(top).red(), image.pixelColor(wall).red()) << c.golden;
        else EXPECT_NEAR(image.pixelColor(top).red(), 51, 4) << c.golden;
    }
    vis_remove_view();
    frame()[1] = 0;
}

// The lit head throws its light onto the floor; a block hung in its beam keeps the floor under it
// dark while shadows are drawn, and lets the light through when "Render shadows" is off. The
// floor beside the shadow is lit either way.
TEST_F(VisWindowTest, ABlockInTheBeamShadowsTheFloorOnlyWhileShadowsAreDrawn) {
    if (!app) return;
    const uint32_t form = create_layout_object(kind_form, 0, "Block");
    LayoutItem* block = find_layout_item(form);
    ASSERT_NE(block, nullptr);
    block->length = 0.2f, block->width = 0.2f, block->height = 0.1f;
    set_layout_item_position(block, 0, 1.5f, 0, 0, 0, 0);
    frame()[0] = 0, frame()[1] = 255, frame()[2] = 0;
    vis_add_view();
    vis_update_rooms();
    View view(live, GL3);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 0.5f, 0), 0, 35, 6, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    const auto picture = [&](uint32_t options) {
        view.setRenderOptions(0x400 | options);
        vis_update_rooms();
        wait_for_frame(view);
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shadowed = picture(0), unshadowed = picture(0x1000);
    const QPoint under = view.roomPointToPixel({0, 0, 0}).toPoint(), beside = view.roomPointToPixel({0.45f, 0, 0}).toPoint();
    const QPoint away = view.roomPointToPixel({-2.5f, 0, 1.5f}).toPoint();
    for (const QPoint& p : {under, beside, away}) ASSERT_TRUE(shadowed.rect().contains(p));
    shadowed.save(shots() + "/view_shadow_on.png");
    unshadowed.save(shots() + "/view_shadow_off.png");
    EXPECT_GT(qGray(unshadowed.pixel(under)), qGray(shadowed.pixel(under)) + 50);
    EXPECT_NEAR(qGray(unshadowed.pixel(beside)), qGray(shadowed.pixel(beside)), 12);
    EXPECT_GT(qGray(shadowed.pixel(beside)), qGray(shadowed.pixel(away)) + 50);
    vis_remove_view();
    frame()[1] = 0;
}

// Seen from straight above with "Draw beams" off and "Draw projected light even when beam is not
// drawn" on, the heads still throw their pools onto the floor, and the block hung under the
// middle one its shadow around it, as they do in the perspective view.
TEST_F(VisWindowTest, TheTopViewShowsTheLightPoolsAndTheShadowWithoutBeams) {
    if (!app) return;
    const uint32_t form = create_layout_object(kind_form, 0, "Block");
    LayoutItem* block = find_layout_item(form);
    ASSERT_NE(block, nullptr);
    block->length = 0.2f, block->width = 0.2f, block->height = 0.1f;
    set_layout_item_position(block, 0, 1.5f, 0, 0, 0, 0);
    frame()[0] = frame()[1] = frame()[2] = 255;
    vis_add_view();
    vis_update_rooms();
    View view(live, GL3);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 0.5f, 0), 0, 35, 6, 40);
    const auto picture = [&](int32_t projection) {
        view.setProjection(projection);
        if (projection == Perspective) view.setCamera(cam);
        else view.setZoom(3);   // close in on the heads, still straight down
        view.setRenderOptions(0x400 | 0x1);
        vis_update_rooms();
        wait_for_frame(view);
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    for (const int32_t projection : {int32_t(Perspective), int32_t(TopView)}) {
        const QImage image = picture(projection);
        image.save(shots() + QStringLiteral("/view_pools_%1.png").arg(projection));
        // Beside each outer head, clear of its own body seen from above.
        const QPoint left = view.roomPointToPixel({-1, 0, 0.3f}).toPoint(), right = view.roomPointToPixel({1, 0, -0.3f}).toPoint();
        const QPoint away = view.roomPointToPixel({-2.1f, 0, 0}).toPoint();
        const QPoint shadow = view.roomPointToPixel({0.18f, 0, 0}).toPoint(), lit = view.roomPointToPixel({0, 0, 0.45f}).toPoint();
        for (const QPoint& p : {left, right, away, shadow, lit}) ASSERT_TRUE(image.rect().contains(p)) << projection;
        EXPECT_GT(qGray(image.pixel(left)), qGray(image.pixel(away)) + 50) << projection;
        EXPECT_GT(qGray(image.pixel(right)), qGray(image.pixel(away)) + 50) << projection;
        EXPECT_GT(qGray(image.pixel(lit)), qGray(image.pixel(shadow)) + 50) << projection;
        EXPECT_LT(std::abs(qGray(image.pixel(shadow)) - qGray(image.pixel(away))), 20) << projection;
    }
    vis_remove_view();
    frame()[0] = frame()[1] = frame()[2] = 0;
}

// Seen from straight above with the beams drawn, the lit head's haze lies over its pool and
// nowhere else: at the corners of the square its light's frustum covers, outside the round pool,
// the floor looks as it does with "Draw beams" off, on either path.
TEST_F(VisWindowTest, FromAboveTheBeamsHazeLeavesNoSquareAroundItsPool) {
    if (!app) return;
    frame()[1] = 255;
    vis_add_view();
    vis_update_rooms();
    struct PathCase {
        bool newRendering;
        uint32_t options;
    };
    for (const PathCase c : {PathCase{true, 0x400}, PathCase{false, 0}}) {
        SCOPED_TRACE(c.newRendering ? "new rendering" : "old rendering");
        View view(live, c.newRendering ? GL3 : GL2);
        view.setRoomBrightness(1.0f);   // the room fully lit
        view.resize(240, 160);
        ASSERT_TRUE(show_and_wait(view));
        ASSERT_TRUE(view.rendererStarted());
        view.setProjection(TopView);
        view.setZoom(3);   // close in on the heads, still straight down
        const auto picture = [&](uint32_t options) {
            view.setRenderOptions(options);
            vis_update_rooms();
            wait_for_frame(view);
            return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        };
        const QImage drawn = picture(c.options), hidden = picture(c.options | 0x1);
        drawn.save(shots() + QStringLiteral("/view_top_haze_%1.png").arg(c.newRendering));
        // The 30 degree beam from 2.5 m: a pool 0.67 m across its middle; the corners of its
        // square 0.85 m from the middle.
        for (const QVector3D& at : {QVector3D(0.6f, 0, 0.6f), QVector3D(-0.6f, 0, 0.6f), QVector3D(0.6f, 0, -0.6f),
                                    QVector3D(-0.6f, 0, -0.6f)}) {
            const QPoint p = view.roomPointToPixel(at).toPoint();
            ASSERT_TRUE(drawn.rect().contains(p));
            EXPECT_NEAR(qGray(drawn.pixel(p)), qGray(hidden.pixel(p)), 3) << at.x() << "," << at.z();
        }
        // Over the pool, beside the head's body, the haze adds to the light on the floor.
        const QPoint pool = view.roomPointToPixel({0, 0, 0.35f}).toPoint();
        EXPECT_GT(qGray(drawn.pixel(pool)), qGray(hidden.pixel(pool)) + 10);
    }
    vis_remove_view();
    frame()[1] = 0;
}

// The passes over the finished picture: a selected head wears a red glow around it (gone with
// "Highlight selected fixtures" off), and smoothing softens the hard edges while flat areas keep
// their colour (left as drawn with "Smooth edges" off).
TEST_F(VisWindowTest, ASelectedHeadGlowsRedAndEdgesAreSmoothedOnlyWhenAsked) {
    if (!app) return;
    select_head_and_update(1, false);
    vis_add_view();
    vis_update_rooms();
    View view(live, GL3);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 2, 0), 0, 5, 5, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    const auto picture = [&](uint32_t options) {
        view.setRenderOptions(0x400 | options);
        vis_update_rooms();
        wait_for_frame(view);
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const QImage glowing = picture(0), plain = picture(0x8000), unsmoothed = picture(0x8000 | 0x800);
    glowing.save(shots() + "/view_selection_glow.png");
    const auto red_near = [](const QImage& image, const QPoint& at) {
        int n = 0;
        for (int y = at.y() - 14; y <= at.y() + 14; ++y)
            for (int x = at.x() - 14; x <= at.x() + 14; ++x) {
                if (!image.valid(x, y)) continue;
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 90 && c.red() > c.green() + 60;
            }
        return n;
    };
    const QPoint selected = view.roomPointToPixel({-1, 2.5f, 0}).toPoint(), other = view.roomPointToPixel({1, 2.5f, 0}).toPoint();
    ASSERT_TRUE(glowing.rect().contains(selected) && glowing.rect().contains(other));
    EXPECT_GT(red_near(glowing, selected), 10);
    EXPECT_EQ(red_near(glowing, other), 0);
    EXPECT_EQ(red_near(plain, selected), 0);

    const QPoint wall = view.roomPointToPixel({-3, 1.5f, -4}).toPoint();
    ASSERT_TRUE(plain.rect().contains(wall));
    EXPECT_NEAR(qGray(plain.pixel(wall)), qGray(unsmoothed.pixel(wall)), 3);
    int softened = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) softened += std::abs(qGray(plain.pixel(x, y)) - qGray(unsmoothed.pixel(x, y))) > 4;
    EXPECT_GT(softened, 20);
    EXPECT_LT(softened, plain.width() * plain.height() / 10);
    vis_remove_view();
    deselect_head_and_update(1);
}

// The fixed-function path lights the floor under the lit heads as the shader path does, in the
// perspective view and seen from straight above; the floor away from them is one even grey,
// never split along its diagonal, and the ceiling hides nothing from above.
TEST_F(VisWindowTest, TheFixedFunctionPathThrowsTheLightPoolsOntoAnEvenFloor) {
    if (!app) return;
    frame()[0] = frame()[2] = 255;
    vis_add_view();
    vis_update_rooms();
    View view(live, GL2);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 0.5f, 0), 0, 35, 6, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    const auto picture = [&](int32_t projection, uint32_t options) {
        view.setProjection(projection);
        if (projection == Perspective) view.setCamera(cam);
        else view.setZoom(3);
        view.setRenderOptions(options);
        vis_update_rooms();
        wait_for_frame(view);
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    for (const int32_t projection : {int32_t(Perspective), int32_t(TopView)}) {
        SCOPED_TRACE(projection);
        const QImage image = picture(projection, 0x1);
        image.save(shots() + QStringLiteral("/view_gl2_pools_%1.png").arg(projection));
        // The two outer heads' pools beside their heads, the floor between them and in the
        // corners (either side of every diagonal) one grey.
        const QPoint left = view.roomPointToPixel({-1, 0, 0.3f}).toPoint(), right = view.roomPointToPixel({1, 0, -0.3f}).toPoint();
        const QPoint between = view.roomPointToPixel({0, 0, 0.5f}).toPoint();
        const QPoint corners[4] = {{2, image.height() - 3}, {image.width() - 3, image.height() - 3}, {2, image.height() / 2},
                                   {image.width() - 3, image.height() / 2}};
        for (const QPoint& p : {left, right, between}) ASSERT_TRUE(image.rect().contains(p));
        const int floor = qGray(image.pixel(between));
        EXPECT_GT(floor, 20);
        for (const QPoint& p : corners) EXPECT_NEAR(qGray(image.pixel(p)), floor, 3) << p.x() << "," << p.y();
        EXPECT_GT(qGray(image.pixel(left)), floor + 50);
        EXPECT_GT(qGray(image.pixel(right)), floor + 50);
        // "Draw projected light even when beam is not drawn" off: no beam, no light.
        const QImage dark = picture(projection, 0x1 | 0x100);
        EXPECT_NEAR(qGray(dark.pixel(left)), floor, 3);
    }
    vis_remove_view();
    frame()[0] = frame()[2] = 0;
}

// Seen from outside the room, the fixed-function path leaves out the front wall that faces away
// from the camera and shades the floor, the rear wall and a side wall in their own greys.
TEST_F(VisWindowTest, TheFixedFunctionPathShadesTheRoomsFacesAndCullsTheNearWall) {
    if (!app) return;
    View view(live, GL2);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 1.5f, 0), 20, 25, 30, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    vis_update_rooms();
    wait_for_frame(view);
    const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    image.save(shots() + "/view_gl2_room_box.png");
    const QPoint floor = view.roomPointToPixel({2, 0, 4}).toPoint();
    const QPoint rear = view.roomPointToPixel({2, 5, -10}).toPoint();
    const QPoint side = view.roomPointToPixel({-14, 5, -2}).toPoint();
    for (const QPoint& p : {floor, rear, side}) ASSERT_TRUE(image.rect().contains(p)) << p.x() << "," << p.y();
    const int f = qGray(image.pixel(floor)), r = qGray(image.pixel(rear)), s = qGray(image.pixel(side));
    // 0.34, 0.29 and 0.19 of the room's brightness.
    EXPECT_GT(r, 10);
    EXPECT_NEAR(f * 29, r * 34, 3 * 34);
    EXPECT_NEAR(s * 29, r * 19, 3 * 29);
}

// A set piece colour-linked to the head hanging on it wears the head's colour in the 3D view on
// either path, and its plain grey again when the head's colour goes.
TEST_F(VisWindowTest, AColourLinkedFormWearsItsHeadsColourOnEachPath) {
    if (!app) return;
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(10, 4, rgb);
    const uint32_t form = create_layout_object(kind_form, 0, "Cyc");
    LayoutItem* cyc = find_layout_item(form);
    ASSERT_NE(cyc, nullptr);
    cyc->length = 0.2f, cyc->width = 3, cyc->height = 2;
    set_layout_item_position(cyc, 0, 1, -1, 0, 0, 0);
    LayoutItem* head = find_layout_item(place_head(10, 2.5f, 3.5f, 0));
    ASSERT_NE(head, nullptr);
    set_layout_item_parent(head, form);
    head->flags |= 1;   // its colour lights what it hangs on
    frame()[9] = 255, frame()[10] = 0, frame()[11] = 0;
    vis_add_view();
    vis_update_rooms();
    for (const bool gl3 : {true, false}) {
        SCOPED_TRACE(gl3 ? "shader path" : "fixed-function path");
        View view(live, gl3 ? GL3 : GL2);
        view.setRoomBrightness(1.0f);   // the room fully lit
        view.resize(240, 160);
        OrbitCamera cam;
        cam = looking_at(QVector3D(0, 1, 0), 0, 10, 7, 40);
        view.setCamera(cam);
        ASSERT_TRUE(show_and_wait(view));
        ASSERT_TRUE(view.rendererStarted());
        const QPoint face = view.roomPointToPixel({0.4f, 1.2f, -0.85f}).toPoint();
        const QImage red = next_picture(&view).convertToFormat(QImage::Format_RGB32);
        red.save(shots() + QStringLiteral("/view_colour_link_%1.png").arg(gl3 ? 3 : 2));
        ASSERT_TRUE(red.rect().contains(face));
        const QColor lit = red.pixelColor(face);
        EXPECT_GT(lit.red(), lit.green() + 40) << lit.name().toStdString();
        EXPECT_GT(lit.red(), lit.blue() + 40) << lit.name().toStdString();
        frame()[9] = 0;
        const QColor plain = next_picture(&view).pixelColor(face);
        EXPECT_LT(plain.red(), lit.red() - 40) << plain.name().toStdString();
        EXPECT_NEAR(plain.red(), plain.green(), 12) << plain.name().toStdString();
        frame()[9] = 255;
    }
    vis_remove_view();
    frame()[9] = 0;
}

// A moving head given a Shape in the patch stays in the 3D view with its beam: at full it lights
// the air under it, at 0 that goes dark again, as for a head keeping its own shape.
TEST_F(VisWindowTest, AMovingHeadGivenAShapeKeepsItsBeamInTheThreeDView) {
    if (!app) return;
    Personality* spot = make_head_type("Mover", {{0}, {4}, {5}});
    patch(20, 20, spot);
    set_layout_item_parent(find_layout_item(place_head(20, 2, 3, 0)), 0);
    head_plot_shape(channel_slot_table[20]) = 16;   // a box
    vis_add_view();
    vis_update_rooms();
    const Fixture* mover = nullptr;
    for (const uint32_t id : live->objectIds())
        if (const auto* f = dynamic_cast<const MovingHeadFixture*>(live->object(id))) mover = f;
    ASSERT_NE(mover, nullptr) << "the head with pan and tilt is a moving head";
    ASSERT_TRUE(mover->styleApplied);
    View view(live, GL3);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(1, 1.5f, 0), 0, 5, 7, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    const QPoint under = view.roomPointToPixel({2, 1.5f, 0}).toPoint();
    frame()[20] = frame()[21] = 128;   // pan and tilt in the middle: straight down
    frame()[19] = 255;
    const QImage lit = next_picture(&view).convertToFormat(QImage::Format_RGB32);
    lit.save(shots() + "/view_shaped_mover.png");
    frame()[19] = 0;
    const QImage dark = next_picture(&view).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(lit.rect().contains(under));
    EXPECT_GT(qGray(lit.pixel(under)), qGray(dark.pixel(under)) + 30);
    vis_remove_view();
    frame()[20] = frame()[21] = 0;
}

// The fixed-function path draws a beam's slices in the beam's picture: seen from the side, the
// lit cone is brightest along its axis and fades out towards its edge, as a round beam does,
// instead of lighting its square pyramid evenly.
TEST_F(VisWindowTest, TheFixedFunctionBeamFadesTowardsItsEdge) {
    if (!app) return;
    vis_add_view();
    vis_update_rooms();
    View view(live, GL2);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam;
    cam = looking_at(QVector3D(0, 1.5f, 0), 0, 0, 5, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    // The middle head's cone: its point source and half angle.
    const Fixture* middle = nullptr;
    for (const uint32_t id : live->objectIds())
        if (const auto* f = dynamic_cast<const Fixture*>(live->object(id)); f && std::fabs(f->position.x()) < 0.01f) middle = f;
    ASSERT_NE(middle, nullptr);
    ASSERT_FALSE(middle->elements.empty());
    ASSERT_FALSE(middle->elements.front().cellPositions.empty());
    const LightElement& e = middle->elements.front();
    const QMatrix4x4 turn = middle->worldRotation * middle->headRotation;
    const QVector3D source = middle->lensOrigin + turn.map(e.cellPositions.front() + QVector3D(0, e.pointSourceDistance, 0));
    const float height = 1.2f, reach = float(std::tan(e.focusedBeamAngle * 0.5 * M_PI / 180)) * (source.y() - height);
    ASSERT_GT(reach, 0.1f);
    // Across the view: the room axis whose step moves furthest sideways on screen.
    const QPointF origin = view.roomPointToPixel({source.x(), height, source.z()});
    const QVector3D across = std::fabs((view.roomPointToPixel({source.x() + 1, height, source.z()}) - origin).x()) >
                                     std::fabs((view.roomPointToPixel({source.x(), height, source.z() + 1}) - origin).x())
                                 ? QVector3D(1, 0, 0)
                                 : QVector3D(0, 0, 1);
    // Between the slices seen edge-on, which lie at every eighth of the half width.
    const QVector3D at(source.x(), height, source.z());
    const QPoint centre = view.roomPointToPixel(at + across * (0.0625f * reach)).toPoint();
    const QPoint edge = view.roomPointToPixel(at + across * (0.8125f * reach)).toPoint();
    frame()[1] = 255;
    const QImage lit = next_picture(&view).convertToFormat(QImage::Format_RGB32);
    frame()[1] = 0;
    const QImage dark = next_picture(&view).convertToFormat(QImage::Format_RGB32);
    lit.save(shots() + "/view_gl2_beam_profile.png");
    ASSERT_TRUE(lit.rect().contains(centre) && lit.rect().contains(edge));
    const int on_axis = qGray(lit.pixel(centre)) - qGray(dark.pixel(centre));
    const int near_edge = qGray(lit.pixel(edge)) - qGray(dark.pixel(edge));
    EXPECT_GT(on_axis, 20);
    EXPECT_LT(near_edge * 10, on_axis * 7) << on_axis << " " << near_edge;
    vis_remove_view();
}

// A palette snapshot asked of the room: each path's view draws the room off screen and hands a
// 64 x 64 picture to the icon library, the lit beam bright in it and the unlit room dark, then
// reports the snapshot done; the view's own picture and camera stay as they were.
TEST_F(VisWindowTest, ASnapshotRequestGivesA64PixelIconWithTheLitBeamAndIsReportedDone) {
    if (!app) return;
    static std::vector<std::pair<uint32_t, QImage>> written;
    written.clear();
    vis_hooks().write_snapshot_icon = [](uint32_t icon, const QImage& picture) { written.emplace_back(icon, picture); };
    frame()[0] = 0, frame()[1] = 255, frame()[2] = 0;
    vis_add_view();
    vis_update_rooms();
    for (const bool gl3 : {true, false}) {
        written.clear();
        View view(live, gl3 ? GL3 : GL2);
        view.setRoomBrightness(1.0f);   // the room fully lit
        view.resize(240, 160);
        ASSERT_TRUE(show_and_wait(view));
        ASSERT_TRUE(view.rendererStarted()) << gl3;
        const float azimuth = view.camera.azimuth;
        // The room reports the finished snapshot to the console, which reloads the icon.
        static std::vector<uint32_t> done;
        done.clear();
        vis_hooks().reload_icon = [](uint32_t icon) { done.push_back(icon); };
        EXPECT_EQ(vis_request_snapshot(0x2A000007, 0), 1);
        EXPECT_TRUE(QTest::qWaitFor([] { return !done.empty(); }, 5000)) << "waiting for the snapshot ack";
        vis_hooks().reload_icon = nullptr;
        ASSERT_EQ(done.size(), 1u) << gl3;
        EXPECT_EQ(done[0], 0x2A000007u);
        ASSERT_EQ(written.size(), 1u) << gl3;
        EXPECT_EQ(written[0].first, 0x2A000007u);
        const QImage& icon = written[0].second;
        ASSERT_EQ(icon.size(), QSize(64, 64));
        // The fixed-function path's slices carry the beam's soft-edged picture, so its beam, two
        // pixels wide in the icon, peaks lower than the shader path's.
        const int lit = gl3 ? 120 : 40;
        int bright = 0, dark = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int g = qGray(icon.pixel(x, y));
                bright += g > lit;
                dark += g < 30;
            }
        EXPECT_GT(bright, 4) << gl3;        // the lit head's beam
        EXPECT_GT(dark, 64 * 64 / 2) << gl3;   // the room unlit
        EXPECT_EQ(view.camera.azimuth, azimuth);
        EXPECT_EQ(view.size(), QSize(240, 160));
    }
    vis_hooks().write_snapshot_icon = nullptr;
    vis_remove_view();
    frame()[1] = 0;
}

TEST_F(VisWindowTest, AClickOnAHeadInSelectFixturesSelectsItInTheConsoleAndMovingTheCameraSelectsNothing) {
    if (!app) return;
    vis_add_view();
    vis_update_rooms();
    View view(live, GL3);
    view.setRoomBrightness(1.0f);   // the room fully lit
    view.resize(240, 160);
    OrbitCamera cam = looking_at(QVector3D(0, 2.5f, 0), 0, 0, 3, 40);
    view.setCamera(cam);
    ASSERT_TRUE(show_and_wait(view));
    ASSERT_TRUE(view.rendererStarted());
    const QPoint head = view.roomPointToPixel({0, 2.5f, 0}).toPoint();
    auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, head, view.mapToGlobal(head), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, head, view.mapToGlobal(head), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
    };
    // The pick is answered from the select worker's thread.
    QSignalSpy asked(&view, &View::requestSelectItemAtPos);
    click();   // moving the camera: nothing is picked, so nothing is selected
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(selected_head_list.first, nullptr);
    view.setSelectMode(SelectFixtures);
    click();
    ASSERT_TRUE(QTest::qWaitFor([] { return selected_head_list.first != nullptr; }, 10000));
    EXPECT_EQ(selected_head_list.first->channel, 2u);   // the middle head, patched at channel 2
    deselect_all_and_update();
    vis_remove_view();
}

// The 3D pane's tool bar holds the mouse modes, the fit and the projections, then the source
// chooser; its view menu toggles the room's brightness. A pane of a fixed source names its output
// in the highlight colours and has no source menu; on a Pellix console the source goes as well.
TEST_F(VisWindowTest, TheThreeDPanesToolBarChoosesTheSourceAndTheBrightnessToggles) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->resetVisualiser(true);
    {
        VisWindow window(true, WinMode3D, nullptr);
        window.resize(640, 300);
        window.show();
        settle();
        auto* pane = qobject_cast<Widget*>(window.panes().front());
        ASSERT_NE(pane, nullptr);
        ASSERT_FALSE(pane->fixedSource());
        QStringList bar;
        for (QAction* a : pane->toolBar()->actions())
            if (!a->isSeparator() && !a->text().isEmpty()) bar << a->text();
        EXPECT_EQ(bar.mid(0, 9).join(','), QStringLiteral("&Move Camera,Select &Fixtures,Select &Elements,&Fit to whole room,"
                                                          "&Per View,&Top View,&Front View,&Side View,&Free View"));
        QComboBox* combo = pane->sourceCombo();
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 5);
        EXPECT_EQ(combo->itemText(1), QStringLiteral("Blind Programmer"));
        combo->setCurrentIndex(2);
        EXPECT_EQ(settings->source, 2);
        EXPECT_EQ(pane->view()->source, 2);
        settings->setSource(4, true);
        EXPECT_EQ(combo->currentIndex(), 4);

        QAction* intensity = pane->intensityAction();
        ASSERT_NE(intensity, nullptr);
        settings->setRoomBrightness(0.5f, true);
        EXPECT_EQ(intensity->text(), QStringLiteral("Light"));
        EXPECT_EQ(intensity->toolTip(), QStringLiteral("Light up Room"));
        intensity->trigger();   // 0.5 is not below 0.5: darkened
        EXPECT_FLOAT_EQ(settings->roomBrightness, 0.1f);
        intensity->trigger();
        EXPECT_FLOAT_EQ(settings->roomBrightness, 1.0f);
        EXPECT_EQ(intensity->text(), QStringLiteral("Dark"));

        ASSERT_EQ(pane->menus.size(), 2u);
        settings->setIsPellix(true);
        settle();
        ASSERT_EQ(pane->menus.size(), 1u) << "the view menu alone";
        EXPECT_EQ(pane->menus.front()->title(), QStringLiteral("3D &View"));
        EXPECT_FALSE(pane->sourceLabel()->isVisibleTo(pane));
        settings->setIsPellix(false);
        settings->resetVisualiser(true);
    }
    settle();
    VisWindow split(true, WinModeLivePreview, nullptr);
    split.resize(640, 300);
    split.show();
    settle();
    Widget* live = nullptr;
    for (WindowChild* p : split.panes())
        if (auto* v = qobject_cast<Widget*>(p); v && v->fixedSource()) live = v;
    if (split.mode() != WinModeLivePreview) return;   // no live preview on this console
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->sourceCombo(), nullptr);
    live->setOutputName(QStringLiteral("Live"));
    EXPECT_EQ(live->sourceLabel()->text(), QStringLiteral(" Live "));
    EXPECT_EQ(live->sourceLabel()->backgroundRole(), QPalette::Highlight);
}

TEST_F(VisWindowTest, TheThreeDPanesMenusSetTheMouseModeTheProjectionAndTheSource) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->resetVisualiser(true);
    auto action = [](QActionGroup* g, const char* text) -> QAction* {
        for (QAction* a : g->actions())
            if (a->text() == QString::fromLatin1(text)) return a;
        return nullptr;
    };
    {
        VisWindow window(true, WinMode3D, nullptr);
        window.resize(400, 300);
        window.show();
        settle();
        auto* pane = qobject_cast<Widget*>(window.panes().front());
        ASSERT_NE(pane, nullptr);
        // Its menus are the window's while it is the active pane.
        QStringList titles;
        for (QAction* m : window.menuBar()->actions()) titles << m->text();
        EXPECT_TRUE(titles.contains(QStringLiteral("3D &View"))) << titles.join(',').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("&Source"))) << titles.join(',').toStdString();
        ASSERT_NE(action(pane->modeActions(), "Select &Fixtures"), nullptr);
        action(pane->modeActions(), "Select &Fixtures")->trigger();
        EXPECT_EQ(pane->view()->selectMode, SelectFixtures);
        action(pane->projectionActions(), "&Top View")->trigger();
        EXPECT_EQ(pane->view()->projection, TopView);
        EXPECT_EQ(settings->projection, TopView);   // the shared projection follows
        settings->setProjection(SideView, true);
        EXPECT_TRUE(action(pane->projectionActions(), "&Side View")->isChecked());
        action(pane->sourceActions(), "&Blind Prog")->trigger();
        EXPECT_EQ(settings->source, 1);
        EXPECT_EQ(pane->view()->source, 1);
        settings->resetVisualiser(true);
        EXPECT_TRUE(action(pane->sourceActions(), "&Output")->isChecked());
    }
    settle();

    // On the old renderer the select modes are off, and say why.
    settings->setRenderOption(0x400, false);
    VisWindow old(true, WinMode3D, nullptr);
    old.show();
    settle();
    auto* oldPane = qobject_cast<Widget*>(old.panes().front());
    ASSERT_NE(oldPane, nullptr);
    QAction* select = action(oldPane->modeActions(), "Select &Elements");
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(select->isEnabled());
    EXPECT_EQ(select->toolTip(), QStringLiteral("Set 'New Rendering' in the Settings window to select fixtures from the 3D view"));
    settings->setRenderOption(0x400, true);
}

// Beside the main pane, a pane of another room keeps a projection of its own: a projection chosen
// in either pane, or in the shared settings, turns only the main pane with the settings.
TEST_F(VisWindowTest, OnlyTheMainPaneFollowsTheSharedProjection) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->resetVisualiser(true);
    auto choose = [](Widget* pane, const char* text) {
        for (QAction* a : pane->projectionActions()->actions())
            if (a->text() == QString::fromLatin1(text)) a->trigger();
    };
    VisWindow window(true, WinModeLivePreview, nullptr);
    window.resize(640, 480);
    window.show();
    settle();
    Widget *main = nullptr, *live = nullptr;
    for (WindowChild* p : window.panes())
        if (auto* pane = qobject_cast<Widget*>(p)) (pane->slot() == 0 ? main : live) = pane;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(live->slot(), 4);
    struct Step {
        Widget* pane;   // null: the shared settings choose
        const char* text;
        int32_t projection;
        int32_t main, live, shared;
    };
    for (const Step& s : {Step{live, "&Top View", TopView, Perspective, TopView, Perspective},
                          Step{main, "&Front View", FrontView, FrontView, TopView, FrontView},
                          Step{nullptr, nullptr, SideView, SideView, TopView, SideView}}) {
        if (s.pane) choose(s.pane, s.text);
        else settings->setProjection(s.projection, true);
        settle();
        EXPECT_EQ(main->view()->projection, s.main) << s.projection;
        EXPECT_EQ(live->view()->projection, s.live) << s.projection;
        EXPECT_EQ(settings->projection, s.shared) << s.projection;
        // Each pane's buttons show its own view's projection.
        EXPECT_EQ(main->projectionActions()->checkedAction()->data().toInt(), s.main) << s.projection;
        EXPECT_EQ(live->projectionActions()->checkedAction()->data().toInt(), s.live) << s.projection;
    }
    // A secondary window's pane of room slot 0 is not the main pane: it keeps its own projection.
    VisWindow secondary(false, WinMode3D, nullptr);
    secondary.resize(320, 240);
    secondary.show();
    settle();
    ASSERT_EQ(secondary.panes().size(), 1u);
    auto* other = qobject_cast<Widget*>(secondary.panes().front());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->slot(), 0);
    const int32_t own = other->view()->projection;
    settings->setProjection(own == TopView ? FrontView : TopView, true);
    settle();
    EXPECT_EQ(other->view()->projection, own);
    EXPECT_NE(main->view()->projection, own);
    settings->resetVisualiser(true);
}

// The grid-from-plane dialog, offered by a 3D pane while the show folder holds the marker file:
// its boxes' ranges, a refusal shown over it with the values kept, and a grid written from the
// selected heads' focus.
TEST_F(VisWindowTest, CreateGridMakesAConsoleGridFromTheSelectedHeadsFocusAndSaysWhyItCannot) {
    if (!app) return;
    const QString marker = show_file_path(QString::fromLatin1(grid_plane_marker));
    QFile::remove(marker);
    VisWindow window(true, WinMode3D, nullptr);
    window.resize(480, 360);
    window.show();
    settle();
    auto* pane = qobject_cast<Widget*>(window.panes().front());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->createGridAction(), nullptr);
    EXPECT_FALSE(pane->toolBar()->actions().contains(pane->createGridAction())) << "no button without the marker";
    // The marker is looked for whenever a pane is built: no restart needed.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).path()));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    window.setMode(WinModePlot);
    window.setMode(WinMode3D);
    settle();
    pane = qobject_cast<Widget*>(window.panes().front());
    ASSERT_NE(pane, nullptr);
    QAction* create = pane->createGridAction();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->toolTip(), QStringLiteral("Create a pixmap grid from where beams hit the stage."));
    EXPECT_TRUE(pane->toolBar()->actions().contains(create));
    QAction* viewMenu = nullptr;
    for (QAction* m : window.menuBar()->actions())
        if (m->text() == QStringLiteral("3D &View")) viewMenu = m;
    ASSERT_NE(viewMenu, nullptr);
    EXPECT_FALSE(viewMenu->menu()->actions().contains(create)) << "a tool-bar button only";
    create->trigger();
    settle();
    auto* dialog = pane->findChild<GridFromPlaneDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create Pixmap Grid From Fixture Focus"));
    // What OK sends when nothing is changed: grid 1, a 5 by 5 grid, a plane at 0 m.
    EXPECT_EQ(dialog->gridNumber()->value(), 1);
    EXPECT_EQ(dialog->columns()->value(), 5);
    EXPECT_EQ(dialog->rows()->value(), 5);
    EXPECT_EQ(dialog->planeHeight()->value(), 0.0);
    EXPECT_EQ(dialog->planeHeight()->suffix(), QStringLiteral("m"));
    // Grid 5100 can be typed (the room decides whether it can write it); the rows go far
    // beyond the columns' 1024.
    dialog->gridNumber()->selectAll();
    QTest::keyClicks(dialog->gridNumber(), QStringLiteral("5100"));
    EXPECT_EQ(dialog->gridNumber()->value(), 5100);
    dialog->columns()->setValue(2000);
    EXPECT_EQ(dialog->columns()->value(), 1024);
    dialog->rows()->setValue(200000);
    EXPECT_EQ(dialog->rows()->value(), 102401);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    auto ok = [&] {
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        settle();
    };
    auto warning = [&]() -> QString {
        auto* box = dialog->findChild<QMessageBox*>();
        if (!box || !box->isVisible()) return {};
        const QString text = box->windowTitle() + ": " + box->text();
        box->close();
        settle();
        return text;
    };
    dialog->gridNumber()->setValue(7);
    dialog->columns()->setValue(3);
    dialog->rows()->setValue(1);
    ok();   // nothing selected
    EXPECT_EQ(warning(), QStringLiteral("Grid Error: There are no selected fixtures pointing at the stage."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->gridNumber()->value(), 7);
    EXPECT_EQ(grid_table[7], nullptr);

    for (uint32_t ch = 1; ch <= 3; ++ch) select_head_and_update(ch, true);
    vis_update_rooms();
    dialog->rows()->setValue(102401);   // more rows than a console grid holds
    ok();
    EXPECT_EQ(warning(), QStringLiteral("Grid Error: Out of space for grid data"));
    EXPECT_EQ(grid_table[7], nullptr);
    dialog->rows()->setValue(1);
    ok();
    EXPECT_EQ(warning(), QString());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_NE(grid_table[7], nullptr);
    EXPECT_EQ(grid_table[7]->width, 3);
    EXPECT_EQ(grid_table[7]->height, 1);
    std::vector<uint32_t> heads;
    for (uint32_t i = 0; i < 3; ++i) heads.push_back(grid_table[7]->cells[i].head);
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ(heads, (std::vector<uint32_t>{1, 2, 3}));
    deselect_all_and_update();
    delete_grid(7);
    QFile::remove(marker);
}

// The bar over the view while the tool bar is hidden: source, projection and frame rate; with the
// tool bar shown the projection and the rate sit in it instead.
TEST_F(VisWindowTest, TheStatusBarOverTheViewShowsSourceProjectionAndFrameRateWhileTheToolBarIsHidden) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->resetVisualiser(true);
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 480, 360);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->overlayBar()->isVisible());
    EXPECT_TRUE(pane->toolBar()->isAncestorOf(pane->projectionLabel()));
    EXPECT_EQ(pane->projectionLabel()->text(), QStringLiteral("Pers"));
    pane->hideToolbarAction()->trigger();
    settle();
    EXPECT_FALSE(pane->toolBar()->isVisible());
    ASSERT_TRUE(pane->overlayBar()->isVisible());
    for (QLabel* l : {pane->sourceLabel(), pane->projectionLabel(), pane->fpsLabel()})
        EXPECT_TRUE(pane->overlayBar()->isAncestorOf(l)) << l->text().toStdString();
    // Left to right: source, projection, then the frame rate at the far end.
    EXPECT_LT(pane->sourceLabel()->x(), pane->projectionLabel()->x());
    EXPECT_LT(pane->projectionLabel()->x(), pane->fpsLabel()->x());
    EXPECT_GT(pane->fpsLabel()->geometry().right(), pane->overlayBar()->width() - 10);
    EXPECT_EQ(pane->sourceLabel()->text(), QStringLiteral("Output"));
    settings->setSource(1, true);
    EXPECT_EQ(pane->sourceLabel()->text(), QStringLiteral("Blind Programmer"));
    settings->setProjection(TopView, true);
    EXPECT_EQ(pane->projectionLabel()->text(), QStringLiteral("Orth"));
    settings->setIsPellix(true);   // no source choice, no source named
    EXPECT_FALSE(pane->sourceLabel()->isVisible());
    settings->setIsPellix(false);
    EXPECT_TRUE(pane->sourceLabel()->isVisible());
    // The frame rate the view counts.
    for (int i = 0; i < 4; ++i) {
        pane->view()->update();
        QSignalSpy swapped(pane->view(), &QOpenGLWidget::frameSwapped);
        swapped.wait(3000);
    }
    EXPECT_TRUE(pane->fpsLabel()->text().startsWith(QStringLiteral("FPS: "))) << pane->fpsLabel()->text().toStdString();
    EXPECT_NE(pane->fpsLabel()->text(), QStringLiteral(" FPS: 100 "));
    // The bar is painted over the top of the pane, above the view.
    const QImage shot = pane->grab().toImage();
    shot.save(shots() + "/vis-pane-status-bar.png");
    EXPECT_LT(pane->overlayBar()->geometry().bottom(), pane->view()->geometry().top() + 1);
    pane->showToolbar();
    settle();
    EXPECT_FALSE(pane->overlayBar()->isVisible());
    EXPECT_TRUE(pane->toolBar()->isAncestorOf(pane->fpsLabel()));
    settings->resetVisualiser(true);
}

// A DMX camera head in the layout: while its channels switch it on it drives the 3D view (its
// place, angles, zoom and brightness reach the frames, the mouse moves nothing, the projection
// menu waits); switched off, the view goes back to the camera it had. On both render paths.
TEST_F(VisWindowTest, ADMXCameraDrivesTheViewWhileItIsOnAndGivesTheCameraBack) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->resetVisualiser(true);
    Personality* camera = make_head_type("Quillon Camera", {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}}, {}, 0, "Generic");
    patch(20, 20, camera);
    set_layout_item_parent(find_layout_item(place_head(20, 0, 5, 0)), 0);
    // Head bytes: place 0-5 (x, y in the middle; z 8192 is the fitted distance), angles 6-11 in
    // the middle (none), room brightness 12-13, mode 14 (1: as decoded), zoom 15-16 (0: 40
    // degrees), beam brightness 17-18, on 19.
    uint8_t* h = frame().data() + 19;
    const uint8_t head[20] = {0x80, 0, 0x80, 0, 0x20, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0xFF, 0xFF, 1, 0, 0, 0x80, 0, 0};
    for (const bool gl3 : {true, false}) {
        SCOPED_TRACE(gl3 ? "new rendering" : "old rendering");
        settings->setRenderOption(0x400, gl3);
        settings->resetVisualiser(true);
        std::copy(head, head + 20, h);
        frame()[1] = 255;   // the middle dimmer's beam
        VisWindow window(true, WinMode3D, nullptr);
        Widget* pane = show_3d_pane(window, 480, 360);
        ASSERT_NE(pane, nullptr);
        View* view = pane->view();
        auto picture = [view] { return next_picture(view); };
        // The two outer heads' distance in the picture: it shrinks as the field of view widens.
        auto span = [&] { return view->roomPointToPixel({1, 2.5f, 0}).x() - view->roomPointToPixel({-1, 2.5f, 0}).x(); };
        picture();
        const OrbitCamera before = view->camera;
        const double fitted = std::fabs(span());
        ASSERT_GT(fitted, 20);
        EXPECT_EQ(view->projection, Perspective);

        h[19] = 255;   // on
        const QImage driven = picture();
        driven.save(shots() + "/vis-dmx-camera-on.png");
        EXPECT_EQ(view->projection, DMXPerspective);
        EXPECT_TRUE(settings->DMXCameraEnabled);
        EXPECT_EQ(settings->projection, DMXPerspective);
        EXPECT_FALSE(pane->projectionActions()->isEnabled());
        EXPECT_EQ(pane->projectionLabel()->text(), QStringLiteral("Pers"));
        // From farther back through a 40 degree lens the rig looks several times smaller.
        const double wide = std::fabs(span());
        EXPECT_LT(wide, fitted / 3) << wide << " against " << fitted;
        EXPECT_GT(wide, fitted / 15) << wide << " against " << fitted;
        const QPoint beam = view->roomPointToPixel({0, 1.2f, 0}).toPoint(), wall = view->roomPointToPixel({6, 1.2f, -10}).toPoint();
        ASSERT_TRUE(driven.rect().contains(beam) && driven.rect().contains(wall));
        // A thin beam, far off: on the old path its slices in its soft-edged picture add little.
        EXPECT_GT(driven.pixelColor(beam).red(), driven.pixelColor(wall).red() + 15) << "the beam in the camera's picture";
        // The camera's room brightness: at 0 the walls go dark.
        h[12] = h[13] = 0;
        const QImage dim = picture();
        EXPECT_LT(dim.pixelColor(wall).red() + 20, driven.pixelColor(wall).red());
        // The mouse moves nothing while the camera drives.
        const QPoint middle(view->width() / 2, view->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, middle + QPoint(80, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, middle + QPoint(80, 30), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        picture();
        EXPECT_NEAR(std::fabs(span()), wide, 0.5);

        h[19] = 0;   // off: the settings give the projection back, the view its own camera
        const QImage back = picture();
        back.save(shots() + "/vis-dmx-camera-off.png");
        EXPECT_EQ(view->projection, Perspective);
        EXPECT_FALSE(settings->DMXCameraEnabled);
        EXPECT_TRUE(pane->projectionActions()->isEnabled());
        EXPECT_EQ(view->camera.azimuth, before.azimuth);
        EXPECT_EQ(view->camera.distance, before.distance);
        EXPECT_NEAR(std::fabs(span()), fitted, 0.5);
        EXPECT_GT(back.pixelColor(wall).red(), dim.pixelColor(wall).red());   // the settings' room brightness again
        frame()[1] = 0;
        std::fill(h, h + 20, 0);
    }
    settings->setRenderOption(0x400, true);
    settings->resetVisualiser(true);
}

// The camera of each 3D pane position survives the window's rebuilds: two panes and back keep
// pane 0's camera and mouse mode exactly.
TEST_F(VisWindowTest, APanesCameraAndMouseModeSurviveAModeChange) {
    if (!app) return;
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 480, 360);
    ASSERT_NE(pane, nullptr);
    pane->view()->setCameraParams(1.5f, 2.0f, -1.0f, 35.0f, 20.0f, -30.0f, 12.0f);
    pane->view()->setSelectMode(SelectFixtures);
    const OrbitCamera kept = pane->view()->camera;
    window.setMode(WinModeLivePreview);
    settle();
    wait_for_views(window);
    window.setMode(WinMode3D);
    settle();
    wait_for_views(window);
    pane = qobject_cast<Widget*>(window.panes().front());
    ASSERT_NE(pane, nullptr);
    const OrbitCamera& now = pane->view()->camera;
    EXPECT_EQ(now.target(), kept.target());
    EXPECT_FLOAT_EQ(now.azimuth, kept.azimuth);
    EXPECT_FLOAT_EQ(now.elevation, kept.elevation);
    EXPECT_FLOAT_EQ(now.distance, kept.distance);
    EXPECT_FLOAT_EQ(now.zoom, kept.zoom);
    EXPECT_EQ(pane->view()->selectMode, SelectFixtures);
}

// What the settings dialog's controls set reaches the 3D pane's next picture: "Draw beams" takes
// the lit beam away and gives it back, the room brightness slider darkens the walls.
TEST_F(VisWindowTest, TheSettingsDialogsBeamAndRoomControlsChangeTheThreeDPanesPicture) {
    if (!app) return;
    std::shared_ptr<Settings> settings = vis_get_settings();
    settings->setRenderOptions(0x400, 0xFFFFFFFF);
    settings->resetVisualiser(true);
    VisWindow window(true, WinMode3D, nullptr);
    Widget* pane = show_3d_pane(window, 640, 480);
    ASSERT_NE(pane, nullptr);
    View* view = pane->view();
    auto picture = [view] { return next_picture(view); };
    frame()[1] = 255;
    SettingsDialog dialog(&window);
    dialog.attach(settings.get());
    const QImage lit = picture();
    const QPoint beam = view->roomPointToPixel({0, 1.2f, 0}).toPoint(), wall = view->roomPointToPixel({6, 1.2f, -10}).toPoint();
    ASSERT_TRUE(lit.rect().contains(beam) && lit.rect().contains(wall));
    ASSERT_GT(lit.pixelColor(beam).red(), lit.pixelColor(wall).red() + 60);
    QTest::mouseClick(dialog.checkBox("hideAllBeams"), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));   // "Draw beams" off
    EXPECT_FALSE(dialog.checkBox("hideAllBeams")->isChecked());
    const QImage none = picture();
    EXPECT_LT(none.pixelColor(beam).red(), lit.pixelColor(beam).red() - 60);
    QTest::mouseClick(dialog.checkBox("hideAllBeams"), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(picture().pixelColor(beam), lit.pixelColor(beam));
    dialog.roomSlider()->setValue(10);
    const QImage dark = picture();
    EXPECT_LT(dark.pixelColor(wall).red() + 20, lit.pixelColor(wall).red());
    frame()[1] = 0;
    settings->resetVisualiser(true);
}

}  // namespace
