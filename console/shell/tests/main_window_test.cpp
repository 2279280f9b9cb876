// The main window as the program builds it: its role and title from the first argument, its
// place and size, the panel handed to the program before the core starts, the 40 ms tick that
// skips late passes, the one-second timer, and close requests that never close the window.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdarg>
#include <QMenuBar>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "console/shell/halvard_playback_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "media/src/spectrum_analyser.h"
#include "console/windows/halvard_wing_window.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/window_placement.h"
#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/core_startup.h"
#include "core/engine/sound_to_light.h"
#include "core/input/setup_options.h"
#include "core/show/selection_order.h"
#include "console/windows/window_hooks.h"

namespace {

std::vector<std::string> steps;
QWidget* filled_panel = nullptr;

void record_fill(QWidget* panel) {
    steps.push_back("fill");
    filled_panel = panel;
}
int record_start() {
    steps.push_back(main_window ? "start with window" : "start without window");
    return 0;
}

struct MainWindowTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        steps.clear();
        filled_panel = nullptr;
        reset_core_startup_state();
        clear_window_messages();
    }
    void TearDown() override {
        reset_core_startup_state();
        clear_window_messages();
    }
    std::unique_ptr<CvMainWindow> open(std::vector<std::string> args) {
        args.insert(args.begin(), "corvane-console");
        argv_store = args;
        pointers.clear();
        for (std::string& a : argv_store) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        return std::make_unique<CvMainWindow>(int(argv_store.size()), pointers.data(), &record_fill, &record_start);
    }
    std::vector<std::string> argv_store;
    std::vector<char*> pointers;
};

}  // namespace

TEST(StartRoleTitle, TheFirstArgumentNamesTheRoleInAnyCase) {
    const struct {
        const char* argument;
        const char* title;
    } cases[] = {{"wand", "Wendric"},     {"WaNd", "Wendric"},          {"REMOTE", "Corvane Remote"},
                 {"multiwin", "Corvane Multi Windows"}, {"Playback", "Corvane Playback"},
                 {"desk", nullptr},        {"--change-data-dir", nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        const char* title = start_role_title(c.argument);
        EXPECT_EQ(title ? std::string(title) : "", c.title ? std::string(c.title) : "") << (c.argument ? c.argument : "none");
    }
}

TEST_F(MainWindowTest, TheDeskWindowSitsAtItsPlaceAndHandsThePanelOverBeforeTheCoreStarts) {
    auto w = open({});
    EXPECT_EQ(main_window, w.get());
    EXPECT_EQ(w->geometry(), QRect(10, 35, 1280, 768));
    EXPECT_EQ(steps, (std::vector<std::string>{"fill", "start with window"}));
    EXPECT_EQ(filled_panel, w->panel());
    EXPECT_EQ(panel_widget(), w->panel());
    EXPECT_EQ(w->panel()->parentWidget(), w.get());
    EXPECT_TRUE(w->windowTitle().isEmpty());
    refresh_main_window_title(true);
    EXPECT_EQ(w->windowTitle(), "Corvane PC");
    w.reset();
    EXPECT_EQ(main_window, nullptr);
}

// A random selection order is not the same shuffle in every run: the window's start seeds it
// from the clock (any clock reading but 1 gives another first draw than the fixed start).
// The sound input hands its levels to the main window by the slot's name: the window takes them
// on to sound-to-light, which keeps each as the last received frame whatever "Audio input" is.
TEST_F(MainWindowTest, TheSoundInputsLevelsReachSoundToLightThroughTheWindow) {
    auto window = open({});
    FrequencySpectrum spectrum;
    for (int i = 0; i < 14; ++i) spectrum.levels[i] = uint8_t(10 * (i + 1));
    const uint32_t input_before = setup_value(opt_audio_input);
    for (const uint32_t input : {0u, 2u}) {
        SCOPED_TRACE(input);
        set_setup_value(opt_audio_input, input);
        engine::reset_sound_to_light();
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "setFrequencyLevels", Qt::DirectConnection,
                                              Q_ARG(FrequencySpectrum, spectrum)));
        const uint8_t* frame = engine::last_audio_band_frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(frame, frame + 14), std::vector<uint8_t>(spectrum.levels, spectrum.levels + 14));
    }
    set_setup_value(opt_audio_input, input_before);
    engine::reset_sound_to_light();
}

// The window makes the one sound analyser as its own child; the analyser's levels come to the
// window, which hands them to sound-to-light.
TEST_F(MainWindowTest, TheWindowMakesTheSoundAnalyserAsItsChildAndTakesItsLevels) {
    auto window = open({});
    auto* analyser = window->findChild<SpectrumAnalyser*>();
    ASSERT_NE(analyser, nullptr) << "the main window made no analyser of its own";
    FrequencySpectrum spectrum;
    for (int i = 0; i < 14; ++i) spectrum.levels[i] = uint8_t(5 * (i + 1));
    const uint32_t input_before = setup_value(opt_audio_input);
    set_setup_value(opt_audio_input, 0);
    engine::reset_sound_to_light();
    emit analyser->spectrumChanged(spectrum);
    const uint8_t* frame = engine::last_audio_band_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + 14), std::vector<uint8_t>(spectrum.levels, spectrum.levels + 14));
    set_setup_value(opt_audio_input, input_before);
    engine::reset_sound_to_light();
}

TEST_F(MainWindowTest, TheWindowsStartSeedsTheRandomSelectionOrder) {
    seed_selection_shuffle(1);
    QRandomGenerator fixed_start(1);
    auto window = open({});
    EXPECT_NE(next_shuffle_key(), fixed_start.generate());
}

TEST_F(MainWindowTest, RolesGiveTheirFirstTitleSizeAndMenus) {
    {
        auto w = open({"PLAYBACK"});
        EXPECT_EQ(w->windowTitle(), "Corvane Playback");
        EXPECT_TRUE(w->menuBar()->isHidden());
        EXPECT_EQ(w->menuBarHeight(), 0);
        refresh_main_window_title(true);   // the playback role takes the desk title at core start
        EXPECT_EQ(w->windowTitle(), "Corvane PC");
    }
    reset_core_startup_state();
    {
        auto w = open({"wand", "10.0.0.9"});
        EXPECT_EQ(w->size(), QSize(450, 768));
        EXPECT_EQ(w->minimumSize(), w->maximumSize());
        refresh_main_window_title(true);   // the remote roles keep theirs until the menu refresh
        EXPECT_EQ(w->windowTitle(), "Wendric");
        console_role = 3;
        w->updateTitle();
        EXPECT_EQ(w->windowTitle(), "Corvane Multi Windows Client");
    }
}

TEST_F(MainWindowTest, ALateTickSkipsItsPassAndSlowTicksAreNoticed) {
    auto w = open({});
    EXPECT_TRUE(w->tickAfter(40));
    EXPECT_FALSE(w->tickAfter(250));
    EXPECT_TRUE(w->tickAfter(40));
    EXPECT_TRUE(w->tickAfter(199));
    EXPECT_FALSE(w->tickAfter(200));
    // 4 of 20 above 50 ms is still fine, 5 are slow; the ring forgets the old ones.
    for (int i = 0; i < 20; ++i) w->tickAfter(i >= 16 ? 60 : 40);
    EXPECT_FALSE(w->ticksSlow());
    w->tickAfter(51);
    EXPECT_TRUE(w->ticksSlow());
    for (int i = 0; i < 20; ++i) w->tickAfter(40);
    EXPECT_FALSE(w->ticksSlow());
}

int reduce_calls = 0, vis_runs = 0;
uint32_t fake_engine_tick = 0;

TEST_F(MainWindowTest, SlowTicksThinTheViewsQueueAndLateTicksStillUpdateTheVisualiser) {
    reduce_calls = vis_runs = 0;
    set_subsystem_hook(SubsystemHook::vis_reduce_gpu_queue, [](const HookArgs&) { return ++reduce_calls; });
    set_subsystem_hook(SubsystemHook::vis_update_rooms, [](const HookArgs&) { return ++vis_runs; });
    set_engine_tick_source([] { return fake_engine_tick; }, nullptr);
    auto w = open({});
    for (int i = 0; i < 20; ++i) w->tickAfter(40);
    for (int i = 0; i < 5; ++i) w->tickAfter(51);
    EXPECT_EQ(reduce_calls, 1);   // the fifth slow tick
    w->tickAfter(40);
    EXPECT_EQ(reduce_calls, 2);   // every tick while more than 4 of 20 were slow
    vis_runs = 0;
    fake_engine_tick = 101;
    EXPECT_FALSE(w->tickAfter(300));
    EXPECT_EQ(vis_runs, 0);
    fake_engine_tick = 150;
    EXPECT_FALSE(w->tickAfter(300));
    EXPECT_EQ(vis_runs, 1);   // no base-task pass, but the visualiser update
    set_engine_tick_source(nullptr, nullptr);
    reset_base_stage_functions();
    reset_subsystem_hooks();
}

int visualiser_shows = 0;

TEST_F(MainWindowTest, StartModeVisualiserOpensTheWindowOnceAfterTheEngineFirstSecond) {
    struct Case {
        uint32_t start_mode;
        int shows;
    } cases[] = {{4, 1}, {0, 0}};
    for (const Case& c : cases) {
        visualiser_shows = 0;
        set_setup_value(opt_start_mode, c.start_mode);
        window_hooks().show_visualiser = [] { ++visualiser_shows; };
        set_engine_tick_source([] { return fake_engine_tick; }, nullptr);
        auto w = open({});
        fake_engine_tick = 33;
        w->tickAfter(40);
        EXPECT_EQ(visualiser_shows, 0) << c.start_mode;
        fake_engine_tick = 34;
        w->tickAfter(40);
        EXPECT_EQ(visualiser_shows, c.shows) << c.start_mode;
        // A restarted engine count passing the second again opens nothing more.
        fake_engine_tick = 0;
        w->tickAfter(40);
        fake_engine_tick = 40;
        w->tickAfter(300);
        EXPECT_EQ(visualiser_shows, c.shows) << c.start_mode;
    }
    window_hooks().show_visualiser = nullptr;
    set_engine_tick_source(nullptr, nullptr);
    set_setup_value(opt_start_mode, 0);
}

TEST_F(MainWindowTest, ALateTickStillRefreshesTheMenus) {
    auto w = open({});
    execute_only_mode = 1;
    EXPECT_FALSE(w->tickAfter(300));
    EXPECT_TRUE(w->menuBar()->actions().isEmpty());   // EXECUTE's full screen has no menus
    execute_only_mode = 0;
    EXPECT_FALSE(w->tickAfter(300));
    EXPECT_EQ(w->menuBar()->actions().size(), 10);
}

// The embedded player's automatic start is tried once, about a second in, in every role: the
// playback desk builds no menus, and the try must not hang on them. A start-guard file left
// behind makes each try say so in the log, and nothing more.
int guarded_tries = 0;
void count_guarded_try(bool, const char* format, va_list) {
    if (std::string(format) == "SMR lock file exists, not autostarting.") ++guarded_tries;
}

TEST_F(MainWindowTest, TheOneSecondTimerTriesTheMediaServerStartOnceInEveryRole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_data_folder(dir.path());
    QFile guard(QDir(dir.path()).filePath(".smr_starting"));
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.close();
    set_console_log_mirror(&count_guarded_try);
    for (const std::vector<std::string>& role : {std::vector<std::string>{}, std::vector<std::string>{"playback"}}) {
        guarded_tries = 0;
        auto w = open(role);
        EXPECT_TRUE(QTest::qWaitFor([] { return guarded_tries > 0; }, 5000)) << (role.empty() ? "desk" : role[0]);
        QTest::qWait(1500);
        EXPECT_EQ(guarded_tries, 1) << (role.empty() ? "desk" : role[0]);
    }
    set_console_log_mirror(nullptr);
    set_data_folder(QString());
}

TEST_F(MainWindowTest, ClosingTheDeskWindowAsksSetupToQuitAndLeavesItOpen) {
    auto w = open({});
    w->show();
    QCloseEvent close;
    QCoreApplication::sendEvent(w.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{4, 273, 302, 0}, {4, 273, 303, 211}}));
}

TEST_F(MainWindowTest, ClosingARemoteWindowShutsTheConsoleDown) {
    auto w = open({"remote"});
    w->closeRequested();
    EXPECT_NE(shutdown_request, 0u);
    EXPECT_TRUE(posted_messages().empty());
    shutdown_request = 0;
}

int quit_requests = 0;

TEST_F(MainWindowTest, ClosingWhileExecuteIsFullScreenRunsExecutesQuit) {
    quit_requests = 0;
    window_hooks().request_quit = [] { ++quit_requests; };
    for (const char* role : {"", "remote"}) {
        auto w = open(role[0] ? std::vector<std::string>{role} : std::vector<std::string>{});
        execute_only_mode = 1;
        w->closeRequested();
        execute_only_mode = 0;
        EXPECT_TRUE(posted_messages().empty()) << role;
        EXPECT_EQ(shutdown_request, 0u) << role;
    }
    EXPECT_EQ(quit_requests, 2);
    window_hooks().request_quit = nullptr;
}

TEST_F(MainWindowTest, ClosingARemoteWindowCancelsAPendingPowerFailShutdown) {
    auto w = open({"multiwin"});
    delayed_shutdown_tick = 5000;
    w->closeRequested();
    EXPECT_NE(shutdown_request, 0u);
    EXPECT_EQ(delayed_shutdown_tick, 0u);
    shutdown_request = 0;
}

TEST_F(MainWindowTest, MonitorWindowsAreFoundByMonitorUntilTheyDie) {
    auto w = open({});
    auto* monitor = new MonitorWindow(-1);
    monitor->resize(900, 650);
    monitor->boxContainer()->resize(880, 630);
    w->setMonitorWindow(2, monitor);
    EXPECT_EQ(w->monitorContentSize(2), uint64_t(880) | (uint64_t(630) << 32));
    EXPECT_EQ(w->monitorContentSize(1), 0u);
    w->closeMonitorWindows();
    EXPECT_EQ(w->monitorContentSize(2), 0u);
    QPointer<MonitorWindow> gone(monitor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    auto* dying = new MonitorWindow(-1);
    w->setMonitorWindow(1, dying);
    delete dying;
    EXPECT_EQ(w->monitorContentSize(1), 0u);
}

TEST_F(MainWindowTest, ThePlaybackScreenTakesMonitor1FromAWingScreenStandingThere) {
    auto w = open({});
    w->placeHalvardWingWindow(true);
    QPointer<HalvardWingWindow> wing(qobject_cast<HalvardWingWindow*>(w->monitorWindow(1)));
    ASSERT_FALSE(wing.isNull());
    w->placeHalvardPlaybackWindow(true);
    EXPECT_EQ(w->monitorWindow(1), w->halvardPlaybackWindow());
    EXPECT_TRUE(wing.isNull()) << "no wing screen is left outside the monitor table";
    w->placeHalvardPlaybackWindow(true);   // a second call only lays it out and shows it
    EXPECT_EQ(w->monitorWindow(1), w->halvardPlaybackWindow());
    w->placeHalvardPlaybackWindow(false);
    EXPECT_EQ(w->halvardPlaybackWindow(), nullptr);
}

TEST_F(MainWindowTest, TheHalvardWingScreenIsMadeOnceMovesWithTheWingModeAndQuitsThroughSetup) {
    auto w = open({});
    w->placeHalvardWingWindow(true);
    auto* wing = qobject_cast<HalvardWingWindow*>(w->monitorWindow(1));
    ASSERT_NE(wing, nullptr);
    EXPECT_TRUE(wing->isVisible());
    EXPECT_GE(wing->minimumWidth(), 1280);
    w->placeHalvardWingWindow(true);
    EXPECT_EQ(w->monitorWindow(1), wing);

    // In wing mode monitor 1 is the playback screen's: the same wing screen moves to monitor 2.
    panel_state.wing_mode = halvard_wing_mode;
    w->placeHalvardWingWindow(true);
    panel_state.wing_mode = 0;
    EXPECT_EQ(w->monitorWindow(1), nullptr);
    EXPECT_EQ(w->monitorWindow(2), wing);
    EXPECT_EQ(wing->monitorIndex(), 2);
    EXPECT_EQ(monitor_container(2), wing->boxContainer());

    QCloseEvent close;
    QCoreApplication::sendEvent(wing, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(wing->isVisible());
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{4, 273, 302, 0}, {4, 273, 303, 211}}));

    QPointer<HalvardWingWindow> gone(wing);
    w->placeHalvardWingWindow(false);
    EXPECT_EQ(w->monitorWindow(2), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(MainWindowTest, TheScreenSwapTradesScreensWithTheExternalWindow) {
    auto w = open({});
    auto* external = new MonitorWindow(-1);
    w->setMonitorWindow(1, external);
    external->move(1024, 0);
    // Sizes only: the window system may keep a shown window's frame inside the screen.
    w->toggleExternalScreen();
    EXPECT_EQ(w->size(), QSize(800, 600));
    EXPECT_EQ(external->pos(), QPoint(0, 0));
    w->toggleExternalScreen();
    EXPECT_EQ(w->size(), QSize(1024 + 800, 768));
    EXPECT_EQ(external->x(), 800);
    EXPECT_TRUE(w->isVisible());
    w->closeMonitorWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lock keeps every click and key from the whole program and stops the tick; moves and the
// wheel still arrive, and unlocking gives everything back.
TEST_F(MainWindowTest, TheLockSwallowsClicksAndKeysEverywhereAndStopsTheTick) {
    auto w = open({});
    QPushButton button;
    QLineEdit edit;
    int wheels = 0;
    struct WheelCount : QObject {
        int* n;
        explicit WheelCount(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Wheel) ++*n;
            return false;
        }
    } wheel_count(&wheels);
    edit.installEventFilter(&wheel_count);
    auto click = [&button] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &press);
        const bool down = button.isDown();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &release);
        return down;
    };
    auto type = [&edit] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&edit, &key);
    };
    auto turn = [&edit] {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&edit, &wheel);
    };
    w->lockUI(true);
    w->lockUI(true);
    EXPECT_FALSE(click());
    type();
    EXPECT_EQ(edit.text(), "");
    turn();
    EXPECT_EQ(wheels, 1);
    // The tick does nothing while locked: EXECUTE's full screen does not reach the menus.
    execute_only_mode = 1;
    w->Tick();
    EXPECT_FALSE(w->menuBar()->actions().isEmpty());
    w->lockUI(false);
    w->Tick();
    EXPECT_TRUE(w->menuBar()->actions().isEmpty());
    execute_only_mode = 0;
    EXPECT_TRUE(click());
    type();
    EXPECT_EQ(edit.text(), "a");
}
