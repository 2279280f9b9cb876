// VISUALISER (window 36): its encoders and buttons work the shared settings within their limits,
// the render settings list ticks options at once and cancelling puts them back, the source list
// takes the typed answer; on a display the box holds its view, keeps the camera in the window
// record so a new box comes back to it, and rebuilds the view when the renderer changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <cstdlib>
#include <memory>

#include "apps/corvane-console/tests/virtual_display.h"
#include "console/windows/cv_action.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/view/view.h"
#include "hosted/vis_box.h"
#include "vis/window/vis_window_control.h"

namespace {

QApplication* offscreen_app() {
    static int argc = 1;
    static char name[] = "vis_box_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return app;
}

class VisBoxTest : public ::testing::Test {
protected:
    std::shared_ptr<Vis::Settings> settings;
    std::unique_ptr<QWidget> host;
    VisBox* box = nullptr;

    void SetUp() override {
        offscreen_app();
        clear_window_record(vis_box_window_id);
        init_qtbox_window(console_window_table[vis_box_window_id]);
        settings = vis_get_settings();
        settings->reset();
        settings->setRenderOptions(0, 0xFFFFFFFF);
        host = std::make_unique<QWidget>();
        box = new VisBox(host.get(), vis_box_window_id);
        set_window_widget(vis_box_window_id, box);
    }
    void TearDown() override {
        set_window_widget(vis_box_window_id, nullptr);
        delete box;
        host.reset();
        close_select_dialog();
        clear_window_record(vis_box_window_id);
        settings->reset();
        settings.reset();
    }
};

TEST_F(VisBoxTest, TheBrightnessEncodersStayWithinTheirLimitsAndTheRoomPressSwitchesDarkAndLight) {
    struct Turn {
        float from, delta, expected;
    };
    for (const Turn& t : {Turn{0.98f, 5, 1.0f}, Turn{0.03f, -5, 0.0f}, Turn{0.5f, 10, 0.6f}}) {
        settings->setBeamBrightness(t.from, true);
        Q_EMIT box->encoderAction(0)->encoderTurned(t.delta);
        EXPECT_FLOAT_EQ(settings->beamBrightness, t.expected) << t.from << " " << t.delta;
        settings->setRoomBrightness(t.from, true);
        Q_EMIT box->encoderAction(1)->encoderTurned(t.delta);
        EXPECT_FLOAT_EQ(settings->roomBrightness, t.expected) << t.from << " " << t.delta;
    }
    settings->setBeamBrightness(0.98f, true);
    EXPECT_EQ(box->encoderAction(0)->encoderLine(2), QStringLiteral("98.0%"));

    settings->setRoomBrightness(0.5f, true);
    EXPECT_EQ(box->encoderAction(1)->buttonLine(0), QStringLiteral("Light"));
    box->encoderAction(1)->trigger(false);
    EXPECT_FLOAT_EQ(settings->roomBrightness, 1.0f);
    settings->setRoomBrightness(0.51f, true);
    EXPECT_EQ(box->encoderAction(1)->buttonLine(0), QStringLiteral("Dark"));
    box->encoderAction(1)->trigger(false);
    EXPECT_FLOAT_EQ(settings->roomBrightness, 0.1f);

    // Reset View: the settings' reset, then the beams at half and the room lit.
    settings->setProjection(2, true);
    settings->setBeamBrightness(0.9f, true);
    box->encoderAction(3)->trigger(false);
    EXPECT_EQ(settings->projection, 0);
    EXPECT_FLOAT_EQ(settings->beamBrightness, 0.5f);
    EXPECT_FLOAT_EQ(settings->roomBrightness, 1.0f);
}

// The console's window and its box never show together: closing the window closes a box on
// show, and in a wing panel mode opening the window opens the box in its place.
TEST_F(VisBoxTest, TheWindowControlClosesTheBoxAndAWingModeOpensTheBoxInstead) {
    host->show();
    box->show();
    console_window_table[vis_box_window_id].state |= window_shown;   // as the window manager opened it
    ASSERT_TRUE(box->isVisible());
    vis_close_window();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(window_item_check(vis_box_window_id), 0);

    static int opened = 0;
    opened = 0;
    VisWindowHooks& hooks = vis_window_hooks();
    hooks.in_wing_mode = [] { return true; };
    hooks.open_box = [] { ++opened; };
    vis_show_window();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(vis_window_shown());
    hooks = VisWindowHooks();
}

TEST_F(VisBoxTest, TheViewButtonsFollowTheProjectionAndADmxCameraDisablesThemAndIsNotStored) {
    box->connectParams();   // without a view: the projection is still kept in the record
    box->buttonAction(7)->trigger(false);   // FRONT
    EXPECT_EQ(settings->projection, 2);
    EXPECT_TRUE(box->buttonAction(7)->isChecked());
    EXPECT_FALSE(box->buttonAction(5)->isChecked());
    EXPECT_EQ(box->uint16Param(QtBox::UInt16Param(0)), 2);

    settings->DMXCameraOn(17);
    for (uint b = 5; b <= 9; ++b) EXPECT_FALSE(box->buttonAction(b)->isEnabled()) << b;
    for (uint e : {2u, 4u, 5u, 6u, 7u, 8u, 9u}) EXPECT_FALSE(box->encoderAction(e)->isEnabled()) << e;
    EXPECT_EQ(box->uint16Param(QtBox::UInt16Param(0)), 2);
    settings->DMXCameraOff();
    EXPECT_EQ(settings->projection, 2);
    for (uint b = 5; b <= 9; ++b) EXPECT_TRUE(box->buttonAction(b)->isEnabled()) << b;
    EXPECT_TRUE(box->encoderAction(8)->isEnabled());
}

TEST_F(VisBoxTest, TheSettingsListTicksOptionsAtOnceAndCancellingPutsThemBack) {
    // Each tick against its option: most set their bit, the edge, shadow and highlight ticks clear it.
    struct Tick {
        int choice;
        uint32_t option;
        bool sets;
    };
    const uint32_t before = 0x400 | 0x800 | 0x8000;
    for (const Tick& t : {Tick{0, 0x4, true}, Tick{1, 0x8, true}, Tick{2, 0x10, true}, Tick{3, 0x1, true}, Tick{4, 0x100, true},
                          Tick{6, 0x800, false}, Tick{7, 0x1000, false}, Tick{8, 0x2000, true}, Tick{9, 0x4000, true}}) {
        settings->setRenderOptions(before, 0xFFFFFFFF);
        box->buttonAction(4)->trigger(false);
        ASSERT_TRUE(select_dialog_open()) << t.choice;
        ASSERT_NE(select_dialog_state.bitmap, nullptr);
        EXPECT_EQ(select_dialog_state.count, 11) << t.choice;
        const bool ticked = (*select_dialog_state.bitmap >> t.choice) & 1u;
        EXPECT_EQ(ticked, bool(before & t.option) == t.sets) << t.choice;
        *select_dialog_state.bitmap ^= 1u << t.choice;
        box->setSettings();
        EXPECT_EQ((settings->renderOptions & t.option) != 0, !(before & t.option)) << t.choice;
        EXPECT_EQ(settings->renderOptions & ~t.option, before & ~t.option) << t.choice;
        box->cancelSettings();
        EXPECT_EQ(settings->renderOptions, before) << t.choice;
        close_select_dialog();
    }
    // The highlight choice is shown but not ticked here: it keeps what it was when the list opened.
    EXPECT_EQ(VisBox::renderOptionsFromBitmap(VisBox::settingsBitmap(0x8000)) & 0x8000, 0x8000u);
    EXPECT_EQ(VisBox::renderOptionsFromBitmap(VisBox::settingsBitmap(0)) & 0x8000, 0u);
}

TEST_F(VisBoxTest, TheSourceListTakesTheTypedAnswerAndAnythingElseShowsTheOutput) {
    struct Answer {
        const char* typed;
        uint16_t source;
        const char* line;
    };
    // A number past the list names no source: the output is shown.
    for (const Answer& a : {Answer{"3", 3, "Next GO"}, Answer{"1", 1, "Blind Prog"}, Answer{"x", 0, "Output"},
                            Answer{"4", 4, "Prog Only"}, Answer{"77", 0, "Output"}}) {
        box->buttonAction(15)->trigger(false);
        EXPECT_TRUE(select_dialog_open()) << a.typed;
        EXPECT_EQ(box->commandEntered(QString::fromLatin1(a.typed), 0), 0x1000) << a.typed;
        EXPECT_FALSE(select_dialog_open()) << a.typed;
        EXPECT_EQ(settings->source, a.source) << a.typed;
        EXPECT_EQ(box->buttonAction(15)->buttonLine(1), QString::fromLatin1(a.line)) << a.typed;
    }
    // An Enter with no list waiting is the command line's own.
    EXPECT_EQ(box->commandEntered(QStringLiteral("2"), 0), 0);
    EXPECT_EQ(settings->source, 0);   // as the last answer left it
}

// On a display: the box's own view.
class VisBoxOnADisplay : public ::testing::Test {
protected:
    VirtualDisplay display;
    std::unique_ptr<QApplication> app;
    std::shared_ptr<Vis::Room> room;
    std::shared_ptr<Vis::Settings> settings;
    std::unique_ptr<QWidget> host;

    void SetUp() override {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        if (qApp) GTEST_SKIP() << "runs elsewhere: in a process of its own, with its own display";
        ASSERT_TRUE(display.start());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static int argc = 1;
        static char name[] = "vis_box_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        room = vis_get_room(0);
        room->setDimensionsAndDatum({10, 4, 8}, {0, 0, 0});
        room->finishBuild(false);
        settings = vis_get_settings();
        settings->setRenderOptions(0x400, 0xFFFFFFFF);
        clear_window_record(vis_box_window_id);
        init_qtbox_window(console_window_table[vis_box_window_id]);
        host = std::make_unique<QWidget>();
        host->resize(320, 240);
    }
    void TearDown() override {
        host.reset();
        clear_window_record(vis_box_window_id);
        if (settings) settings->setRenderOptions(0, 0xFFFFFFFF);
        settings.reset();
        room.reset();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    VisBox* openBox() {
        auto* box = new VisBox(host.get(), vis_box_window_id);
        set_window_widget(vis_box_window_id, box);
        box->resize(320, 240);
        host->show();
        box->show();
        if (box->view() && !box->view()->initialised()) QSignalSpy(box->view(), &Vis::View::finishedInitialising).wait(5000);
        QCoreApplication::processEvents();
        return box;
    }
    void closeBox(VisBox* box) {
        set_window_widget(vis_box_window_id, nullptr);
        delete box;
        QCoreApplication::processEvents();
    }
};

TEST_F(VisBoxOnADisplay, TheCameraIsKeptInTheWindowRecordAndANewBoxComesBackToIt) {
    VisBox* box = openBox();
    ASSERT_NE(box->view(), nullptr);
    ASSERT_TRUE(box->view()->initialised());
    EXPECT_TRUE(box->windowTitle().startsWith(QStringLiteral("VISUALISER")) || box->view()->statusText().isEmpty());
    // All parameters 0: the view keeps its own fitted camera.
    const Vis::OrbitCamera fitted = box->view()->camera;
    EXPECT_FLOAT_EQ(fitted.azimuth, 0);

    Q_EMIT box->encoderAction(8)->encoderTurned(150);   // azimuth
    Q_EMIT box->encoderAction(7)->encoderTurned(100);   // target x, held inside the room
    Q_EMIT box->encoderAction(4)->encoderTurned(2);     // distance
    EXPECT_FLOAT_EQ(box->view()->camera.azimuth, 150);
    EXPECT_FLOAT_EQ(box->view()->camera.targetX, 10 / 1.5f);
    EXPECT_FLOAT_EQ(box->floatParam(QtBox::FloatParam(3)), 150);
    EXPECT_FLOAT_EQ(box->floatParam(QtBox::FloatParam(0)), 10 / 1.5f);
    EXPECT_FLOAT_EQ(box->floatParam(QtBox::FloatParam(5)), fitted.distance + 2);
    EXPECT_EQ(box->encoderAction(8)->encoderLine(2), QStringLiteral(" 150\u00B0"));
    box->buttonAction(1)->trigger(false);   // SELECT FIXTURES
    EXPECT_EQ(box->view()->selectMode, Vis::SelectFixtures);
    EXPECT_EQ(box->uint16Param(QtBox::UInt16Param(1)), 1);
    closeBox(box);

    // The record outlives the box: the next one opens where this one was.
    box = openBox();
    ASSERT_NE(box->view(), nullptr);
    EXPECT_FLOAT_EQ(box->view()->camera.azimuth, 150);
    EXPECT_FLOAT_EQ(box->view()->camera.targetX, 10 / 1.5f);
    EXPECT_FLOAT_EQ(box->view()->camera.distance, fitted.distance + 2);
    EXPECT_EQ(box->view()->selectMode, Vis::SelectFixtures);
    closeBox(box);
}

TEST_F(VisBoxOnADisplay, TheRendererChoiceRebuildsTheViewAndTheSelectButtonsNeedTheNewOne) {
    VisBox* box = openBox();
    ASSERT_NE(box->view(), nullptr);
    QPointer<Vis::View> first = box->view();
    EXPECT_TRUE(first->newRendering());
    EXPECT_TRUE(box->buttonAction(14)->isChecked());
    EXPECT_TRUE(box->buttonAction(1)->isEnabled());
    box->buttonAction(14)->trigger(false);   // NEW RENDERER off
    EXPECT_EQ(settings->renderOptions & 0x400, 0u);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(box->view(), nullptr);
    EXPECT_FALSE(box->view()->newRendering());
    EXPECT_FALSE(box->buttonAction(1)->isEnabled());
    EXPECT_FALSE(box->buttonAction(2)->isEnabled());
    box->buttonAction(14)->trigger(false);
    ASSERT_NE(box->view(), nullptr);
    EXPECT_TRUE(box->view()->newRendering());
    EXPECT_TRUE(box->buttonAction(2)->isEnabled());
    closeBox(box);
}

}  // namespace
