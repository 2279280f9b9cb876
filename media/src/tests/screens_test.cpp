/*
 * Checks how the output screen and the window's place are chosen, first from plain rectangles and
 * then from the screens Qt reports. The last test reads the running application's screens, so a
 * QGuiApplication has to exist before it runs.
 */
#include "media/src/screens.h"

#include "media/src/tests/media_log_capture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(Screens, TheOutputIsTheFirstScreenThatIsNotThePrimary) {
    EXPECT_EQ(output_screen_index(1, 0), 0);
    EXPECT_EQ(output_screen_index(3, 1), 0);   // A, B, C with B primary: A
    EXPECT_EQ(output_screen_index(3, 0), 1);   // A primary: B
    EXPECT_EQ(output_screen_index(0, -1), -1);
}

TEST(Screens, AWindowOffEveryScreenMovesToTheNearest) {
    const QVector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QRect on(100, 200, 600, 440);
    EXPECT_EQ(window_rect_on_screens(on, screens), on);
    // The window keeps its size but not its old offset: it lands 100,100 inside the nearest
    // screen, here at x = 1920 + 100 = 2020.
    EXPECT_EQ(window_rect_on_screens(QRect(3500, 100, 600, 440), screens), QRect(2020, 100, 600, 440));
    EXPECT_EQ(window_rect_on_screens(QRect(-3000, 50, 600, 440), screens), QRect(100, 100, 600, 440));
    // Equally near two screens of the same size: the earlier one wins.
    const QVector<QRect> twins{QRect(0, 0, 1000, 1000), QRect(0, 2000, 1000, 1000)};
    EXPECT_EQ(window_rect_on_screens(QRect(499, 1499, 10, 10), twins), QRect(100, 100, 10, 10));
}

TEST(Screens, CentringAndTheScreenUnderARectangle) {
    // Both corners are inclusive, so the rectangle is 100x50 and the result is (1920 - 100) / 2 =
    // 910 and (1080 - 50) / 2 = 515.
    EXPECT_EQ(centred_position_on(QRect(0, 0, 1920, 1080), QRect(QPoint(0, 0), QPoint(99, 49))), QPoint(910, 515));
    const QVector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(screen_index_at(QRect(2000, 10, 100, 100), screens), 1);
    // A rectangle that touches no screen falls back to index 0, not to -1.
    EXPECT_EQ(screen_index_at(QRect(-900, -900, 10, 10), screens), 0);
    EXPECT_EQ(screen_index_at(QRect(5000, 10, 100, 100), {QRect(0, 0, 10, 10)}), 0);
}

TEST(Screens, TheOutputScreenIsLoggedWithTheCount) {
    // The capture has to exist before outputScreen() runs, or the line it logs is missed.
    MediaLogCapture log;
    QScreen* screen = Screens::outputScreen();
    ASSERT_NE(screen, nullptr);
    const int count = QGuiApplication::screens().size();
    EXPECT_EQ(log.matching(QString("Found %1 screens: using screen %2: geometry: ").arg(count).arg(screen->name()).toStdString()).size(), 1u);
    const QRect g = screen->geometry();
    EXPECT_EQ(Screens::windowRect(QRect(), true), QRect(g.left() + 20, g.top() + 30, 600, 440));
}

}  // namespace
