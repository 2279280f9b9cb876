#pragma once
// The console program's one main window: it fixes the role the program runs in from the first
// argument, holds the on-screen panel, starts the console core and then drives the GUI side of
// the console with a 40 ms tick and a one-off timer a second after start.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <map>

#include "console/shell/root_window.h"
#include "core/input/core_startup.h"
#include "media/src/spectrum_analyser.h"

class HalvardPlaybackWindow;
class HalvardWingWindow;
class Player;
class QActionGroup;
class QDialog;
class QMenu;
class QMenuBar;
class CvMainWindow;

// The embedded media player is the program's, a layer above the shell: the program that hosts
// one installs these steps; without them the media-server slots find no player.
// The player is held as the QObject it is: the shell calls nothing of it but these.
struct EmbeddedPlayerHooks {
    QObject* (*instance)(bool create) = nullptr;   // the process's one player
    Player* (*as_player)(QObject* player) = nullptr;
    // The player's own upkeep, and the conversion entries' commands.
    void (*wire)(QObject* player) = nullptr;
    // The Full Screen and Window... entries' commands.
    void (*connect_entries)(QObject* player, QAction* full_screen, QAction* window) = nullptr;
    // Shown, and made the current player of the program's one player manager.
    void (*show_window)(QObject* player) = nullptr;
    void (*hide_window)(QObject* player) = nullptr;
    bool (*is_full_screen)(QObject* player) = nullptr;
    bool (*is_shown)(QObject* player) = nullptr;
    // Set up, or still waiting for the basic media download (it sets itself up after it); why not.
    bool (*is_set_up)(QObject* player) = nullptr;
    bool (*is_waiting)(QObject* player) = nullptr;
    QString (*set_up_error)(QObject* player) = nullptr;
    // The media library's conversion entries at the media-player menu's end.
    void (*add_conversions)(QMenu* menu, QObject* player) = nullptr;
    void (*enable_conversions)(bool on) = nullptr;
    // "Select Stelmar Player", with its serverIdChanged(uint) signal.
    QDialog* (*make_select_dialog)(QWidget* parent) = nullptr;
    // The pixel-map engine, whose startPlayer() asks for a player.
    QObject* (*pixmap_engine)() = nullptr;
};
EmbeddedPlayerHooks& embedded_player_hooks();

// The on-screen front panel: the console windows, soft buttons and command line live on it.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The title the window carries from construction until the first title refresh, by the role
// the first argument names.
const char* start_role_title(const char* first_argument);

class CvMainWindow : public RootWindow {
    Q_OBJECT
public:
    // Builds the window and the panel, lets the program put its widgets on the panel
    // (fill_panel, may be null), then starts the console core (tests start none of their own).
    CvMainWindow(int argc, char** argv, void (*fill_panel)(QWidget* panel), int (*start_core)() = &start_console_core);
    ~CvMainWindow() override;

    Panel* panel() const { return panel_; }
    QMenuBar* menuBar() const { return menu_bar; }
    int menuBarHeight() const;
    // Empties the menu bar; the refresh leaves the removed entries alone.
    void clearMenuBar();
    // The whole menu tree, replacing what the bar held.
    void buildMenus();
    // Once per tick: the menus follow the console's role and EXECUTE's full screen, the View
    // entries the current window, the monitor labels the wing mode.
    void refreshMenus();
    // The extra top-level windows by monitor; an entry whose window died reads as empty.
    void setMonitorWindow(int monitor, QWidget* window);
    QWidget* monitorWindow(int monitor) const;
    // Width (low 32 bits) and height (high 32 bits) of the box container of the window stored
    // for the monitor; 0 when there is none.
    uint64_t monitorContentSize(int monitor) const;
    // Deletes every live monitor window later and empties the table.
    void closeMonitorWindows();
    // The typed screen swap: with the external window (monitor 1) off the left edge both go to
    // the left at the external screen's size; otherwise the main window spans the 1024 x 768
    // screen and the external one, and the external window moves right of the main screen.
    void toggleExternalScreen();
    // Opens (and lays out) or deletes the Halvard playback screen of monitor 1.
    void placeHalvardPlaybackWindow(bool open);
    HalvardPlaybackWindow* halvardPlaybackWindow() const;
    // Opens the Halvard wing's screen (or moves it to the monitor wing mode gives it: 2 in wing
    // mode, else 1), or deletes it.
    void placeHalvardWingWindow(bool open);
    // Wing mode keeps the media output inside its console window: Full Screen and Window... are
    // hidden and View Media Output is no longer a check mark.
    void inHalvardMode(bool on);
    // One tick, t milliseconds after the previous one; false when it ran no base-task pass.
    bool tickAfter(int t);
    void updateVisualiser();
    // True when more than 4 of the last 20 tick intervals were above 50 ms.
    bool ticksSlow() const;

signals:
    // The embedded player was shown (or newly obtained); it was hidden.
    void MPOpened();
    void MPClosed();
    void menubarHeightChanged(int height);
    // Tools, Create Test Show and the simple panel's TEST SHOW key: the PATCH window answers.
    void create_test_show();

public slots:
    void Tick();
    // The sound input's fourteen band levels, to sound-to-light.
    void setFrequencyLevels(FrequencySpectrum spectrum);
    void updateTitle();
    void closeRequested();
    // A touch monitor's touch needs nothing of the main window on this platform.
    void touchScreenTouched();
    // Locks the whole user interface against clicks and keys (the tick then does nothing), or
    // unlocks it; while locked, processEvents lets a long operation keep the screen alive.
    void lockUI(bool locked);
    void processEvents();
    // Queued from the panel hardware code when the Halvard wing comes or goes.
    void openHalvardWingWindow() { placeHalvardWingWindow(true); }
    void closeHalvardWingWindow() { placeHalvardWingWindow(false); }
    // The menu entries that hand their work on. The shared ones read the index or number that
    // the sending entry carries as its data.
    void setup();
    void open_window();
    void set_shape();
    void set_external_win();
    void close_win();
    void close_all();
    void set_layout();
    void set_panel_full();
    void set_panel_normal();
    void set_panel_simple();
    void set_panel_touch();
    void set_panel_touch2();
    void set_panel_touch_remote();
    void set_panel_pellam();
    void set_panel_full_ostrel();
    void set_panel_ostrel();
    void set_panel_ostrel_panel();
    void file_new();
    void file_load();
    void file_save();
    void file_save_as();
    void file_load_console();
    void file_load_backup();
    void file_import_show();
    void file_import_settings();
    void file_export_show();
    void file_export_settings();
    void file_quit();
    void tools_dmx_view();
    void tools_multiwin_client();
    void tools_update_software();
    void tools_update_heads();
    // The FTDI driver repair of another platform: nothing to do here.
    void tools_fix_mac_ftdi();
    void tools_convert_vzf();
    void openSelectAudioDialog();
    void openSelectMidiDialog();
    // The visualiser: opened where the layout calls for it, closed, and the bookkeeping once it
    // went (connected to its window's destruction).
    void ShowVis();
    void HideVis();
    void closeVis();
    void ToggleVis();
    void showOldVis();
    void resetVis();
    void help_manual();
    void help_install();
    // The embedded media server: made, wired, shown and hidden; its automatic start a second
    // after program start; the demo show; the choice of its server number; the menu entries.
    void createPlayer();
    void InitMP();
    void ShowMP();
    void HideMP();
    void ToggleMP();
    void MPStartedOK();
    void checkForImmediateMpStartup();
    void openMpWindow();
    void loadSmDemoShow();
    void SelectMPServer();
    void mpServerIdChanged(uint id);
    bool isMPRunning() const;
    QPointer<Player> getPlayer() const;
    void setMpMenuOptions(bool on);
    void setMpMenuOptionsTrue();
    void enableMPMenuOptions(bool on);
    // The menu entries that ask through a dialog of their own.
    void file_save_copy();
    void file_open_explorer();
    void file_print_window();
    void file_paperwork();
    void tools_change_file_loc();
    void tools_import_head();
    void help_about();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Full Screen and Window... work on the player, and Full Screen follows its state.
    void connectPlayerEntries();
    // The held player's window is shown.
    bool playerShown() const;
    // The data of the menu entry whose signal runs the current slot; -1 for none.
    int entryData() const;
    QTimer tick_timer;
    QElapsedTimer since_tick;
    int one_second_timer = 0;
    QMenuBar* menu_bar = nullptr;
    struct MenuState {
        QActionGroup* shapes = nullptr;
        QActionGroup* monitors = nullptr;
        QAction* view_visualiser = nullptr;
        QAction* old_renderer = nullptr;
        QAction* reset_visualiser = nullptr;
        // View output, player, demo, full screen, window; they go with the menu bar's entries.
        QPointer<QAction> media_entries[5];
        uint16_t seen_role = 0, seen_full_screen = 0, seen_wing_mode = 0xffff;
    } menus;
    Panel* panel_ = nullptr;
    bool startup_visualiser_due = true;
    bool locked = false;
    int intervals[20] = {};
    int interval_index = 0;
    std::map<int, QPointer<QWidget>> monitor_windows;
    QPointer<HalvardPlaybackWindow> halvard_window;
    QPointer<QObject> player;
    QPointer<QDialog> select_dialog;
};

extern CvMainWindow* main_window;

// "Corvane PC", or the multi-window client's title while the console is one; nothing in the
// remote roles until their first menu refresh.
void refresh_main_window_title(bool from_core_start);