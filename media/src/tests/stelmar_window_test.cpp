/*
 * Drives the player's main window as an operator would, with keys, mouse, menu entries and
 * dialogs, and checks the window's state, its menus and the settings it writes. Settings and
 * process-wide hooks (the player program, the audio outputs) are put in place before a window is
 * built, because its menus and their marks come from what those hold at that moment. The base
 * fixture tests the window as the console's own player, the derived one as a stand-alone server.
 * Modal dialogs block the call that opens them, so a timer armed beforehand answers them. The
 * hooks outlive a test's windows, so they are set back afterwards.
 */
#include "core/output/output_seams.h"
#include "media/src/stelmar_window.h"

#include "media/library/msex_service.h"
#include "media/src/audio_sink.h"
#include "media/src/configuration.h"
#include "media/src/player.h"
#include "media/src/sm_settings_dialog.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/window_size_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Base of the window tests: a fresh log capture, settings object and output window for each test.
// The first StelmarWindow takes over `output`, so a test that builds a second window has to give
// that one a new QWindow.
struct StelmarWindowTest : ::testing::Test {
    MediaLogCapture log{{LogCategory::M}};
    Configuration configuration;
    QWindow* output = new QWindow;   // the container owns it

    void SetUp() override {
        set_media_server_defaults();
        // The flags are cleared in one call, so a test sets just the ones it is about. With
        // CONTROL_HIDDEN clear a stand-alone window opens its control window, and the menu bar
        // starts hidden; tests that need the menu bar on screen set the flag first.
        configuration.setFlag(Configuration::FULL_SCREEN | Configuration::NO_BORDER | Configuration::ALWAYS_ON_TOP |
                                  Configuration::CONTROL_HIDDEN,
                              false);
        configuration.setTracking(true);
    }
};

TEST_F(StelmarWindowTest, BorderAndOnTopFollowTheSettings) {
    configuration.setFlag(Configuration::NO_BORDER, true);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.applyStartState();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.menuBar()->isHidden());

    configuration.setFlag(Configuration::CONTROL_HIDDEN, true);   // the menu bar goes with the border
    // The first argument is the border, the second staying on top. The arguments decide here, not
    // the settings: NO_BORDER is still set, yet the frame comes back.
    window.showBorderAndMenu(true, true);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.menuBar()->isHidden());
    // Turning on-top off does more than drop that hint here: the window is asked to stay below the
    // others.
    window.showBorderAndMenu(true, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
}

// The keypad and group-switch bits have to be dropped from the modifiers before the sequence is
// built. Ctrl+W from the number pad carries KeypadModifier as well, and with that bit left in the
// key code it would no longer equal the plain Ctrl+W shortcut.
TEST(KeyEventSequence, TheKeyWithItsModifiersInShiftCtrlAltMetaOrder) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* sequence;
    } cases[] = {
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+A"},
        {Qt::Key_W, Qt::ControlModifier, "Ctrl+W"},
        {Qt::Key_F11, Qt::NoModifier, "F11"},
        {Qt::Key_O, Qt::MetaModifier | Qt::AltModifier, "Alt+Meta+O"},
        // A key from the number pad or typed in a second keyboard layout is still the same shortcut.
        {Qt::Key_W, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+W"},
        {Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier | Qt::GroupSwitchModifier, "Shift+Ctrl+F"},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(key_event_sequence(event), QKeySequence(QString::fromLatin1(c.sequence))) << c.sequence;
    }
}

TEST_F(StelmarWindowTest, AFullScreenKeyWithTheLayoutGroupFlagStillToggles) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The event is built by hand and sent straight to the window, which brings in the group-switch
    // bit and leaves out Qt's shortcut lookup. The toggle must therefore come from the window's
    // own handling of key events.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier | Qt::GroupSwitchModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_TRUE(window.isFullScreen());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier | Qt::GroupSwitchModifier);
    QApplication::sendEvent(&window, &again);
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(StelmarWindowTest, TheFullScreenKeysToggleOnlyATopLevelWindow) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(window.isFullScreen());
    // The toggle is written to the settings as well, in both directions, so window and
    // configuration agree after each press.
    EXPECT_TRUE(configuration.isFullScreen());
    QTest::keyClick(&window, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(configuration.isFullScreen());

    QWidget parent;
    // Same settings, but with a parent widget. The key, fullScreen(true) and the toggle method are
    // tried in turn, and each must leave the child as it is.
    StelmarWindow child(new QWindow, nullptr, &configuration, nullptr, 1, QRect(0, 0, 100, 100), &parent);
    parent.show();
    QTest::keyClick(&child, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    child.fullScreen(true);
    EXPECT_FALSE(child.isFullScreen());
    child.toggleFullscreenIfTopLevel();
    EXPECT_FALSE(child.isFullScreen());
    EXPECT_TRUE(child.menuBar()->actions().isEmpty());   // a child window has no menus
    // The very method the child ignored works on the top-level window, so it is the parent that
    // makes the difference.
    window.toggleFullscreenIfTopLevel();
    EXPECT_TRUE(window.isFullScreen());
    window.toggleFullscreenIfTopLevel();
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(StelmarWindowTest, TheTitleIsTheProductNameWithTheServerName) {
    EXPECT_EQ(stelmar_product_name(), "Stelmar");
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    EXPECT_EQ(window.windowTitle(), stelmar_product_name());
    window.setServerName("Stage left");
    EXPECT_EQ(window.windowTitle(), "Stelmar (Stage left)");
    // A null name takes the brackets away too, rather than leaving "Stelmar ()".
    window.setServerName(QString());
    EXPECT_EQ(window.windowTitle(), "Stelmar");
}

TEST_F(StelmarWindowTest, AltRevealsTheHiddenMenuBarWhileHeld) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    // The window has a border here, but CONTROL_HIDDEN is clear, so the start state hides the menu
    // bar. The assertion below makes sure there is something for Alt to reveal.
    window.applyStartState();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.menuBar()->isHidden());
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_TRUE(window.menuBar()->isHidden());   // not with another modifier
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(window.menuBar()->isHidden());
    // The release carries no modifier, since Alt is no longer held once its own key goes up; the
    // window has to go by the key and not by the modifiers.
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(window.menuBar()->isHidden());
}

TEST_F(StelmarWindowTest, AFullScreenOutputHidesTheCursorWhileTheMouseIsOverIt) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(output, &enter);   // the output window's events reach the main window
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);   // not while windowed
    // No second enter event is sent. The window has to remember from the earlier one that the
    // mouse is over the output, and hide the cursor as soon as it becomes full screen.
    window.fullScreen(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);   // the revealed menu brings the cursor back
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The override cursor belongs to the application, not to the window. One left in place would
    // still be there after this window is gone, and would break the null check at the start of
    // this test if it ran again.
    QApplication::sendEvent(output, &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    window.fullScreen(false);
}

// In the console's Halvard wing mode the window is not dragged; otherwise it follows the mouse.
class StelmarWindowDrag : public StelmarWindowTest, public testing::WithParamInterface<int> {
    // The player program is process-wide, so the wing mode set by a test would otherwise reach the
    // windows of later tests.
    void TearDown() override { set_player_program(PlayerProgram{}); }
};

TEST_P(StelmarWindowDrag, DraggingOverTheOutputMovesTheWindowOutsideHalvardWingMode) {
    const int wing_mode = GetParam();
    PlayerProgram program;
    program.halvard_wing_mode = [wing_mode] { return wing_mode; };
    set_player_program(program);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    // The position inside the window stays at (10, 10) for each event and just the global one
    // changes, so the drag has to be worked out from global coordinates.
    auto send = [this](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, 10), QPointF(10, 10), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(output, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(130, 90), Qt::LeftButton);
    // Pressed at (100, 100) and moved to (130, 90), the window goes 30 to the right and 10 up. A
    // wing mode other than 0 leaves it at its start.
    const QPoint moved = wing_mode ? start : start + QPoint(30, -10);
    EXPECT_EQ(window.pos(), moved);
    send(QEvent::MouseButtonRelease, QPoint(130, 90), Qt::NoButton);
    // If the drag were still active, this would put the window at start + (100, 100).
    send(QEvent::MouseMove, QPoint(200, 200), Qt::NoButton);   // released: no more moving
    EXPECT_EQ(window.pos(), moved);
}

// 0 is outside the wing mode, 2 stands for being in it. The values apply to the whole suite, so
// the menu test defined further down runs with both as well.
INSTANTIATE_TEST_SUITE_P(WingModes, StelmarWindowDrag, testing::Values(0, 2));

// The console's Halvard wing mode has menus of its own: its player window gets none.
TEST_P(StelmarWindowDrag, OnlyAWindowOutsideHalvardWingModeHasMenus) {
    const int wing_mode = GetParam();
    PlayerProgram program;
    program.halvard_wing_mode = [wing_mode] { return wing_mode; };
    // Has to come before the window is built: the menus are compared right after construction,
    // with no event loop run in between.
    set_player_program(program);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    QStringList menus;
    for (QAction* a : window.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, wing_mode ? QStringList() : QStringList({"&File", "&View", "&Media"}));
}

TEST_F(StelmarWindowTest, MovesAreRememberedButAScreenSizedWindowIsNot) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(40, 50, 320, 240));
    EXPECT_EQ(configuration.windowRect(), QRect(40, 50, 320, 240));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A window that fills the screen must not replace the remembered rectangle, or the last
    // ordinary place and size, here 320 x 240 at (40, 50), would be lost.
    window.setGeometry(screen);
    EXPECT_EQ(configuration.windowRect(), QRect(40, 50, 320, 240));
}

}  // namespace

namespace {

// Audio outputs made of a list of names. It says yes to each format, so no entry is greyed out for
// lack of support, and open() gives no sink, so no sound device is touched. value(0) yields an
// empty string for an empty list, where names[0] would be out of range.
struct ListedOutputs : AudioOutputs {
    QStringList names;
    QStringList available() override { return names; }
    QString defaultDevice() override { return names.value(0); }
    bool supports(int, int) override { return true; }
    QString supportedRates(int) override { return {}; }
    std::unique_ptr<AudioSink> open(int, const AudioSinkFormat&) override { return nullptr; }
};

// Finds the menu by its full text, with the "&" of the mnemonic, which QAction::text() keeps.
// Gives null when the window has no such menu.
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
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    // The outputs can go as soon as the window exists: the entries were made in its constructor,
    // and choosing one passes its index to the settings.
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
    // Two triggers, one signal: the settings announce a change of device, not each choice.
    EXPECT_EQ(told, std::vector<unsigned>{2});
}

// The settings keep eight device indexes: a device past the eighth is listed and offered, the
// settings refuse it with their log line, and a refused choice never stays checked.
TEST_F(StelmarWindowTest, ADevicePastTheEighthIsOfferedAndRefusedByTheSettings) {
    ListedOutputs outputs;
    for (int i = 0; i < 10; ++i) outputs.names << QString("out %1").arg(i);
    set_audio_outputs(&outputs);
    configuration.setAudioDevice(1);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    set_audio_outputs(nullptr);
    QMenu* devices = nullptr;
    for (QAction* a : media_menu(window)->actions())
        if (a->text() == "&Audio devices") devices = a->menu();
    ASSERT_NE(devices, nullptr);
    const QList<QAction*> entries = devices->actions();
    ASSERT_EQ(entries.size(), 10);
    // Being past the settings' limit does not grey an entry out; the refusal comes when it is
    // chosen.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(entries[i]->isEnabled()) << entries[i]->text().toStdString();
    QSignalSpy told(&configuration, &Configuration::audioDeviceChanged);
    // Triggering a checkable entry checks it before the settings are asked. Index 9 is above the
    // highest one kept, 7, so the setting stays at 1 without a signal, and the menu has to move
    // the mark back itself.
    entries[9]->trigger();
    EXPECT_EQ(log.matching("Audio device setting too high (9 > 7").size(), 1u);
    EXPECT_EQ(configuration.audioDevice(), 1u);
    EXPECT_EQ(told.size(), 0);
    EXPECT_FALSE(entries[9]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked()) << "the mark stays on the device in use";
    // Index 7 is the eighth device and the last one accepted, the other side of the same limit.
    entries[7]->trigger();
    EXPECT_EQ(configuration.audioDevice(), 7u);
    EXPECT_TRUE(entries[7]->isChecked());
}

TEST_F(StelmarWindowTest, WithoutAudioDevicesTheEntryIsDisabled) {
    ListedOutputs none;
    set_audio_outputs(&none);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    set_audio_outputs(nullptr);
    QMenu* media = media_menu(window);
    ASSERT_NE(media, nullptr);
    // last() must not be called on an empty list, so this has to stop the test first.
    ASSERT_FALSE(media->actions().isEmpty());
    QAction* last = media->actions().last();
    EXPECT_EQ(last->text(), "&Audio devices");
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(last->menu(), nullptr);
}

}  // namespace

namespace {

// Texts of one menu in order, with "-" for a separator, whose own text would not tell it apart. A
// missing menu gives an empty list, the same as an empty one.
QStringList entries(QMenuBar* bar, const QString& menu) {
    QStringList out;
    for (QAction* a : bar->actions())
        if (a->text() == menu)
            for (QAction* e : a->menu()->actions()) out << (e->isSeparator() ? QString("-") : e->text());
    return out;
}

// Runs act on the modal dialog of type D as soon as it is shown.
template <typename D>
void when_shown(std::function<void(D&)> act) {
    // Call this before the dialog is opened: its exec() blocks the caller, and the timer then
    // fires inside the dialog's own event loop. A modal widget of another type is passed over and
    // the polling goes on.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, because act may process events itself; a further tick would
            // then find the same dialog and act on it twice.
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start(10);
}

struct StandAloneWindowTest : StelmarWindowTest {
    void SetUp() override {
        // The override replaces the base's SetUp, so the base has to be called for the defaults
        // and cleared flags.
        StelmarWindowTest::SetUp();
        PlayerProgram program;
        program.stand_alone = true;
        set_player_program(program);
    }
    void TearDown() override { set_player_program(PlayerProgram{}); }
};

// Opens the About box from the File menu and returns its text. trigger() comes back only after the
// box is closed, so `text`, captured by reference, is filled by then. Without an About entry the
// result is empty.
QString about_text(StelmarWindow& window) {
    QString text;
    when_shown<QMessageBox>([&text](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&File")
            for (QAction* e : a->menu()->actions())
                if (e->text() == "&About") e->trigger();
    return text;
}

// The last row names the server: the universe in the stand-alone server, the console's table place
// in the console's own player, none while the console's table has no entry for it.
TEST_F(StandAloneWindowTest, TheAboutBoxEndsWithTheUniverseOrTheConsolesServerNumber) {
    configuration.setDmxProtocol(1);   // sACN shows one more
    // Universes are kept from 0: the stored 4 appears as "Universe 5" under sACN.
    configuration.setDmxUniverse(4);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    EXPECT_TRUE(about_text(window).endsWith("<tr><td>sACN</td><td>Universe 5</td></tr></table>")) << about_text(window).toStdString();

    set_player_program(PlayerProgram{});
    StelmarWindow embedded(new QWindow, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    // The server number is kept from 0 too, so 2 shows as 3. It is read when the box opens: the
    // same window gives another text once the number changes below.
    MSEXServer::setPlayerServerId(2);
    EXPECT_TRUE(about_text(embedded).endsWith("<tr><td>Server</td><td>3</td></tr></table>"));
    MSEXServer::setPlayerServerId(no_player_server_id);
    const QString without = about_text(embedded);
    EXPECT_FALSE(without.contains("<td>Server</td>"));
    EXPECT_FALSE(without.contains("Universe"));
}

// Catches the web pages the program asks the system's browser to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it must be a slot with a single QUrl
    // parameter; the class therefore needs Q_OBJECT and the moc include at the end.
    void open(const QUrl& url) { opened << url; }
};

TEST_F(StandAloneWindowTest, TheMenuBarCornerButtonOpensTheProductsWebPage) {
    BrowserStandIn browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    auto* web = qobject_cast<QPushButton*>(window.menuBar()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->text(), "www.corvane.com");
    web->click();
    // The handler is registered for the whole application, while `browser` lives just for this
    // test.
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("http://www.corvane.com")});

    set_player_program(PlayerProgram{});
    StelmarWindow embedded(new QWindow, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    EXPECT_EQ(embedded.menuBar()->cornerWidget(Qt::TopRightCorner), nullptr) << "only the stand-alone server has it";
}

TEST_F(StandAloneWindowTest, TheMenusCarryTheSettingsTheControlWindowAndExit) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    EXPECT_EQ(entries(window.menuBar(), "&File"), QStringList({"&Settings", "-", "&About", "-", "E&xit"}));
    EXPECT_EQ(entries(window.menuBar(), "&View"),
              QStringList({"&Window...", "&Output on separate window", "&Toggle full Screen"}));
    set_player_program(PlayerProgram{});
    StelmarWindow embedded(new QWindow, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    // Without the stand-alone entries their separators go as well, so no stray line is left around
    // About.
    EXPECT_EQ(entries(embedded.menuBar(), "&File"), QStringList({"&About"}));
    EXPECT_EQ(entries(embedded.menuBar(), "&View"), QStringList({"&Window...", "&Toggle full Screen"}));
}

TEST_F(StandAloneWindowTest, TheControlWindowOpensAtTheFirstShowAndCarriesTheMenus) {
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.setServerName("Art-Net universe 2");
    window.applyStartState();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SmControlDialog* control = window.controlWindow();
    ASSERT_NE(control, nullptr);   // the settings' bit 0x100 was clear
    EXPECT_TRUE(control->isVisible());
    // The control window has a menu bar of its own with the same entries, which is why the player
    // window's bar can stay hidden, even while Alt is held.
    EXPECT_EQ(entries(control->menuBar(), "&File"), entries(window.menuBar(), "&File"));
    EXPECT_TRUE(window.menuBar()->isHidden());
    QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);   // the menus are in the control window
    EXPECT_TRUE(window.menuBar()->isHidden());
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::NoModifier);

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(configuration.isFlagSet(Configuration::CONTROL_HIDDEN));
    EXPECT_FALSE(window.menuBar()->isHidden());   // back with the border
    QAction* separate = nullptr;
    // Entry 1 of the View menu is "&Output on separate window"; a new entry before it would shift
    // this index.
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&View") separate = a->menu()->actions().at(1);
    ASSERT_NE(separate, nullptr);
    EXPECT_FALSE(separate->isChecked());   // follows the control window
    separate->trigger();   // the menu entry, now that the menu bar is back
    EXPECT_TRUE(separate->isChecked());
    // `control` still points to the dialog found at the first show, so closing it by key or menu
    // must hide it and not delete it.
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(configuration.isFlagSet(Configuration::CONTROL_HIDDEN));

    QSignalSpy closing(&window, &StelmarWindow::closing);
    control->reject();   // closing the control window closes the player window
    EXPECT_EQ(closing.size(), 1);
}

// Both copies of the Audio devices menu mark the device in use, whichever window chose it.
TEST_F(StandAloneWindowTest, TheControlWindowsDeviceChoiceIsMarkedInThePlayerWindowsMenu) {
    ListedOutputs outputs;
    outputs.names = QStringList{"speakers", "headphones", "desk"};
    set_audio_outputs(&outputs);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    // The control window's menus are built here, so the outputs must still be set; they are taken
    // away on the next line.
    window.showControlWindow(true);
    set_audio_outputs(nullptr);
    auto devices = [](QMenuBar* bar) {
        for (QAction* a : bar->actions())
            if (a->text() == "&Media")
                for (QAction* e : a->menu()->actions())
                    if (e->text() == "&Audio devices") return e->menu()->actions();
        return QList<QAction*>();
    };
    const QList<QAction*> own = devices(window.menuBar()), control = devices(window.controlWindow()->menuBar());
    ASSERT_EQ(own.size(), 3);
    ASSERT_EQ(control.size(), 3);
    control[2]->trigger();
    EXPECT_EQ(configuration.audioDevice(), 2u);
    // The choice was made in the other menu bar, so this mark has to follow the settings and not
    // its own click.
    EXPECT_TRUE(own[2]->isChecked());
    EXPECT_FALSE(own[0]->isChecked());
}

TEST_F(StandAloneWindowTest, TheSettingsDialogAppliesOnlyWhenAccepted) {
    configuration.setDmxUniverse(4);
    // The lowest byte comes first in the address: c0 is 192, a8 is 168, 00 is 0 and 09 is 9.
    output_engine.ip_address = 0x0900a8c0;   // 192.168.0.9, the interface the program works on
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    when_shown<SmSettingsDialog>([](SmSettingsDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>("ipAddressLabel")->text(), "192.168.0.9");
        auto* combo = d.findChild<QComboBox*>("protocolComboBox");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);   // sACN: universe 4 shows as 5
        auto* universe = d.findChild<QSpinBox*>("universeSpinBox");
        EXPECT_EQ(universe->value(), 5);
        // Without the selection the typed 9 would be added to the 5 already there instead of
        // replacing it.
        universe->selectAll();
        QTest::keyClicks(universe, "9");
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    window.openSettings();
    EXPECT_EQ(configuration.dmxUniverse(), 4u);
    EXPECT_EQ(configuration.dmxProtocol(), 0u);
    // The cancelled dialog left protocol 0 and universe 4, so the same single step down reaches
    // sACN again.
    when_shown<SmSettingsDialog>([](SmSettingsDialog& d) {
        auto* combo = d.findChild<QComboBox*>("protocolComboBox");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        auto* universe = d.findChild<QSpinBox*>("universeSpinBox");
        universe->selectAll();
        QTest::keyClicks(universe, "9");
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.openSettings();
    EXPECT_EQ(configuration.dmxUniverse(), 8u);   // sACN's 9
    EXPECT_EQ(configuration.dmxProtocol(), 1u);
    // The engine is shared by the whole program, so the address must not stay for other tests.
    output_engine.ip_address = 0;
}

// Opening and closing the control window applies the configured border and on-top state to the
// player window, which stays on screen.
TEST_F(StandAloneWindowTest, TheControlWindowAppliesTheConfiguredBorderAndKeepsTheOutputShown) {
    // Starts without the control window, so opening it below is a real change and the player
    // window begins with its menu bar shown.
    configuration.setFlag(Configuration::CONTROL_HIDDEN, true);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.applyStartState();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << "the player window was not shown";
    EXPECT_FALSE(window.menuBar()->isHidden());
    // Changing the flags does not touch the window yet; opening or closing the control window is
    // what applies them.
    configuration.setFlag(Configuration::NO_BORDER | Configuration::ALWAYS_ON_TOP, true);
    window.showControlWindow(true);
    // Qt hides a widget when its window flags change, so the window has to be shown again after
    // the new hints are set.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.menuBar()->isHidden());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    configuration.setFlag(Configuration::NO_BORDER | Configuration::ALWAYS_ON_TOP, false);
    window.showControlWindow(false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.menuBar()->isHidden());   // back with the border
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(StandAloneWindowTest, CancellingTheWindowDialogAfterLiveChangesRestoresTheWindow) {
    configuration.setFlag(Configuration::CONTROL_HIDDEN, true);
    StelmarWindow window(output, nullptr, &configuration, nullptr, 1, QRect(20, 30, 300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    when_shown<WindowSizeDialog>([](WindowSizeDialog& d) {
        QTest::mouseClick(d.findChild<QCheckBox*>("liveChanges"), Qt::LeftButton);
        auto* width = d.findChild<QSpinBox*>("width");
        width->selectAll();
        QTest::keyClicks(width, "350");
        EXPECT_EQ(d.parentWidget(), nullptr);
        d.reject();
    });
    QAction* entry = nullptr;
    // The first View entry is "&Window...". Triggering it blocks until the function armed above
    // has closed the dialog.
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&View") entry = a->menu()->actions().first();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // The width went from 300 to 350 in the dialog; after the cancel the whole rectangle must be
    // the one from before.
    EXPECT_EQ(window.geometry(), before);

    when_shown<WindowSizeDialog>([](WindowSizeDialog& d) {
        auto* width = d.findChild<QSpinBox*>("width");
        width->selectAll();
        QTest::keyClicks(width, "360");
        QTest::mouseClick(d.findChild<QCheckBox*>("fixedSize"), Qt::LeftButton);
        d.accept();
    });
    window.menuBar()->hide();   // ctrl+w also while the menu bar is hidden
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    // Accepting takes the new width to the window and to the settings alike, and the ticked
    // "fixedSize" box is kept as the WINDOW_START flag.
    EXPECT_EQ(window.geometry().width(), 360);
    EXPECT_EQ(configuration.windowRect().width(), 360);
    EXPECT_TRUE(configuration.isFlagSet(Configuration::WINDOW_START));
}

}  // namespace

#include "stelmar_window_test.moc"
