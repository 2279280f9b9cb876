/*
 * Drains the Art-Net socket and hands each datagram to the part of the console that deals with its
 * opcode. artnet_receive reads into one buffer, handle_artnet_datagram filters the console's own
 * traffic and dispatches, and DMX ends up in the caller's input_frames or in the camera input.
 * Along the way, per-port-address statistics record who sent last, and a change of sender counts
 * as a conflict. The sending side reads and counts in the same statistics, and roll_artnet_periods
 * closes their one-second and five-second windows after each successful drain.
 */
#include "core/output/artnet.h"

#include "core/engine/engine_state.h"
#include "core/engine/engine_timecode.h"
#include "core/engine/engine_universe_modes.h"
#include "core/output/artnet_rdm.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/reply_rate_limit.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

// Shared with reset_artnet_state, which clears it together with the rest of the Art-Net state.
ReplyRateLimit artnet_poll_reply_limit;

namespace {

// The engine tick is about 30 ms, so whole ticks pass these limits at 34 and 167.
constexpr double one_second_ticks = 33.3333;
constexpr double five_second_ticks = 166.6665;
constexpr uint32_t localhost = 0x0100007F;   // 127.0.0.1 in network order

// For about a second after reset_artnet_conflicts, senders are neither remembered nor compared.
// After a reset at tick 1000 this holds through tick 1033; a reset_tick of 0 means no reset took
// place.
bool within_reset_grace() {
    uint32_t r = artnet_statistics.reset_tick;
    return r != 0 && double(output_engine.engine_tick) <= double(r) + one_second_ticks;
}

void count_receive(uint16_t port_address, uint32_t source) {
    // The statistics tables are indexed by port-address and cover 0 to 255 only.
    if (port_address > 255) return;
    ++artnet_statistics.receive_total[port_address];
    ++artnet_statistics.receive_this_second[port_address];
    if (!within_reset_grace()) {
        uint32_t& last = artnet_statistics.last_source[port_address];
        // Each change of sender counts: packets from A, B, A make two conflicts. A last source of
        // 0 means nobody was heard lately, so the first sender is never one.
        if (last != 0 && last != source) count_artnet_conflict(port_address);
        last = source;
    }
    artnet_statistics.last_receive_tick[port_address] = output_engine.engine_tick;
}

// The engine's camera mask and its four camera source addresses (kept, as all the engine's
// addresses, with the first octet in the top byte; the source is in network byte order).
void camera_input(const ArtnetDmxView& dmx, uint32_t source) {
    if (!engine::es.engine_channel_buffers.camera_mask) return;
    for (int i = 0; i < 4; ++i) {
        if (htonl(engine::es.engine_channel_buffers.camera_addresses[i]) != source) continue;
        uint16_t p = dmx.port_address;
        // Three address ranges lead to the same universe numbers: 2, 130 and 0xF002 all give
        // universe 2. The last range is the one artnet_secondary_feed sends on.
        int universe = p < 128 ? p : p >= 0xF000 ? p - 0xF000 : p - 128;
        // Slots that a short packet does not carry reach the camera as zero.
        uint8_t slots[dmx_slots] = {};
        std::memcpy(slots, dmx.slots, dmx.slot_count);
        engine::camera_copy_universe(slots, uint32_t(universe), uint32_t(i + 1));
        return;
    }
}

void dmx_input(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames) {
    ArtnetDmxView dmx;
    if (!parse_artnet_dmx(data, length, dmx)) {
        ++artnet_state.dropped_datagrams;
        return;
    }
    const uint16_t p = dmx.port_address;
    count_receive(p, source);
    bool taken = false;
    // Every input universe passed on this address gets its monitor updated, but the search ends at
    // the first one whose flags let it take the frame.
    for (int k = 0; k < max_universes; ++k) {
        uint32_t f = engine_universe_table.flags[k];
        if (!(f & universe_artnet_input) || universe_input_address(k) != p) continue;
        // A packet may hold no slots or just one, so the second is read only when it is there.
        const uint8_t second_slot = dmx.slot_count > 1 ? dmx.slots[1] : 0;
        note_universe_input(k, source, second_slot, universe_artnet_output, p);
        if (f & (universe_output_enabled | universe_hot_takeover)) {
            // Only a host of our own subnet may drive the output.
            if (!dmx_input_source_allowed(source)) break;
            // Copies only the slots received; the rest of the universe's frame keeps its earlier
            // values.
            std::memcpy(input_frames + size_t(k) * dmx_slots, dmx.slots, dmx.slot_count);
            engine::note_dmx_input_seen(uint32_t(k));
            taken = true;
            break;
        }
    }
    if (!taken) camera_input(dmx, source);
    // Runs whether or not the frame was taken: somebody else is sending on an address this console
    // outputs to, and the engine is told who. Only the first such universe is reported.
    for (int k = 0; k < max_universes; ++k) {
        if (!(engine_universe_table.flags[k] & universe_artnet_output) || universe_output_address(k) != p) continue;
        universe_input_monitor[k].other_source_tick = output_engine.engine_tick;
        engine::report_dmx_input_universe(uint32_t(k), source);
        break;
    }
}

void console_command(const uint8_t* data, size_t length) {
    // Leaves before parsing, so a packet ignored here does not count as dropped.
    if (output_engine.message_window & 4) return;
    ArtnetCommandView c;
    if (!parse_artnet_command(data, length, c)) {
        ++artnet_state.dropped_datagrams;
        return;
    }
    // The view is unterminated and points into the receive buffer, so the text is copied by its
    // length first.
    std::string text(c.text, c.text_length);
    text.resize(std::strlen(text.c_str()));   // stop at an embedded NUL
    output_hooks.open_message_dialog(text.c_str(), 0, c.command, c.value);
}

}  // namespace

void handle_artnet_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames) {
    const uint16_t opcode = artnet_opcode(data, length);
    if (opcode == 0) {
        ++artnet_state.dropped_datagrams;
        return;
    }
    // Broadcasts come back to their sender. Of our own packets only polls, poll replies and
    // timecode are handled, and only with send_to_applications on; our own DMX never passes.
    if (source == artnet_state.own_address || source == localhost) {
        const bool looped_kind = opcode == artnet_op_poll || opcode == artnet_op_poll_reply || opcode == artnet_op_timecode;
        if (!output_engine.send_to_applications || !looped_kind) return;
    }
    switch (opcode) {
        case artnet_op_poll:
            // A reply is larger than the poll and goes to everyone: a few per asking host.
            if (output_engine.console_role == 0 && reply_allowed(artnet_poll_reply_limit, source))
                send_artnet_poll_reply();
            break;
        case artnet_op_poll_reply:
            update_artnet_node_list(data, length);
            break;
        case artnet_op_dmx:
            if (output_engine.console_role != 2) dmx_input(data, length, source, input_frames);
            break;
        case artnet_op_timecode:
            // The packet is parsed only in this decode mode, so in others a malformed one is not
            // counted as dropped.
            if (output_engine.timecode_decode == 3) {
                ArtnetTimecode t;
                if (!parse_artnet_timecode(data, length, t)) {
                    ++artnet_state.dropped_datagrams;
                    break;
                }
                engine::receive_timecode_frame(int32_t(artnet_timecode_value(t)));
            }
            break;
        // Discovery requests and hellos go to the multi-console code from any sender: it asks its
        // trust registry before taking a hello that speaks for another address and before acting
        // on a request's take-over bits. Only the message packet is for linked consoles alone.
        case artnet_op_console_request: {
            uint32_t words[5];
            if (parse_artnet_console_request(data, length, words))
                output_hooks.handle_console_request(source, words);
            else
                ++artnet_state.dropped_datagrams;
            break;
        }
        case artnet_op_console_reply:
            // A full 260 bytes guarantees the 248 that are handed on from offset 12.
            if (length >= artnet_console_reply_size)
                output_hooks.record_console_reply(source, data + 12, 248);
            else
                ++artnet_state.dropped_datagrams;
            break;
        case artnet_op_console_command:
            // Commands from consoles that are not linked are ignored without counting as dropped.
            if (output_hooks.is_linked_console(source)) console_command(data, length);
            break;
        case artnet_op_tod_data:
            handle_artnet_tod_data(data, length, source);
            break;
        case artnet_op_rdm:
            handle_artnet_rdm(data, length);
            break;
        default:
            break;
    }
}

// The two windows run on separate timers, each restarted at the current tick rather than advanced
// by a fixed step, so a late call gives one longer window instead of several short ones.
void roll_artnet_periods() {
    const uint32_t t = output_engine.engine_tick;
    if (double(t) > double(artnet_state.second_timer) + one_second_ticks) {
        std::memcpy(artnet_statistics.receive_last_second, artnet_statistics.receive_this_second,
                    sizeof artnet_statistics.receive_last_second);
        std::memset(artnet_statistics.receive_this_second, 0, sizeof artnet_statistics.receive_this_second);
        artnet_state.second_timer = t;
    }
    if (double(t) > double(artnet_state.period_timer) + five_second_ticks) {
        bool any = false;
        for (int p = 0; p < 256; ++p) {
            any = any || artnet_statistics.conflicts_this_period[p] != 0;
            artnet_statistics.conflicts_last_period[p] = artnet_statistics.conflicts_this_period[p];
            artnet_statistics.conflicts_this_period[p] = 0;
            // Forgetting a sender after five silent seconds lets another host take over the
            // address without a conflict being counted.
            if (double(t - artnet_statistics.last_receive_tick[p]) >= five_second_ticks) artnet_statistics.last_source[p] = 0;
        }
        for (int u = 0; u < output_engine.engine_universe_count; ++u)
            if (double(t - universe_input_monitor[u].last_receive_tick) >= five_second_ticks)
                universe_input_monitor[u].last_source = 0;
        // count_artnet_conflict raises this flag at once; here it falls again only after a whole
        // period without conflicts.
        artnet_conflict_recorded.store(any, std::memory_order_relaxed);
        artnet_state.period_timer = t;
    }
}

// Returns 0 without a socket or on a receive error, and then the periods are not rolled either. An
// empty socket is the normal end of the loop.
int artnet_receive(uint8_t* input_frames) {
    if (artnet_state.socket == 0) return 0;
    static uint8_t buffer[5000];   // engine thread only
    // A flood waits in the socket (and overflows there) rather than holding up the output pass.
    for (int taken = 0; taken < max_datagrams_per_poll; ++taken) {
        uint32_t source = 0;
        int n = receive_datagram(artnet_state.socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) break;
        if (n == receive_failed) return 0;
        handle_artnet_datagram(buffer, size_t(n), source, input_frames);
    }
    roll_artnet_periods();
    return 1;
}

int poll_artnet_input(uint8_t* input_frames) {
    artnet_receive(input_frames);
    return 1;
}

// Clearing the last sources and starting the grace time go together, so hosts already sending are
// not compared straight away. The conflict and receive totals are kept.
void reset_artnet_conflicts() {
    std::memset(artnet_statistics.conflicts_this_period, 0, sizeof artnet_statistics.conflicts_this_period);
    std::memset(artnet_statistics.conflicts_last_period, 0, sizeof artnet_statistics.conflicts_last_period);
    std::memset(artnet_statistics.last_source, 0, sizeof artnet_statistics.last_source);
    std::memset(artnet_statistics.last_receive_tick, 0, sizeof artnet_statistics.last_receive_tick);
    artnet_statistics.reset_tick = output_engine.engine_tick;
    artnet_conflict_recorded.store(false, std::memory_order_relaxed);
}

// Indexes the tables directly, so the caller must have checked that port_address is at most 255,
// as both the receiving and the sending side do.
void count_artnet_conflict(uint16_t port_address) {
    ++artnet_statistics.conflicts_this_period[port_address];
    ++artnet_statistics.conflicts_total[port_address];
    artnet_conflict_recorded.store(true, std::memory_order_relaxed);
}
