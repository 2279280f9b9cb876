#pragma once
// The engine's Art-Net on loopback for the tests that read what reaches the wire, and tshark's
// reading of one ArtDmx caught there. Header only: the tests that use it already link the engine,
// the senders and peer_tools.
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/peer_tools.h"

inline constexpr uint16_t artnet_loopback_port = 6454;

// The engine sends real Art-Net from 127.0.0.1/8: the broadcast reaches a Listener on
// 127.255.255.255.
inline void send_artnet_on_loopback() {
    engine::es.settings.own_ip = 0x7f000001;        // 127.0.0.1, first octet in the top byte
    engine::es.settings.subnet_mask = 0xff000000;   // 255.0.0.0
    engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
    engine::reopen_network_outputs();
}

// tshark's fields of one ArtDmx broadcast on loopback: the output length, a tab, then the channel
// bytes in hex. Empty when the capture could not be written.
inline std::string tshark_artdmx_fields(const std::vector<uint8_t>& artdmx, const char* scratch_stem) {
    const std::string folder = make_scratch_folder(scratch_stem);
    if (folder.empty()) return "";
    const std::string pcap = folder + "/capture.pcap";
    std::string data;
    if (write_pcap(pcap, {{0x0100007fu, 0xffffff7fu, artnet_loopback_port, artnet_loopback_port, artdmx}}))
        data = run_command("tshark -r '" + pcap +
                           "' -T fields -e artnet.output.length -e dmx_chan.data_filter 2>/dev/null");
    run_command("rm -rf '" + folder + "'");
    return data;
}
