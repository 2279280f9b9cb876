#include "core/output/engine_senders.h"

#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/output/artnet.h"
#include "core/output/keldnet.h"
#include "core/output/output_seams.h"
#include "core/output/pathport.h"
#include "core/output/sacn.h"
#include "core/output/shownet.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>

namespace {

void take_frame_state(const engine::DmxFrame& frame) {
    output_engine.engine_tick = frame.tick;
    output_engine.engine_universe_count = int(frame.universe_count);
}

// The engine keeps its settings with the first octet of an address in the top byte; the sockets
// want network byte order.
void take_engine_settings() {
    const engine::EngineSettings& s = engine::es.settings;
    output_engine.ip_address = htonl(s.own_ip);
    output_engine.subnet_mask = htonl(s.subnet_mask);
    output_engine.send_to_applications = s.send_to_applications != 0;
    output_engine.hot_takeover_mode = s.takeover_mode;
    output_engine.debug_mode = s.debug_word;
    // Start-up and every settings change begin the input statistics afresh.
    output_engine.engine_tick = engine::engine_tick.load(std::memory_order_relaxed);
    reset_universe_input_monitor();
}

// The engine's mapping word is the table's second word (sub-nets), its zone word the third (nets).
// A new table starts the source counts and loops afresh.
void take_engine_universes() {
    take_universe_table(int(engine::es.universe_count), engine::es.universe_flags, engine::es.universe_mapping,
                        engine::es.universe_zone);
    reset_universe_source_counts();
}

// Art-Net comes first in each network pass: it hands the GUI thread the input statistics every
// receiver of the last pass has counted.
struct ArtnetSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        publish_universe_input_monitor();
        take_frame_state(frame);
        artnet_output(frame.output, frame.input, frame.output_mode);
    }
    void poll_input(uint8_t* input) override {
        publish_universe_input_monitor();
        poll_artnet_input(input);
    }
    void reopen() override {
        take_engine_settings();
        take_engine_universes();
        open_artnet_socket();
    }
    // A new universe table starts the conflict counts afresh.
    void reset_universe_state() override {
        take_engine_universes();
        reset_artnet_conflicts();
    }
};

struct SacnSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        take_frame_state(frame);
        sacn_output(frame.output, frame.input, frame.output_mode);
    }
    void poll_input(uint8_t* input) override { poll_sacn_input(input); }
    void reopen() override {
        take_engine_settings();
        take_engine_universes();
        open_sacn_socket();
    }
    void reset_universe_state() override {
        take_engine_universes();
        reset_sacn_conflicts();
    }
};

struct PathportSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        take_frame_state(frame);
        pathport_output(frame.output, frame.input);
    }
    void poll_input(uint8_t* input) override { poll_pathport_input(input); }
    void reopen() override {
        take_engine_settings();
        take_engine_universes();
        open_pathport_socket();
    }
    void reset_universe_state() override { take_engine_universes(); }
};

struct ShownetSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        take_frame_state(frame);
        shownet_output(frame.output, frame.input);
    }
    void poll_input(uint8_t* input) override { poll_shownet_input(input); }
    void reopen() override {
        take_engine_settings();
        take_engine_universes();
        open_shownet_socket();
    }
    void reset_universe_state() override { take_engine_universes(); }
};

// The nodes carry their DMX over Art-Net or sACN; the engine only keeps them in step.
struct KeldnetSender : engine::DmxSender {
    void send(const engine::DmxFrame&) override { keldnet_engine_sync(0); }
};

// Show-data sync: the flagged universes go to the peer console as well.
struct ArtnetSyncSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { artnet_secondary_feed(frame.output); }
};

}  // namespace

engine::DmxSender& artnet_engine_sender() {
    static ArtnetSender sender;
    return sender;
}

engine::DmxSender& sacn_engine_sender() {
    static SacnSender sender;
    return sender;
}

engine::DmxSender& pathport_engine_sender() {
    static PathportSender sender;
    return sender;
}

engine::DmxSender& shownet_engine_sender() {
    static ShownetSender sender;
    return sender;
}

engine::DmxSender& keldnet_engine_sender() {
    static KeldnetSender sender;
    return sender;
}

uint32_t network_receiver_counters(uint16_t protocol, engine::ReceiverCounter* out, uint32_t capacity) {
    const uint32_t* packets = nullptr;
    const uint32_t* conflicts = nullptr;
    uint32_t universes = 0;
    if (protocol == engine::receiver_artnet) {
        packets = artnet_statistics.receive_last_second;
        conflicts = artnet_statistics.conflicts_last_period;
        universes = 256;
    } else if (protocol == engine::receiver_sacn) {
        packets = sacn_statistics.receive_last_second;
        conflicts = sacn_statistics.conflicts_last_period;
        universes = uint32_t(max_universes);
    }
    if (!out) return 0;
    const uint32_t n = universes < capacity ? universes : capacity;
    for (uint32_t u = 0; u < n; ++u) out[u] = {packets[u], conflicts[u]};
    return n;
}

void install_network_senders() {
    engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
    engine::install_dmx_sender(engine::SenderSlot::pathport, &pathport_engine_sender());
    engine::install_dmx_sender(engine::SenderSlot::shownet, &shownet_engine_sender());
    engine::install_dmx_sender(engine::SenderSlot::sacn, &sacn_engine_sender());
    engine::install_dmx_sender(engine::SenderSlot::keldnet, &keldnet_engine_sender());
    static ArtnetSyncSender sync;
    engine::install_dmx_sender(engine::SenderSlot::artnet_sync, &sync);
}
