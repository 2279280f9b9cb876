/*
 * Drives the layout widget and the dialogs as an operator would, with keys, mouse and wheel, and
 * reads back child widgets, signals and painted pixels. In the window size dialog one rectangle
 * stands behind the spin boxes, the anchor buttons and the layout widget, so a test changes it in
 * one place and checks it in another. Timer events are sent by hand, so no test waits for a real
 * second. The thumbnail test also needs a current OpenGL context and replaces the platform clock
 * while it draws.
 */
#include "core/platform/clock.h"
#include "media/src/screen_layout_widget.h"
#include "media/src/sm_control_dialog.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/sm_settings_dialog.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/thumbnail.h"
#include "media/src/window_size_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimerEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Finds a child by its object name, so renaming a widget in a dialog breaks these tests. EXPECT is
// used because ASSERT cannot return from a function that has a value; a missing child is reported
// by name and null is returned.
template <typename W>
W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Delivers a timer event at once through sendEvent(), so the target's handler has finished when
// this returns. The timer id of 1 belongs to no timer started here.
void tick(QObject* target) {
    QTimerEvent event(1);
    QApplication::sendEvent(target, &event);
}

// Replaces a spin box's text by typing, as the operator does.
void type_into(QSpinBox* box, int value) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    // Enter ends the editing, as it would for an operator, so the dialog reacts to the finished
    // number and not just to its digits.
    QTest::keyClick(box, Qt::Key_Enter);
}

void mouse(QWidget* w, QEvent::Type type, QPoint at) {
    // Qt's convention: a move has no button of its own but reports the held ones, while a release
    // names its button and no longer counts it as held. A drag handler that looks at buttons()
    // depends on this.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The delta goes in as the vertical angle, where 120 is one notch of a common wheel; the pixel
// delta stays null.
void wheel(QWidget* w, int delta) {
    const QPointF at(5, 5);
    QWheelEvent e(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// A radio button takes clicks on its indicator, at the start of its reading direction.
void click_radio(QRadioButton* b) {
    const int x = b->layoutDirection() == Qt::RightToLeft ? b->width() - 7 : 7;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(x, b->height() / 2));
}

// Without a signal this gives a null rectangle, so the comparison fails instead of last() being
// called on an empty list.
QRect last_rect(const QSignalSpy& spy) { return spy.isEmpty() ? QRect() : spy.last().at(0).toRect(); }

}  // namespace

// A 100x50 window in a 1000x500 boundary is centred at (1000 - 100) / 2 = 450 and (500 - 50) / 2 =
// 225, and its far edges put it at 900 and 450. The coordinate of the other axis stays as it was.
TEST(ScreenLayoutWidget, AnchorsMoveTheWindowToTheEdgesAndTheCentreKeepingItsSize) {
    struct Case {
        bool horizontal;
        int anchor;
        QPoint topLeft;
    } cases[] = {
        {true, ScreenLayoutWidget::left, {0, 40}},    {true, ScreenLayoutWidget::centre, {450, 40}},
        {true, ScreenLayoutWidget::right, {900, 40}}, {false, ScreenLayoutWidget::top, {30, 0}},
        {false, ScreenLayoutWidget::middle, {30, 225}}, {false, ScreenLayoutWidget::bottom, {30, 450}},
    };
    for (const Case& c : cases) {
        ScreenLayoutWidget widget;
        widget.setBoundary(QRect(0, 0, 1000, 500));
        widget.windowRect(QRect(30, 40, 100, 50));
        // The spy starts after the first rectangle is set, so the count covers the anchor alone.
        QSignalSpy changed(&widget, &ScreenLayoutWidget::windowRectChanged);
        if (c.horizontal) widget.horizontalAnchor(c.anchor);
        else widget.verticalAnchor(c.anchor);
        EXPECT_EQ(widget.windowRectangle(), QRect(c.topLeft, QSize(100, 50))) << c.anchor;
        ASSERT_EQ(changed.size(), 1) << c.anchor;
        // Applying the same anchor again changes nothing and says nothing.
        if (c.horizontal) widget.horizontalAnchor(c.anchor);
        else widget.verticalAnchor(c.anchor);
        EXPECT_EQ(changed.size(), 1) << c.anchor;
    }
}

TEST(ScreenLayoutWidget, ADragMovesByTheScaledMouseMovementAndTheReleaseBringsItBackInside) {
    ScreenLayoutWidget widget;
    widget.resize(200, 100);
    widget.setBoundary(QRect(0, 0, 1000, 500));   // 5 desktop pixels a widget pixel
    widget.windowRect(QRect(100, 100, 200, 100));
    widget.horizontalAnchor(ScreenLayoutWidget::left);   // to 0,100
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy moved(&widget, &ScreenLayoutWidget::windowRectMoved);
    mouse(&widget, QEvent::MouseButtonPress, QPoint(25, 25));
    mouse(&widget, QEvent::MouseMove, QPoint(35, 29));
    // The mouse moved by 10,4 widget pixels, which is 50,20 on the desktop, so 0,100 becomes
    // 50,120.
    EXPECT_EQ(last_rect(moved), QRect(50, 120, 200, 100));
    EXPECT_EQ(widget.currentHorizontalAnchor(), ScreenLayoutWidget::no_horizontal_anchor);   // a drag drops the anchors
    mouse(&widget, QEvent::MouseMove, QPoint(200, 0));   // past the boundary while the button is held
    // The movement is measured from the press: 175,-25 widget pixels are 875,-125 on the desktop,
    // added to 0,100. The rectangle may leave the boundary until the button is released.
    EXPECT_EQ(last_rect(moved), QRect(875, -25, 200, 100));
    mouse(&widget, QEvent::MouseButtonRelease, QPoint(200, 0));
    // The release clamps to 1000 - 200 = 800 and to 0.
    EXPECT_EQ(last_rect(moved), QRect(800, 0, 200, 100));
    const int count = moved.size();
    // The window now covers 160 to 200 across and 0 to 20 down in widget pixels.
    mouse(&widget, QEvent::MouseButtonPress, QPoint(2, 90));   // far from the rectangle: no drag
    mouse(&widget, QEvent::MouseMove, QPoint(20, 90));
    EXPECT_EQ(moved.size(), count);
}

TEST(ScreenLayoutWidget, TheWheelScalesAboutTheCentreWithinTheBoundaryAndAMinimum) {
    ScreenLayoutWidget widget;
    widget.resize(200, 100);
    widget.setBoundary(QRect(0, 0, 1000, 500));
    QSignalSpy moved(&widget, &ScreenLayoutWidget::windowRectMoved);
    widget.windowRect(QRect(0, 100, 1000, 100));
    wheel(&widget, 120);
    // One notch up scales by 1.1: the height goes from 100 to 110 and the top moves up by half the
    // difference, from 100 to 95. The width would become 1100 and is held at 1000.
    EXPECT_EQ(last_rect(moved), QRect(0, 95, 1000, 110));   // as wide as the boundary: stays so
    widget.windowRect(QRect(500, 200, 10, 10));
    wheel(&widget, -120);
    EXPECT_EQ(last_rect(moved).size(), QSize(8, 8));   // 0.9 of 10 truncates to 8
    wheel(&widget, 120);
    EXPECT_EQ(last_rect(moved).size(), QSize(10, 10));   // and grows back to the minimum of 10
    const int count = moved.size();
    // A wheel event without vertical movement must not scale or send a signal.
    wheel(&widget, 0);
    EXPECT_EQ(moved.size(), count);
}

TEST(ScreenLayoutWidget, PaintsTheBackgroundAndTheOutlineAndSkipsWithoutASize) {
    ScreenLayoutWidget widget;
    widget.resize(200, 100);
    widget.setBoundary(QRect(0, 0, 1000, 500));
    widget.windowRect(QRect(500, 250, 250, 125));
    // Without a preview picture the background and the outline are the plain colours tested below.
    widget.preview = QImage();
    const QImage picture = widget.grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0x202020));
    // At 5 desktop pixels a widget pixel, the left edge 500 gives 100 and the right edge 749 gives
    // 149, so the width is 149 - 100 = 49. The height is 74 - 50 = 24 in the same way.
    EXPECT_EQ(widget.drawnRect(), QRect(100, 50, 49, 24));   // the inclusive right and bottom edges scale down
    EXPECT_EQ(picture.pixelColor(100, 60), QColor(Qt::green));
    widget.resize(0, 0);
    EXPECT_TRUE(widget.grab().isNull() || widget.grab().width() == 0);
    ScreenLayoutWidget empty;   // no boundary yet: nothing divides by zero
    empty.resize(50, 50);
    EXPECT_EQ(empty.grab().toImage().pixelColor(10, 10), QColor(0x202020));
}

namespace {

struct WindowSizeDialogTest : ::testing::Test {
    // Expectations are built from this rectangle, so they hold for any resolution and for a
    // primary screen that does not start at 0,0.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
};

}  // namespace

TEST_F(WindowSizeDialogTest, AScreenWideWindowAtTheLeftEdgeIsCentredAndTheButtonsFollowTheRectangle) {
    WindowSizeDialog dialog(QRect(screen.left(), screen.top() + 40, screen.width(), 200), nullptr);
    // A window as wide as the screen fits left, centre and right alike; centre is the one that is
    // chosen.
    EXPECT_TRUE(child<QRadioButton>(dialog, "centre")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "left")->isChecked());
    // The spin boxes count from the boundary's corner, not from the desktop's origin, so this is
    // 40 wherever the screen lies.
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftY")->value(), 40);
    EXPECT_TRUE(child<QCheckBox>(dialog, "singleWindow")->isChecked());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    type_into(child<QSpinBox>(dialog, "width"), 300);
    click_radio(child<QRadioButton>(dialog, "right"));
    // right() is the last column inside the rectangle, so the two edges are equal when the window
    // touches the screen's edge.
    EXPECT_EQ(dialog.windowRect().right(), screen.right());
    EXPECT_EQ(dialog.windowRect().width(), 300);
    EXPECT_TRUE(child<QRadioButton>(dialog, "right")->isChecked());
    click_radio(child<QRadioButton>(dialog, "bottom"));
    EXPECT_EQ(dialog.windowRect().bottom(), screen.bottom());
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftY")->value(), screen.height() - 200);
}

// The dialog's debug lines tell its construction in its own order, and only while D is on.
TEST_F(WindowSizeDialogTest, ItsConstructionIsLoggedInOrderAndOnlyWithCategoryD) {
    // The place is 100 pixels off the corner with a small size, so that no anchor applies on
    // either axis.
    const QRect placed(screen.left() + 100, screen.top() + 100, 300, 200);
    // Keeps the lines of category D and cuts each one after the first space found from column 12
    // on, which drops the prefix. A line with no such space is kept whole, because npos + 1 wraps
    // to 0.
    auto messages = [](const MediaLogCapture& log) {
        std::vector<std::string> out;
        for (const std::string& line : log.lines())
            if (MediaLogCapture::letter(line) == 'D') out.push_back(line.substr(line.find(' ', 12) + 1));
        return out;
    };
    {
        MediaLogCapture log;
        WindowSizeDialog dialog(placed, nullptr);
        // The move to the right edge would emit a signal and log it; with D off that must leave no
        // line either.
        dialog.layoutWidget()->horizontalAnchor(ScreenLayoutWidget::right);
        EXPECT_TRUE(log.matching("Emitting").empty());
        EXPECT_TRUE(log.matching("workOutAlignment").empty());
        EXPECT_TRUE(log.matching("changeBoundary").empty());
    }
    MediaLogCapture log({LogCategory::D});
    WindowSizeDialog dialog(placed, nullptr);
    // The whole list is compared, so a line that is added, dropped or moved in the constructor
    // fails here.
    const std::vector<std::string> expected = {
        QString("WindowSizeDialog::changeBoundary() %1x%2 %3,%4").arg(screen.width()).arg(screen.height()).arg(screen.left()).arg(screen.top()).toStdString(),
        "workOutAlignment: H none", "workOutAlignment: V none",
        "workOutAlignment: H none", "workOutAlignment: V none",
        QString("windowRect: 300x200 %1,%2").arg(placed.left()).arg(placed.top()).toStdString()};
    EXPECT_EQ(messages(log), expected);
}

TEST_F(WindowSizeDialogTest, ANewWidthKeepsTheAnchorAndANewXDropsIt) {
    // The left edge is right() - 299 and the width 300, so the last column falls on the screen's
    // last column and the dialog opens anchored right.
    WindowSizeDialog dialog(QRect(screen.right() - 299, screen.top() + 10, 300, 200), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(child<QRadioButton>(dialog, "right")->isChecked());
    type_into(child<QSpinBox>(dialog, "width"), 400);   // anchored right: grows to the left
    EXPECT_EQ(dialog.windowRect(), QRect(screen.right() - 399, screen.top() + 10, 400, 200));
    // The shown X is (right() - 399) - left(), and as right() - left() is the width less 1, that
    // makes the width less 400.
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftX")->value(), screen.width() - 400);

    type_into(child<QSpinBox>(dialog, "topLeftX"), 50);
    EXPECT_EQ(dialog.windowRect(), QRect(screen.left() + 50, screen.top() + 10, 400, 200));
    EXPECT_FALSE(child<QRadioButton>(dialog, "right")->isChecked());
    type_into(child<QSpinBox>(dialog, "width"), 500);   // no anchor any more: grows to the right
    EXPECT_EQ(dialog.windowRect().left(), screen.left() + 50);

    // A typed size that centres the window is kept, not replaced by the rectangle before it.
    type_into(child<QSpinBox>(dialog, "topLeftX"), 0);
    type_into(child<QSpinBox>(dialog, "width"), screen.width());
    EXPECT_EQ(dialog.windowRect().width(), screen.width());
    EXPECT_EQ(child<QSpinBox>(dialog, "width")->value(), screen.width());
    EXPECT_TRUE(child<QRadioButton>(dialog, "centre")->isChecked());
}

TEST_F(WindowSizeDialogTest, WithoutSingleWindowTheBoundaryIsTheDesktopsAvailableArea) {
    WindowSizeDialog dialog(QRect(screen.left() + 100, screen.top() + 100, 300, 200), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Stelmar Window on " + QGuiApplication::primaryScreen()->name());
    // The largest X still leaves one column of the window inside the boundary.
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftX")->maximum(), screen.width() - 1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(child<QCheckBox>(dialog, "singleWindow"), Qt::LeftButton);
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    EXPECT_EQ(dialog.windowTitle(), "Stelmar Window on Desktop");
    EXPECT_EQ(dialog.boundary(), desktop);
    EXPECT_EQ(child<QSpinBox>(dialog, "width")->maximum(), desktop.width());
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftY")->maximum(), desktop.height() - 1);
    // The window has not moved, but its X is now counted from the desktop's left edge. With a
    // screen at 0 and a desktop starting at -1920, the 100 becomes 2020.
    EXPECT_EQ(child<QSpinBox>(dialog, "topLeftX")->value(), screen.left() + 100 - desktop.left());
}

TEST_F(WindowSizeDialogTest, OnlyLiveChangesReachThePlayerWindowAtOnce) {
    WindowSizeDialog dialog(QRect(screen.left() + 100, screen.top() + 100, 300, 200), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The spies are attached once the dialog is shown, so nothing sent while it opens is counted.
    QSignalSpy geometry(&dialog, &WindowSizeDialog::windowGeometry);
    QSignalSpy border(&dialog, &WindowSizeDialog::border);
    QSignalSpy onTop(&dialog, &WindowSizeDialog::onTop);
    // Both changes are made while live changes are off: the dialog keeps them and sends no signal.
    type_into(child<QSpinBox>(dialog, "height"), 250);
    QTest::mouseClick(child<QCheckBox>(dialog, "noBorder"), Qt::LeftButton);
    EXPECT_TRUE(geometry.isEmpty());
    EXPECT_TRUE(border.isEmpty());

    // Switching live changes on sends the whole state once, so the player window catches up with
    // the border and the height changed before.
    QTest::mouseClick(child<QCheckBox>(dialog, "liveChanges"), Qt::LeftButton);
    ASSERT_EQ(border.size(), 1);
    EXPECT_FALSE(border.last().at(0).toBool());   // no border checked: without border
    ASSERT_EQ(onTop.size(), 1);
    ASSERT_EQ(geometry.size(), 1);
    EXPECT_EQ(last_rect(geometry), QRect(screen.left() + 100, screen.top() + 100, 300, 250));
    QTest::mouseClick(child<QCheckBox>(dialog, "alwaysOnTop"), Qt::LeftButton);
    EXPECT_TRUE(onTop.last().at(0).toBool());
    type_into(child<QSpinBox>(dialog, "topLeftY"), 20);
    EXPECT_EQ(last_rect(geometry), QRect(screen.left() + 100, screen.top() + 20, 300, 250));
}

// A step that fills what it is drawn into with red.
struct RedStep : Renderable, EnableableFlag {
    // The matrix and the sequence number are ignored, as a clear fills the target whatever the
    // transform.
    void render(const QMatrix4x4&, SequenceNumber) override {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(1, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(WindowSizeDialogTest, TheTimerShowsTheThumbnailsPictureInTheRectangle) {
    // The thumbnail draws with OpenGL, so the context has to be current on this thread before it
    // is made and used.
    ASSERT_TRUE(gl_environment().render->makeCurrent());
    platform::ManualClock clock;
    // The clock is shared by the whole process, and this one is a local object. It is taken out
    // again before the next ASSERT, which could otherwise return and leave a pointer to a
    // destroyed clock.
    platform::set_clock(&clock);
    RedStep step;
    step.setEnabled(true);
    // The step is declared before the thumbnail that refers to it, and the thumbnail before the
    // dialog, so each outlives its user.
    Thumbnail thumbnail(gl_environment().layer(9), 100, 100, &step, &step);
    thumbnail.requestResize(100, 100);
    thumbnail.setFrameRate(10);
    // At 10 frames a second one is due after 100 ms; a full second is well past that.
    clock.advance_ms(1000);
    QElapsedTimer frameTimer;
    thumbnail.renderFrame(1, frameTimer);
    platform::set_clock(nullptr);
    ASSERT_FALSE(thumbnail.picture().isNull());
    WindowSizeDialog dialog(QRect(screen.left(), screen.top(), screen.width() / 2, screen.height() / 2), &thumbnail);
    ScreenLayoutWidget* layout = dialog.layoutWidget();
    layout->resize(200, 150);
    // The tick makes the dialog fetch the thumbnail's picture, so it has to come before the grab.
    tick(&dialog);
    const QImage painted = layout->grab().toImage();
    // The window is the screen's upper left quarter, about 100x75 of the 200x150 widget. The point
    // 50,40 lies inside it and shows the picture, while 150,120 lies outside and shows the
    // background.
    EXPECT_EQ(painted.pixelColor(50, 40), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(150, 120), QColor(0x202020));
}

TEST(SmSettingsDialog, TheUniverseIsShownInEachProtocolsNumbering) {
    // One row sets the internal universe, which counts from 0, opens with one protocol and then
    // switches to another. Protocols are given by their place in the combo box: 0 Art-Net, 1 sACN,
    // 2 Pathport, 3 Polvane. The last field is the internal universe after the switch; 7 comes
    // back as 0 from Polvane, since the narrower range loses it.
    struct Case {
        int internal;
        unsigned openWith;
        int shown, low, high;
        int switchTo, shownAfter, lowAfter, highAfter;
        int readBack;
    } cases[] = {
        {0, 1, 1, 1, 256, 0, 0, 0, 255, 0},        // sACN shows 1; Art-Net 0
        {255, 0, 255, 0, 255, 1, 256, 1, 256, 255},   // Art-Net's 255 is sACN's 256
        {7, 0, 7, 0, 255, 3, 0, 0, 0, 0},          // Polvane has universe 0 only
        {9, 2, 9, 0, 255, 1, 10, 1, 256, 9},
    };
    for (const Case& c : cases) {
        SmSettingsDialog dialog;
        dialog.setUniverse(c.internal);
        dialog.setProtocol(c.openWith);
        dialog.setProtocol(9);   // past the list: nothing
        auto* universe = child<QSpinBox>(dialog, "universeSpinBox");
        EXPECT_EQ(universe->value(), c.shown) << c.internal;
        EXPECT_EQ(universe->minimum(), c.low) << c.internal;
        EXPECT_EQ(universe->maximum(), c.high) << c.internal;
        auto* combo = child<QComboBox>(dialog, "protocolComboBox");
        combo->setFocus();
        // Arrow keys move one entry at a time, so a switch from 0 to 3 also passes through the
        // protocols between, and the universe has to survive their numbering.
        const int steps = c.switchTo - combo->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(dialog.protocol(), c.switchTo);
        EXPECT_EQ(universe->value(), c.shownAfter) << c.internal;
        EXPECT_EQ(universe->minimum(), c.lowAfter) << c.internal;
        EXPECT_EQ(universe->maximum(), c.highAfter) << c.internal;
        EXPECT_EQ(dialog.universe(), c.readBack) << c.internal;
    }
    SmSettingsDialog dialog;
    // The form as laid out: title, places and the address placeholder.
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->geometry(), QRect(10, 160, 281, 31));
    EXPECT_EQ(child<QGroupBox>(dialog, "groupBox")->title(), "DMX");
    EXPECT_EQ(child<QLabel>(dialog, "ipAddressLabel")->text(), "IP");
    dialog.setIpAddressText("2.0.0.9");
    EXPECT_EQ(child<QLabel>(dialog, "ipAddressLabel")->text(), "2.0.0.9");
    QStringList names;
    auto* combo = child<QComboBox>(dialog, "protocolComboBox");
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    EXPECT_EQ(names, QStringList({"Art-Net", "sACN", "Pathport", "Polvane"}));
}

TEST(SmControlDialog, TheHeartBeatsWhileDmxIsReadAndShowsChangesForTheWholeSecond) {
    SmControlDialog dialog;
    QLabel* heart = nullptr;
    // The heart label is recognised by its place, as the centred label directly in the status bar.
    // A second centred label there would make the search ambiguous, as the last match wins.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->parentWidget() == dialog.findChild<QStatusBar*>() && l->alignment() == Qt::AlignCenter) heart = l;
    ASSERT_NE(heart, nullptr);
    const QImage small(":/img/small_heart_16.png"), big(":/img/big_heart_16.png");
    const QImage smallChanged(":/img/small_heart_16g.png"), bigChanged(":/img/big_heart_16g.png");
    ASSERT_FALSE(small.isNull());
    // QImage compares unequal when the formats differ, so both pictures are brought to ARGB32
    // first. A label showing text has no pixmap and counts as not showing the picture.
    auto shows = [heart](const QImage& want) { return !heart->pixmap(Qt::ReturnByValue).isNull() && heart->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32) == want.convertToFormat(QImage::Format_ARGB32); };

    dialog.dmxReceived(true);
    dialog.dmxReceived(false);   // a changed read in the second wins
    tick(&dialog);   // the first tick shows the small form
    EXPECT_TRUE(shows(smallChanged));
    dialog.dmxReceived(false);
    tick(&dialog);
    // The tick before has used up the changed mark, so an unchanged read now shows the plain
    // heart.
    EXPECT_TRUE(shows(big));
    tick(&dialog);   // no read for a second
    EXPECT_EQ(heart->text(), "");
    tick(&dialog);
    // Without reads the text blinks in place of the heart, blank on one tick and written on the
    // next. Over the test the ticks show small, big, blank, text, small, big.
    EXPECT_EQ(heart->text(), "No DMX");
    dialog.dmxReceived(true);
    tick(&dialog);
    EXPECT_TRUE(shows(smallChanged));
    dialog.dmxReceived(true);
    tick(&dialog);
    EXPECT_TRUE(shows(bigChanged));
}

TEST(SmControlDialog, ErrorsAreRedAndAnEmptyTextClearsTheMessage) {
    SmControlDialog dialog;
    auto* bar = dialog.findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    dialog.showStatus("Disk full", true);
    EXPECT_EQ(bar->currentMessage(), "Disk full");
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    // Inactive is checked too, because the message has to stay red while another window has the
    // focus.
    EXPECT_EQ(bar->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::red));
    dialog.showStatus("", false);
    EXPECT_EQ(bar->currentMessage(), "");
    EXPECT_NE(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    dialog.showStatus("", true);   // still switches the palette
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    dialog.setInfoText("Art-Net universe 3");
    bool found = false;
    // The info text sits in a label of its own inside the status bar, apart from currentMessage(),
    // so clearing a message does not touch it.
    for (QLabel* l : bar->findChildren<QLabel*>()) found |= l->text() == "Art-Net universe 3";
    EXPECT_TRUE(found);
}
