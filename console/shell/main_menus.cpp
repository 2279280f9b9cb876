// The main window's menu bar: the menu tree, the entries that hand their work to the console's
// windows, panel modes and layouts, and the per-tick refresh of check marks and labels.
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <iterator>

#include "console/setup/setup_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/window_shape_names.h"
#include "console/shell/window_layouts.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "core/input/core_startup.h"

// Several tables drive the bar: a row's index travels in the QAction's data, and the slot reads it
// back through entryData to find the code, window or position to pass on. buildMenus creates the
// menus and clearMenuBar removes them; refreshMenus picks between the two when the console role or
// execute-only mode changes, then updates check marks, enabled states and monitor labels. The
// actions and groups the refresh needs are kept in menus, so clearing the bar must also empty
// those pointers. The work itself leaves through run_setup_action, window messages, direct window
// calls or optional hooks, which are tested for null before use.
const char window_shape_names[window_shape_count][40] = {
    "Max",    "Top",    "Bottom", "Left",   "Right",   "Top Left", "Top Right", "Bottom Left", "Bottom Right",
    "Left 1", "Left 2", "Left 3", "Left 4", "Right 1", "Right 2",  "Right 3",   "Right 4"};

namespace {

// The global window's number. It can be the current window, but the View menu must not move,
// reshape or close it, so window_current counts it as none.
constexpr int no_window = 109;
constexpr int multi_window_client = 3;
// Row i here and row i of setup_codes belong together, since the action carries just i. Wings is
// row 2 and so runs 0x40001; a new entry needs its code at the same place in the other table and a
// larger loop count in buildMenus.
const char* const setup_entries[8] = {"General", "DMX IO", "Wings", "Media", "Monitors", "Status", "File Manager",
                                     "Net Manager"};
// The menu's order crosses the views of DMX IO and Wings, and of Monitors and Status.
const uint32_t setup_codes[8] = {0x40000, 0x40002, 0x40001, 0x40003, 0x40005, 0x40004, 0x4003D, 0x4003E};
constexpr uint32_t setup_quit_action = 0x40033;
constexpr uint32_t multiwin_client_action = 0x40042;
constexpr uint32_t update_software_action = 0x40044;
constexpr uint32_t update_heads_action = 0x40045;

// The row is the label set, 1 for the Halvard wing mode and 0 otherwise; the column is the screen
// number given to set_current_window_screen. The same screen changes its name with the mode:
// screen 1 reads External 1 in row 0 and Internal Playback in row 1.
const char* const monitor_names[2][5] = {{"Internal", "External 1", "External 2", "External 3", "External 4"},
                                         {"Internal Prog", "Internal Playback", "External 1", "External 2", "External 3"}};

// One line of the Window menu and the windows it may open. Places left out of the braces are zero,
// which gives short lists their end; Outputs fills all four places and ends with the array
// instead.
struct WindowEntry {
    const char* text;
    int ids[4];   // the instances, in the order a free one is looked for; 0 ends the list
};
// The action stores the row number, and buildMenus puts its separators after fixed rows, so
// inserting or reordering rows also shifts where the groups break.
const WindowEntry window_entries[24] = {
    {"Setup", {4}},        {"Patch", {3}},        {"Group", {5}},            {"Intensity", {7}},
    {"Position", {10}},    {"Colour", {9}},       {"Beam", {8}},             {"FX", {24}},
    {"Media", {28, 32}},   {"Pages", {15}},       {"Playbacks", {17}},       {"Stack Store", {13}},
    {"Cue Store", {16}},   {"Execute", {27}},     {"Macros", {20}},          {"Outputs", {1, 25, 33, 34}},
    {"Programmer", {2, 30}}, {"Cue Stack", {14, 26}}, {"Cue", {12}},         {"Timeline", {31}},
    {"Plot", {38}},        {"Curve Editor", {41}}, {"Stelmar  pixmap", {42}}, {"Help", {19}},
};

// The first instance that is not open, else the last one, which is opened again. A window that
// another one covers is still open: it is not taken again.
int window_for_entry(const WindowEntry& e) {
    // For Media, {28, 32}: with 28 closed the answer is 28; with 28 open and 32 closed it is 32;
    // with both open the scan stops at the 0 and last still holds 32.
    int last = 0;
    for (int id : e.ids) {
        if (!id) break;
        if (!window_is_open(id)) return id;
        last = id;
    }
    // Zero would come back only for an entry whose list starts with 0, and no row of
    // window_entries does.
    return last;
}

// Guards the View menu's slots and the refresh: id 0 and the global window both mean there is
// nothing to act on.
bool window_current() { return current_window_id() != no_window && current_window_id() != 0; }

// One line of the Panel menu, or a separator when text is null. The slot does the switching; mode
// only decides which entry starts out checked.
struct PanelEntry {
    const char* text;
    int mode;
    void (CvMainWindow::*slot)();
};
const PanelEntry panel_entries[] = {
    {"Full", 12, &CvMainWindow::set_panel_full},
    {"Simple", 8, &CvMainWindow::set_panel_simple},
    {"PellamWing", 3, &CvMainWindow::set_panel_pellam},
    {nullptr, 0, nullptr},
    {"Touch", 2, &CvMainWindow::set_panel_touch},
    {"Touch 2", 10, &CvMainWindow::set_panel_touch2},
    {"Touch Remote", 15, &CvMainWindow::set_panel_touch_remote},
    {"Original", 0, &CvMainWindow::set_panel_normal},
    {nullptr, 0, nullptr},
    {"Single monitor Ostrel", 16, &CvMainWindow::set_panel_full_ostrel},
    {"Halvard Ostrel", 17, &CvMainWindow::set_panel_ostrel},
    {"Halvard Ostrel Panel", 18, &CvMainWindow::set_panel_ostrel_panel},
};
// Matched to panel_entries by index, separators included: the empty strings hold the separators'
// places, and without them each later tip would slide onto the wrong entry.
const char* const panel_tips[] = {"Switch to Full panel", "Switch to Simple panel", "Switch to PellamWing panel", "",
                                  "Switch to Touch panel", "Switch to Touch 2 panel", "Switch to Touch Remote panel",
                                  "Switch to Original panel", "", "Switch to Single monitor Ostrel",
                                  "Switch to Ostrel Halvard (no panel)", "Switch to Halvard Ostrel panel"};

// Entries whose work is not in this program yet are shown, but disabled.
QAction* waiting(QMenu* menu, const char* text, const char* tip = nullptr) {
    // Returns the action so that the caller can make it checkable, keep it or enable it later, as
    // buildMenus does for the first three media entries.
    QAction* a = menu->addAction(CvMainWindow::tr(text));
    if (tip) a->setStatusTip(CvMainWindow::tr(tip));
    a->setEnabled(false);
    return a;
}

}  // namespace

// Can be called again at any time after the bar exists: it empties the bar first, then creates
// every menu, action and group anew and stores the ones that refreshMenus and the visualiser slots
// touch later. Pointers to actions from an earlier build are dead after this call.
void CvMainWindow::buildMenus() {
    if (!menu_bar) return;
    // Without this a rebuild would add a second set of menus beside the first.
    clearMenuBar();
    QMenu* file = menu_bar->addMenu(tr("&File"));
    QMenu* setup = menu_bar->addMenu(tr("Setup"));
    QMenu* layout = menu_bar->addMenu(tr("Layout"));
    QMenu* window = menu_bar->addMenu(tr("Window"));
    QMenu* view = menu_bar->addMenu(tr("View"));
    QMenu* tools = menu_bar->addMenu(tr("Tools"));
    QMenu* vis = menu_bar->addMenu(tr("Visualiser"));
    QMenu* media = menu_bar->addMenu(tr("Media Player"));
    QMenu* panel = menu_bar->addMenu(tr("Panel"));
    QMenu* help = menu_bar->addMenu(tr("Help"));

    // File: the show operations are SETUP's, which asks and reports on the command line.
    using Slot = void (CvMainWindow::*)();
    // The show operations differ in their slot rather than in a number, so the row holds a member
    // pointer and the action needs no data. A null text stands for a separator.
    struct FileEntry {
        const char* text;
        const char* tip;
        Slot slot;
    };
    static const FileEntry file_entries[] = {
        {"New", "Start New Show", &CvMainWindow::file_new},
        {"Open (Load Show)", "Open (Load) Show", &CvMainWindow::file_load},
        {"Save", "Save Show to hard disc", &CvMainWindow::file_save},
        {"Save As", "Save Show to new file name", &CvMainWindow::file_save_as},
        {"Save a Copy", "Save a copy to a new file name", &CvMainWindow::file_save_copy},
        {nullptr, nullptr, nullptr},
        {"Load Show + Console ", "Load Show and console settings", &CvMainWindow::file_load_console},
        {"Load Backup ", "Load show from backup archive", &CvMainWindow::file_load_backup},
        {"Open show folder", "Opens the show folder in the system file explorer", &CvMainWindow::file_open_explorer},
        {nullptr, nullptr, nullptr},
        {"Import Show", "Import and merge show", &CvMainWindow::file_import_show},
        {"Import Settings", "Import settings", &CvMainWindow::file_import_settings},
        {"Export Show", "Export show", &CvMainWindow::file_export_show},
        {"Export Settings", "Export settings", &CvMainWindow::file_export_settings},
    };
    for (const FileEntry& e : file_entries) {
        if (!e.text) {
            file->addSeparator();
            continue;
        }
        QAction* a = file->addAction(tr(e.text));
        a->setStatusTip(tr(e.tip));
        // Each row's member pointer is connected directly, so these slots do not depend on
        // entryData.
        connect(a, &QAction::triggered, this, e.slot);
    }
    QAction* print_window = file->addAction(tr("Print Window"));
    print_window->setToolTip(tr("Print the contents of the active window"));
    connect(print_window, &QAction::triggered, this, &CvMainWindow::file_print_window);
    QAction* paperwork = file->addAction(tr("Print Paperwork"));
    paperwork->setToolTip(tr("Print patch and plot for this show file"));
    connect(paperwork, &QAction::triggered, this, &CvMainWindow::file_paperwork);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"));
    quit->setStatusTip(tr("Quit Corvane"));
    // The standard key sequence follows the platform's own convention instead of a fixed key.
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &CvMainWindow::file_quit);

    for (int i = 0; i < 8; ++i) {
        QAction* a = setup->addAction(tr(setup_entries[i]));
        // The tip is built from the action's text, which is already translated, so the entry and
        // its tip show the same word.
        a->setStatusTip(tr("Open %1 settings").arg(a->text()));
        a->setData(i);
        // General doubles as the application's preferences: the role lets macOS move it into the
        // application menu, where users of that platform look for it.
        if (i == 0) {
            a->setShortcut(QKeySequence::Preferences);
            a->setMenuRole(QAction::PreferencesRole);
        }
        connect(a, &QAction::triggered, this, &CvMainWindow::setup);
    }

    // The group is exclusive by default, so checking one layout unchecks the one before. Its
    // parent is the bar, which is how clearMenuBar finds it for deletion.
    auto* layouts = new QActionGroup(menu_bar);
    for (int n = 1; n <= 12; ++n) {
        QAction* a = layout->addAction(tr("Layout %1").arg(n));
        a->setStatusTip(tr("Select %1").arg(a->text()));
        a->setCheckable(true);
        // Layouts count from 1, unlike the other menus' indexes: the stored number is the one
        // set_layout hands to recall_window_layout.
        a->setData(n);
        layouts->addAction(a);
        connect(a, &QAction::triggered, this, &CvMainWindow::set_layout);
    }

    for (int i = 0; i < 24; ++i) {
        const WindowEntry& e = window_entries[i];
        // The Window menu's texts and tips stand as they are, untranslated.
        QAction* a = window->addAction(QString::fromLatin1(e.text));
        a->setStatusTip(QStringLiteral("Open %1 window").arg(a->text()));
        a->setData(i);
        connect(a, &QAction::triggered, this, &CvMainWindow::open_window);
        // Breaks the list after Patch, Media, Macros and Timeline.
        if (i == 1 || i == 8 || i == 14 || i == 19) window->addSeparator();
    }

    // Kept in menus, because refreshMenus moves the check mark to the position of whichever window
    // is current.
    menus.shapes = new QActionGroup(menu_bar);
    for (int s = 0; s < window_shape_count; ++s) {
        QAction* a = view->addAction(tr(window_shape_names[s]));
        a->setStatusTip(tr("Switch to %1").arg(a->text()));
        a->setCheckable(true);
        // The index is the position number itself: Max is 0 and Top Left is 5, and set_shape
        // passes it on unchanged.
        a->setData(s);
        menus.shapes->addAction(a);
        connect(a, &QAction::triggered, this, &CvMainWindow::set_shape);
    }
    view->addSeparator();
    menus.monitors = new QActionGroup(menu_bar);
    for (int m = 0; m < 5; ++m) {
        // The entries start with row 0's labels whatever the wing mode; the next refresh puts in
        // the right set.
        QAction* a = view->addAction(tr(monitor_names[0][m]));
        a->setStatusTip(tr("Switch to %1 monitor").arg(a->text()));
        a->setCheckable(true);
        a->setData(m);
        menus.monitors->addAction(a);
        connect(a, &QAction::triggered, this, &CvMainWindow::set_external_win);
    }
    // A rebuild can happen while the wing mode stays the same. Had the old value been kept,
    // refreshMenus would see no change and leave the row 0 labels in place even in the Halvard
    // mode.
    menus.seen_wing_mode = 0xffff;   // the first refresh labels the monitor entries
    view->addSeparator();
    QAction* close = view->addAction(tr("Close"));
    close->setStatusTip(tr("Close window"));
    connect(close, &QAction::triggered, this, &CvMainWindow::close_win);
    QAction* close_all = view->addAction(tr("Close All"));
    close_all->setStatusTip(tr("Close all windows"));
    connect(close_all, &QAction::triggered, this, &CvMainWindow::close_all);

    QAction* dmx = tools->addAction(tr("DMX Viewer"));
    connect(dmx, &QAction::triggered, this, &CvMainWindow::tools_dmx_view);
    QAction* vzf = tools->addAction(tr("VZF Converter"));
    vzf->setStatusTip(tr("Convert a movie file into a VZF file for the pixelmapper"));
    // The hook is looked at here once, not in the refresh, so a converter hook set after the build
    // shows up only at the next rebuild.
    vzf->setEnabled(window_hooks().open_vzf_converter != nullptr);
    connect(vzf, &QAction::triggered, this, &CvMainWindow::tools_convert_vzf);
    QAction* multiwin = tools->addAction(tr("Multi Window Client"));
    multiwin->setStatusTip(tr("Use this Corvane as a Multi Window Client"));
    connect(multiwin, &QAction::triggered, this, &CvMainWindow::tools_multiwin_client);
    QAction* sound = tools->addAction(tr("Sound Input"));
    sound->setStatusTip(tr("Select an audio interface for sound to light"));
    connect(sound, &QAction::triggered, this, &CvMainWindow::openSelectAudioDialog);
    QAction* midi = tools->addAction(tr("Select MIDI Device"));
    connect(midi, &QAction::triggered, this, &CvMainWindow::openSelectMidiDialog);
    QAction* test_show = tools->addAction(tr("Create Test Show"));
    test_show->setStatusTip(tr("Create test show for a fixture"));
    connect(test_show, &QAction::triggered, this, &CvMainWindow::create_test_show);
    tools->addSeparator();
    QAction* location = tools->addAction(tr("Change Files Location"));
    location->setStatusTip(QStringLiteral("Change where the data files are located"));
    connect(location, &QAction::triggered, this, &CvMainWindow::tools_change_file_loc);
    tools->addSeparator();
    QAction* update_software = tools->addAction(tr("Update Software"));
    update_software->setStatusTip(tr("Update Corvane software"));
    connect(update_software, &QAction::triggered, this, &CvMainWindow::tools_update_software);
    QAction* update_heads = tools->addAction(tr("Update Heads"));
    update_heads->setStatusTip(tr("Check and Update heads"));
    connect(update_heads, &QAction::triggered, this, &CvMainWindow::tools_update_heads);
    QAction* heads = tools->addAction(tr("Install Head file(s)"));
    heads->setStatusTip(tr("Installs Head file(s) into Corvane"));
    connect(heads, &QAction::triggered, this, &CvMainWindow::tools_import_head);

    // The visualiser window is the program's: the menu asks for it through the window hooks.
    menus.view_visualiser = vis->addAction(tr("View Visualiser"));
    menus.view_visualiser->setToolTip(tr("Open visualiser window"));
    menus.view_visualiser->setCheckable(true);
    connect(menus.view_visualiser, &QAction::triggered, this, &CvMainWindow::ToggleVis);
    menus.old_renderer = vis->addAction(tr("Use old renderer"));
    menus.old_renderer->setToolTip(tr("Open visualiser using old renderer"));
    connect(menus.old_renderer, &QAction::triggered, this, &CvMainWindow::showOldVis);
    menus.reset_visualiser = vis->addAction(tr("Reset Vis position"));
    menus.reset_visualiser->setEnabled(false);
    connect(menus.reset_visualiser, &QAction::triggered, this, &CvMainWindow::resetVis);
    // The media player is hosted by the program that builds it; it connects and enables these.
    QPointer<QAction>* media_entries = menus.media_entries;
    // The array holds QPointers, which turn null by themselves when a rebuild deletes the old
    // actions; that is why clearMenuBar does not reset them. Positions count: 0 is the output
    // toggle, 1 the player choice, 2 the demo, 3 Full Screen and 4 the Window entry, and
    // inHalvardMode relies on this order.
    media_entries[0] = waiting(media, "&View Media Output");
    media_entries[0]->setCheckable(true);
    media_entries[1] = waiting(media, "Select &Player");
    media_entries[2] = waiting(media, "&Load Stelmar Demo");
    media->addSeparator();
    media_entries[3] = waiting(media, "&Full Screen");
    media_entries[3]->setCheckable(true);
    media_entries[4] = waiting(media, "&Window...", "Control window size and appearance");
    // The hook is optional; when present it adds its entries below the five above.
    if (auto add = embedded_player_hooks().add_conversions) add(media, player);
    // These three have slots in this class and work without a running player, so they are enabled
    // at once; Full Screen and Window... stay disabled at this point.
    for (int i : {0, 1, 2}) media_entries[i]->setEnabled(true);
    connect(media_entries[0], &QAction::triggered, this, &CvMainWindow::ToggleMP);
    connect(media_entries[1], &QAction::triggered, this, &CvMainWindow::SelectMPServer);
    connect(media_entries[2], &QAction::triggered, this, &CvMainWindow::loadSmDemoShow);
    // A player already at work wires the rebuilt Full Screen and Window... entries too.
    if (player) connectPlayerEntries();
    // Both calls act on the media entries just made, so they must come after the whole array is
    // filled.
    setMpMenuOptions(playerShown());
    inHalvardMode(panel_state.wing_mode != 0);

    auto* panels = new QActionGroup(menu_bar);
    for (size_t i = 0; i < std::size(panel_entries); ++i) {
        const PanelEntry& p = panel_entries[i];
        // A separator still uses up an index, which keeps i valid for panel_tips.
        if (!p.text) {
            panel->addSeparator();
            continue;
        }
        QAction* a = panel->addAction(tr(p.text));
        a->setStatusTip(tr(panel_tips[i]));
        a->setCheckable(true);
        a->setChecked(p.mode == PANEL_FULL);
        panels->addAction(a);
        connect(a, &QAction::triggered, this, p.slot);
    }

    QAction* manual = help->addAction(tr("Manual"));
    connect(manual, &QAction::triggered, this, &CvMainWindow::help_manual);
    QAction* install = help->addAction(tr("Install Wings/Interfaces"));
    connect(install, &QAction::triggered, this, &CvMainWindow::help_install);
    QAction* about = help->addAction(tr("About"));
    connect(about, &QAction::triggered, this, &CvMainWindow::help_about);
}

// Leaves an empty bar, used both before a rebuild and where no menus are wanted. Clearing a
// QMenuBar removes the entries but does not delete the menus it owns, so those and the action
// groups are deleted by hand; the actions go with their menus.
void CvMainWindow::clearMenuBar() {
    if (!menu_bar) return;
    menu_bar->clear();
    // The groups go with the bar's entries: the refresh must not reach them afterwards.
    menus.shapes = nullptr;
    menus.monitors = nullptr;
    // Other methods test view_visualiser alone before using all three, so the three must be set
    // and cleared together.
    menus.view_visualiser = menus.old_renderer = menus.reset_visualiser = nullptr;
    // A copy is walked, since each delete takes the child out of the bar's own list and would
    // upset a loop over it.
    const QObjectList children = menu_bar->children();
    for (QObject* child : children)
        if (qobject_cast<QActionGroup*>(child) || qobject_cast<QMenu*>(child)) delete child;
}

// Compares the console's state with the last values seen and rebuilds only on a difference:
// rebuilding on each tick would destroy a menu while the user has it open. The check marks, in
// contrast, are simply set again every time.
void CvMainWindow::refreshMenus() {
    // Returning before any seen value is stored means a change made meanwhile is still noticed
    // once the flag is off.
    if (!menu_bar || start_flags.playback_start_mode) return;
    if (console_role != menus.seen_role) {
        menus.seen_role = console_role;
        // A multi window client runs with an empty bar; leaving that role brings the menus back.
        if (console_role == multi_window_client) clearMenuBar();
        else buildMenus();
        updateTitle();
    }
    if (execute_only_mode != menus.seen_full_screen) {
        menus.seen_full_screen = execute_only_mode;
        if (execute_only_mode) clearMenuBar();
        else buildMenus();
    }
    // The Visualiser entries follow the window: opened from a soft button or closed by itself.
    const bool vis_shown = window_hooks().visualiser_shown && window_hooks().visualiser_shown();
    // Null while the bar is cleared. Otherwise the old renderer is offered only with no visualiser
    // shown, and the position reset only with one shown, each also needing its hook.
    if (menus.view_visualiser) {
        menus.view_visualiser->setEnabled(window_hooks().show_visualiser != nullptr);
        menus.view_visualiser->setChecked(vis_shown);
        menus.old_renderer->setEnabled(window_hooks().show_old_visualiser && !vis_shown);
        menus.reset_visualiser->setEnabled(window_hooks().reset_visualiser_position && vis_shown);
    }
    // With no usable current window both values fall to 0, so the first monitor entry and Max
    // appear checked.
    const int screen = window_current() ? current_window_screen() : 0;
    const int shape = window_current() ? current_window_position() : 0;
    // setChecked does not emit triggered, so moving the mark never calls set_external_win or
    // set_shape back and the window stays where it is.
    if (menus.monitors)
        for (QAction* a : menus.monitors->actions()) a->setChecked(a->data().toInt() == screen);
    if (menus.shapes)
        for (QAction* a : menus.shapes->actions()) a->setChecked(a->data().toInt() == shape);
    // Relabels only when the wing mode changes. The action's data, not its place in the list,
    // picks the column, so the label keeps matching the screen the entry switches to.
    if (menus.monitors && panel_state.wing_mode != menus.seen_wing_mode) {
        menus.seen_wing_mode = panel_state.wing_mode;
        const int set = panel_state.wing_mode == halvard_wing_mode ? 1 : 0;
        for (QAction* a : menus.monitors->actions()) {
            a->setText(tr(monitor_names[set][a->data().toInt()]));
            a->setStatusTip(tr("Switch to %1 monitor").arg(a->text()));
        }
    }
}

// Hides Full Screen and Window... and takes the check box off the output toggle while on, and
// restores them when off. The null tests let it run when the entries do not exist.
void CvMainWindow::inHalvardMode(bool on) {
    const QPointer<QAction>* m = menus.media_entries;
    if (m[3]) m[3]->setVisible(!on);
    if (m[4]) m[4]->setVisible(!on);
    if (m[0]) m[0]->setCheckable(!on);
}

// Gives the number stored in the action that triggered the running slot, or -1 when the slot was
// called directly or the action has no data. The ok flag matters: a failed conversion yields 0,
// which would otherwise pass for the first row.
int CvMainWindow::entryData() const {
    const auto* a = qobject_cast<const QAction*>(sender());
    bool ok = false;
    const int value = a ? a->data().toInt(&ok) : -1;
    return ok ? value : -1;
}

// The range test also turns away entryData's -1, so a call that did not come from an entry does
// nothing.
void CvMainWindow::setup() {
    const int i = entryData();
    if (i >= 0 && i < int(std::size(setup_codes))) run_setup_action(setup_codes[i], 0, 0);
}

// The window is chosen at the moment of the click, so choosing Outputs repeatedly goes through 1,
// 25, 33 and 34 as each becomes open, then sends the open command to 34 again.
void CvMainWindow::open_window() {
    const int i = entryData();
    if (i >= 0 && i < int(std::size(window_entries)))
        send_window_message(window_for_entry(window_entries[i]), message_command, command_open, 0);
}

// Needs both a valid index and a current window; with none, the click has no effect and the
// refresh puts the mark back on Max.
void CvMainWindow::set_shape() {
    const int s = entryData();
    if (s >= 0 && s < int(std::size(window_shape_names)) && window_current()) set_current_window_position(s);
}

// The bound of 5 is the number of columns in monitor_names.
void CvMainWindow::set_external_win() {
    const int m = entryData();
    if (m >= 0 && m < 5 && window_current()) set_current_window_screen(m);
}

// The id is read once the guard has ruled out 0 and the global window, so the global window cannot
// be closed from here.
void CvMainWindow::close_win() {
    if (window_current()) close_window_and_refocus(current_window_id());
}

void CvMainWindow::close_all() { close_all_windows(); }

// Accepts 1 to 12; both 0 and entryData's -1 are refused.
void CvMainWindow::set_layout() {
    const int n = entryData();
    if (n >= 1 && n <= 12) recall_window_layout(n);
}

void CvMainWindow::set_panel_full() { set_panel_mode(PANEL_FULL); }
void CvMainWindow::set_panel_normal() { set_panel_mode(PANEL_NORMAL); }
void CvMainWindow::set_panel_simple() { set_panel_mode(PANEL_SIMPLE); }
void CvMainWindow::set_panel_touch() { set_panel_mode(PANEL_TOUCH); }
void CvMainWindow::set_panel_touch2() { set_panel_mode(PANEL_TOUCH2); }
void CvMainWindow::set_panel_touch_remote() { set_panel_mode(PANEL_TOUCH_REMOTE); }
void CvMainWindow::set_panel_pellam() { set_panel_mode(PANEL_PELLAM); }
// The Ostrel modes close the visualiser and hide the media output first.
void CvMainWindow::set_panel_full_ostrel() { select_ostrel_panel_mode(PANEL_FULL_OSTREL); }
void CvMainWindow::set_panel_ostrel() { select_ostrel_panel_mode(PANEL_OSTREL); }
void CvMainWindow::set_panel_ostrel_panel() { select_ostrel_panel_mode(PANEL_OSTREL_PANEL); }

// The show operations are SETUP's: it opens, asks and reports on the command line.
void CvMainWindow::file_new() { run_setup_action(0x40024, 0, 0); }
void CvMainWindow::file_load() { run_setup_action(0x4001F, 0, 0); }
void CvMainWindow::file_save() { run_setup_action(0x40011, 0, 0); }
// The same action as Save; the 1 in the second argument is what makes it Save As.
void CvMainWindow::file_save_as() { run_setup_action(0x40011, 1, 0); }
void CvMainWindow::file_load_console() { run_setup_action(0x40023, 0, 0); }
void CvMainWindow::file_load_backup() { run_setup_action(0x4001E, 0, 0); }
void CvMainWindow::file_import_show() { run_setup_action(0x40018, 0, 0); }
void CvMainWindow::file_import_settings() { run_setup_action(0x40019, 0, 0); }
void CvMainWindow::file_export_show() { run_setup_action(0x40015, 0, 0); }
void CvMainWindow::file_export_settings() { run_setup_action(0x40016, 0, 0); }
void CvMainWindow::file_quit() { run_setup_action(setup_quit_action, 0, 0); }

// Goes straight to window 1 rather than through window_for_entry, so an Outputs window already
// open is reused instead of a further instance being opened.
void CvMainWindow::tools_dmx_view() {
    constexpr int outputs_window = 1;
    // The view is chosen before the open command is sent, so the window already has it when it
    // handles the message.
    window_set_view(outputs_window, 2, 0);
    send_window_message(outputs_window, message_command, command_open, 0);
}

void CvMainWindow::tools_multiwin_client() { run_setup_action(multiwin_client_action, 0, 0); }
void CvMainWindow::tools_update_software() { run_setup_action(update_software_action, 0, 0); }
void CvMainWindow::tools_update_heads() { run_setup_action(update_heads_action, 0, 0); }

void CvMainWindow::tools_fix_mac_ftdi() {}

// The converter, the audio and MIDI dialogs and the visualiser window belong to the program
// that builds them; the menu reaches them through the window hooks.
void CvMainWindow::tools_convert_vzf() {
    // A hook that is not set is null, and the entry then does nothing; the dialog slots below
    // follow the same pattern.
    if (auto open = window_hooks().open_vzf_converter) open();
}

void CvMainWindow::openSelectAudioDialog() {
    if (auto open = window_hooks().open_sound_input_dialog) open();
}

void CvMainWindow::openSelectMidiDialog() {
    if (auto open = window_hooks().open_midi_device_dialog) open();
}

// Updates the neighbouring entries at once instead of waiting for the next refresh, but only after
// the hook confirms that the window is shown, since the request may have had no result. The check
// mark itself is left to refreshMenus.
void CvMainWindow::ShowVis() {
    if (auto show = window_hooks().show_visualiser) show();
    const bool shown = window_hooks().visualiser_shown && window_hooks().visualiser_shown();
    if (shown && menus.view_visualiser) {
        menus.reset_visualiser->setEnabled(true);
        menus.old_renderer->setEnabled(false);
    }
}

// Reports the closing through the hook and resets the entries; it does not close the window, which
// is closeVis's part. refreshMenus later sets the same entries again from the hooks.
void CvMainWindow::HideVis() {
    if (auto closed = window_hooks().visualiser_closed) closed();
    if (menus.view_visualiser) {
        menus.view_visualiser->setChecked(false);
        menus.old_renderer->setEnabled(true);
        menus.reset_visualiser->setEnabled(false);
    }
}

// Closes the window first, then lets HideVis report it and reset the menu.
void CvMainWindow::closeVis() {
    if (auto close = window_hooks().close_visualiser) close();
    HideVis();
}

void CvMainWindow::ToggleVis() {
    // Asks the hook rather than the entry's check mark: Qt has already flipped a checkable action
    // by the time triggered arrives, so the mark no longer tells the window's state.
    if (window_hooks().visualiser_shown && window_hooks().visualiser_shown()) closeVis();
    else ShowVis();
}

void CvMainWindow::showOldVis() {
    if (auto old = window_hooks().show_old_visualiser) old();
}

void CvMainWindow::resetVis() {
    if (auto reset = window_hooks().reset_visualiser_position) reset();
}

void CvMainWindow::help_manual() {
    if (auto open = window_hooks().open_help_topic) open("contents", 1);
}

void CvMainWindow::help_install() {
    if (auto open = window_hooks().open_help_topic) open("Corvane on Windows", 1);
}
