#include "core/remote/remote_ports.h"

#include <cstdio>
#include <cstring>

#include "core/input/base_task.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/output/remote_transport.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/output/serial_ports.h"
#include "core/platform/socket.h"
#include "core/remote/automations.h"
#include "core/remote/playback_mirror.h"
#include "core/remote/remote_text.h"
#include "core/remote/remote_trust.h"

namespace {


// Commands from the UDP port, or from the serial line, are being executed: a playback change
// they make is not sent back the way they came.
bool executing = false;
bool executing_serial = false;

RemoteTextReader serial_reader;
uint32_t last_playback_message_tick = 0;   // 0: none sent yet

// The bytes the Serial-port automations have not matched yet.
struct SerialPatternBuffer {
    uint8_t bytes[1000];
    size_t fill = 0;
};
SerialPatternBuffer serial_patterns;

// With Serial-port automations in the show the serial input is matched against their patterns
// instead of read as remote text. Where a full pattern's length of bytes matches nothing, the
// oldest byte cannot start a match: it is dropped and the match tried again from the next, so a
// stray byte never costs the pattern behind it. Bytes too few for a pattern wait for more.
int match_serial_automations() {
    SerialPatternBuffer& b = serial_patterns;
    const int n = read_serial_port(b.bytes + b.fill, uint16_t(sizeof b.bytes - b.fill));
    if (n <= 0) return 0;
    b.fill += size_t(n);
    int matched = 0;
    size_t offset = 0;
    while (offset < b.fill) {
        size_t consumed = 0;
        const bool match = serial_input_automations(b.bytes + offset, b.fill - offset, &consumed) != 0;
        if (match && consumed) {
            offset += consumed;
            ++matched;
        } else if (consumed) {
            ++offset;
        } else {
            break;
        }
    }
    std::memmove(b.bytes, b.bytes + offset, b.fill - offset);
    b.fill -= offset;
    return matched;
}

uint32_t ethernet_mode() { return setup_value(opt_ethernet_remote_protocol) & 0xffff; }
uint32_t serial_mode() { return setup_value(opt_serial_remote_protocol); }

}  // namespace

// Remote text is taken where the protocol receives; playback sync where it is set up and the
// protocol does not transmit on its own; in a net session whenever the session's rules below allow.
bool remote_udp_receive_on() {
    if (setup_value(opt_net_session_mode) != 0) return true;
    return (ethernet_mode() & remote_mode_receive) != 0 ||
           (setup_value(opt_playback_sync_type) != 0 && !(ethernet_mode() & remote_mode_send));
}
bool serial_remote_receive_on() { return (serial_mode() & 1) != 0 && (serial_mode() & ~3u) == 0; }

int receive_remote_commands() {
    flush_remote_bytes();
    if (!remote_udp_receive_on() || !remote_transport.socket) return 0;
    // In a net session the master and a disabled console take no playback commands, unless
    // several consoles control the playbacks (slave mode 3).
    // What they are sent is read and refused, each sender once in the log with the reason.
    const bool deaf = ms_state == ms_master || ms_state == ms_disable;
    if (setup_value(opt_net_session_mode) != 0 && deaf && setup_value(opt_playback_sync_slave_mode) != 3) {
        discard_remote_datagrams(remote_datagrams_per_pass, ms_state == ms_master
                                                                ? "the master of a net session takes no remote text"
                                                                : "a disabled console of a net session takes no remote text");
        return 0;
    }
    // A console whose playback sync is inhibited records what it hears (slave mode 1) or takes
    // nothing (slave mode 2).
    if (setup_value(opt_playback_sync_type) != 0) {
        const uint32_t slave_mode = setup_value(opt_playback_sync_slave_mode);
        if (slave_mode == 2) {
            discard_remote_datagrams(remote_datagrams_per_pass, "playback sync slave mode \"Inhibit PB sync\" takes no remote text");
            return 0;
        }
        if (slave_mode == 1) return receive_mirrored_commands();
    }
    int executed = 0;
    char buffer[remote_buffer_size];
    for (int i = 0; i < remote_datagrams_per_pass; ++i) {
        uint32_t source = 0;
        uint16_t port = 0;
        const int n = receive_remote_datagram(buffer, sizeof buffer, &source, &port);
        // A refused datagram (it has a source) does not end the pass: a flood of them must not
        // hold back the trusted sender's.
        if (n <= 0 && source == 0) break;
        if (n <= 0) continue;
        if (!remote_source_trusted(source)) {
            log_refused_peer(source, "remote text");
            continue;
        }
        executing = true;
        parse_remote_text(buffer, size_t(n));
        executing = false;
        ++executed;
    }
    return executed;
}

int receive_serial_remote_commands() {
    if (!serial_remote_receive_on()) return 0;
    if (automation_type_exists(trigger_serial)) return match_serial_automations();
    serial_patterns.fill = 0;
    uint8_t bytes[256];
    int executed = 0;
    const int n = read_serial_port(bytes, sizeof bytes);
    RemoteCommand command;
    for (int i = 0; i < n; ++i) {
        if (serial_reader.take(bytes[i], command)) {
            executing_serial = true;
            execute_remote_command(command);
            executing_serial = false;
            ++executed;
        }
    }
    return executed;
}

void reset_serial_remote_reader() { serial_reader.clear(); }

int send_remote_text(const char* text, size_t length, bool playback_message) {
    // A console that is executing what another sent does not send playback changes back: two
    // consoles that follow each other would otherwise pass the same GO to and fro for ever.
    if (playback_message && executing) return 0;
    const uint32_t slave_mode = setup_value(opt_playback_sync_slave_mode);
    int result = 1;
    if (ms_state == ms_slave || ms_state == ms_disable) {
        // A slave speaks only for its own playbacks under multi control, once its start-up hold-off
        // has passed.
        if (slave_mode != 3 || !playback_message || int32_t(current_engine_tick() - engine_holdoff_deadline) <= 0)
            return 0;
        if (ethernet_mode() & remote_mode_send) return queue_remote_bytes(text, length);
        result = 0;
    } else {
        // In a net session only the master sends.
        if (setup_value(opt_net_session_mode) != 0 && ms_state != ms_master) return 0;
        // A serial controller's own command is passed on, but not written back down its line.
        const bool from_serial_line = playback_message && executing_serial;
        if ((serial_mode() == 2 || serial_mode() == 3) && !from_serial_line) write_serial_port(text, uint16_t(length));
        if (ethernet_mode() & remote_mode_send) return queue_remote_bytes(text, length);
    }
    const uint32_t sync_type = setup_value(opt_playback_sync_type);
    if (sync_type != 0 && !(sync_type & 8) && !(ethernet_mode() & remote_mode_receive))
        return queue_remote_bytes(text, length);
    return result;
}

void note_playback_message_sent() { last_playback_message_tick = current_engine_tick(); }

bool playback_status_held_back() {
    // A slave under multi control that has just sent its own change does not take the status
    // the master sends back before the change has reached it.
    return setup_value(opt_net_session_mode) != 0 && ms_state == ms_slave &&
           setup_value(opt_playback_sync_slave_mode) == 3 && last_playback_message_tick != 0 &&
           current_engine_tick() - last_playback_message_tick < 34;
}

namespace {
// A console-wide switch ("kind,stateV") to the synchronised consoles.
int send_remote_switch(int kind, bool on) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%i,%iV", kind, on ? 1 : 0);
    return send_remote_text(text, size_t(n), true);
}
}  // namespace

int send_remote_dbo(bool on) { return send_remote_switch(2, on); }
int send_remote_swap(bool on) { return send_remote_switch(3, on); }
