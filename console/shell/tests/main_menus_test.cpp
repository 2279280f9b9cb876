// The main window's menus: the tree in its order, the Panel entries switching the panel, the
// monitor labels following the wing mode, and a menu bar emptied for a multi-window client that
// the refresh leaves alone until the role changes back.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

#include "console/setup/setup_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "core/input/core_startup.h"
#include "core/files/small_status_files.h"

namespace {

struct MainMenusTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        reset_core_startup_state();
        static char name[] = "corvane-console";
        static char* argv[] = {name, nullptr};
        window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    }
    void TearDown() override {
        window.reset();
        reset_core_startup_state();
        reset_panel();
        reset_panel_layout();
    }
    QMenu* menu(const char* title) {
        for (QAction* a : window->menuBar()->actions())
            if (a->menu() && a->text() == title) return a->menu();
        return nullptr;
    }
    QAction* entry(const char* menu_title, const char* text) {
        QMenu* m = menu(menu_title);
        if (!m) return nullptr;
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    std::vector<std::string> texts(const char* menu_title) {
        std::vector<std::string> out;
        for (QAction* a : menu(menu_title)->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    std::unique_ptr<CvMainWindow> window;
};

}  // namespace

TEST_F(MainMenusTest, TheTreeHasItsTenMenusInOrderAndTheWindowEntries) {
    std::vector<std::string> titles;
    for (QAction* a : window->menuBar()->actions()) titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "Setup", "Layout", "Window", "View", "Tools", "Visualiser",
                                                "Media Player", "Panel", "Help"}));
    const std::vector<std::string> windows = texts("Window");
    EXPECT_EQ(windows.size(), 28u);
    EXPECT_EQ(windows[2], "-");     // after Patch
    EXPECT_EQ(windows[10], "-");    // after Media
    EXPECT_EQ(windows[17], "-");    // after Macros
    EXPECT_EQ(windows[23], "-");    // after Timeline
    EXPECT_EQ(windows.back(), "Help");
    EXPECT_NE(entry("&File", "Load Show + Console "), nullptr);
    EXPECT_NE(entry("Window", "Stelmar  pixmap"), nullptr);
    EXPECT_EQ(texts("View").size(), 17u + 1 + 5 + 1 + 2);
    // With no console window current, Max and the internal monitor are checked.
    window->refreshMenus();
    EXPECT_TRUE(entry("View", "Max")->isChecked());
    EXPECT_TRUE(entry("View", "Internal")->isChecked());
    EXPECT_TRUE(entry("Panel", "Full")->isChecked());
}

// The Tools menu in its order, each entry live but the converter, whose dialog is not in this
// program; tips where the entries carry them, as status or tool tips.
TEST_F(MainMenusTest, TheToolsEntriesAreLiveInTheirOrderAndTheEntriesCarryTheirTips) {
    EXPECT_EQ(texts("Tools"), (std::vector<std::string>{"DMX Viewer", "VZF Converter", "Multi Window Client", "Sound Input",
                                                        "Select MIDI Device", "Create Test Show", "-", "Change Files Location",
                                                        "-", "Update Software", "Update Heads", "Install Head file(s)"}));
    const struct {
        const char* menu;
        const char* text;
        bool enabled;
        const char* status_tip;
        const char* tool_tip;
    } entries[] = {
        {"Tools", "VZF Converter", false, "Convert a movie file into a VZF file for the pixelmapper", nullptr},
        {"Tools", "Update Software", true, "Update Corvane software", nullptr},
        {"Tools", "Update Heads", true, "Check and Update heads", nullptr},
        {"Tools", "Install Head file(s)", true, "Installs Head file(s) into Corvane", nullptr},
        {"Visualiser", "View Visualiser", true, nullptr, "Open visualiser window"},
        {"Visualiser", "Use old renderer", true, nullptr, "Open visualiser using old renderer"},
        {"Setup", "General", true, "Open General settings", nullptr},
    };
    window_hooks().show_old_visualiser = [] {};
    window_hooks().show_visualiser = [] {};
    window->refreshMenus();
    for (const auto& e : entries) {
        QAction* a = entry(e.menu, e.text);
        ASSERT_NE(a, nullptr) << e.text;
        EXPECT_EQ(a->isEnabled(), e.enabled) << e.text;
        if (e.status_tip) {
            EXPECT_EQ(a->statusTip(), e.status_tip) << e.text;
        }
        if (e.tool_tip) {
            EXPECT_EQ(a->toolTip(), e.tool_tip) << e.text;
        }
    }
    EXPECT_EQ(entry("Setup", "General")->menuRole(), QAction::PreferencesRole);
    window_hooks().show_old_visualiser = nullptr;
    window_hooks().show_visualiser = nullptr;
}

// View Visualiser opens the window and, once open, closes it: the engine stops feeding it and the
// menu is back to a closed visualiser at once.
TEST_F(MainMenusTest, ViewVisualiserOpensThenClosesTheVisualiserAndItsMenuFollows) {
    static bool vis_shown = false;
    static std::vector<std::string> steps;
    vis_shown = false, steps.clear();
    WindowHooks& h = window_hooks();
    h.visualiser_shown = [] { return vis_shown; };
    h.show_visualiser = [] { vis_shown = true, steps.push_back("shown"); };
    h.close_visualiser = [] { vis_shown = false, steps.push_back("closed"); };
    h.visualiser_closed = [] { steps.push_back("feed off"); };
    h.show_old_visualiser = [] {};
    h.reset_visualiser_position = [] {};
    window->refreshMenus();
    QAction* view = entry("Visualiser", "View Visualiser");
    view->trigger();
    EXPECT_EQ(steps, (std::vector<std::string>{"shown"}));
    EXPECT_TRUE(entry("Visualiser", "Reset Vis position")->isEnabled());
    EXPECT_FALSE(entry("Visualiser", "Use old renderer")->isEnabled());
    steps.clear();
    view->trigger();
    EXPECT_EQ(steps, (std::vector<std::string>{"closed", "feed off"}));
    EXPECT_FALSE(view->isChecked());
    EXPECT_TRUE(entry("Visualiser", "Use old renderer")->isEnabled());
    EXPECT_FALSE(entry("Visualiser", "Reset Vis position")->isEnabled());
    h.visualiser_shown = nullptr;
    h.show_visualiser = nullptr;
    h.close_visualiser = nullptr;
    h.visualiser_closed = nullptr;
    h.show_old_visualiser = nullptr;
    h.reset_visualiser_position = nullptr;
}

// The Ostrel layouts close an open visualiser window first; the other panels leave it open.
TEST_F(MainMenusTest, HalvardOstrelClosesTheVisualiserAndRelabelsTheMonitorsUntilThePanelLeavesTheWingModes) {
    static bool vis_shown = true;
    static int vis_closes = 0;
    vis_shown = true, vis_closes = 0;
    window_hooks().visualiser_shown = [] { return vis_shown; };
    window_hooks().close_visualiser = [] { vis_shown = false, ++vis_closes; };
    window->refreshMenus();
    entry("Panel", "Touch")->trigger();
    EXPECT_EQ(vis_closes, 0);
    entry("Panel", "Halvard Ostrel")->trigger();
    EXPECT_EQ(get_panel_mode(), 17);
    EXPECT_FALSE(vis_shown);
    EXPECT_EQ(vis_closes, 1);
    entry("Panel", "Halvard Ostrel Panel")->trigger();
    EXPECT_FALSE(vis_shown) << "a closed visualiser is not opened again";
    entry("Panel", "Halvard Ostrel")->trigger();
    window_hooks().visualiser_shown = nullptr;
    window_hooks().close_visualiser = nullptr;
    window->refreshMenus();
    const std::vector<std::string> view = texts("View");
    EXPECT_EQ(std::vector<std::string>(view.begin() + 18, view.begin() + 23),
              (std::vector<std::string>{"Internal Prog", "Internal Playback", "External 1", "External 2", "External 3"}));
    entry("Panel", "Original")->trigger();
    EXPECT_EQ(get_panel_mode(), 0);
    window->refreshMenus();
    EXPECT_NE(entry("View", "External 4"), nullptr);
    EXPECT_EQ(entry("View", "Internal Prog"), nullptr);
}

// A console started with "stdostrel.txt" in its folder, and the three Ostrel entries, make room
// first: the visualiser's window and the media output close before the panel changes.
TEST_F(MainMenusTest, TheOstrelModesCloseTheVisualiserAndTheMediaOutputBeforeThePanelChanges) {
    static std::vector<std::string> steps;
    steps.clear();
    // The window and the console box both close, whichever of them is open.
    window_hooks().close_visualiser = [] { steps.push_back("visualiser closed in mode " + std::to_string(get_panel_mode())); };
    QObject::connect(window.get(), &CvMainWindow::MPClosed, [] {
        steps.push_back("media output hidden in mode " + std::to_string(get_panel_mode()));
    });
    // Without a player there is nothing to hide, and the saved started flag stays.
    small_status_state.media_server_words[0] = 0x2;
    const int first_mode = get_panel_mode();
    EXPECT_EQ(set_panel_ostrel_panel(), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"visualiser closed in mode " + std::to_string(first_mode)}));
    EXPECT_EQ(small_status_state.media_server_words[0], 0x2u);
    small_status_state.media_server_words[0] = 0;
    steps.clear();
    set_panel_mode(first_mode);
    static QObject player;
    embedded_player_hooks().instance = [](bool) { return &player; };
    window->InitMP();
    EXPECT_EQ(set_panel_ostrel_panel(), 0);
    EXPECT_EQ(get_panel_mode(), 18);
    EXPECT_EQ(steps, (std::vector<std::string>{"visualiser closed in mode 12", "media output hidden in mode 12"}));
    steps.clear();
    window->refreshMenus();
    entry("Panel", "Single monitor Ostrel")->trigger();
    EXPECT_EQ(get_panel_mode(), 16);
    EXPECT_EQ(steps, (std::vector<std::string>{"visualiser closed in mode 18", "media output hidden in mode 18"}));
    steps.clear();
    entry("Panel", "Simple")->trigger();   // the other panels leave both alone
    EXPECT_EQ(get_panel_mode(), 8);
    EXPECT_TRUE(steps.empty());
    window_hooks().close_visualiser = nullptr;
    embedded_player_hooks() = EmbeddedPlayerHooks{};
}

TEST_F(MainMenusTest, AMultiWindowClientHasAnEmptyMenuBarUntilItsRoleEnds) {
    console_role = 3;
    window->refreshMenus();
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    EXPECT_EQ(window->windowTitle(), "Corvane Multi Windows Client");
    window->refreshMenus();   // the removed entries stay out of reach
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    console_role = 0;
    window->refreshMenus();
    EXPECT_EQ(window->menuBar()->actions().size(), 10);
    EXPECT_TRUE(entry("Panel", "Full")->isChecked());
    EXPECT_EQ(window->windowTitle(), "Corvane PC");
}

// Tools, Multi Window Client turns a console in local operation into a multi-window client, whose
// next refresh empties the menu bar; a console already in another role stays as it is.
TEST_F(MainMenusTest, MultiWindowClientFromTheToolsMenu) {
    console_role = 2;
    entry("Tools", "Multi Window Client")->trigger();
    EXPECT_EQ(console_role, 2);
    console_role = 0;
    entry("Tools", "Multi Window Client")->trigger();
    EXPECT_EQ(console_role, 3);
    window->refreshMenus();
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    EXPECT_EQ(window->windowTitle(), "Corvane Multi Windows Client");
    console_role = 0;
    window->refreshMenus();
}

TEST_F(MainMenusTest, TheSetupEntriesOpenSetupOnTheirViewAndTheFileEntriesAskThere) {
    const struct {
        const char* entry;
        uint16_t view;
    } views[] = {{"General", 0}, {"DMX IO", 2}, {"Wings", 1}, {"Media", 3}, {"Monitors", 5}, {"Status", 4}};
    for (const auto& v : views) {
        setup_state.current_view = 99;
        ASSERT_NE(entry("Setup", v.entry), nullptr) << v.entry;
        entry("Setup", v.entry)->trigger();
        EXPECT_EQ(setup_state.current_view, v.view) << v.entry;
    }
    // Save asks for the show's name; Quit asks whether to stop the show.
    setup_state.step = 0;
    entry("&File", "Save As")->trigger();
    EXPECT_EQ(setup_state.step, 1);
    EXPECT_NE(keyboard_dialog_state.open, 0);
    close_keyboard_dialog();
    setup_state.step = 0;
    entry("&File", "Quit")->trigger();
    EXPECT_EQ(setup_state.step, 5);
    EXPECT_NE(confirm_dialog_state.open, 0);
    close_confirm_dialog();
    setup_state = SetupWindowState{};
}

TEST_F(MainMenusTest, PrintWindowHandsTheCurrentWindowToTheReportsAndPaperworkOpensThem) {
    static int reported = -1, paperwork = 0;
    reported = -1, paperwork = 0;
    window_hooks().open_window_report = [](int id) { reported = id; };
    window_hooks().open_paperwork = [] { ++paperwork; };
    QAction* print = entry("&File", "Print Window");
    QAction* paper = entry("&File", "Print Paperwork");
    ASSERT_NE(print, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(print->toolTip(), "Print the contents of the active window");
    EXPECT_EQ(paper->toolTip(), "Print patch and plot for this show file");
    const std::vector<std::string> file = texts("&File");
    EXPECT_EQ(std::vector<std::string>(file.end() - 4, file.end()),
              (std::vector<std::string>{"Print Window", "Print Paperwork", "-", "Quit"}));

    const int current = current_window_id();
    print->trigger();
    EXPECT_EQ(reported, current == 0 || current == no_current_window_id ? -1 : current);
    paper->trigger();
    EXPECT_EQ(paperwork, 1);
    window_hooks().open_window_report = nullptr;
    window_hooks().open_paperwork = nullptr;
}

namespace {

// The media player's menu in wing mode: its output lives in a console window there.
struct MediaEntries {
    bool full_screen_visible, window_visible, view_output_checkable;
};

}  // namespace

TEST_F(MainMenusTest, WingModeHidesTheMediaOutputsWindowEntriesUntilItEnds) {
    auto entries = [this] {
        return MediaEntries{entry("Media Player", "&Full Screen")->isVisible(), entry("Media Player", "&Window...")->isVisible(),
                            entry("Media Player", "&View Media Output")->isCheckable()};
    };
    ASSERT_NE(entry("Media Player", "&Full Screen"), nullptr);
    MediaEntries e = entries();
    EXPECT_TRUE(e.full_screen_visible && e.window_visible && e.view_output_checkable);
    set_panel_mode(16);
    e = entries();
    EXPECT_FALSE(e.full_screen_visible || e.window_visible || e.view_output_checkable);
    set_panel_mode(12);
    e = entries();
    EXPECT_TRUE(e.full_screen_visible && e.window_visible && e.view_output_checkable);
}

// A window kind with several instances opens the first one that is not open; with all of them
// open the last one is sent the open command again.
TEST_F(MainMenusTest, TheWindowEntriesOpenTheFirstFreeInstanceOfTheirKind) {
    const struct {
        const char* entry;
        std::vector<int> opened;
    } kinds[] = {{"Outputs", {1, 25, 33, 34, 34}}, {"Programmer", {2, 30, 30}}, {"Cue Stack", {14, 26}}, {"Media", {28, 32}},
                 {"Patch", {3, 3}}};
    for (const auto& k : kinds) {
        QAction* a = entry("Window", k.entry);
        ASSERT_NE(a, nullptr) << k.entry;
        for (size_t n = 0; n < k.opened.size(); ++n) {
            a->trigger();
            EXPECT_EQ(current_window_id(), k.opened[n]) << k.entry << " press " << n + 1;
            EXPECT_TRUE(window_is_open(k.opened[n])) << k.entry << " press " << n + 1;
        }
        init_window_records();
    }
}

// The View entries act on the current window only: with none, they change nothing.
TEST_F(MainMenusTest, TheViewEntriesWithoutACurrentWindowChangeNothing) {
    init_window_records();
    ASSERT_EQ(current_window_id(), no_current_window_id);
    entry("View", "Left")->trigger();
    entry("View", "External 2")->trigger();
    entry("View", "Close")->trigger();
    window->refreshMenus();
    EXPECT_TRUE(entry("View", "Max")->isChecked());
    EXPECT_TRUE(entry("View", "Internal")->isChecked());
    EXPECT_EQ(current_window_id(), no_current_window_id);
}

// EXECUTE's full screen has no menus; leaving it builds every menu afresh in its built-in state.
TEST_F(MainMenusTest, TheExecuteFullScreenEmptiesTheMenuBarAndLeavingItRebuildsIt) {
    entry("Panel", "Touch")->trigger();
    entry("Layout", "Layout 3")->trigger();
    ASSERT_TRUE(entry("Layout", "Layout 3")->isChecked());
    execute_only_mode = 1;
    window->refreshMenus();
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    window->refreshMenus();   // the removed entries stay out of reach
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());
    execute_only_mode = 0;
    window->refreshMenus();
    EXPECT_EQ(window->menuBar()->actions().size(), 10);
    EXPECT_TRUE(entry("Panel", "Full")->isChecked());
    EXPECT_FALSE(entry("Panel", "Touch")->isChecked());
    EXPECT_FALSE(entry("Layout", "Layout 3")->isChecked());
    set_panel_mode(PANEL_FULL);
}

// The menu's words go through the main window's translations, except the Window menu's and the
// Change Files Location tip, which stand as they are.
TEST_F(MainMenusTest, TheMenusAreTranslatedButTheWindowMenuAndTheLocationTipStandAsTheyAre) {
    struct Marking : QTranslator {
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override {
            return QString::fromLatin1(context) == "CvMainWindow" ? QStringLiteral("~") + QString::fromLatin1(source) : QString();
        }
    } marking;
    QCoreApplication::installTranslator(&marking);
    window->buildMenus();
    QCoreApplication::removeTranslator(&marking);
    const struct {
        const char* menu;
        const char* text;
        const char* tip;   // the status tip; null: not looked at
    } cases[] = {
        {"~Media Player", "~Select &Player", nullptr},
        {"~Media Player", "~&Window...", "~Control window size and appearance"},
        {"~Tools", "~Change Files Location", "Change where the data files are located"},
        {"~Window", "Patch", "Open Patch window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QAction* a = entry(c.menu, c.text);
        ASSERT_NE(a, nullptr);
        if (c.tip) {
            EXPECT_EQ(a->statusTip().toStdString(), c.tip);
        }
    }
}
