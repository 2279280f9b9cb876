#include "apps/corvane-console/player_wiring.h"

#include "console/shell/main_window.h"
#include "console/setup/setup_window.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "core/engine/engine_tick.h"
#include "core/files/settings_record.h"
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
#include "console/media/pixmap_engine.h"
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

// The player's control universe is a block of the console's own output: the player's own entry
// (type 12) starts it at the channel of its head 8. Any other entry, or none, or no such head, gives
// no source (the player then reads zeros).
class ConsoleOutputInput : public DmxInput {
public:
    bool read(uint8_t* out) override {
        const unsigned id = MSEXServer::playerServerId();
        if (id >= unsigned(media_server_entries) || settings_record_state.media_servers[id].words[0] != media_stelmar)
            return false;
        const uint32_t first = media_server_table[id].layer_heads[8].load();
        if (!first) return false;
        const uint32_t n = engine::read_published_frame(engine::PublishedFrame::output, first, out, 512);
        if (n == 0) return false;
        // Heads patched near the end of the last universe leave the rest of the block at zero.
        if (n < 512) std::memset(out + n, 0, 512 - n);
        return true;
    }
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

// The program's side of the embedded player: its upkeep jobs, the holder of the current player and
// the media library's entries of the Media Player menu.
struct EmbeddedPlayer {
    // The media library's commands at the menu's end; alive while the menu that holds them is.
    MediaMenuActions conversions;
    QPointer<QAction> conversions_alive;
    PlayerManager* manager = nullptr;
};
EmbeddedPlayer embedded;

Player* as_player(QObject* held) { return qobject_cast<Player*>(held); }

QObject* player_instance(bool create) { return Player::instance(create); }

void connect_entries(QObject* held, QAction* full_screen, QAction* window) {
    Player* p = as_player(held);
    if (!p) return;
    if (full_screen) QObject::connect(full_screen, &QAction::triggered, p, &Player::setFullScreen);
    if (window) QObject::connect(window, &QAction::triggered, p, &Player::showWindowSizeDialog);
}

void wire_player(QObject* held) {
    Player* p = as_player(held);
    if (!p) return;
    QObject::connect(p, &Player::shuttingDown, p, [] { player_pictures.store(false); });
    QObject::connect(p, &Player::startedUp, p, [] { player_pictures.store(true); });
    // The media library's upkeep lives with the player: the drop folder "convert", the thumbnail
    // and index checks, and the conversion jobs of the Media menu, whose reports the player shows.
    auto* jobs = new DropFolderConversion(QStringLiteral("ffmpeg"));
    jobs->setParent(p);
    jobs->start();
    p->setMediaJobs(jobs);
    if (embedded.conversions_alive) embedded.conversions.connectTo(p);
}

void show_player_window(QObject* held) {
    if (Player* p = as_player(held)) {
        p->showWindow();
        embedded_player_manager()->setPlayer(p);
    }
}

// Menus are built again on a change of role; the new entries serve the player there is.
void add_conversions(QMenu* menu, QObject* held) {
    menu->addSeparator();
    embedded.conversions = MediaMenuActions{};
    embedded.conversions.create(menu);
    embedded.conversions_alive = embedded.conversions.convertAll;
    if (Player* p = as_player(held)) embedded.conversions.connectTo(p);
}

void enable_conversions(bool on) {
    if (embedded.conversions_alive) embedded.conversions.setEnabled(on);
}

QDialog* make_select_dialog(QWidget* parent) { return new StelmarSelectDialog(parent); }

// The player the box shows: made once, not yet shown; null while it is not set up, so the box
// never reports a player that shows nothing and asks again at its next paint.
Player* box_player() {
    if (!main_window) return nullptr;
    main_window->InitMP();
    Player* p = main_window->getPlayer();
    if (!p || !p->isSetUp()) return nullptr;
    return p;
}

QWidget* make_media_player_box(QWidget* parent, int id) {
    auto* box = new MediaPlayerBox(parent, id, &box_player, embedded_player_manager());
    if (main_window) QObject::connect(box, &MediaPlayerBox::exists, main_window, &CvMainWindow::setMpMenuOptions);
    return box;
}

void open_vzf_converter() {
    const QString file = QFileDialog::getOpenFileName(main_window, QStringLiteral("Convert to VZF file"), data_path(QString()));
    if (file.isEmpty()) return;
    // A closed dialog is only hidden: it stays the main window's, and a conversion it started runs on.
    auto* dialog = new ConvertVZFDialog(main_window);
    dialog->setFileName(file);
    dialog->show();
}

}  // namespace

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
    program.post_status = [](const QString& text, bool error) {
        post_command_line_message(text.toUtf8().constData(), error);
    };
    program.halvard_wing_mode = [] { return panel_state.wing_mode == halvard_wing_mode ? 2 : 0; };
    // Renaming the player's entry in setup renames its window and HUD line.
    program.set_server_name_changed_callback = [](void (*callback)()) { set_server_name_changed_callback(callback); };
    set_player_program(std::move(program));
    set_embedded_live_picture(&embedded_live_picture);
    set_embedded_own_entry([](int server) { return MSEXServer::playerServerId() == unsigned(server); });
    // A step's GO that waits on a media layer watches the player's layer.
    playback_hooks().player_layer_time = [](uint8_t layer) { return player_layer_time(layer); };
    // A setup edit of the media servers may make or take away the player's own entry.
    set_media_settings_changed_hook(&MSEXServer::checkPlayerServerId);
    EmbeddedPlayerHooks& player_hooks = embedded_player_hooks();
    player_hooks.instance = &player_instance;
    player_hooks.as_player = &as_player;
    player_hooks.wire = &wire_player;
    player_hooks.connect_entries = &connect_entries;
    player_hooks.show_window = &show_player_window;
    player_hooks.hide_window = [](QObject* held) {
        if (Player* p = as_player(held)) p->hideWindow();
    };
    player_hooks.is_full_screen = [](QObject* held) {
        Player* p = as_player(held);
        return p && p->isFullScreen();
    };
    player_hooks.is_shown = [](QObject* held) {
        Player* p = as_player(held);
        return p && p->isVisible();
    };
    player_hooks.is_set_up = [](QObject* held) {
        Player* p = as_player(held);
        return p && p->isSetUp();
    };
    player_hooks.is_waiting = [](QObject* held) {
        Player* p = as_player(held);
        return p && p->isWaitingForMedia();
    };
    player_hooks.set_up_error = [](QObject* held) {
        Player* p = as_player(held);
        return p ? p->setUpError() : QString();
    };
    player_hooks.add_conversions = &add_conversions;
    player_hooks.enable_conversions = &enable_conversions;
    player_hooks.make_select_dialog = &make_select_dialog;
    player_hooks.pixmap_engine = [] { return static_cast<QObject*>(SmPixmapEngine::instance()); };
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
