#include "media/src/stelmar_window.h"

#include "media/src/audio_sink.h"
#include "media/src/configuration.h"
#include "media/src/tests/media_log_capture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct StelmarWindowTest : ::testing::Test {
    MediaLogCapture log{{LogCategory::M}};
    Configuration configuration;
    QWindow* output = new QWindow;   // the container owns it

    void SetUp() override {
        set_media_server_defaults();
        configuration.setFlag(Configuration::FULL_SCREEN | Configuration::NO_BORDER | Configuration::ALWAYS_ON_TOP |
                                  Configuration::CONTROL_HIDDEN,
                              false);
        configuration.setTracking(true);
    }
};

TEST_F(StelmarWindowTest, BorderAndOnTopFollowTheSettings) {
    configuration.setFlag(Configuration::NO_BORDER, true);
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.applyStartState();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.menuBar()->isHidden());

    configuration.setFlag(Configuration::CONTROL_HIDDEN, true);   // the menu bar goes with the border
    window.showBorderAndMenu(true, true);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.menuBar()->isHidden());
    window.showBorderAndMenu(true, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
}

TEST_F(StelmarWindowTest, TheFullScreenKeysToggleOnlyATopLevelWindow) {
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(configuration.isFullScreen());
    QTest::keyClick(&window, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(configuration.isFullScreen());

    QWidget parent;
    StelmarWindow child(new QWindow, nullptr, &configuration, 1, QRect(0, 0, 100, 100), &parent);
    parent.show();
    QTest::keyClick(&child, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    child.fullScreen(true);
    EXPECT_FALSE(child.isFullScreen());
    EXPECT_TRUE(child.menuBar()->actions().isEmpty());   // a child window has no menus
}

TEST_F(StelmarWindowTest, AltRevealsTheHiddenMenuBarWhileHeld) {
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.applyStartState();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.menuBar()->isHidden());
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_TRUE(window.menuBar()->isHidden());   // not with another modifier
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(window.menuBar()->isHidden());
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(window.menuBar()->isHidden());
}

TEST_F(StelmarWindowTest, AFullScreenOutputHidesTheCursorWhileTheMouseIsOverIt) {
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(output, &enter);   // the output window's events reach the main window
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);   // not while windowed
    window.fullScreen(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);   // the revealed menu brings the cursor back
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    QApplication::sendEvent(output, &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    window.fullScreen(false);
}

TEST_F(StelmarWindowTest, DraggingOverTheOutputMovesTheWindow) {
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    auto send = [this](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, 10), QPointF(10, 10), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(output, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(130, 90), Qt::LeftButton);
    EXPECT_EQ(window.pos(), start + QPoint(30, -10));
    send(QEvent::MouseButtonRelease, QPoint(130, 90), Qt::NoButton);
    send(QEvent::MouseMove, QPoint(200, 200), Qt::NoButton);   // released: no more moving
    EXPECT_EQ(window.pos(), start + QPoint(30, -10));
}

TEST_F(StelmarWindowTest, MovesAreRememberedButAScreenSizedWindowIsNot) {
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(40, 50, 320, 240));
    EXPECT_EQ(configuration.windowRect(), QRect(40, 50, 320, 240));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen);
    EXPECT_EQ(configuration.windowRect(), QRect(40, 50, 320, 240));
}

}  // namespace

namespace {

struct ListedOutputs : AudioOutputs {
    QStringList names;
    QStringList available() override { return names; }
    QString defaultDevice() override { return names.value(0); }
    bool supports(int, int) override { return true; }
    QString supportedRates(int) override { return {}; }
    std::unique_ptr<AudioSink> open(int, const AudioSinkFormat&) override { return nullptr; }
};

QMenu* media_menu(StelmarWindow& window) {
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&Media") return a->menu();
    return nullptr;
}

TEST_F(StelmarWindowTest, TheMediaMenuChoosesTheAudioDevice) {
    ListedOutputs outputs;
    outputs.names = QStringList{"speakers", "headphones", "desk"};
    set_audio_outputs(&outputs);
    configuration.setAudioDevice(1);
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    set_audio_outputs(nullptr);
    QMenu* media = media_menu(window);
    ASSERT_NE(media, nullptr);
    QMenu* devices = nullptr;
    for (QAction* a : media->actions())
        if (a->text() == "&Audio devices") devices = a->menu();
    ASSERT_NE(devices, nullptr);
    const QList<QAction*> entries = devices->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2]->text(), "desk");
    EXPECT_TRUE(entries[1]->isChecked()) << "the configured device";
    std::vector<unsigned> told;
    QObject::connect(&configuration, &Configuration::audioDeviceChanged, [&](unsigned d) { told.push_back(d); });
    entries[2]->trigger();
    EXPECT_EQ(configuration.audioDevice(), 2u);
    entries[2]->trigger();   // already chosen: nothing new
    EXPECT_EQ(told, std::vector<unsigned>{2});
}

TEST_F(StelmarWindowTest, WithoutAudioDevicesTheEntryIsDisabled) {
    ListedOutputs none;
    set_audio_outputs(&none);
    StelmarWindow window(output, nullptr, &configuration, 1, QRect(20, 30, 300, 200));
    set_audio_outputs(nullptr);
    QMenu* media = media_menu(window);
    ASSERT_NE(media, nullptr);
    ASSERT_FALSE(media->actions().isEmpty());
    QAction* last = media->actions().last();
    EXPECT_EQ(last->text(), "&Audio devices");
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(last->menu(), nullptr);
}

}  // namespace
