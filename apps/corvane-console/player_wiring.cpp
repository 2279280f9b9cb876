#include "apps/corvane-console/player_wiring.h"

#include "console/shell/main_window.h"
#include "console/setup/setup_window.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "core/engine/engine_tick.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_seam.h"
#include "core/services/data_paths.h"
// After the core headers: Qt's keyword macros clash with the core's field names.
#include "console/media/convert_vzf_dialog.h"
#include "console/media/media_player_box.h"
#include "console/media/media_servers.h"
#include "console/media/msex_client.h"
#include "console/media/sm_preview_box.h"
#include "console/media/stelmar_select_dialog.h"
#include "console/windows/window_types.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/index_at_start.h"
#include "media/library/msex_service.h"
#include "media/src/buffered_thumbnail.h"
#include "media/src/media_menu_actions.h"
#include "media/src/player.h"
#include "media/src/stelmar_window.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

static_assert(embedded_player_entry_type == media_stelmar);

// The media-server word that keeps the embedded player's server number with the show.
constexpr int server_number_word = 7;
constexpr int media_player_box = media_player_window_id;
constexpr int message_close = 16;
const char* const start_guard_file = ".smr_starting";

// The player's control universe is a universe of the console's own output: configured universe u
// (0-based, as a stand-alone server counts Art-Net) is the console's universe u + 1.
class ConsoleOutputInput : public DmxInput {
public:
    void setUniverse(unsigned universe) { universe_ = universe; }
    bool read(uint8_t* out, uint64_t* stamp) override {
        // The player's heads as the console patched them (head 8 of its media-server entry starts
        // its control data); without patched heads, the universe of its own settings.
        const unsigned id = MSEXServer::playerServerId();
        const uint32_t head = id < unsigned(media_server_entries) ? media_server_table[id].layer_heads[8].load() : 0;
        const uint32_t first = head ? head : universe_.load() * 512 + 1;
        // Heads patched near the end of the last universe leave the rest of the block at zero.
        const uint32_t n = engine::read_published_frame(engine::PublishedFrame::output, first, out, 512);
        if (n == 0) return false;
        if (n < 512) std::memset(out + n, 0, 512 - n);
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

// The player's live pictures for the console's own table entry, taken on the media thread: the
// layers' pictures as the player keeps them for MSEX, the whole output from a buffered copy whose
// only reader is that thread. None while no player has started.
std::atomic<bool> player_pictures{false};
std::atomic<SmOutputBufferedThumbnail*> output_picture{nullptr};
constexpr int live_side = 100, live_rate = 5;

QImage embedded_live_picture(int server, uint32_t layer) {
    if (!player_pictures.load() || MSEXServer::playerServerId() != unsigned(server)) return {};
    if (layer == 0xffff) {
        SmOutputBufferedThumbnail* copy = output_picture.load();
        if (!copy) {
            copy = new SmOutputBufferedThumbnail(embedded_player_manager(), live_side, live_side, live_rate);
            output_picture.store(copy);
        }
        const QImage picture =
            QImage(reinterpret_cast<const uchar*>(copy->pixels()), live_side, live_side, QImage::Format_RGB32).copy();
        copy->release();
        return picture;
    }
    int width = 0, height = 0, size = live_side * live_side * 4;   // the layers' pictures are 100 by 100
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    if (!MSEXServer::layerThumbnail(layer, &width, &height, buffer.data(), &size, picture_rgba)) {
        // The player's layer has no picture now (it stopped, or never played): it shows none, not
        // the last one it had.
        QImage none(live_side, live_side, QImage::Format_RGBA8888);
        none.fill(Qt::transparent);
        return none;
    }
    return QImage(buffer.data(), width, height, QImage::Format_RGBA8888).copy();
}

enum MenuEntry { view_output = 0, select_player, load_demo, full_screen, window_entry, menu_entries };

// The main window's side of the embedded player, on the GUI thread.
struct EmbeddedPlayer {
    QPointer<Player> player;
    QPointer<QAction> entries[menu_entries];
    // The media library's commands at the menu's end; alive while the menu that holds them is.
    MediaMenuActions conversions;
    QPointer<QAction> conversions_alive;
    PlayerManager* manager = nullptr;
    QPointer<StelmarSelectDialog> select_dialog;
};
EmbeddedPlayer embedded;

uint32_t& media_flags() { return small_status_state.media_server_words[0]; }

void set_started_flag(bool on) {
    media_flags() = on ? media_flags() | Configuration::EMBEDDED_RUNNING : media_flags() & ~uint32_t(Configuration::EMBEDDED_RUNNING);
}

bool started_flag() { return (media_flags() & Configuration::EMBEDDED_RUNNING) != 0; }

QString start_guard_path() { return QString::fromUtf8(data_path_utf8(start_guard_file)); }

void setMpMenuOptions(bool on) {
    if (QAction* a = embedded.entries[view_output]) a->setChecked(on);
    if (embedded.conversions_alive) {
        embedded.conversions.setEnabled(on);
    }
    if (QAction* a = embedded.entries[full_screen]) {
        a->setEnabled(on);
        a->setChecked(on && embedded.player && embedded.player->configuration().isFullScreen());
    }
    if (QAction* a = embedded.entries[window_entry]) a->setEnabled(on);
}

void MPStartedOK() {
    set_started_flag(true);
    setMpMenuOptions(true);
    QFile::remove(start_guard_path());
}

void HideMP();

void InitMP() {
    if (embedded.player) return;
    set_started_flag(false);
    setMpMenuOptions(true);
    request_autosave(true);
    embedded.player = Player::instance(true);
    Player* p = embedded.player;
    if (!p) return;
    // The player's window is a window of its own: it goes when the console's does.
    if (main_window) QObject::connect(main_window, &QObject::destroyed, p, [p] { p->hideWindow(); });
    QObject::connect(p, &Player::shuttingDown, p, [] {
        player_pictures.store(false);
        HideMP();
    });
    QObject::connect(p, &Player::startedUp, p, [] {
        player_pictures.store(true);
        MPStartedOK();
    });
    // Something in the console (the preview) had the player render for it: it runs.
    QObject::connect(p, &Player::startRendering, p, [] { setMpMenuOptions(true); });
    QObject::connect(p, &Player::fullScreenChanged, p, [](bool on) {
        if (QAction* a = embedded.entries[full_screen]) a->setChecked(on);
    });
    // The media library's upkeep lives with the player: the drop folder "convert", the thumbnail
    // and index checks, and the conversion jobs of the Media menu, whose reports the player shows.
    auto* jobs = new DropFolderConversion(QStringLiteral("ffmpeg"));
    jobs->setParent(p);
    jobs->start();
    p->setMediaJobs(jobs);
    if (embedded.conversions_alive) embedded.conversions.connectTo(p);
}

// The player made (once), set up and made current, not yet shown; null when it could not be set up.
Player* create_player() {
    InitMP();
    Player* p = embedded.player;
    if (!p || !p->isSetUp()) return nullptr;
    embedded_player_manager()->setPlayer(p);
    return p;
}

void ShowMP() {
    post_command_line_message("Starting Stelmar...", false);
    InitMP();
    if (Player* waiting = embedded.player; waiting && waiting->isWaitingForMedia()) {
        // Shown once the basic media download has ended and the player has set itself up.
        auto* once = new QObject(waiting);
        QObject::connect(waiting, &Player::startedUp, once, [once] {
            once->deleteLater();
            ShowMP();
        });
        post_command_line_message("Stelmar waits for the basic media download", false);
        return;
    }
    if (Player* p = create_player()) {
        p->showWindow();
        // The console keeps the keyboard.
        if (main_window) main_window->activateWindow();
        post_command_line_message("Stelmar started", false);
        return;
    }
    if (Player* p = embedded.player) log_printf_plain("Stelmar could not be set up: %s", p->setUpError().toUtf8().constData());
    post_command_line_message("Could not start Stelmar", true);
}

// The player's window left the console's box: the player stays, hidden, as Media Player > View
// Media Output off leaves it.
void player_box_exists(bool on) {
    setMpMenuOptions(on);
    if (on) return;
    if (embedded.player) embedded.player->hideWindow();
    set_started_flag(false);
}

QWidget* make_media_player_box(QWidget* parent, int id) {
    auto* box = new MediaPlayerBox(parent, id, &create_player);
    QObject::connect(box, &MediaPlayerBox::exists, box, &player_box_exists);
    return box;
}

// The show keeps which of its Stelmar entries is this console's player.
void mpServerIdChanged(uint id) { small_status_state.media_server_words[server_number_word] = id; }

void SelectMPServer() {
    if (embedded.select_dialog) {
        embedded.select_dialog->activateWindow();
        return;
    }
    auto* dialog = new StelmarSelectDialog(main_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &StelmarSelectDialog::serverIdChanged, dialog, &mpServerIdChanged);
    embedded.select_dialog = dialog;
    dialog->show();
}

void open_vzf_converter() {
    const QString file = QFileDialog::getOpenFileName(main_window, QStringLiteral("Convert to VZF file"), data_path(QString()));
    if (file.isEmpty()) return;
    // A closed dialog is only hidden: it stays the main window's, and a conversion it started runs on.
    auto* dialog = new ConvertVZFDialog(main_window);
    dialog->setFileName(file);
    dialog->show();
}

void HideMP() {
    if (panel_state.wing_mode != 0) {
        send_window_message(media_player_box, message_close, 0, 0);
    } else {
        setMpMenuOptions(false);
        if (embedded.player) embedded.player->hideWindow();
        set_started_flag(false);
    }
    post_command_line_message("Stelmar stopped", false);
}

void ToggleMP() {
    if (embedded.player && embedded.player->isVisible()) {
        log_printf_plain("Stopping Stelmar - ToggleMP() from menu");
        HideMP();
    } else {
        log_printf_plain("Starting Stelmar - ToggleMP() from menu");
        ShowMP();
    }
}

void openMpWindow() {
    if (!main_window) return;
    log_printf_plain("Starting Stelmar - loading demo show");
    ShowMP();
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
    QObject::connect(view, &QAction::triggered, view, [] { ToggleMP(); });
    QAction* select = entries[select_player];
    select->setEnabled(true);
    QObject::connect(select, &QAction::triggered, select, [] { SelectMPServer(); });
    QAction* demo = entries[load_demo];
    demo->setEnabled(true);
    QObject::connect(demo, &QAction::triggered, demo, [] { run_setup_action(0x4001F, 1, 0); });
    QObject::connect(entries[full_screen], &QAction::triggered, entries[full_screen], [](bool on) {
        if (embedded.player) embedded.player->setFullScreen(on);
    });
    QObject::connect(entries[window_entry], &QAction::triggered, entries[window_entry], [] {
        if (embedded.player) embedded.player->showWindowSizeDialog();
    });
    setMpMenuOptions(embedded.player && embedded.player->isVisible());
}

}  // namespace

void checkForImmediateMpStartup() {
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
    ShowMP();
}

DmxInput& embedded_player_dmx_input() { return console_output_input; }

PlayerManager* embedded_player_manager() {
    if (!embedded.manager) embedded.manager = new PlayerManager();
    return embedded.manager;
}

void connect_embedded_player_to_console() {
    embedded_player_manager();
    PlayerProgram program;
    // The library's index is read, or rebuilt from its folders, before the player's set-up reads it.
    program.check_installation = [] {
        ensure_media_index_at_start();
        return true;
    };
    program.dmx_input = &console_output_input;
    program.input_changed = [](unsigned universe, unsigned) { console_output_input.setUniverse(universe); };
    program.post_status = [](const QString& text, bool error) {
        post_command_line_message(text.toUtf8().constData(), error);
    };
    program.halvard_wing_mode = [] { return panel_state.wing_mode == halvard_wing_mode ? 2 : 0; };
    // Renaming the player's entry in setup renames its window and HUD line.
    program.set_server_name_changed_callback = [](void (*callback)()) { set_server_name_changed_callback(callback); };
    set_player_program(std::move(program));
    set_embedded_live_picture(&embedded_live_picture);
    // A step's GO that waits on a media layer watches the player's layer.
    playback_hooks().player_layer_time = [](uint8_t layer) { return player_layer_time(layer); };
    // A setup edit of the media servers may make or take away the player's own entry.
    set_media_settings_changed_hook(&MSEXServer::checkPlayerServerId);
    window_hooks().attach_media_player_menu = &attach_menu;
    window_hooks().open_media_output = &openMpWindow;
    // The main window's one-second timer, once a run, when the show and its media-server words are
    // loaded.
    window_hooks().check_media_server_start = &checkForImmediateMpStartup;
    // Nothing to hide, nothing said: a console starting in an Ostrel mode shows no "Stelmar stopped".
    window_hooks().hide_media_output = [] {
        if ((embedded.player && embedded.player->isVisible()) || window_is_shown(media_player_box)) HideMP();
    };
    window_hooks().open_vzf_converter = &open_vzf_converter;
    register_window_box(media_player_window_id, &make_media_player_box);
    register_window_box(preview_window_id, &make_preview_box);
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
