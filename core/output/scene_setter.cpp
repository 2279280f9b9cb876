/*
 * Links the console with remote fader and key devices over UDP, and with a wand over UDP or the
 * serial port. scene_setter_stage is the regular pass: it opens the socket when needed, then
 * either plays the wand's part or takes device packets, which register devices in
 * scene_setter_table and pass on their faders and keys. Lamps and texts go the other way and are
 * sent when they differ from the copy in the slot. poll_serial_wand is a separate entry that feeds
 * slot 0 without the socket.
 */
#include "core/output/scene_setter.h"

#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/shell_state.h"
#include "core/input/scene_setter_input.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/serial_ports.h"
#include "core/platform/socket.h"

SceneSetters scene_setters;
// The index in this table is the slot number given to the fader and key handlers. Slot 0 also
// serves the network wand and the serial wand.
SceneSetterSlot scene_setter_table[scene_setter_slot_count];
SceneSetterSettings scene_setter_settings;

namespace {

constexpr uint32_t offline_ticks = 166, text_refresh_ticks = 33;
constexpr int packets_per_pass = 11, wand_packets_per_pass = 20;
const uint8_t acknowledge_data[2] = {0xAA, 0x55};
const uint8_t state_requests[5] = {24, 48, 56, 32, 40};

const SceneSetterSettings& settings() { return scene_setter_settings; }

bool any_scene_setter_wing() {
    for (uint16_t flags : settings().wing_flags)
        if (flags & (wing_scene_setters | wing_network_wand)) return true;
    return false;
}
// Only the first wing entry decides this, while any_scene_setter_wing and registration_slot look
// at all eight.
bool network_wand() { return (settings().wing_flags[0] & wing_network_wand) != 0; }
bool serial_wand_on() { return (settings().serial_remote_protocol & serial_wand) != 0; }

// Messages go to the whole network, or to the one wand console if set, and the address byte in the
// frame tells the devices whom it is for. Setting all host bits gives the broadcast address: with
// a 24-bit mask the last octet becomes 255.
uint32_t broadcast_address() {
    if (settings().wand_console_address) return settings().wand_console_address;
    return settings().own_address | ~settings().subnet_mask;
}

// A device may steer the console only from the console's own network, or as the wand mode's
// console, and only from a host the trust registry names (the allow list holds the scene setters'
// addresses).
bool obeyed_source(uint32_t source) {
    const SceneSetterSettings& s = settings();
    // The console's own broadcasts can come back on the same port and must not be taken for a
    // device.
    if (source == s.own_address || source == make_ipv4(127, 0, 0, 1)) return false;
    // A zero mask would make every source match, so without a mask no host counts as on the
    // network.
    const bool on_network = s.wand_console_address
                                ? source == s.wand_console_address
                                : s.subnet_mask != 0 && (source & s.subnet_mask) == (s.own_address & s.subnet_mask);
    if (!on_network) return false;
    if (peer_is_trusted(source)) return true;
    log_refused_peer(source, "scene setter");
    return false;
}

SceneSetterSlot* slot_of_address(uint32_t address) {
    // Address 0 marks a slot nobody has registered, so a search for it must not return the first
    // empty slot.
    if (address == 0) return nullptr;
    for (SceneSetterSlot& slot : scene_setter_table)
        if (slot.address == address) return &slot;
    return nullptr;
}

// Who may work a device's faders and keys: the host that registered the configured device
// address (registration_slot) and nobody else; obeyed_source has already asked the registry.
bool device_trusted(const SceneSetterSlot* slot, uint32_t source) { return slot && slot->ip == source; }
// The pointer must come from scene_setter_table, since the index is plain pointer distance.
uint32_t slot_index(const SceneSetterSlot* slot) { return uint32_t(slot - scene_setter_table); }

bool slot_reachable(uint32_t slot) {
    if (slot >= scene_setter_slot_count) return false;
    if (scene_setter_table[slot].address) return true;
    // Slot 0 can be written to before any device registers, because a wand may be there without an
    // address of its own.
    return slot == 0 && (network_wand() || serial_wand_on());
}

// The slot a device of this address belongs to, or -1.
int registration_slot(uint32_t address) {
    const SceneSetterSettings& s = settings();
    // With fixed addresses the device address is the slot number itself and the wing entries are
    // ignored.
    if (s.fixed_addresses) return address < scene_setter_slot_count ? int(address) : -1;
    for (int entry = 0; entry < 8; ++entry) {
        const uint32_t base = s.wing_base[entry];
        // Each entry covers six consecutive addresses and six slots: entry 2 with base 20 puts
        // address 23 in slot 6 * 2 + 3 = 15.
        if ((s.wing_flags[entry] & wing_scene_setters) && address >= base && address < base + 6)
            return 6 * entry + int(address - base);
        // A network wand entry takes whatever address the entries up to it did not match, so the
        // entries after it are not reached. Their order matters.
        if (s.wing_flags[entry] & wing_network_wand) return 0;
    }
    return -1;
}

bool register_device(uint32_t address, uint32_t source) {
    const int slot = registration_slot(address);
    if (slot < 0) return false;
    SceneSetterSlot& s = scene_setter_table[slot];
    // A device that is online keeps its slot: another host cannot take it over by claiming its
    // address.
    if (s.address == address && s.online && s.ip != source) return false;
    s.address = uint16_t(address);
    s.ip = source;
    return true;
}

void send_state_requests(uint8_t address) {
    // The requests have no data. They make up for what the console missed before the device was
    // registered.
    for (uint8_t type : state_requests) send_scene_setter_message(address, type, nullptr, 0);
}

void raise_fader(SceneSetterSlot& slot, uint32_t fader, uint8_t value) {
    // Unchanged values stop here, so repeated reports of a resting fader do not reach the handler.
    // The range check also guards the array against fader numbers taken from the wire.
    if (fader > 3 || slot.faders[fader] == value) return;
    slot.faders[fader] = value;
    handle_scene_setter_fader(slot_index(&slot), fader, value);
}

bool has_magic(const uint8_t* data, size_t length) {
    return length >= 6 && ::strncasecmp(reinterpret_cast<const char*>(data), "KeldTR", 6) == 0;
}

}  // namespace

// Lays out magic, 'P', address, length byte, type, data, a zero byte and the closing "dleK". The
// length byte counts two more than the data, so 3 data bytes are declared as 5. The caller's
// buffer must hold the data plus 15 bytes.
size_t build_scene_setter_frame(uint8_t* out, uint8_t address, uint8_t type, const uint8_t* data, size_t length) {
    std::memcpy(out, "KeldTR", 6);
    out[6] = 'P';
    out[7] = address;
    out[8] = uint8_t(length + 2);
    out[9] = type;
    if (length) std::memcpy(out + 10, data, length);
    out[10 + length] = 0;
    std::memcpy(out + 11 + length, "dleK", 4);
    return length + scene_setter_frame_overhead;
}

// Fills 14 bytes: the line number, the text padded with spaces, and the highlight. Text that is
// too long is cut.
void layout_scene_setter_line(uint8_t* out, uint8_t line, const char* text, uint8_t highlight) {
    out[0] = line;
    std::memset(out + 1, ' ', scene_setter_text_length);
    const size_t length = std::min(std::strlen(text), scene_setter_text_length);
    size_t cell = 0;
    for (size_t i = 0; i < length && cell < scene_setter_text_length; ++i) {
        // A short second word starts at column 6.
        if (text[i] == ' ' && cell <= 4 && length - i <= 7) {
            cell = 6;
            continue;
        }
        out[1 + cell++] = uint8_t(text[i]);
    }
    out[13] = highlight;
}

int open_scene_setter_socket() {
    SceneSetters& s = scene_setters;
    // Opening forgets every device and all sent lamps and texts, so devices have to register
    // again.
    for (SceneSetterSlot& slot : scene_setter_table) slot = SceneSetterSlot{};
    close_socket(s.socket);
    s.socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!s.socket) return 0;
    // Address reuse has to be set before the bind to have an effect on it.
    enable_socket_reuse(s.socket);
    if (!bind_socket(s.socket, 0, s.port)) {
        close_socket(s.socket);
        return 0;
    }
    enable_socket_broadcast(s.socket);
    // The receive loops read until nothing is left, so a blocking socket would hold up the whole
    // stage.
    set_socket_nonblocking(s.socket);
    log_printf_plain("Scene setter port %u open", unsigned(s.port));
    return 1;
}

void close_scene_setter_socket() { close_socket(scene_setters.socket); }

int send_scene_setter_message(uint8_t address, uint8_t type, const uint8_t* data, size_t length) {
    // A console in any other role stays silent here, yet the wand senders further down do not ask
    // for the role.
    if (console_role != 0) return 0;
    uint8_t frame[64];
    // Data that would overrun the frame buffer is cut, not refused.
    length = std::min(length, sizeof frame - scene_setter_frame_overhead);
    const size_t size = build_scene_setter_frame(frame, address, type, data, length);
    // Address 0 is slot 0 before any registration, so with a serial wand its messages take the
    // serial port and need no socket. A return of 1 means the message was handed over, not that it
    // arrived.
    if (address == 0 && serial_wand_on()) {
        write_serial_port(frame, uint16_t(size));
        return 1;
    }
    if (!scene_setters.socket) return 0;
    send_datagram(scene_setters.socket, broadcast_address(), scene_setters.port, frame, size);
    return 1;
}

int set_scene_setter_lamp(uint32_t slot, uint32_t key, uint8_t state) {
    // While suspended nothing is stored either. The copy keeps the last state sent, so the first
    // call after resuming still sees the difference.
    if (scene_setters.suspended || key > 15 || !slot_reachable(slot)) return 0;
    SceneSetterSlot& s = scene_setter_table[slot];
    // A lamp already in this state counts as success without a message.
    if (s.lamps[key] == state) return 1;
    s.lamps[key] = state;
    const uint8_t data[3] = {2, uint8_t(key), state};
    send_scene_setter_message(uint8_t(s.address), ss_lamp, data, sizeof data);
    return 1;
}

int set_scene_setter_text(uint32_t slot, uint32_t line, const char* text, uint8_t highlight) {
    if (scene_setters.suspended || line > 3 || !text || !slot_reachable(slot)) return 0;
    SceneSetterSlot& s = scene_setter_table[slot];
    char cut[scene_setter_text_length + 1] = {};
    // The zeroed array has one byte more than is copied, so the text stays terminated even when
    // cut.
    std::strncpy(cut, text, scene_setter_text_length);
    // The cut text is compared, so a change beyond the visible length sends nothing. line_sent is
    // cleared by the stage to force a line out again.
    if (s.line_sent[line] && std::strcmp(s.lines[line], cut) == 0 && s.highlight[line] == highlight) return 1;
    std::memcpy(s.lines[line], cut, sizeof cut);
    s.highlight[line] = highlight;
    s.line_sent[line] = 1;
    uint8_t data[14];
    layout_scene_setter_line(data, uint8_t(line), cut, highlight);
    send_scene_setter_message(uint8_t(s.address), ss_text, data, sizeof data);
    return 1;
}

void suspend_scene_setters(bool on) {
    // Sending a message does not look at this flag, so the suspend message below still goes out.
    // Resuming sends nothing here; the stage's next due hello reaches the devices.
    scene_setters.suspended = on ? 1 : 0;
    if (!on) return;
    const uint8_t data[2] = {0x55, 0xAA};
    send_scene_setter_message(scene_setter_all_devices, ss_suspend, data, sizeof data);
}

void handle_scene_setter_packet(const uint8_t* data, size_t length, uint32_t source, uint32_t tick) {
    if (!obeyed_source(source) || length < 10 || !has_magic(data, length)) return;
    const uint8_t address = data[7], declared = data[8], type = data[9];
    const uint8_t* body = data + 10;
    const size_t body_length = length - 10;
    // Bytes past the datagram's end read as 0, because the declared length comes from the sender
    // and may exceed what arrived.
    auto byte = [&](size_t i) -> uint8_t { return i < body_length ? body[i] : 0; };
    SceneSetterSlot* slot = slot_of_address(address);
    // Events only from the device's own host; any other host may at most ask to register.
    if (slot && !device_trusted(slot, source)) slot = nullptr;
    bool register_it = false;
    uint8_t reply_to = address;
    switch (type) {
    case ss_fader:
        if (slot && declared >= 2 && byte(0) <= 4 && body_length >= 2) {
            // Devices below address 64 number their faders from 1, the others from 0. Fader 1 of
            // device 10 becomes 0, while a 0 from it wraps to a huge number that the next line
            // drops.
            const uint32_t fader = address < 64 ? uint32_t(byte(0)) - 1 : byte(0);
            if (fader <= 3) raise_fader(*slot, fader, byte(1));
        } else {
            register_it = true;
        }
        break;
    case ss_key:
        if (slot && declared >= 2 && byte(0) <= 16 && body_length >= 2) {
            const uint32_t number = byte(0), state = byte(1);
            if (address < 64) {
                // Here 0xFF means pressed, and keys count from 1.
                if (number >= 1) handle_scene_setter_key(slot_index(slot), number - 1, state == 0xFF);
            } else if (number <= 15) {
                // For addresses from 64 up the meaning is reversed: 0xFF is the release, keys
                // count from 0 and their order is swapped.
                handle_scene_setter_key(slot_index(slot), wand_key_swap(number), state != 0xFF);
            }
        } else {
            register_it = true;
        }
        break;
    case ss_faders:
        if (slot)
            for (size_t i = 0; i < declared && i <= 3 && i < body_length; ++i) raise_fader(*slot, uint32_t(i), body[i]);
        break;
    case ss_keys:
        if (slot)
            for (size_t i = 0; i < declared && i < body_length; ++i)
                if (body[i] >= 1 && body[i] <= 16) handle_scene_setter_key(slot_index(slot), body[i] - 1u, true);
        break;
    case ss_device_hello:
        if (declared != 0 && byte(0) != 0 && body_length >= 1) {
            register_it = true;
            // The device is registered under the address in the header, but the acknowledgement
            // goes to the address it names in its first data byte.
            reply_to = byte(0);
        }
        break;
    case ss_announce: {
        // An announcement registers an unknown device without an acknowledgement. That is sent
        // only if the low bit of the second data byte asks for it and the first names an address
        // to reply to.
        if (!slot && register_device(address, source)) {
            slot = slot_of_address(address);
            send_state_requests(address);
        }
        if (body_length >= 2 && byte(0) != 0 && (byte(1) & 1)) {
            send_scene_setter_message(byte(0), ss_acknowledge, acknowledge_data, sizeof acknowledge_data);
            send_state_requests(address);
        }
        break;
    }
    default:
        break;
    }
    // A fader or key event from an unknown device lands here: the event itself is not applied, but
    // the device is registered and then asked for its state.
    if (register_it && any_scene_setter_wing() && register_device(address, source)) {
        slot = slot_of_address(address);
        send_scene_setter_message(reply_to, ss_acknowledge, acknowledge_data, sizeof acknowledge_data);
        send_state_requests(address);
    }
    // Every message from the slot's own host counts as a sign of life, even one of an unknown
    // type.
    if (slot) {
        slot->online = 1;
        slot->last_seen = tick;
    }
}

namespace {

int receive_host_packets(uint32_t tick) {
    int received = 0;
    // At most 11 datagrams are taken per pass, so a flood cannot hold the stage; the rest wait for
    // the next one.
    for (int n = 0; n < packets_per_pass; ++n) {
        for (SceneSetterSlot& slot : scene_setter_table)
            if (slot.online && tick - slot.last_seen > offline_ticks) slot.online = 0;
        uint8_t datagram[1000];
        uint32_t source = 0;
        const int got = receive_datagram(scene_setters.socket, datagram, sizeof datagram, &source, nullptr);
        if (got <= 0) break;
        ++received;
        handle_scene_setter_packet(datagram, size_t(got), source, tick);
    }
    return received;
}

void receive_wand_packets() {
    for (int n = 0; n < wand_packets_per_pass; ++n) {
        uint8_t datagram[1000];
        uint32_t source = 0;
        const int got = receive_datagram(scene_setters.socket, datagram, sizeof datagram, &source, nullptr);
        if (got <= 0) return;
        // Fader and key messages sent in wand mode may come back as broadcasts. Skipping one still
        // uses up one of the 20 reads.
        if (source == settings().own_address) continue;
        if (settings().wand_console_address && source != settings().wand_console_address) continue;
        handle_wand_packet(datagram, size_t(got));
    }
}

}  // namespace

int scene_setter_stage(uint32_t tick) {
    SceneSetters& s = scene_setters;
    // A failed open is tried again on the next call.
    if (!s.socket && !open_scene_setter_socket()) return 0;
    // In wand mode this program acts as the remote itself, so lamps and texts are received and no
    // devices are registered.
    if (settings().wand_mode) {
        receive_wand_packets();
        return 0;
    }
    if (!any_scene_setter_wing()) return 0;
    take_setup_allow_list();   // the stage runs on the GUI thread, which owns the setup options
    const int received = receive_host_packets(tick);
    if (!network_wand()) {
        // Without a network wand a hello goes to all devices once more than 166 ticks have passed
        // since the last one.
        if (tick - s.hello_tick > offline_ticks && !s.suspended) {
            send_scene_setter_message(scene_setter_all_devices, ss_hello, nullptr, 0);
            s.hello_tick = tick;
        }
        return 0;
    }
    // Incoming traffic puts the text refresh off, so it runs only while the wand is quiet.
    if (received) s.refresh_tick = tick;
    if (tick - s.refresh_tick > text_refresh_ticks) {
        // Nothing is sent here. Clearing the mark makes the next set_scene_setter_text for this
        // line send even unchanged text. One line is marked per turn, 0, 1, 2, 3 and back to 0,
        // which spreads the traffic.
        scene_setter_table[0].line_sent[s.display_line] = 0;
        s.display_line = uint8_t((s.display_line + 1) & 3);
        s.refresh_tick = tick;
    }
    return 0;
}

void handle_wand_packet(const uint8_t* data, size_t length) {
    if (length < 10 || !has_magic(data, length)) return;
    const uint8_t type = data[9];
    const uint8_t* body = data + 10;
    const size_t body_length = length - 10;
    // The leading 2 is the same byte set_scene_setter_lamp puts before key and state.
    if (type == ss_lamp && body_length >= 3 && body[0] == 2) {
        const uint32_t k = body[1];
        if (k > 15) return;
        // Each group of four wand keys maps to a row of panel keys: 0 to 3 stay, 4 becomes 10, 8
        // becomes 20 and 12 becomes 39.
        const uint32_t panel_key = k < 4 ? k : k < 8 ? k + 6 : k < 12 ? k + 12 : k + 27;
        set_key_lamp(int(panel_key), body[2]);
    } else if (type == ss_text && body_length >= 13 && body[0] <= 3) {
        char text[scene_setter_text_length + 1] = {};
        // Zero bytes become spaces, as a zero would end the text early.
        for (size_t i = 0; i < scene_setter_text_length; ++i) text[i] = body[1 + i] ? char(body[1 + i]) : ' ';
        HookArgs args;
        args.a = body[0];
        // The text lives on this stack frame, so the hook can use it only during the call.
        args.text = text;
        call_hook(SubsystemHook::set_panel_button_legend, args);
    }
}

int send_wand_fader(uint8_t number, uint8_t value) {
    if (!scene_setters.socket) return 0;
    uint8_t frame[32];
    const uint8_t data[2] = {number, value};
    // Builds its own frame because the sender is the wand here: it goes out under the wand's
    // device address and without the role check or the serial route of send_scene_setter_message.
    const size_t size = build_scene_setter_frame(frame, wand_device_address, ss_fader, data, sizeof data);
    send_datagram(scene_setters.socket, broadcast_address(), scene_setters.port, frame, size);
    return 1;
}

int send_wand_key(uint32_t panel_key, bool pressed) {
    uint32_t k = 0;
    // The panel rows map to wand keys from the bottom up: panel key 0 becomes 12, 10 becomes 8, 20
    // becomes 4 and 39 becomes 0. Other panel keys send nothing.
    if (panel_key <= 4) k = panel_key + 12;
    else if (panel_key >= 10 && panel_key <= 14) k = panel_key - 2;
    else if (panel_key >= 20 && panel_key <= 24) k = panel_key - 16;
    else if (panel_key >= 39 && panel_key <= 43) k = panel_key - 39;
    else return 0;
    // Panel key 4 is wand key 16, one past the wand's keys: it goes out all the same.
    if (!scene_setters.socket) return 0;
    uint8_t frame[32];
    // Pressed is 0x00 and released 0xFF, as handle_scene_setter_packet expects from addresses of
    // 64 and above.
    const uint8_t data[2] = {uint8_t(wand_key_swap(k)), uint8_t(pressed ? 0x00 : 0xFF)};
    const size_t size = build_scene_setter_frame(frame, wand_device_address, ss_key, data, sizeof data);
    send_datagram(scene_setters.socket, broadcast_address(), scene_setters.port, frame, size);
    return 1;
}

namespace {

void drop_serial_bytes(size_t count) {
    SceneSetters& s = scene_setters;
    count = std::min(count, s.serial_fill);
    // The rest moves to the front, since both decoders expect the next message at index 0. The
    // areas may overlap, which rules out memcpy.
    std::memmove(s.serial_buffer, s.serial_buffer + count, s.serial_fill - count);
    s.serial_fill -= count;
}

int read_serial_bytes() {
    SceneSetters& s = scene_setters;
    // A full buffer returns 0 just like an idle line, so a caller must use up bytes before it can
    // read more.
    if (s.serial_fill >= sizeof s.serial_buffer) return 0;
    const int got = read_serial_port(s.serial_buffer + s.serial_fill, uint16_t(sizeof s.serial_buffer - s.serial_fill));
    if (got <= 0) return 0;
    s.serial_fill += size_t(got);
    return got;
}

void wand_fader(uint32_t fader, uint8_t value) {
    if (fader <= 3) raise_fader(scene_setter_table[0], fader, value);
}

// Three-byte messages; bytes with the top bit set are line filler.
void poll_compact_wand() {
    SceneSetters& s = scene_setters;
    // The limit of 50 reads keeps a chattering line from holding the caller.
    for (int reads = 0; reads < 50; ++reads) {
        if (read_serial_bytes() == 0) return;
        size_t kept = 0;
        for (size_t i = 0; i < s.serial_fill; ++i)
            if (!(s.serial_buffer[i] & 0x80)) s.serial_buffer[kept++] = s.serial_buffer[i];
        s.serial_fill = kept;
        while (s.serial_fill >= 3) {
            const uint8_t b0 = s.serial_buffer[0], b1 = s.serial_buffer[1], b2 = s.serial_buffer[2];
            log_printf("Wand II %02x %02x %02x", b0, b1, b2);
            if ((b0 & 0x0F) == 1) {
                const uint32_t row = (b1 >> 2) & 0x1F;
                // Wand rows count from the opposite end. The bytes 01 06 00 give row 1 and column
                // 2, so key 2 + (3 - 1) * 4 = 10, pressed because the low bit of the last byte is
                // 0.
                if (row <= 3) handle_scene_setter_key(0, (b1 & 3u) | ((3 - row) << 2), (b2 & 1) == 0);
            } else if ((b0 & 0x0F) == 0) {
                // A data byte cannot carry its top bit, so that bit of the level travels in bit 6
                // of the second byte. The bytes 00 42 05 set fader 2 to 128 + 5 = 133.
                wand_fader(b1 & 0x0F, uint8_t(((b1 >> 6) & 1) * 128 + (b2 & 0x7F)));
            }
            drop_serial_bytes(3);
        }
    }
}

void poll_framed_wand() {
    SceneSetters& s = scene_setters;
    read_serial_bytes();
    for (int frames = 0; frames < 50 && s.serial_fill >= 14; ++frames) {
        if (std::memcmp(s.serial_buffer, "KeldTRP", 7) != 0) {
            size_t next = 1;
            while (next + 1 < s.serial_fill && !(s.serial_buffer[next] == 'K' && s.serial_buffer[next + 1] == 'e')) ++next;
            drop_serial_bytes(next + 1 < s.serial_fill ? next : s.serial_fill);
            continue;
        }
        const size_t d = s.serial_buffer[8];
        // A frame that cannot fit the buffer is line noise.
        if (d + 14 > sizeof s.serial_buffer) {
            drop_serial_bytes(s.serial_fill);
            break;
        }
        // The frame is still arriving: its bytes stay in the buffer and the next poll continues.
        if (s.serial_fill < d + 14) break;
        const uint8_t type = s.serial_buffer[9], b0 = s.serial_buffer[10], b1 = s.serial_buffer[11];
        // With a wrong trailer the length byte cannot be relied on to find the next frame, so the
        // whole buffer goes.
        if (std::memcmp(s.serial_buffer + 10 + d, "dleK", 4) != 0) {
            drop_serial_bytes(s.serial_fill);
            break;
        }
        // Both message types need two data bytes, so shorter frames are dropped without an event.
        if (type == ss_fader && d > 1) wand_fader(b0, b1);
        if (type == ss_key && d > 1 && b0 < 16) handle_scene_setter_key(0, wand_key_swap(b0), b1 != 0xFF);
        drop_serial_bytes(d + 14);
    }
}

}  // namespace

void poll_serial_wand() {
    const uint16_t protocol = settings().serial_remote_protocol;
    if (!(protocol & serial_wand)) return;
    // Both decoders share one buffer, and the protocol setting picks which of them reads it.
    if (protocol & serial_wand_compact) poll_compact_wand();
    else poll_framed_wand();
}
