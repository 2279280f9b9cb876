// The main window through the connected program: SETUP's confirmed touch calibration shows the
// full-screen targets, which the touch handler's touches advance and end; writing a show records
// the screen's arrangement as layout 0 first; the Tools menu's update entries ask the report
// server through SETUP; the started panel's masters display shows the selected playback's chase
// time and tempo, its crossfade display the sound bands, and its wing page panel the EXECUTE
// page's items.
// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/engine/control_surface.h"
#include "core/input/tests/halvard_banks.h"
#include "core/input/setup_options.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_tables.h"
#include "apps/corvane-console/tests/connected_console.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>
#include <QMouseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <cstring>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "console/setup/setup_window.h"
#include "apps/corvane-console/main_window_wiring.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/execute_window.h"
#include "console/shell/calibration_dialog.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/reporting_api.h"
#include "console/shell/window_layouts.h"
#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/command_button.h"
#include "console/windows/crossfade_status_button.h"
#include "console/windows/master_status_button.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/wing_page_status_button.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_clock.h"
#include "core/files/show_save.h"
#include "core/files/structure_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/status_line.h"
#include "core/input/halvard_macro_keys.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/show/show_records.h"
#include "core/input/touch_input.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_lamps.h"
#include "core/programmer/playback_legend_text.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "core/input/base_task.h"
#include "core/net/board_emulation.h"

// The calibration state is global, so it is reset before the window is built and again at the end;
// without that an earlier test could leave a calibration half done, or this one could pass its own
// on.
TEST(CalibrationWiring, SetupsCalibrationShowsTheTargetsUntilTheSecondTouch) {
    start_connected_console();
    reset_core_startup_state();
    reset_touch_state();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    auto* dialog = new CalibrateDialog(window.get());

    constexpr uint32_t calibrate_action = 0x4002B;
    run_setup_action(calibrate_action, 0, 0);   // asks first
    EXPECT_FALSE(dialog->isVisible());
    run_setup_action(calibrate_action, 0, 0);   // pressed again: confirmed
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(calibrating);
    EXPECT_EQ(calibration_step, 1);
    // The targets have to cover the whole window, so the dialog takes the window's size.
    EXPECT_EQ(dialog->size(), window->size());

    constexpr uint32_t main_screen = 4;
    // Only presses advance the calibration: the first press moves it from step 1 to step 2, and
    // the release that follows is just the finger lifting. The second press ends it at once, so
    // the checks below hold without a second release.
    handle_touch(main_screen, 1000, 50000, 1);
    EXPECT_EQ(calibration_step, 2);
    handle_touch(main_screen, 1000, 50000, 0);
    handle_touch(main_screen, 60000, 3000, 1);
    EXPECT_FALSE(calibrating);
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_FALSE(dialog->isVisible());

    window.reset();
    reset_touch_state();
    reset_core_startup_state();
    reset_subsystem_hooks();
}

// CTRL + SET during the calibration ends it: the full-screen targets go away with it.
TEST(CalibrationWiring, CtrlSetEndsTheCalibrationAndTakesTheTargetsAway) {
    start_connected_console();
    reset_core_startup_state();
    reset_touch_state();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    auto* dialog = new CalibrateDialog(window.get());
    constexpr uint32_t calibrate_action = 0x4002B;
    run_setup_action(calibrate_action, 0, 0);
    run_setup_action(calibrate_action, 0, 0);
    ASSERT_TRUE(dialog->isVisible());

    // CTRL is held as key state around both halves of the SET stroke. The press carries the
    // key_press bit and the release is the bare key code; CTRL is let go last so that SET is seen
    // with it down.
    set_key_down(key_ctrl, 1);
    dispatch_key(key_press | key_set, 0);
    dispatch_key(key_set, 0);
    set_key_down(key_ctrl, 0);
    // The outcome is copied out before the teardown resets the calibration state and destroys the
    // window. The checks then run on the copies.
    const bool visible = dialog->isVisible(), still_calibrating = calibrating, on = touch_state.calibration_on;
    bool told = false;
    // Looks through all the recent messages and not just the newest, so a message posted after the
    // expected one does not hide it.
    for (const CommandLineMessage& m : recent_command_line_messages()) told = told || m.text == "Exited calibrate mode";
    window.reset();
    reset_touch_state();
    reset_core_startup_state();
    reset_subsystem_hooks();
    EXPECT_FALSE(on);
    EXPECT_FALSE(still_calibrating);
    EXPECT_FALSE(visible);
    EXPECT_TRUE(told);
}

namespace {

// Notes where it was pressed and released.
class TouchedWidget : public QWidget {
public:
    // Each entry is the event's type with its position in the widget's own coordinates, in order
    // of arrival.
    QList<QPair<QEvent::Type, QPoint>> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { seen.append({e->type(), e->pos()}); }
    void mouseReleaseEvent(QMouseEvent* e) override { seen.append({e->type(), e->pos()}); }
};

}  // namespace

// A calibrated touch monitor's touch is the pointer at its point of the monitor's screen: the
// widget there is pressed and released.
TEST(TouchWiring, ATouchMonitorPressesTheWidgetUnderTheTouchOnItsScreen) {
    start_connected_console();
    reset_touch_state();
    TouchedWidget target;
    target.setGeometry(100, 80, 400, 300);
    target.show();
    QCoreApplication::processEvents();
    // (300, 230) is the centre of the target: 100 + 400 / 2 and 80 + 300 / 2. Where Qt cannot find
    // the widget at that point there is nothing for the touch to press, so the test is skipped and
    // not failed.
    if (QApplication::widgetAt(QPoint(300, 230)) != &target) GTEST_SKIP() << "the platform does not find top-level widgets by point";
    // The table is global, so the entry is kept and put back. Its replacement has the same
    // rectangle as the target, which makes a point of the monitor's screen the same point in the
    // widget's coordinates.
    const ScreenEntry kept = screen_table[2];
    screen_table[2] = ScreenEntry{100, 80, 400, 300, monitor_fitted};
    // Both axes are calibrated between the raw values 1000 and 3000. A raw 2000 is (2000 - 1000) /
    // (3000 - 1000) = 1/2 of the way, so on a screen of 400 by 300 the touch lands at (200, 150).
    touch_state.calibration[2] = TouchCalibration{1000, 3000, 3000, 1000};
    constexpr uint32_t second_monitor = 2;
    EXPECT_EQ(handle_touch(second_monitor, 2000, 2000, 1), 1);   // the middle of its screen
    EXPECT_EQ(handle_touch(second_monitor, 2000, 2000, 0), 1);
    // Lets queued events reach the target before they are counted.
    QCoreApplication::processEvents();
    // The globals are restored before the ASSERT below, because a failed ASSERT returns from the
    // test at once and would skip anything after it.
    screen_table[2] = kept;
    reset_touch_state();
    reset_subsystem_hooks();
    ASSERT_EQ(target.seen.size(), 2);
    EXPECT_EQ(target.seen[0].first, QEvent::MouseButtonPress);
    EXPECT_EQ(target.seen[0].second, QPoint(200, 150));
    EXPECT_EQ(target.seen[1].first, QEvent::MouseButtonRelease);
}

// A finger that slides off the calibrated area lets go of the widget it pressed: the release comes
// at the nearest edge of the monitor's screen.
TEST(TouchWiring, ATouchMonitorReleaseBeyondTheCalibratedAreaStillReleases) {
    start_connected_console();
    reset_touch_state();
    TouchedWidget target;
    target.setGeometry(100, 80, 400, 300);
    target.show();
    QCoreApplication::processEvents();
    if (QApplication::widgetAt(QPoint(300, 230)) != &target) GTEST_SKIP() << "the platform does not find top-level widgets by point";
    const ScreenEntry kept = screen_table[2];
    screen_table[2] = ScreenEntry{100, 80, 400, 300, monitor_fitted};
    touch_state.calibration[2] = TouchCalibration{1000, 3000, 3000, 1000};
    constexpr uint32_t second_monitor = 2;
    EXPECT_EQ(handle_touch(second_monitor, 2000, 2000, 1), 1);
    // A raw 500 lies below the calibrated 1000 on both axes. The touch must still count as
    // handled, and its position is held to the screen's corner, so the target sees the release at
    // (0, 0). Were it dropped, the pressed widget would never be let go.
    EXPECT_EQ(handle_touch(second_monitor, 500, 500, 0), 1);   // off the top left corner
    QCoreApplication::processEvents();
    screen_table[2] = kept;
    reset_touch_state();
    reset_subsystem_hooks();
    // Exactly two events: a release dropped for being out of range would leave only the press.
    ASSERT_EQ(target.seen.size(), 2);
    EXPECT_EQ(target.seen[0].first, QEvent::MouseButtonPress);
    EXPECT_EQ(target.seen[1].first, QEvent::MouseButtonRelease);
    EXPECT_EQ(target.seen[1].second, QPoint(0, 0));
}

// One window is put on the screen and a show is written; the layout table must then hold a layout
// 0 with that window as its single entry. Nothing here records a layout itself, so the entry can
// only come from the save.
TEST(MainWindowWiring, WritingAShowRecordsTheScreenAsLayout0First) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    constexpr int group_window = 5;
    create_box_for_window(group_window);
    set_window_visible(group_window, 1);
    // Takes away any layout 0 already there, so that the one found after the save was made by it.
    remove_window_layout(0);
    QTemporaryDir dir;
    ASSERT_EQ(save_show_file((dir.path() + "/saved.shw").toUtf8().constData(), 0), 1);
    ASSERT_NE(window_layout_table[0], nullptr);
    ASSERT_EQ(window_layout_table[0]->entry_count, 1);
    EXPECT_EQ(window_layout_table[0]->entries[0].window, group_window);

    remove_window_layout(0);
    // The box was made for this test, so it is deleted by hand. The window table's pointer to it
    // is cleared straight after, before later calls can follow it to a deleted widget.
    delete window_widget(group_window);
    set_window_widget(group_window, nullptr);
    window.reset();
    init_window_records();
    reset_core_startup_state();
    reset_subsystem_hooks();
}

namespace {

// Finds an entry by the exact text of its menu and of itself, and returns null when either is
// missing. Submenus are not searched, and a mnemonic ampersand in the text counts as part of it.
QAction* menu_entry(QMenuBar* bar, const char* menu, const char* text) {
    for (QAction* m : bar->actions())
        if (m->menu() && m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// True when a recent command line message equals the text in full; a message that merely contains
// it does not count.
bool message_posted(const char* text) {
    for (const CommandLineMessage& m : recent_command_line_messages())
        if (m.text == text) return true;
    return false;
}

}  // namespace

TEST(MainWindowWiring, ToolsUpdateEntriesAskTheReportServerForSoftwareAndHeads) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    // The report server is a closed loopback port: each request is kept in the working folder as
    // the body it would have sent, which names what was asked for.
    QTemporaryDir data, work;
    // Listening on port 0 lets the system choose a free port. Once the probe is closed nothing
    // listens there, so the requests fail on this machine and no outside server is asked.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    {
        // The file is closed, and with that written out, at the end of this block, before
        // set_data_folder() points the program at the folder.
        QFile ini(data.path() + "/report_server.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nurl=http://127.0.0.1:%1/\n").arg(closed).toUtf8());
    }
    set_data_folder(data.path());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);

    // Returns a function that looks the entry up when it is called, not when the table of cases is
    // built. It holds the window by reference, so it may run only while the window lives. A failed
    // ASSERT inside it leaves just that function; the case then fails below, where no request file
    // turns up.
    const auto trigger = [&](const char* text) {
        return [&window, text] {
            QAction* a = menu_entry(window->menuBar(), "Tools", text);
            ASSERT_NE(a, nullptr) << text;
            ASSERT_TRUE(a->isEnabled()) << text;
            a->trigger();
        };
    };
    // asked is the whole JSON body expected, compared as an object so that the order of its keys
    // does not matter. A null comment means that no message is looked for.
    struct Case {
        const char* what;
        std::function<void()> act;
        QJsonObject asked;
        const char* comment;
    } cases[] = {
        {"Tools, Update Software", trigger("Update Software"),
         {{"module", "filetime"}, {"file", "stable"}, {"platform", "windows"}}, "Requesting latest stable version"},
        {"Tools, Update Heads", trigger("Update Heads"), {{"module", "filetime"}, {"file", "heads"}, {"platform", ""}},
         nullptr},
        {"SETUP's beta update", [] { run_setup_action(0x40046, 0, 0); },
         {{"module", "filetime"}, {"file", "beta"}, {"platform", "windows"}}, "Requesting latest beta version"},
    };
    for (const Case& c : cases) {
        // Clears the messages of the previous case, which could otherwise satisfy this one's
        // check.
        clear_recent_command_line_messages();
        c.act();
        QElapsedTimer t;
        t.start();
        QStringList kept;
        // The request fails asynchronously, so the event loop is run in turns of up to 20 ms until
        // a request file appears. After 5 seconds the wait gives up and the size check below
        // reports the case.
        while ((kept = QDir(work.path()).entryList({"*.req"}, QDir::Files)).isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(kept.size(), 1) << c.what;
        QFile f(work.path() + "/" + kept.first());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(), c.asked) << c.what;
        // The next case must start with no request file in the folder, or its wait would end at
        // once on this one.
        f.remove();
        if (c.comment) {
            EXPECT_TRUE(message_posted(c.comment)) << c.what;
        }
    }

    window.reset();
    // Objects handed to deleteLater() are destroyed only when their deferred delete event is
    // delivered, and no event loop runs at this point. They are flushed here while the test's
    // folders and server settings are still in force.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Leaves the temporary folder before it is removed at the end of the test, since some
    // platforms refuse to delete the current folder.
    QDir::setCurrent(previous);
    set_data_folder(QString());
    report_server_settings() = ReportServerSettings{};
    init_window_records();
    reset_core_startup_state();
    reset_subsystem_hooks();
}

TEST(MainWindowWiring, ThePanelsMastersShowTheChaseTimeAndTheCrossfadeDisplayTheSoundBands) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    reset_playback_state();
    engine::reset_control_surface();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    // With fill_console_panel the window gets its panel, and the status buttons looked up below
    // have to be on it.
    auto window = std::make_unique<CvMainWindow>(1, argv, &fill_console_panel, nullptr);
    ASSERT_NE(dynamic_cast<StatusButton5*>(window_widget(master_status_button_id)), nullptr);
    QWidget* crossfade = dynamic_cast<StatusButton3*>(window_widget(crossfade_status_button_id));
    ASSERT_NE(crossfade, nullptr);

    // Playback 1 runs a stack of one step: a chase step, or a cue with an FX.
    constexpr uint16_t cue = 17;
    // The FX, cue, step and stack are locals that the global playback and cue tables point to.
    // Those pointers must be cleared before the test returns.
    FxInstance fx{};
    fx.period_ms = 2000;
    Cue with_fx{};
    with_fx.fx_list = &fx;
    CueStep step{};
    step.cue_number = cue;
    CueStack stack{};
    stack.steps = &step;
    stack.step_count = 1;
    // 500 ms a step is 60000 / 500 = 120 BPM, and the FX period of 2000 ms is 60000 / 2000 = 30
    // BPM.
    stack.chase_step_ms = 500;
    cue_table[cue] = &with_fx;
    // 128 of 255 is 50.2 percent, shown as "GM 50%".
    engine::control_surface().grand_master_level = 128;
    // Playbacks are counted from 0 here, so this is playback 1.
    selected_playback = 0;
    const struct {
        const char* what;
        CueStack* stack;
        uint32_t flags;
        QStringList lines;
    } cases[] = {
        {"a chase step", &stack, step_follows_chase, {"GM 50%", "0.50 s", "120 BPM", ""}},
        {"the cue's FX", &stack, 0, {"GM 50%", "2.00 s", "30 BPM", ""}},
        {"no stack", nullptr, 0, {"GM 50%", "0.00 s", "", ""}},
    };
    for (const auto& c : cases) {
        playback_state.stack[0] = c.stack;
        // The flag decides where the time comes from: with step_follows_chase it is the stack's
        // 500 ms, without it the 2000 ms of the cue's FX. With no stack the time reads zero and
        // the tempo stays empty, since a period of zero has no tempo.
        step.step_flags = c.flags;
        EXPECT_EQ(master_status_lines(), c.lines) << c.what;
    }

    // "Halvard split": the two halves of the crossfade as the faders left them, while the
    // selected playback fades with a rising level.
    set_setup_value(opt_split_crossfade, 3);
    playback_state.stack[0] = &stack;
    playback_state.xfade_state[0] = 2;
    // One half is moved through the fader, where 255 gives 100%. The other is set directly, and 64
    // of 255 is 25.1 percent, shown as 25%.
    master_fader_moved(crossfade_master_fader, 255);
    master_faders.crossfade_out_level = 64;
    const CrossfadeStatusTexts split = crossfade_status_texts();
    EXPECT_EQ(split.second, "Split Xfade");
    EXPECT_EQ(split.third, "100% 25%");
    playback_state.xfade_state[0] = 0;
    set_setup_value(opt_split_crossfade, 0);
    reset_master_faders();
    // Takes the locals out of the global tables before they go out of scope.
    playback_state.stack[0] = nullptr;
    cue_table[cue] = nullptr;

    // The bands of the engine's last sound command: a silent left band 1 keeps two black rows at
    // the foot of its column, the loudest right band 1 fills its column to the top and no higher.
    if (!engine::engine_is_ready()) engine::engine_init();
    engine::EngineCommand levels;
    uint8_t bands[engine::audio_band_count] = {};
    // Left bands come first, so index 8 is the right side's band 1. All the others stay at zero.
    bands[8] = 255;
    // The levels travel as packed bytes starting at the command's second argument, so they are
    // copied in as one block.
    std::memcpy(&levels.args[1], bands, sizeof bands);
    engine::engine_audio_levels(levels);
    set_setup_value(opt_audio_input, 2);
    crossfade->resize(160, 80);
    const QImage image = crossfade->grab().toImage();
    const int w = 160, h = 80;
    // Masks off the alpha byte, so that opaque black compares equal to zero.
    const auto black = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; };
    // In an image of 160 by 80 the left column is probed at x = 70: rows 74 and 73 are black and
    // row 72 is not, which bounds the two rows of a silent band. The right column is probed at x =
    // 80: row 49 is black and row 48, just above the top, is not.
    EXPECT_TRUE(black(w / 2 - 10, h - 6));
    EXPECT_TRUE(black(w / 2 - 10, h - 7));
    EXPECT_FALSE(black(w / 2 - 10, h - 8));
    EXPECT_TRUE(black(w / 2, h - 31));
    EXPECT_FALSE(black(w / 2, h - 32));
    set_setup_value(opt_audio_input, 0);
    // Row 60 lies within the column that the full band filled, so it would be black if the meters
    // were still drawn.
    EXPECT_FALSE((crossfade->grab().toImage().pixel(w / 2, h - 20) & 0xFFFFFF) == 0) << "no meters without a sound input";

    engine::reset_audio_band_levels();
    engine::reset_control_surface();
    reset_playback_state();
    window.reset();
    init_window_records();
    reset_core_startup_state();
    reset_setup_values();
    reset_subsystem_hooks();
}

TEST(MainWindowWiring, TheWingPagePanelShowsTheExecutePagesItemsAsExecuteHasThem) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    clear_exec_grids();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, &fill_console_panel, nullptr);
    QWidget* wing_page = dynamic_cast<StatusButton2*>(window_widget(wing_page_status_button_id));
    ASSERT_NE(wing_page, nullptr);
    // Cells 0 and 2 of the page are filled and cell 1 is left empty, so that an empty cell is
    // checked too: it keeps its label "E2" but has no name and state 0.
    resize_exec_grid(1, 4, 3);
    ASSERT_NE(add_exec_item(1, 0, exec_macro, 0, "Strobe", 0), nullptr);
    ExecGridItem* timing = add_exec_item(1, 2, exec_timing, 0, "Tap", 0);
    ASSERT_NE(timing, nullptr);
    // The timing item is marked as running, which its cell shows as state 1; the macro's cell
    // shows 2.
    timing->run_state = exec_run_on;

    // The wing keys have chosen nothing yet: the first EXECUTE page, its cells as EXECUTE has them.
    const struct {
        int cell;
        const char* label;
        const char* name;
        int state;
    } cells[] = {{0, "E1", "Strobe", 2}, {1, "E2", "", 0}, {2, "E3", "Tap", 1}};
    for (const auto& c : cells) {
        // The page is counted from 0 here, so page 0 is the EXECUTE grid numbered 1 above and
        // "Exec Page 1" in the header.
        const WingPageCell cell = wing_page_cell(wing_page_execute, 0, c.cell);
        EXPECT_EQ(cell.label, c.label) << c.cell;
        EXPECT_EQ(cell.name, c.name) << c.cell;
        EXPECT_EQ(cell.state, c.state) << c.cell;
    }

    set_panel_mode(17);
    EXPECT_TRUE(halvard_layout_active());
    // Asks the hooks afresh on each call, first for the kind of page and then for the page of that
    // kind. The header therefore follows the page keys through what the main window connected.
    auto header = [] {
        const int kind = call_hook(SubsystemHook::halvard_wing_page_kind);
        return wing_page_header(kind, call_hook(SubsystemHook::halvard_wing_page, kind));
    };
    EXPECT_EQ(header(), "Exec Page 1");
    // The panel's page keys: with SHIFT the bank steps to the macros, without it their page.
    step_halvard_macro_bank(true, true);
    EXPECT_EQ(header(), "Macros (1 to 12)");
    // Without SHIFT the bank stays and its page goes on by one: twelve macros to a page make the
    // second page 13 to 24.
    step_halvard_macro_bank(true, false);
    EXPECT_EQ(header(), "Macros (13 to 24)");
    step_halvard_macro_bank(false, true);
    EXPECT_EQ(header(), "Exec Page 1") << "each bank keeps its own page";
    clear_halvard_banks();

    // Leaves the wing mode again, as the panel mode outlives this window.
    set_panel_mode(12);
    window.reset();
    clear_exec_grids();
    reset_panel();
    init_window_records();
    reset_core_startup_state();
    reset_subsystem_hooks();
}

// In the wing modes the on-screen wing carries the playbacks: a running playback lights its GO
// key there, and the lamp goes out when the playback is released.
TEST(MainWindowWiring, ARunningPlaybackLightsItsGoKeyOnTheOnScreenWing) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    reset_playback_state();
    clear_halvard_lamp_cache();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, &fill_console_panel, nullptr);
    set_panel_mode(16);
    ASSERT_TRUE(halvard_layout_active());
    // GO keys are numbered from 30 by playback, so playback index 2 has key 32, and key 33 belongs
    // to the next one.
    constexpr uint16_t p = 2, go_key = 30 + p;
    bool on_screen = false;
    for (int i = 0; i < panel_item_table.count; ++i)
        on_screen = on_screen || (panel_item_table.items[i].kind == PANEL_WING_KEY && panel_item_table.items[i].number == go_key);
    // Without the key on the panel, the lamp values below would say nothing about what the user
    // sees.
    ASSERT_TRUE(on_screen);

    CueStep step{};
    CueStack stack{};
    stack.steps = &step;
    stack.step_count = 1;
    playback_state.stack[p] = &stack;
    playback_state.active[p] = 1;
    playback_state.step_running[p] = 1;
    // No base task runs in this test, so the legend and then the lamps are brought up to date by
    // hand after each change of the playback's state.
    update_playback_legend(p);
    follow_builtin_wing_lamps();
    EXPECT_EQ(panel_state_table.wing_key_lamps[go_key], 2);
    // Guards against a lamp set one key too far, or a whole row lit at once.
    EXPECT_EQ(panel_state_table.wing_key_lamps[go_key + 1], 0) << "the next playback stays dark";

    playback_state.active[p] = 0;
    playback_state.step_running[p] = 0;
    update_playback_legend(p);
    follow_builtin_wing_lamps();
    EXPECT_EQ(panel_state_table.wing_key_lamps[go_key], 0);

    // The stack is a local, so the global table must let go of it before the test returns.
    playback_state.stack[p] = nullptr;
    set_panel_mode(12);
    clear_halvard_lamp_cache();
    reset_playback_state();
    window.reset();
    init_window_records();
    reset_core_startup_state();
    reset_setup_values();
    reset_subsystem_hooks();
}

// The core's key lamps reach the on-screen keys through the board the panel plays, on the base
// task's "check em board" stage.
TEST(MainWindowWiring, TheCoresKeyLampsShowOnTheOnScreenKeysThroughTheEmulatedBoard) {
    start_connected_console();
    reset_core_startup_state();
    emu_board_clear();
    clear_lamp_caches();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, &fill_console_panel, nullptr);
    set_panel_mode(12);
    // Mode 12 shows the front panel's own keys and not the wing layout, so key 53's lamp is the
    // one to watch.
    ASSERT_FALSE(halvard_layout_active());
    ASSERT_EQ(set_front_panel_key_lamp(53, 1), 1);
    // Setting the lamp does not touch the on-screen key yet. The new value gets there only when
    // the stage below runs, and the same holds for turning it off.
    EXPECT_EQ(panel_state_table.key_lamps[53], 0);
    run_base_stage(BaseStage::check_em_board);
    EXPECT_EQ(panel_state_table.key_lamps[53], 1);
    EXPECT_EQ(emu_board.key_lamp[53], 1);
    set_front_panel_key_lamp(53, 0);
    run_base_stage(BaseStage::check_em_board);
    EXPECT_EQ(panel_state_table.key_lamps[53], 0);
    window.reset();
    emu_board_clear();
    clear_lamp_caches();
    init_window_records();
    reset_core_startup_state();
    reset_setup_values();
    reset_subsystem_hooks();
}

TEST(MainWindowWiring, TheTypedScreenSwapMovesTheMainWindowAndTheExternalOne) {
    start_connected_console();
    reset_core_startup_state();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    auto* external = new MonitorWindow(-1);
    window->setMonitorWindow(1, external);
    external->move(1024, 0);
    // Puts the command into the command line's buffer as if it had been typed; the ENTER below
    // carries it out.
    std::snprintf(command_line_text, sizeof command_line_text, "CVROX417");
    press_and_release_key(13);   // ENTER
    // The main window takes its new size, and the external window moves from x = 1024 to the
    // origin.
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(external->pos(), QPoint(0, 0));
    EXPECT_EQ(recent_command_line_messages().back().text, "Toggled using External");
    window->closeMonitorWindows();
    // Delivers pending deferred deletes, which would otherwise wait for an event loop, before the
    // main window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    command_line_text[0] = 0;
    reset_core_startup_state();
    reset_subsystem_hooks();
}

// An error's highlight ends on the first base-task pass after it expired, not only on the passes
// that check the comment.
TEST(MainWindowWiring, AnExpiredErrorLosesItsHighlightOnTheNextPass) {
    start_connected_console();
    CommandButton line(nullptr);
    // The line is a local widget that the base task reaches through this connection, so it is
    // disconnected below before it goes out of scope.
    connect_command_line_widget(&line);
    engine::engine_tick = 1000;
    line.showError("Could not load last show file");
    // The highlight raised at tick 1000 lasts through tick 1099, so at tick 1100 it has expired.
    ASSERT_EQ(line.errorExpiry(), 1099u);
    engine::engine_tick = 1100;
    pass_count = 0;   // the next pass is the first of a group of five
    run_base_task();
    // An expiry of 0 means that nothing is highlighted any more; the message's text stays on the
    // line.
    EXPECT_EQ(line.errorExpiry(), 0u);
    EXPECT_EQ(line.messageText(), "Could not load last show file");
    connect_command_line_widget(nullptr);
    engine::engine_tick = 0;
    reset_base_stage_functions();
    reset_subsystem_hooks();
}
