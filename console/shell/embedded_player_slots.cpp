// The main window's side of the embedded media server: the player's life as the operator sees
// it, the automatic start guarded by a start-guard file, the demo show, the server number and the
// media-player menu entries. The player itself is the program's (embedded_player_hooks).
#include "console/shell/main_window.h"

#include <QAction>
#include <QDialog>
#include <QFile>

#include "console/shell/panel_modes.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_messages.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"
// After the core headers: Qt's keyword macros clash with the core's field names.
#include "media/src/player.h"

namespace {

// Set in the first media-server word once the player has started, and read by
// checkForImmediateMpStartup to decide on an automatic start.
constexpr uint32_t started_bit = Configuration::EMBEDDED_RUNNING;
constexpr int server_number_word = 7;   // the media-server word that keeps the player's number
constexpr int media_player_box = 37;
constexpr uint32_t load_demo_action = 0x4001F;
// The values index menus.media_entries, so their order must match that array.
enum MediaEntry { view_output = 0, select_player, load_demo, full_screen, window_entry };

uint32_t& media_flags() { return small_status_state.media_server_words[0]; }

void set_started_flag(bool on) { media_flags() = on ? media_flags() | started_bit : media_flags() & ~started_bit; }

QString start_guard_path() { return QString::fromUtf8(data_path_utf8(".smr_starting")); }

}  // namespace

// One shared set, made on first use. A hook may be empty, so callers test it before calling.
EmbeddedPlayerHooks& embedded_player_hooks() {
    static EmbeddedPlayerHooks hooks;
    return hooks;
}

// Asked for by the pixel-map engine: made, neither held nor wired here.
void CvMainWindow::createPlayer() {
    log_printf_plain("Stelmar starting - createPlayer pixmap");
    if (auto instance = embedded_player_hooks().instance) instance(true);
}

// Makes and wires the player once; with a player in place it returns at once, so the signals are
// not connected twice.
void CvMainWindow::InitMP() {
    if (player) return;
    // Cleared until startedUp reaches MPStartedOK, so a start that fails is not recorded as
    // running.
    set_started_flag(false);
    setMpMenuOptions(true);
    request_autosave(true);
    const EmbeddedPlayerHooks& hooks = embedded_player_hooks();
    player = hooks.instance ? hooks.instance(true) : nullptr;
    if (!player) return;
    connect(player.data(), SIGNAL(shuttingDown()), this, SLOT(HideMP()));
    connect(player.data(), SIGNAL(startedUp()), this, SLOT(MPStartedOK()));
    connect(player.data(), SIGNAL(startRendering()), this, SLOT(setMpMenuOptionsTrue()));
    connectPlayerEntries();
    if (hooks.wire) hooks.wire(player);
    emit MPOpened();
}

void CvMainWindow::connectPlayerEntries() {
    const QPointer<QAction>* m = menus.media_entries;
    if (m[full_screen]) connect(player.data(), SIGNAL(fullScreenChanged(bool)), m[full_screen], SLOT(setChecked(bool)));
    if (auto entries = embedded_player_hooks().connect_entries) entries(player, m[full_screen], m[window_entry]);
}

// Ends in one of three ways: the player is still waiting and this slot is called again later, it
// is set up and shown, or the start is reported as failed.
void CvMainWindow::ShowMP() {
    post_command_line_message("Starting Stelmar...", false);
    InitMP();
    const EmbeddedPlayerHooks& hooks = embedded_player_hooks();
    if (player && hooks.is_waiting && hooks.is_waiting(player)) {
        // It sets itself up once the basic media download has ended: shown then, not never.
        connect(player.data(), SIGNAL(startedUp()), this, SLOT(ShowMP()), Qt::UniqueConnection);
        return;
    }
    // Drops the waiting connection, so a later startedUp does not open the window again. The
    // unique connection above keeps repeated calls during the wait from adding more.
    if (player) disconnect(player.data(), SIGNAL(startedUp()), this, SLOT(ShowMP()));
    // A player whose set-up failed (no OpenGL 3.2) shows nothing: that is no start.
    if (player && hooks.is_set_up && hooks.is_set_up(player)) {
        if (hooks.show_window) hooks.show_window(player);
        // The console keeps the keyboard.
        activateWindow();
        post_command_line_message("Stelmar started", false);
        emit MPOpened();
        return;
    }
    if (player && hooks.set_up_error) log_printf_plain("Stelmar could not be set up: %s", hooks.set_up_error(player).toUtf8().constData());
    post_command_line_message("Could not start Stelmar", true);
}

// With a wing mode set, window 37 is sent a close message; otherwise the player's window is
// hidden. The player object is not deleted here, so while it lives the next ShowMP reuses it.
void CvMainWindow::HideMP() {
    if (panel_state.wing_mode != 0) {
        send_window_message(media_player_box, message_close, 0, 0);
    } else {
        setMpMenuOptions(false);
        if (player)
            if (auto hide = embedded_player_hooks().hide_window) hide(player);
        set_started_flag(false);
    }
    post_command_line_message("Stelmar stopped", false);
    emit MPClosed();
}

void CvMainWindow::ToggleMP() {
    if (playerShown()) {
        log_printf_plain("Stopping Stelmar - ToggleMP() from menu");
        HideMP();
    } else {
        log_printf_plain("Starting Stelmar - ToggleMP() from menu");
        ShowMP();
    }
}

void CvMainWindow::MPStartedOK() {
    set_started_flag(true);
    setMpMenuOptions(true);
    // Removed only now, when the start has succeeded; a start that crashes or hangs leaves the
    // file behind.
    QFile::remove(start_guard_path());
}

// Starts the player by itself if it was marked as started, unless a guard file shows that an
// earlier automatic start never finished. A start from the menu ignores the guard, and its success
// removes the file, which allows automatic starts again.
void CvMainWindow::checkForImmediateMpStartup() {
    const QString guard = start_guard_path();
    if (QFile::exists(guard)) {
        log_printf_plain("SMR lock file exists, not autostarting.");
        return;
    }
    // Must be read before ShowMP, because InitMP clears the bit.
    if ((media_flags() & started_bit) == 0) return;
    // Only the file's existence counts, so it stays empty. It has to be there before ShowMP for a
    // crash during the start to leave a trace.
    QFile f(guard);
    f.open(QIODevice::WriteOnly);
    f.close();
    log_printf_plain("Starting Stelmar - prog_mp_options auto startup");
    ShowMP();
}

void CvMainWindow::openMpWindow() {
    log_printf_plain("Starting Stelmar - loading demo show");
    ShowMP();
}

void CvMainWindow::loadSmDemoShow() { run_setup_action(load_demo_action, 1, 0); }

void CvMainWindow::SelectMPServer() {
    // A second request brings the open dialog forward instead of making another.
    if (select_dialog) {
        select_dialog->activateWindow();
        return;
    }
    auto make = embedded_player_hooks().make_select_dialog;
    if (!make) return;
    QDialog* dialog = make(this);
    select_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, SIGNAL(serverIdChanged(uint)), this, SLOT(mpServerIdChanged(uint)));
    dialog->show();
}

void CvMainWindow::mpServerIdChanged(uint id) { small_status_state.media_server_words[server_number_word] = id; }

bool CvMainWindow::playerShown() const {
    auto shown = embedded_player_hooks().is_shown;
    return player && shown && shown(player);
}

// True for a hidden player too; playerShown tells whether its window is up.
bool CvMainWindow::isMPRunning() const { return !player.isNull(); }

QPointer<Player> CvMainWindow::getPlayer() const {
    auto as_player = embedded_player_hooks().as_player;
    return player && as_player ? as_player(player) : nullptr;
}

void CvMainWindow::setMpMenuOptions(bool on) {
    const QPointer<QAction>* m = menus.media_entries;
    if (m[view_output]) m[view_output]->setChecked(on);
    if (auto enable = embedded_player_hooks().enable_conversions) enable(on);
    if (m[full_screen]) {
        m[full_screen]->setEnabled(on);
        auto full = embedded_player_hooks().is_full_screen;
        // Ticked only if a player exists and is full screen. InitMP calls this before the player
        // is made, so the entry starts unticked.
        m[full_screen]->setChecked(on && player && full && full(player));
    }
    if (m[window_entry]) m[window_entry]->setEnabled(on);
}

void CvMainWindow::setMpMenuOptionsTrue() { setMpMenuOptions(true); }

// Changes which entries can be used, not their ticks. Full screen also needs a player, so with
// none it stays disabled even when on is true.
void CvMainWindow::enableMPMenuOptions(bool on) {
    const QPointer<QAction>* m = menus.media_entries;
    if (m[view_output]) m[view_output]->setEnabled(on);
    if (m[load_demo]) m[load_demo]->setEnabled(on);
    if (m[full_screen]) m[full_screen]->setEnabled(on && player);
    if (m[window_entry]) m[window_entry]->setEnabled(on);
}
