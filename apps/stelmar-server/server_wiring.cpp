#include "apps/stelmar-server/server_wiring.h"

#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "apps/stelmar-server/server_dmx_input.h"
#include "apps/stelmar-server/server_msex.h"
#include "media/library/index_at_start.h"
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"
#include "apps/stelmar-server/server_pixel_map.h"
#include "apps/stelmar-server/server_startup.h"
#include "media/src/ffmpeg_log.h"
#include "media/src/stelmar_title.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/video_window.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<ServerDmxInput> dmx_input;

}  // namespace

bool start_server_log() {
    const bool started = start_media_logger();
    enable_extended_logging();
    install_ffmpeg_log();
    return started;
}

bool start_media_engine(QString* error) {
    if (Player::instance(false)) return true;
    // The media library's index, rebuilt from its folders when it is missing or damaged, before
    // the player reads it.
    ensure_media_index_at_start();
    if (!dmx_input) dmx_input = std::make_unique<ServerDmxInput>();
    PlayerProgram program;
    program.check_installation = &check_installation;
    program.dmx_input = dmx_input.get();
    program.status_file = "mpstatus.dat";
    program.stand_alone = true;
    // The server keeps the list for itself: it ages it and asks the network whatever "Enable
    // remote access" says.
    console_list_kept_always = true;
    // The once-a-second step also keeps the file-transfer server, as the console's base task does.
    program.check_consoles = [] {
        check_consoles_tick();
        kftp_thread_tick();
    };
    program.known_consoles = [] {
        std::vector<KnownConsole> consoles;
        for (const ConsoleListEntry& e : console_list)
            consoles.push_back({std::string(e.name, strnlen(e.name, sizeof e.name)), e.ip, e.flags, e.console_type});
        return consoles;
    };
    program.input_changed = [](unsigned universe, unsigned protocol) {
        dmx_input->setProtocol(protocol);
        dmx_input->setUniverse(universe);
    };
    set_player_program(std::move(program));
    // The server's interface, chosen afresh at every start of this mode, before the player's
    // set-up names it in the media log's start line.
    set_server_interface_follower(nullptr);
    connect_server_network_identity();
    choose_default_interface();
    Player* player = Player::instance(true);
    if (!player) {
        *error = "the player can only be created on the GUI thread";
        return false;
    }
    if (!player->isSetUp()) {
        // The player showed its own OpenGL failure; a bad installation is in the log.
        *error = player->isReady() ? player->setUpError() : QString("Bad installation.");
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Player initialisation failure");
        delete player;
        return false;
    }
    // The DMX input's sockets, the pixel map output sending through the Art-Net one and the HUD's
    // address line follow the interface, from the one chosen above on.
    const auto follow = [](uint32_t address) {
        if (dmx_input && dmx_input->setInterface(address) && open_pixel_map_network(dmx_input->artnetSocket()))
            dmx_input->ignoreOwnOutput(pixel_map_source_address());
        if (Player* p = Player::instance(false)) p->updateIdentity();
    };
    set_server_interface_follower(follow);
    follow(server_interface_address());
    if (open_pixel_map_network(dmx_input->artnetSocket())) dmx_input->ignoreOwnOutput(pixel_map_source_address());
    player->showWindow();
    // Consoles browse the player over CITP/MSEX; the timer ends with the player.
    start_msex_service(player->mediaManager(), player);
    return true;
}

void stop_media_engine() {
    stop_kftp_thread();
    stop_msex_service();
    delete Player::instance(false);
    // After the player's DMX thread has ended: the input lets go of the USB interface.
    dmx_input.reset();
}

VideoWindow* server_output_window() {
    Player* player = Player::instance(false);
    return player ? player->videoWindow() : nullptr;
}
