// The top-level windows and their containers: what they keep of each monitor's geometry in the
// screen table, the monitor a container takes, and a close that only asks to quit.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QSignalSpy>

#include "console/shell/root_window.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/screen_table.h"

namespace {

struct RootWindowTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        for (ScreenEntry& e : screen_table) e = ScreenEntry{};
    }
    void TearDown() override {
        for (ScreenEntry& e : screen_table) e = ScreenEntry{};
    }
};

}  // namespace

TEST_F(RootWindowTest, AContainerTakesItsMonitorOnceAndTheMainWindowsTakesNone) {
    screen_table[1].flags = monitor_unclaimed | 0x4;
    BoxContainer box(1, nullptr);
    EXPECT_EQ(box.monitorNumber(), 1);
    EXPECT_EQ(screen_table[1].flags, monitor_served | 0x4);
    screen_table[1].flags = monitor_unclaimed;
    box.setMonitor(1);   // the same monitor: nothing at all
    EXPECT_EQ(screen_table[1].flags, monitor_unclaimed);

    RootWindow main_like(-1);
    main_like.move(300, 200);
    main_like.resize(900, 700);
    for (const ScreenEntry& e : {screen_table[0], screen_table[2], screen_table[3]}) {
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.width, 0);
        EXPECT_EQ(e.flags, 0);
    }
}

TEST_F(RootWindowTest, AMonitorWindowTakesItsStoredGeometryOnlyWhenLargerThan800By600) {
    screen_table[2] = ScreenEntry{40, 30, 1024, 700, 0};
    MonitorWindow stored(2);
    EXPECT_EQ(stored.geometry(), QRect(40, 30, 1024, 700));
    EXPECT_EQ(stored.windowTitle(), "Corvane - Monitor 2");

    screen_table[3] = ScreenEntry{40, 30, 800, 700, 0};
    RootWindow small(3);
    EXPECT_NE(small.geometry().topLeft(), QPoint(40, 30));
}

TEST_F(RootWindowTest, MovingAndResizingRecordTheMonitorsGeometryUnlessMaximised) {
    RootWindow w(0);
    w.show();
    w.setGeometry(120, 80, 1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(QRect(screen_table[0].x, screen_table[0].y, screen_table[0].width, screen_table[0].height), w.geometry());
    EXPECT_EQ(screen_table[0].flags & monitor_maximised, 0);

    w.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_NE(screen_table[0].flags & monitor_maximised, 0);
    EXPECT_EQ(screen_table[0].width, 1000);   // the last normal geometry stays

    w.showNormal();
    w.move(200, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen_table[0].flags & monitor_maximised, 0);
    EXPECT_EQ(QPoint(screen_table[0].x, screen_table[0].y), w.geometry().topLeft());

    w.showMaximized();
    QCoreApplication::processEvents();
    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen_table[0].flags & monitor_maximised, 0);
}

TEST_F(RootWindowTest, ACloseOnlyAsksToQuit) {
    RootWindow w(-1);
    w.show();
    QSignalSpy quit(&w, &RootWindow::quitRequested);
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(w.isVisible());
}
