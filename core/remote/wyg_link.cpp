/*
 * Links the console to visualisers and other consoles over one UDP socket. On the GUI side
 * wyg_link_tick decides who is linked, publishes the addresses in atomics and applies incoming
 * patch, selection and level messages to the show. On the engine side the installed senders read
 * those atomics and send the universes that changed or are due for a refresh. While this console
 * follows another one, the GUI side stops reading the socket and vis_link_read_dmx takes the
 * datagrams instead, laying the received levels over the output.
 */
#include "core/remote/wyg_link.h"

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/files/reported_heads.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/heads/personality_registry.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_input.h"
#include "core/net/zovr_packet.h"
#include "core/output/universe_settings.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/programmer.h"
#include "core/remote/remote_trust.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t reopen_ticks = 67;              // 2 s of 30 ms ticks
constexpr uint32_t announcement_life = 167;        // 5 s
constexpr uint32_t interface_output_bits = 0x4000000 | 0x40000 | 0x20000;
constexpr uint32_t network_output_bits = universe_artnet_output | universe_pathport_output | universe_sacn_output;
constexpr uint32_t wyg_present_flag = 0x1;         // visualiser source flags, value 1
constexpr uint32_t loopback = 0x7f000001;          // host order
constexpr uint32_t auto_dmx_interfaces = 1;        // "Corvane Wings and Interfaces": "Yes, auto DMX"

// Serialises opening and closing, which either thread may ask for. Sending and receiving do not
// take it; they load link_socket.
std::mutex socket_lock;
// Zero or less means closed. A descriptor is stored only once the socket is fully set up.
std::atomic<int> link_socket{0};
// This tick and opened_once pace the retries and are touched under socket_lock.
uint32_t last_open_tick = 0;
bool opened_once = false;

// What the GUI side hands the engine-side senders each pass.
std::atomic<uint32_t> peer_address{0};        // the linked visualiser peer, network order
std::atomic<uint32_t> interface_address{0};   // the single-window client link
std::atomic<uint32_t> followed_address{0};    // the console whose display this one shows
std::atomic<uint32_t> announcer_address{0};   // a session visualiser's announcement
// These values are read one by one and guard no other data, so relaxed access is enough; a late
// reader uses the old value for one more pass.
std::atomic<bool> link_live{false};
std::atomic<bool> auto_interfaces{false};

// The last announcement (GUI thread).
struct Announcement {
    // Tells an empty record from an announcement heard at tick 0.
    bool heard = false;
    uint32_t tick = 0;
    uint16_t session = 0;
    uint32_t address = 0;
} announcement;


// Asks the engine for the flags, so the engine thread need not read the show's universe table.
bool universe_goes_to_wyg(uint32_t universe_count) {
    for (uint32_t u = 0; u < universe_count && u < max_universes; ++u)
        if (engine::engine_universe_flags(u) & universe_wyg_output) return true;
    return false;
}

// The GUI thread's view of the same: the universe table as the show holds it.
bool show_universe_goes_to_wyg() {
    for (uint32_t u = 0; u < console_settings.universe_count && u < max_universes; ++u)
        if (settings_record_state.universes.flags[u] & universe_wyg_output) return true;
    return false;
}

bool net_session_configured() { return setup_value(opt_net_session_mode) != 0; }

// Null when the preview is off or has no buffer. wyg_send_dmx then falls back to the live output,
// while vis_link_send_universe sends nothing.
const uint8_t* preview_frame(const engine::DmxFrame&) {
    const engine::EngineState& s = engine::es;
    return (s.vis_flags & 0x2) && s.engine_channel_buffers.preview_output ? s.engine_channel_buffers.preview_output : nullptr;
}

// Changed since the last send, or this universe's turn for its once-a-second refresh.
bool due(uint32_t u, uint32_t tick, bool preview) {
    const bool changed = preview ? engine::preview_universe_changed(u) : engine::universe_output_changed(u);
    // Spreads the refreshes over 33 ticks instead of sending every universe at once: universe 40
    // has its turn at ticks 7, 40 and 73.
    return changed || u % 33 == tick % 33;
}

// A closed socket gives -1, the same sign as a failed send, so callers need one test for both.
int send_to(const void* packet, size_t length, uint32_t address, uint16_t port) {
    const int s = link_socket.load(std::memory_order_acquire);
    if (s <= 0) return -1;
    return send_datagram(s, address, port, packet, length);
}

// Returns 0 for a number out of range, a missing index or an unpatched head; callers take 0 as no
// such head.
uint32_t channel_of_head(uint32_t head_number) {
    if (head_number == 0 || head_number > max_head_number || !head_number_index || !head_number_index[head_number]) return 0;
    // The index holds one channel of the head; its levels count from the first.
    return head_base_channel(head_number_index[head_number]);
}

// Heads of a "!", "#" or "$" command: from offset 3, one every 4 bytes, as 7-bit halves.
template <typename F>
void for_each_listed_head(uint32_t length, const char* text, F&& each) {
    // Rounds down to whole entries: length 12 gives limit 8 and so the entries at 3 and 7, while
    // length 4 gives none.
    const uint32_t limit = length ? (length - 1) & ~3u : 0;
    for (uint32_t at = 3; at < limit && at + 1 < length; at += 4) {
        // The low half comes first: bytes 5 and 1 make head 5 + 128 = 133.
        const uint32_t n = uint32_t(uint8_t(text[at])) + 128u * uint8_t(text[at + 1]);
        if (uint32_t ch = channel_of_head(n)) each(ch);
    }
}

void redraw() { call_hook(SubsystemHook::mark_data_windows_dirty); }

void wyg_patch_head(const uint8_t* m, size_t length) {
    // The name starts at byte 18, so a shorter datagram has none.
    if (length < 19) return;
    char name[128] = {};
    // The name may arrive without an end mark, so the copy is bounded by the datagram and by the
    // buffer, with one byte kept for the terminator.
    const size_t room = std::min(length - 18, sizeof name - 1);
    std::memcpy(name, m + 18, room);
    name[room] = 0;
    if (!name[0]) return;
    // The universe counts from 0 and the channel from 1: universe 2, channel 5 is address 1029.
    const uint32_t address = uint32_t(get_u16(m + 10)) * 512 + get_u16(m + 16);
    // The part of a multi-part fixture follows the name when the datagram has room for it.
    const size_t after_name = 18 + std::strlen(name) + 1;
    // Two bytes must follow the terminator: a four-letter name ends at byte 22, so the part needs
    // a length of at least 25.
    const uint16_t part = length > std::strlen(name) + 20 ? get_u16(m + after_name) : 0;
    if (patch_visualiser_personality(get_u16(m + 12), address, get_u16(m + 14), name, part)) redraw();
}

}  // namespace

// Returns 1 when the socket is open, whoever opened it, and 0 after a failure or while a retry is
// held back.
int wyg_open_socket() {
    std::lock_guard<std::mutex> hold(socket_lock);
    // Looked at again under the lock, since the other thread may have opened it since the caller's
    // check.
    if (link_socket.load() > 0) return 1;
    const uint32_t tick = current_engine_tick();
    // The first try goes through whatever the tick; after that a failure is not repeated on every
    // pass.
    if (opened_once && tick - last_open_tick < reopen_ticks) return 0;
    opened_once = true;
    last_open_tick = tick;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s <= 0) return 0;
    // Stops at the first step that fails. Address reuse has to come before the bind to have
    // effect, and non-blocking mode keeps the engine and GUI threads from hanging on a read.
    if (!enable_socket_reuse(s) || !bind_socket(s, 0, wyg_link_port) || !enable_socket_broadcast(s) ||
        !set_socket_nonblocking(s) || !set_socket_buffer_sizes(s)) {
        socket_error_text("Wyg socket");
        close_socket(s);
        return 0;
    }
    // The release pairs with the acquire loads, so a thread that sees the descriptor sees a
    // finished socket.
    link_socket.store(s, std::memory_order_release);
    log_printf("Opened Wyg socket");
    return 1;
}

// Tests without the lock first, because the senders come through here on every frame.
int wyg_ensure_socket() { return link_socket.load(std::memory_order_acquire) > 0 ? 1 : wyg_open_socket(); }

void close_wyg_socket() {
    std::lock_guard<std::mutex> hold(socket_lock);
    // The descriptor is taken out before it is closed, so a sender that loads it afterwards finds
    // the link closed.
    int s = link_socket.exchange(0);
    close_socket(s);
    // Lets the next open go ahead without the retry delay.
    opened_once = false;
}

bool wyg_link_is_live() { return link_live.load(std::memory_order_relaxed); }

void wyg_send_dmx(const engine::DmxFrame& frame) {
    engine::EngineState& s = engine::es;
    // The value is shared with the Capture link: it is taken off only when this sender set it.
    static bool wyg_present = false;   // engine thread
    if (!universe_goes_to_wyg(frame.universe_count)) {
        // Clears the flag only on the pass where this sender gives it up, so a flag set by the
        // other link survives.
        if (wyg_present) s.vis_flags &= ~wyg_present_flag;
        wyg_present = false;
        return;
    }
    wyg_present = true;
    s.vis_flags |= wyg_present_flag;
    // The GUI thread's stage opens the socket; without it the engine sends nothing.
    if (link_socket.load(std::memory_order_acquire) <= 0) return;
    const uint8_t* preview = preview_frame(frame);
    // Own address with all host bits set, which is the subnet's broadcast address; the settings
    // are in host order, hence htonl.
    const uint32_t broadcast = htonl(s.settings.own_ip | ~s.settings.subnet_mask);
    uint8_t packet[zovr_wyg_dmx_size];
    for (uint32_t u = 0; u < frame.universe_count && u < max_universes; ++u) {
        const uint32_t flags = engine::engine_universe_flags(u);
        if (!(flags & universe_wyg_output)) continue;
        const uint8_t* levels = (preview ? preview : frame.output) + size_t(u) * zovr_levels;
        if (!due(u, frame.tick, false)) continue;
        build_zovr_wyg_dmx(packet, uint16_t(u), levels);
        // A universe with this mapping bit goes to this computer only and never onto the network.
        if (engine::engine_universe_mapping(u) & 0x1) {
            // If even the loopback send fails, the rest of the frame is given up and not tried
            // universe by universe.
            if (send_to(packet, sizeof packet, htonl(loopback), visualiser_dmx_port) < 0) return;
            continue;
        }
        uint32_t address = broadcast;
        // The unicast address serves only a universe whose normal output is off; otherwise the
        // broadcast stays.
        if (universe_unicast_table[u].first != 0 && !(flags & universe_output_enabled)) address = universe_unicast_table[u].first;
        if (send_to(packet, sizeof packet, address, visualiser_dmx_port) >= 0) continue;
        // When the network send fails, a visualiser on this computer still gets the levels. Only
        // when this fails too is the frame abandoned.
        if (send_to(packet, sizeof packet, htonl(loopback), visualiser_dmx_port) < 0) return;
    }
}

// A source other than 0 takes the preview levels and the preview's change test; 0 takes the live
// output. source and field go into the packet as given. Returns 1 only when a datagram went out.
int vis_link_send_universe(const engine::DmxFrame& frame, uint32_t u, uint32_t address, uint32_t source, uint16_t field) {
    const uint8_t* base = source ? preview_frame(frame) : frame.output;
    if (!base || u >= frame.universe_count || link_socket.load(std::memory_order_acquire) <= 0) return 0;
    if (!due(u, frame.tick, source != 0)) return 0;
    uint8_t packet[zovr_vis_dmx_size];
    build_zovr_vis_dmx(packet, field, source, base + size_t(u) * zovr_levels);
    return send_to(packet, sizeof packet, address, visualiser_dmx_port) > 0 ? 1 : 0;
}

// Sends live levels under a slot number in place of the universe number, and to the link port
// where the universe packets use the visualiser's DMX port.
int vis_link_send_slot_universe(const engine::DmxFrame& frame, uint32_t u, uint32_t address, uint16_t slot) {
    if (u >= frame.universe_count || link_socket.load(std::memory_order_acquire) <= 0) return 0;
    if (!due(u, frame.tick, false)) return 0;
    uint8_t packet[zovr_vis_dmx_size];
    build_zovr_vis_dmx(packet, slot, 0, frame.output + size_t(u) * zovr_levels);
    return send_to(packet, sizeof packet, address, wyg_link_port) > 0 ? 1 : 0;
}

void vis_link_send_frame(const engine::DmxFrame& frame) {
    // A linked peer comes first; the announced visualiser is served only when there is none.
    if (const uint32_t peer = peer_address.load(std::memory_order_relaxed)) {
        if (!wyg_ensure_socket()) return;
        // With the preview on, the peer gets preview levels of all universes, including those it
        // could hear on the network, since the network carries the live ones.
        if (preview_frame(frame)) {
            for (uint32_t u = 0; u < frame.universe_count; ++u) vis_link_send_universe(frame, u, peer, 1, uint16_t(u));
            return;
        }
        for (uint32_t u = 0; u < frame.universe_count; ++u) {
            const uint32_t f = engine::engine_universe_flags(u);
            if ((f & universe_output_enabled) && (f & network_output_bits)) continue;   // the peer hears it there
            vis_link_send_universe(frame, u, peer, 0, uint16_t(u));
        }
        return;
    }
    if (!wyg_link_is_live()) return;
    const uint32_t announcer = announcer_address.load(std::memory_order_relaxed);
    if (!announcer || !wyg_ensure_socket()) return;
    // Source 3 means preview levels, so an announced visualiser hears nothing while the preview is
    // off.
    for (uint32_t u = 0; u < frame.universe_count; ++u) vis_link_send_universe(frame, u, announcer, 3, uint16_t(u));
}

void vis_link_send_interface_frame(const engine::DmxFrame& frame) {
    const uint32_t client = interface_address.load(std::memory_order_relaxed);
    if (!client || !wyg_ensure_socket()) return;
    uint16_t slot = 0;
    // Slots go to the first four flagged universes in order: with 2 and 5 flagged they are slots 0
    // and 1. The slot advances even if the universe is not due, which keeps the numbering steady
    // from frame to frame.
    for (uint32_t u = 0; u < frame.universe_count && slot < 4; ++u)
        if (engine::engine_universe_flags(u) & interface_output_bits) vis_link_send_slot_universe(frame, u, client, slot++);
    // With no universe flagged, the automatic setting sends the first four; numbers past the
    // universe count are turned away by the callee.
    if (slot == 0 && auto_interfaces.load(std::memory_order_relaxed))
        for (uint16_t u = 0; u < 4; ++u) vis_link_send_slot_universe(frame, u, client, u);
}

// Writes levels into the programmer from entries of four bytes starting at byte 16: a channel
// offset in two bytes, then the level. The fourth byte is not read.
void wyg_set_levels(const uint8_t* m, size_t length) {
    if (length < 16) return;
    const uint16_t form = get_u16(m + 10);
    // The sender's count is capped by what arrived: 24 bytes hold two entries, whatever the count
    // says.
    const uint32_t count = std::min<uint32_t>(get_u16(m + 12), uint32_t((length - 16) / 4));
    uint32_t base = 0;
    // The high bit selects a universe and channel instead of a head number. Form 0x8001 with
    // channel 10 gives base 522, and offset 3 then means channel 524.
    if (form & 0x8000) base = uint32_t(form & 0x7fff) * 512 + get_u16(m + 14);
    else if (!(base = channel_of_head(get_u16(m + 14)))) return;   // no such head: the message is ignored
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = m + 16 + 4 * i;
        const uint32_t offset = get_u16(e);
        // Offsets count from 1, so 0 names no channel; without this test it would hit the channel
        // before the base.
        if (offset == 0) continue;
        const uint32_t ch = base + offset - 1;
        if (valid_channel(ch)) set_channel_programmer_value(ch, e[2], nullptr);
    }
    redraw();
}

// Selects or deselects either a list of channels, when the form's high bit is set, or the one head
// given by number.
void wyg_select(const uint8_t* m, size_t length) {
    if (length < 20) return;
    const uint16_t form = get_u16(m + 10);
    const bool on = get_u32(m + 16) != 0;
    auto apply = [on](uint32_t ch) {
        if (!valid_channel(ch)) return;
        if (on) select_head(ch);
        else deselect_head(ch);
    };
    if (form & 0x8000) {
        // Channels are two bytes each from byte 20, so a datagram of 26 bytes yields at most
        // three.
        const uint32_t count = std::min<uint32_t>(get_u16(m + 12), uint32_t((length - 20) / 2));
        for (uint32_t i = 0; i < count; ++i)
            if (const uint16_t c = get_u16(m + 20 + 2 * i)) apply(uint32_t(form & 0x7fff) * 512 + c);
    } else if (const uint32_t ch = channel_of_head(get_u16(m + 14))) {
        apply(ch);
    }
    redraw();
}

// The first character chooses the action. Commands that are unknown or could not be carried out
// return before the redraw.
void wyg_command(uint32_t length, const char* text) {
    if (length == 0 || !text) return;
    switch (text[0]) {
    case ' ': clear_programmer(0, true); break;
    case '!': for_each_listed_head(length, text, [](uint32_t ch) { remove_head_from_programmer(ch, 0); }); break;
    case '#': for_each_listed_head(length, text, [](uint32_t ch) { deselect_head(ch); }); break;
    case '$': for_each_listed_head(length, text, [](uint32_t ch) { select_head(ch); }); break;
    case '"': deselect_all_heads(); break;
    case 'A': {
        // Takes the lowest free group from 1 to 5000; n ends at 5001 when all are taken, which the
        // next test catches.
        uint32_t n = 1;
        while (n <= 5000 && group_table[n]) ++n;
        if (n > 5000 || !record_group_from_selection(n)) return;   // no free group: nothing to redraw
        if (Group* g = group_table[n]) {
            char name[16] = {};
            // The name starts at the fifth byte and ends at a zero, at the end of the text or
            // after 15 characters.
            for (uint32_t i = 0; i < 15 && 4 + i < length && text[4 + i]; ++i) name[i] = text[4 + i];
            std::snprintf(g->name, sizeof g->name, "%s", name);
        }
        break;
    }
    default: return;
    }
    redraw();
}

// Patches the heads listed in the show folder's check file. Returns 1 only if every usable line
// could be patched, and 0 also when no universe is set or the file is missing.
int wyg_check_patch() {
    if (!show_universe_goes_to_wyg()) {
        post_command_line_message("No universes set to Wyg", true);
        return 0;
    }
    const std::string path = std::string(show_dir_path()) + "/wygpatch.csv";
    FILE* f = fopen_utf8(path.c_str(), "r");
    if (!f) {
        post_command_line_message("No patch check file", true);
        log_printf("No patch check file");
        return 0;
    }
    // Held for the length of the read and put back to 0 below; a new early return in between would
    // have to do the same.
    set_activity_holdoff(300);
    bool all = true;
    int count = 0;
    char line[1001];
    while (std::fgets(line, sizeof line, f)) {
        int universe = 0, channel = 0, mode = 0, head = 0, extra = 0;
        char name[256] = {};
        // The head-type name runs to the line's end: head-type names may hold blanks.
        if (std::sscanf(line, "%i,%i,%i,%i,%i,%255[^\r\n]", &universe, &channel, &mode, &head, &extra, name) < 6) continue;
        // Universe and channel count from 1 in the file: universe 2, channel 10 becomes address
        // 522. Lines with a zero or negative number here are passed over and do not count as
        // failures.
        if (universe <= 0 || channel <= 0 || mode == 0 || head <= 0 || !name[0]) continue;
        if (!patch_visualiser_personality(uint32_t(head), uint32_t(universe - 1) * 512 + uint32_t(channel), uint32_t(mode), name,
                                          uint16_t(extra)))
            all = false;
        // Failed lines are counted too and the loop goes on, so one bad head does not stop the
        // others. A failure silences the progress text and the final message.
        ++count;
        if (all && count % 20 == 0) post_command_line_message(("Check patch " + std::to_string(count)).c_str(), false);
    }
    std::fclose(f);
    set_activity_holdoff(0);
    if (all) post_command_line_message(("Patch checked ok " + std::to_string(count) + " heads").c_str(), false);
    redraw();
    return all ? 1 : 0;
}

void wyg_patch_check_message(const uint8_t* m, size_t length) {
    if (length < 12) return;
    const uint16_t flags = get_u16(m + 10);
    // Removal is tested first, so a message with both bits set deletes the file and checks
    // nothing.
    if (flags & 2) {
        std::remove((std::string(show_dir_path()) + "/wygpatch.csv").c_str());
    } else if (flags & 1) {
        wyg_check_patch();
    } else {
        post_command_line_message("Patch check failed xfer", true);
        log_printf("Patch check failed xfer");
    }
}

// Sorts one datagram by type. The handlers check their own minimum length, because the type alone
// does not promise the fields they read.
void wyg_handle_datagram(const uint8_t* m, size_t length, uint32_t source) {
    const uint16_t type = zovr_packet_type(m, length);
    if (type == 0) return;
    // Everything here changes the show or where the console sends: only from peers the operator
    // set up (the remote allow list and the console's session and sync peers).
    if (!remote_source_trusted(source)) {
        log_refused_peer(source, "Wyg link");
        return;
    }
    if (type == zovr_type_keep_alive) {
        // Bytes 32 and 33 hold the session number, hence the minimum of 34.
        if (!net_session_configured() || length < 34) return;
        // Only noted here; wyg_link_tick decides whether it is recent and of the right session. It
        // is taken before the universe test below, so announcements count even when no universe
        // goes to Wyg.
        announcement = {true, current_engine_tick(), get_u16(m + 32), source};
        return;
    }
    if (!show_universe_goes_to_wyg()) return;
    switch (type) {
    case 2: wyg_patch_head(m, length); break;
    // The companion re-sends a universe's patch: its heads may be moved or patched over.
    case 3:
        if (length >= 12) {
            mark_universe_heads_replaceable(get_u16(m + 10));
            redraw();
        }
        break;
    case 4:
        if (length >= 14) {
            // The text length is capped by the bytes that arrived, and the string copy adds the
            // terminator the datagram may lack.
            const uint32_t n = std::min<uint32_t>(get_u16(m + 12), uint32_t(length - 14));
            const std::string text(reinterpret_cast<const char*>(m + 14), n);
            wyg_command(n, text.c_str());
        }
        break;
    case 5: wyg_set_levels(m, length); break;
    case 6: wyg_select(m, length); break;
    case 7: wyg_patch_check_message(m, length); break;
    default: break;
    }
}

void wyg_receive() {
    const int s = link_socket.load(std::memory_order_acquire);
    if (s <= 0) return;
    uint8_t buffer[zovr_datagram_limit];
    // Bounded: a flood never holds the base task.
    for (int i = 0; i < 200; ++i) {
        uint32_t source = 0;
        const int n = receive_datagram(s, buffer, sizeof buffer, &source, nullptr);
        // The socket does not block, so an empty queue also ends the pass here. Anything beyond
        // 200 datagrams waits for the next tick.
        if (n < 0) return;
        wyg_handle_datagram(buffer, size_t(n), source);
    }
}

namespace {
// Engine thread: the last levels received for each universe of the output frame, laid over it at
// every step (the walk may write the console's own resting levels in between).
std::vector<uint8_t> received_levels;
// Marks the universes that have had levels, so the others keep the console's own output instead of
// zeros.
std::vector<bool> received_universes;
}  // namespace

// Reads the followed console's levels and lays them over the given output. Without a followed
// console it leaves the socket alone, since wyg_receive reads it then.
void vis_link_read_dmx(uint8_t* output) {
    const uint32_t followed = followed_address.load(std::memory_order_relaxed);
    const int s = link_socket.load(std::memory_order_acquire);
    engine::EngineState& e = engine::es;
    if (!followed) {
        // Forgets the held levels, so following again starts clean: the size no longer matches and
        // both tables are rebuilt below.
        received_universes.clear();
        return;
    }
    if (!output) return;
    // A changed universe count drops all that was received, because the tables are indexed by
    // universe.
    if (received_universes.size() != e.universe_count) {
        received_universes.assign(e.universe_count, false);
        received_levels.assign(size_t(e.universe_count) * 512, 0);
    }
    uint8_t buffer[zovr_datagram_limit];
    // A closed socket skips the reading but not the overlay below, so the last levels stay up.
    for (int i = 0; s > 0 && i < 200; ++i) {
        uint32_t source = 0;
        const int n = receive_datagram(s, buffer, sizeof buffer, &source, nullptr);
        if (n < 0) break;
        // Levels for this console's outputs only from the console it follows.
        if (source != followed || zovr_packet_type(buffer, size_t(n)) != 8 || n < 547) continue;
        // The levels fill bytes 34 to 545, which the length test above covers.
        const uint32_t universe = get_u16(buffer + 10), from = get_u32(buffer + 12);
        // The universe comes from the network and indexes the buffers below, so it must be within
        // this console's count.
        if (universe >= e.universe_count || (from & 2)) continue;
        // Preview levels go straight to the preview buffer and are not held; only live levels are
        // kept for the overlay.
        if (from & 1) {
            if (e.engine_channel_buffers.preview_output) std::memcpy(e.engine_channel_buffers.preview_output + size_t(universe) * 512, buffer + 34, 512);
            continue;
        }
        std::memcpy(received_levels.data() + size_t(universe) * 512, buffer + 34, 512);
        received_universes[universe] = true;
    }
    // Runs on every call, even when nothing arrived, because the frame may have been rewritten
    // since the last one.
    for (uint32_t u = 0; u < e.universe_count; ++u)
        if (received_universes[u]) std::memcpy(output + size_t(u) * 512, received_levels.data() + size_t(u) * 512, 512);
}

// One pass of the GUI side: publishes who is linked, then reads the socket unless the engine is to
// do so.
int wyg_link_tick() {
    const uint32_t tick = current_engine_tick();
    peer_address.store(visualiser_link_ip(), std::memory_order_relaxed);
    interface_address.store(second_visualiser_link_ip(), std::memory_order_relaxed);
    auto_interfaces.store(setup_value(opt_wings_and_interfaces) == auto_dmx_interfaces, std::memory_order_relaxed);
    const uint32_t session_id = setup_value(opt_net_session_id);
    // An announcement lasts 167 ticks after it was last heard. A session number of 0 in the setup
    // accepts any session.
    const bool live = announcement.heard && tick - announcement.tick < announcement_life && net_session_configured() &&
                      announcement.address != 0 && (session_id == 0 || session_id == announcement.session);
    announcer_address.store(live ? announcement.address : 0, std::memory_order_relaxed);
    link_live.store(live, std::memory_order_relaxed);
    // A console showing another one's display takes nothing from the visualisers itself; the
    // engine reads the universes the followed console sends it (vis_link_read_dmx).
    if (remote_target_linked()) {
        // The address is published before the early return, which skips wyg_receive; two readers
        // on one socket would take each other's datagrams.
        followed_address.store(remote_target_ip(), std::memory_order_relaxed);
        wyg_ensure_socket();
        return 0;
    }
    followed_address.store(0, std::memory_order_relaxed);
    // With no universe, session or client in need of the link, the socket is neither opened nor
    // read.
    if (!show_universe_goes_to_wyg() && !net_session_configured() && !peer_address.load() && !interface_address.load())
        return 0;
    if (!wyg_ensure_socket()) return 0;
    wyg_receive();
    return 0;
}

namespace {

// The three senders hold no state; they only adapt the functions above to the engine's interface.
struct WygSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { wyg_send_dmx(frame); }
};
struct VisPeerSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { vis_link_send_frame(frame); }
};
struct InterfaceSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { vis_link_send_interface_frame(frame); }
};

}  // namespace

void install_vis_link_senders() {
    // Static, because the engine is given pointers that must stay valid after this function
    // returns.
    static WygSender wyg;
    static VisPeerSender peer;
    static InterfaceSender interfaces;
    engine::install_dmx_sender(engine::SenderSlot::vis_link, &wyg);
    engine::install_dmx_sender(engine::SenderSlot::vis_peer, &peer);
    engine::install_dmx_sender(engine::SenderSlot::vis_peer2, &interfaces);
}

// Closes the socket and forgets all links. The held levels go at the next vis_link_read_dmx, which
// finds no followed address.
void reset_wyg_link() {
    close_wyg_socket();
    peer_address = 0;
    interface_address = 0;
    followed_address = 0;
    announcer_address = 0;
    link_live = false;
    auto_interfaces = false;
    announcement = {};
}
