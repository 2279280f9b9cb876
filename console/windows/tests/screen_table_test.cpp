/*
 * Feeds desktop rectangles to the screen table and checks which entries, sizes, corners and flags
 * come out. The table and its total are globals, filled either directly by record_screen_areas or
 * by update_screen_geometry, which rescans the application's screens or applies the layout that
 * the panel_mode hook selects. Because that state and the hooks outlive a test, the fixture
 * records an empty list before and after each of its tests. The desktop test works without the
 * fixture: it starts its own executable again as a child process and judges it by exit code and
 * output.
 */
#include "console/windows/screen_table.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <gtest/gtest.h>

#include "console/windows/tests/widget_test_application.h"
#include "core/input/subsystem_hooks.h"

namespace {

class ScreenTable : public ::testing::Test {
protected:
    // Recording an empty list still leaves one usable entry, the 1024 by 768 fallback, so every
    // fixture test starts from a total of 1.
    void SetUp() override { record_screen_areas({}); }
    void TearDown() override {
        // A panel_mode hook left installed would change what update_screen_geometry does in later
        // tests.
        reset_subsystem_hooks();
        record_screen_areas({});
    }
};

TEST_F(ScreenTable, OnlyTheFirstFourDesktopScreensAreRecorded) {
    QList<QRect> areas;
    // The areas lie side by side, so the fourth starts at 3 * 1280 = 3840; the fifth and sixth
    // must leave no trace in the total.
    for (int i = 0; i < 6; ++i) areas.append(QRect(i * 1280, 0, 1280, 1024));
    record_screen_areas(areas);
    EXPECT_EQ(used_screen_total, 4);
    EXPECT_EQ(used_screen_count(), 4);
    EXPECT_EQ(screen_table[3].x, 3840);
    EXPECT_EQ(screen_table[3].width, 1280);
    EXPECT_EQ(screen_table[3].height, 1024);
    EXPECT_EQ(screen_table[3].flags, monitor_fitted | monitor_enabled);
}

// Records nothing itself: the empty list from SetUp is the input being tested.
TEST_F(ScreenTable, NoDesktopScreenGivesOne1024By768Screen) {
    EXPECT_EQ(screen_table[0].width, 1024);
    EXPECT_EQ(screen_table[0].height, 768);
    EXPECT_EQ(screen_table[0].flags, monitor_fitted | monitor_enabled);
    EXPECT_EQ(used_screen_total, 1);
    EXPECT_EQ(screen_table[1].flags, 0);
}

TEST_F(ScreenTable, ScreensLeftOfTheMainOneKeepTheirNegativeCorner) {
    record_screen_areas({QRect(0, 0, 1920, 1080), QRect(-1280, -100, 1280, 1024)});
    EXPECT_EQ(screen_table[1].x, -1280);
    EXPECT_EQ(screen_table[1].y, -100);
    EXPECT_EQ(used_screen_count(), 2);
}

TEST_F(ScreenTable, AnUnusedEntryIsNotCounted) {
    record_screen_areas({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600), QRect(1600, 0, 800, 600)});
    // Dropping monitor_fitted takes the entry out of the count, 3 to 2, but later entries don't
    // move up: index 2 still holds the screen at 1600.
    screen_table[1].flags = monitor_enabled;  // present but not used
    EXPECT_EQ(used_screen_count(), 2);
    EXPECT_EQ(screen_table[2].x, 1600);
}

TEST_F(ScreenTable, RescanReadsTheApplicationsScreensAndOtherwiseKeepsTheTable) {
    // The application must exist before primaryScreen() is asked, which has no screen to return
    // without one.
    widget_test_application();
    const QRect main_area = QGuiApplication::primaryScreen()->availableGeometry();
    record_screen_areas({QRect(5, 5, 640, 480), QRect(645, 5, 640, 480)});
    update_screen_geometry(0);
    EXPECT_EQ(screen_table[0].width, 640);  // stored table stays
    EXPECT_EQ(used_screen_total, 2);

    update_screen_geometry(1);
    EXPECT_EQ(screen_table[0].x, main_area.x());
    EXPECT_EQ(screen_table[0].width, main_area.width());
    EXPECT_EQ(screen_table[0].height, main_area.height());
    EXPECT_EQ(used_screen_total, QGuiApplication::screens().size());
}

int panel_mode_16(const HookArgs&) { return 16; }

TEST_F(ScreenTable, HalvardLayoutPutsTwoFullHdScreensSideBySide) {
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_16);
    // In this mode even argument 0 rewrites the table: the single fallback entry becomes two
    // screens.
    update_screen_geometry(0);
    EXPECT_EQ(used_screen_total, 2);
    EXPECT_EQ(screen_table[0].x, 0);
    EXPECT_EQ(screen_table[1].x, 1920);
    EXPECT_EQ(screen_table[1].width, 1920);
    EXPECT_EQ(screen_table[1].height, 1080);

    // The panel on the right-hand screen: the other one sits at 0.
    screen_table[0].x = 640;
    // Entry 0's old corner picks the side: 0 gave 0 and 1920 above, while 640 is replaced by 1920
    // and sends entry 1 to 0.
    update_screen_geometry(0);
    EXPECT_EQ(screen_table[0].x, 1920);
    EXPECT_EQ(screen_table[1].x, 0);

    // The layout raises the total to two but doesn't cut a larger one: three stay three, while the
    // first width goes from 10 to 1920.
    record_screen_areas({QRect(0, 0, 10, 10), QRect(10, 0, 10, 10), QRect(20, 0, 10, 10)});
    update_screen_geometry(0);
    EXPECT_EQ(used_screen_total, 3);
    EXPECT_EQ(screen_table[0].width, 1920);
}

}  // namespace

namespace {

// Several screens need a real X server: the test runs itself again under Xvfb with six X screens
// of different widths, and the copy inside checks what the table recorded.
TEST(ScreenTableOnDesktop, SixScreensKeepTheFirstFour) {
    widget_test_application();
    // The variable marks the copy inside Xvfb; without this branch and its return, each copy would
    // start another.
    if (qEnvironmentVariableIsSet("CORVANE_SCREEN_TEST_INSIDE_XVFB")) {
        ASSERT_EQ(QGuiApplication::screens().size(), 6);
        update_screen_geometry(1);
        EXPECT_EQ(used_screen_total, 4);
        // The widths of the first four -screen arguments below, in order; all differ, so a swapped
        // entry shows.
        const int widths[] = {640, 800, 1024, 720};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(screen_table[i].width, widths[i]) << "screen " << i;
        EXPECT_EQ(screen_table[1].height, 600);
        return;
    }
    const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb_run.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "xvfb-run and Xvfb are needed for several screens (package xvfb)";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_SCREEN_TEST_INSIDE_XVFB"), QStringLiteral("1"));
    // The copy must use the X platform, whatever the parent runs on, to see Xvfb's screens.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The keyboard library of the X platform hands strndup unterminated names, which the
    // sanitizer's strict string checks report as its own overflow; the rest stays checked.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString screens = QStringLiteral(
        "-nolisten tcp -screen 0 640x480x24 -screen 1 800x600x24 -screen 2 1024x768x24 "
        "-screen 3 720x400x24 -screen 4 1280x1024x24 -screen 5 320x240x24");
    // -a picks a free display number and -s takes the server arguments as one string. The filter
    // repeats this test's name and must change with it.
    child.start(xvfb_run, {QStringLiteral("-a"), QStringLiteral("-s"), screens,
                           QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=ScreenTableOnDesktop.SixScreensKeepTheFirstFour")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the test under Xvfb did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // Exit code 0 alone isn't enough, since a skipped test also exits with 0; this line proves
    // that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

}  // namespace

// A touch monitor takes its own screen's size; in the Halvard layout touch monitor 1 serves the
// external screen after the main window's two.
TEST_F(ScreenTable, ATouchMonitorTakesTheSizeOfTheScreenItServes) {
    QList<QRect> areas = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024), QRect(2304, 0, 1920, 1080)};
    record_screen_areas(areas);
    // Static, so the lambda can read it without a capture and each case can switch the mode under
    // the same hook.
    static int mode;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return mode; });
    // In mode 0 monitor 1 gets entry 1 and monitor 2 entry 2; in mode 16 monitor 1 gets entry 2,
    // 1920 by 1080. A monitor with no screen gives result 0.
    const struct {
        int panel_mode, source, result, width, height;
    } cases[] = {
        {0, 1, 1, 1280, 1024}, {0, 2, 1, 1920, 1080}, {0, 3, 0, 0, 0},
        {0, 4, 0, 0, 0},       {16, 1, 1, 1920, 1080},
    };
    for (const auto& c : cases) {
        mode = c.panel_mode;
        // Starting at -1 shows that a failed lookup writes 0 to both sizes instead of leaving them
        // alone.
        int width = -1, height = -1;
        EXPECT_EQ(screen_size_of_monitor(c.source, &width, &height), c.result) << c.source;
        EXPECT_EQ(width, c.width) << c.source;
        EXPECT_EQ(height, c.height) << c.source;
    }
}
