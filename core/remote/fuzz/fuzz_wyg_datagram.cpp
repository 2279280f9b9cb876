// Any datagram from the trusted Wyg companion while universe 1 goes to the Wyg link: patch,
// level, selection, command and patch-check packets on a small rig of dimmers and spots. The
// patch-check file lies in a show folder of the fuzzer's own; the engine takes what they post.
// The show model reaches the programmer through the hooks the programs install.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/heads/builtin_heads.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/net/peer_trust.h"
#include "core/programmer/programmer_show_hooks.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/remote/wyg_link.h"

namespace {

std::string root;

void build_rig() {
    char base[] = "/tmp/corvane-fuzz-wyg-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    root = base;
    std::filesystem::create_directories(root + "/show");
    set_data_folder(QString::fromStdString(root));
    std::atexit([] { std::filesystem::remove_all(root); });
    engine::engine_init();
    // As the programs do: the show model takes moved and replaced heads out of the programmer.
    install_programmer_show_hooks();
    console_settings.universe_count = 2;
    allocate_channel_slots();
    Personality* dimmer = generic_dimmer();
    Personality* spot = generic_spot_16ch();
    for (uint32_t n = 1; n <= 8; ++n) patch_personality_at(n, n, dimmer, "Dimmer");
    for (uint32_t n = 0; n < 4; ++n) patch_personality_at(100 + n * 16, 9 + n, spot, "Spot");
    rebuild_patch_indexes();
    settings_record_state.universes.flags[0] |= universe_wyg_output;
    set_setup_value(opt_net_session_mode, 1);
    allow_peer(make_ipv4(127, 0, 0, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (build_rig(), true);
    (void)ready;
    // A patch-check packet may remove the file: every input finds it again.
    const std::string check = root + "/show/wygpatch.csv";
    if (!std::filesystem::exists(check)) std::ofstream(check) << "1,1,1,1,0,Dimmer\n1,100,1,9,0,Spot\n";
    wyg_handle_datagram(data, size, make_ipv4(127, 0, 0, 1));
    // The engine takes what the programmer and the groups posted, as its tick does.
    engine::drain_engine_commands();
    engine::process_engine_events();
    return 0;
}
