#include "core/output/engine_senders.h"

#include "core/engine/engine_output.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/sacn.h"

namespace {

void take_frame_state(const engine::DmxFrame& frame) { output_engine.engine_tick = frame.tick; }

struct ArtnetSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        take_frame_state(frame);
        artnet_output(frame.output, frame.input, frame.output_mode);
    }
    void poll_input(uint8_t* input) override { poll_artnet_input(input); }
};

struct SacnSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override {
        take_frame_state(frame);
        sacn_output(frame.output, frame.input, frame.output_mode);
    }
    void poll_input(uint8_t* input) override { poll_sacn_input(input); }
};

int engine_change_test(int universe, const uint8_t*) {
    return universe >= 0 && engine::universe_output_changed(uint32_t(universe)) ? 1 : 0;
}

}  // namespace

engine::DmxSender& artnet_engine_sender() {
    static ArtnetSender sender;
    return sender;
}

engine::DmxSender& sacn_engine_sender() {
    static SacnSender sender;
    return sender;
}

void install_network_senders() {
    output_hooks.universe_output_changed = &engine_change_test;
    engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
    engine::install_dmx_sender(engine::SenderSlot::sacn, &sacn_engine_sender());
}
