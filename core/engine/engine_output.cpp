/*
 * Passes the engine's output frame to the installed senders once per dispatch. dispatch_dmx_output
 * clears the per-pass state, fills one DmxFrame and calls the slots in order; the change tests
 * compare the frame with a copy of what was last sent and update that copy. Everything rests on
 * shared engine state without locks, so it belongs on the engine thread.
 */
#include "core/engine/engine_output.h"

#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_state.h"

namespace engine {

namespace {

DmxSender* senders[int(SenderSlot::count)];

DmxSender* at(SenderSlot s) { return senders[int(s)]; }

void send_if(SenderSlot s, const DmxFrame& f) {
    if (DmxSender* d = at(s)) d->send(f);
}

}  // namespace

// Keeps only the pointer: a replaced or removed sender is not deleted here.
void install_dmx_sender(SenderSlot slot, DmxSender* sender) {
    if (slot >= SenderSlot::panel_ports && slot < SenderSlot::count) senders[int(slot)] = sender;
}

void reopen_network_outputs() {
    for (SenderSlot s : {SenderSlot::artnet, SenderSlot::pathport, SenderSlot::shownet, SenderSlot::sacn})
        if (DmxSender* d = at(s)) d->reopen();
}

void reset_sender_universe_state() {
    for (DmxSender* d : senders)
        if (d) d->reset_universe_state();
}

uint32_t engine_universe_flags(uint32_t u) { return u < max_universes ? es.universe_flags[u] : 0; }
uint32_t engine_universe_mapping(uint32_t u) { return u < max_universes ? es.universe_mapping[u] : 0; }

// The first call for a universe in a pass compares and updates last_sent; pass_state then holds
// the answer (1 changed, 2 unchanged), so later senders in that pass still see the change although
// the copies now match.
bool universe_output_changed(uint32_t u) {
    if (!es.engine_channel_buffers.last_sent) return true;
    if (u >= es.universe_count) return false;
    if (es.pass_state[u] == 0) {
        const uint8_t* out = es.engine_channel_buffers.output + u * universe_size;
        uint8_t* sent = es.engine_channel_buffers.last_sent + u * universe_size;
        if (std::memcmp(out, sent, universe_size) != 0) {
            std::memcpy(sent, out, universe_size);
            es.pass_state[u] = 1;
            // With output mode 0x100 this gives one extra send: the next unchanged pass counts 2
            // down to 1 and still returns true, the one after reaches 0 and returns false.
            es.repeat[u] = 2;
            return true;
        }
        es.pass_state[u] = 2;
        if (es.repeat[u] == 0) return false;
        es.repeat[u]--;
    }
    if ((es.settings.output_mode & 0x100) && es.repeat[u] != 0) return true;
    return es.pass_state[u] == 1;
}

void force_universe_resend(uint32_t u) {
    if (!es.engine_channel_buffers.last_sent || u >= es.universe_capacity) return;
    uint32_t word;
    std::memcpy(&word, es.engine_channel_buffers.output + u * universe_size, 4);
    // Inverted bytes cannot equal the current output, so the next fresh comparison finds a
    // difference unless the output itself changes to match.
    word = ~word;
    std::memcpy(es.engine_channel_buffers.last_sent + u * universe_size, &word, 4);
}

// Has no per-pass memory: the first call after a change consumes it, and a second call returns
// false.
bool preview_universe_changed(uint32_t u) {
    if (!es.engine_channel_buffers.preview_output || !es.engine_channel_buffers.preview_sent) return true;
    if (u >= es.universe_count) return false;
    const uint8_t* p = es.engine_channel_buffers.preview_output + u * universe_size;
    uint8_t* sent = es.engine_channel_buffers.preview_sent + u * universe_size;
    if (std::memcmp(p, sent, universe_size) == 0) return false;
    std::memcpy(sent, p, universe_size);
    return true;
}

bool universe_send_due(uint32_t u, uint32_t protocol_bits) {
    if (u >= es.universe_count) return false;
    uint32_t f = es.universe_flags[u];
    if (!(f & 0x80000000u) || !(f & protocol_bits)) return false;
    if (!(es.settings.output_mode & 0x10)) return true;
    uint32_t tick = engine_tick.load(std::memory_order_relaxed);
    // The change test comes first so that last_sent is updated on refresh ticks too. Universe 40
    // refreshes on ticks 7, 40, 73; as 33 is odd, a dispatch on odd ticks alone still reaches it,
    // every 66 ticks.
    return universe_output_changed(u) || tick % 33 == u % 33;
}

void dispatch_dmx_output(int steps) {
    const uint32_t tick = engine_tick.load(std::memory_order_relaxed);
    const uint32_t mode = es.settings.output_mode;
    if (((mode & 0x3) || steps >= 2) && (tick % 2) == 0) return;
    // Must precede the senders, or they would reuse the previous pass's answers.
    std::memset(es.pass_state, 0, sizeof es.pass_state);

    DmxFrame f{};
    f.output = es.engine_channel_buffers.output;
    f.input = es.engine_channel_buffers.dmx_input;
    f.universe_count = es.universe_count;
    f.output_mode = mode;
    f.tick = tick;

    // A holdoff of 100 still holds at tick 100 and ends at 101; it is then zeroed, so a wrapping
    // tick cannot start it again.
    if (es.settings.output_holdoff != 0 && !(es.settings.output_holdoff < tick)) {
        for (SenderSlot s : {SenderSlot::artnet, SenderSlot::pathport, SenderSlot::shownet, SenderSlot::sacn,
                             SenderSlot::polvane})
            if (DmxSender* d = at(s)) d->poll_input(es.engine_channel_buffers.dmx_input);
    } else {
        es.settings.output_holdoff = 0;
        for (SenderSlot s : {SenderSlot::panel_ports, SenderSlot::vis_peer2, SenderSlot::artnet, SenderSlot::pathport,
                             SenderSlot::shownet, SenderSlot::sacn, SenderSlot::keldnet})
            send_if(s, f);
        if (DmxSender* d = at(SenderSlot::polvane)) d->poll_input(es.engine_channel_buffers.dmx_input);
        if ((tick % 2) == 1 || (mode & 0x10))
            for (SenderSlot s : {SenderSlot::capture, SenderSlot::vis_link, SenderSlot::vis_peer}) send_if(s, f);
    }
    if (es.sync_peer) send_if(SenderSlot::artnet_sync, f);
    run_dmx_test();

    const uint32_t F = es.universe_flags[0], M = es.universe_mapping[0];
    f.usb_channels = (mode & 0x2) ? 120 : 512;
    f.usb_enabled = (F & 0x80000000u) != 0;
    if (F & 0x10000) {
        f.usb_flag = (M & 0x2) != 0;
        send_if(SenderSlot::ftdi_a, f);
        return;
    }
    // Table order decides when several mapping bits are set: 0x20004 feeds ftdi_b only. A match
    // ends the search even if its slot is empty.
    const struct {
        uint32_t bit;
        SenderSlot slot;
    } family[] = {{0x20000, SenderSlot::ftdi_b},  {0x4, SenderSlot::usbdmx_manager}, {0x10000, SenderSlot::dmx4all},
                  {0x40000, SenderSlot::usbdmx},  {0x80000, SenderSlot::k8062},      {0x100000, SenderSlot::dashard}};
    for (const auto& e : family) {
        if (M & e.bit) {
            send_if(e.slot, f);
            return;
        }
    }
}

void clear_merged_universes() {
    for (uint32_t u = 0; u < es.universe_count; ++u)
        if ((es.universe_mapping[u] & 0x78) == 16) {
            std::memset(es.engine_channel_buffers.output + u * universe_size, 0, universe_size);
            es.frame_overwritten = true;
        }
}

}  // namespace engine
