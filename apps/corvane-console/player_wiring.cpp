#include "apps/corvane-console/player_wiring.h"

#include "console/shell/main_window.h"
#include "console/setup/setup_window.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/engine/engine_tick.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
// After the core headers: Qt's keyword macros clash with the core's field names.
#include "console/media/media_servers.h"
#include "media/library/index_at_start.h"
#include "media/library/msex_service.h"
#include "media/src/media_menu_actions.h"
#include "media/src/player.h"
#include "media/src/stelmar_window.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstring>

namespace {

static_assert(embedded_player_entry_type == media_stelmar);

// The media-server word that keeps the embedded player's server number with the show.
constexpr int server_number_word = 7;
constexpr int media_player_box = 37;
constexpr int message_close = 16;
const char* const start_guard_file = ".smr_starting";

// The player's control universe is a universe of the console's own output: configured universe u
// (0-based, as a stand-alone server counts Art-Net) is the console's universe u + 1.
class ConsoleOutputInput : public DmxInput {
public:
    void setUniverse(unsigned universe) { universe_ = universe; }
    bool read(uint8_t* out, uint64_t* stamp) override {
        const uint32_t first = universe_.load() * 512 + 1;
        if (engine::read_published_frame(engine::PublishedFrame::output, first, out, 512) != 512) return false;
        // A new stamp only when the values changed, as a receiver stamps a new packet.
        if (std::memcmp(out, last_, 512) != 0) {
            std::memcpy(last_, out, 512);
            ++stamp_;
        }
        *stamp = stamp_;
        return true;
    }

private:
    std::atomic<unsigned> universe_{0};
    uint8_t last_[512] = {};   // the decoder's thread only
    uint64_t stamp_ = 0;
};
ConsoleOutputInput console_output_input;

enum MenuEntry { view_output = 0, select_player, load_demo, full_screen, window_entry, menu_entries };

// The main window's side of the embedded player, on the GUI thread.
struct EmbeddedPlayer {
    QPointer<Player> player;
    QPointer<QAction> entries[menu_entries];
    // The media library's commands at the menu's end; alive while the menu that holds them is.
    MediaMenuActions conversions;
    QPointer<QAction> conversions_alive;
    PlayerManager* manager = nullptr;
};
EmbeddedPlayer embedded;

uint32_t& media_flags() { return small_status_state.media_server_words[0]; }

void set_started_flag(bool on) {
    media_flags() = on ? media_flags() | Configuration::EMBEDDED_RUNNING : media_flags() & ~uint32_t(Configuration::EMBEDDED_RUNNING);
}

bool started_flag() { return (media_flags() & Configuration::EMBEDDED_RUNNING) != 0; }

QString start_guard_path() { return QString::fromUtf8(data_path_utf8(start_guard_file)); }

void set_menu_options(bool on) {
    if (QAction* a = embedded.entries[view_output]) a->setChecked(on);
    if (embedded.conversions_alive) {
        const MediaMenuActions& m = embedded.conversions;
        for (QAction* a : {m.convertAll, m.convertFile, m.stopConversion, m.rebuildIndex, m.rebuildThumbnails}) a->setEnabled(on);
    }
    if (QAction* a = embedded.entries[full_screen]) {
        a->setEnabled(on);
        a->setChecked(on && embedded.player && embedded.player->configuration().isFullScreen());
    }
}

void mp_started_ok() {
    set_started_flag(true);
    set_menu_options(true);
    QFile::remove(start_guard_path());
}

void hide_mp();

void init_mp() {
    if (embedded.player) return;
    set_started_flag(false);
    set_menu_options(true);
    request_autosave(true);
    embedded.player = Player::instance(true);
    Player* p = embedded.player;
    if (!p) return;
    QObject::connect(p, &Player::shuttingDown, p, [] { hide_mp(); });
    QObject::connect(p, &Player::startedUp, p, [] { mp_started_ok(); });
    QObject::connect(p, &Player::fullScreenChanged, p, [](bool on) {
        if (QAction* a = embedded.entries[full_screen]) a->setChecked(on);
    });
    if (embedded.conversions_alive) embedded.conversions.connectTo(p);
}

void show_mp() {
    post_command_line_message("Starting Stelmar...", false);
    init_mp();
    Player* p = embedded.player;
    if (p && p->isWaitingForMedia()) {
        // Shown once the basic media download has ended and the player has set itself up.
        auto* once = new QObject(p);
        QObject::connect(p, &Player::startedUp, once, [once] {
            once->deleteLater();
            show_mp();
        });
        post_command_line_message("Stelmar waits for the basic media download", false);
        return;
    }
    if (p && p->isSetUp()) {
        p->showWindow();
        if (!embedded.manager) embedded.manager = new PlayerManager(main_window);
        embedded.manager->setPlayer(p);
        // The console keeps the keyboard.
        if (main_window) main_window->activateWindow();
        post_command_line_message("Stelmar started", false);
        return;
    }
    if (p) log_printf_plain("Stelmar could not be set up: %s", p->setUpError().toUtf8().constData());
    post_command_line_message("Could not start Stelmar", true);
}

void hide_mp() {
    if (panel_state.wing_mode != 0) {
        send_window_message(media_player_box, message_close, 0, 0);
    } else {
        set_menu_options(false);
        if (embedded.player) embedded.player->hideWindow();
        set_started_flag(false);
    }
    post_command_line_message("Stelmar stopped", false);
}

void toggle_mp() {
    if (embedded.player && embedded.player->isVisible()) {
        log_printf_plain("Stopping Stelmar - ToggleMP() from menu");
        hide_mp();
    } else {
        log_printf_plain("Starting Stelmar - ToggleMP() from menu");
        show_mp();
    }
}

void open_mp_window() {
    if (!main_window) return;
    log_printf_plain("Starting Stelmar - loading demo show");
    show_mp();
}

// Menus are built again on a change of role; the new entries take the player's state.
void attach_menu(QMenu* menu, QAction* const* entries) {
    for (int i = 0; i < menu_entries; ++i) embedded.entries[i] = entries[i];
    menu->addSeparator();
    embedded.conversions = MediaMenuActions{};
    embedded.conversions.create(menu);
    embedded.conversions_alive = embedded.conversions.convertAll;
    if (embedded.player) embedded.conversions.connectTo(embedded.player);
    QAction* view = entries[view_output];
    view->setEnabled(true);
    QObject::connect(view, &QAction::triggered, view, [] { toggle_mp(); });
    QAction* demo = entries[load_demo];
    demo->setEnabled(true);
    QObject::connect(demo, &QAction::triggered, demo, [] { run_setup_action(0x4001F, 1, 0); });
    QObject::connect(entries[full_screen], &QAction::triggered, entries[full_screen], [](bool on) {
        if (embedded.player && embedded.player->mainWindow()) embedded.player->mainWindow()->fullScreen(on);
    });
    set_menu_options(embedded.player && embedded.player->isVisible());
    // Once, about a second after the main window's first menus, when the show and its
    // media-server words are loaded.
    static bool start_checked = false;
    if (!start_checked && main_window) {
        start_checked = true;
        QTimer::singleShot(1000, main_window, &check_for_immediate_mp_startup);
    }
}

}  // namespace

void check_for_immediate_mp_startup() {
    const QString guard = start_guard_path();
    if (QFile::exists(guard)) {
        log_printf_plain("SMR lock file exists, not autostarting.");
        return;
    }
    if (!started_flag()) return;
    QFile f(guard);
    f.open(QIODevice::WriteOnly);
    f.close();
    log_printf_plain("Starting Stelmar - prog_mp_options auto startup");
    show_mp();
}

void connect_embedded_player_to_console() {
    PlayerProgram program;
    // The library's index is read, or rebuilt from its folders, before the player's set-up reads it.
    program.check_installation = [] {
        ensure_media_index_at_start();
        return true;
    };
    program.dmx_input = &console_output_input;
    program.input_changed = [](unsigned universe, unsigned) { console_output_input.setUniverse(universe); };
    set_player_program(std::move(program));
    window_hooks().attach_media_player_menu = &attach_menu;
    window_hooks().open_media_output = &open_mp_window;
    // A show load starts from no player entry, then takes the show's.
    set_subsystem_hook(SubsystemHook::reset_media_players, [](const HookArgs&) {
        MSEXServer::clearPlayerServerId();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::update_player_server_id, [](const HookArgs&) {
        MSEXServer::updatePlayerServerId(small_status_state.media_server_words[server_number_word]);
        return 0;
    });
}
