/*
 * Keeps one TCP link to a visualiser that speaks CITP and carries patch, selection, gel, snapshot
 * and DMX messages over it. capture_link_tick drives the GUI side: it connects, checks that the
 * peer may be obeyed, and feeds received bytes through capture_take_bytes to
 * capture_handle_message. DMX frames leave from the engine thread through capture_send_dmx. Both
 * threads share the socket in cap, so sends go through send_whole under one mutex, and whoever
 * takes the socket out of cap closes it. State other than the atomics belongs to one thread, which
 * is why an engine-side close is finished in the next tick.
 */
#include "console/media/capture_link.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <netinet/in.h>
#include <poll.h>

#include "console/media/citp_discovery.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/files/fixture_catalogues.h"
#include "core/files/reported_heads.h"
#include "core/files/settings_record.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/window_ids.h"
#include "core/input/shell_state.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/mapped_heads.h"
#include "core/show/patch_window.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/vis_settings_seam.h"
#include "media/src/msex_codec.h"
// Qt last: the core's records have fields named like Qt's "slots" keyword.
#include <QImage>
#include <QPixmap>
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"

using msex::four_cc;

namespace {

constexpr char console_name[] = "Keldwyn Corvane";
constexpr uint32_t retry_ticks = 67;            // 2 s
// Counts calls of capture_listen_and_connect, not ticks. Called from the tick at least 67 ticks
// apart, 33 calls come to 2211 ticks, a little over a minute between tries of the local address.
constexpr int local_retry_calls = 33;
// Size of the name_sent table, and so also the limit on universes: capture_send_dmx sends none
// from index 200 upwards.
constexpr int name_flags = 200;
constexpr uint32_t max_selected_head = 4095;    // Capture's single-head selects
constexpr uint32_t max_patch_head = 65536;
constexpr int selection_chunk = 100;
constexpr uint16_t vis_source_capture = 0x1;
constexpr uint32_t layer_pinf = four_cc("PINF"), layer_sdmx = four_cc("SDMX"), layer_fsel = four_cc("FSEL"),
                   layer_fptc = four_cc("FPTC"), layer_finf = four_cc("FINF"), layer_caex = four_cc("CAEX");

// State of the single link. The engine thread reads the atomics and owns preview_sent_last; the
// buffers, retry times and selection are handled by the GUI side without a lock.
struct CaptureLink {
    // Zero means no link. It is published last on connecting and taken out first on closing, so a
    // non-zero value means the link is set up.
    std::atomic<int> socket{0};
    uint32_t address = 0;
    uint32_t last_attempt = 0;
    bool attempted = false;
    int udp = 0;
    // Starts at 1 so that the first call without a datagram tries the local address at once
    // instead of after a full round.
    int local_countdown = 1;
    bool local_logged = false;   // the local Capture's first try was logged
    bool local_link = false;     // the link is this console's own connection to 127.0.0.1
    // Atomic because capture_connect clears the flags for a new peer while the engine thread reads
    // and sets them.
    std::atomic<bool> name_sent[name_flags] = {};
    bool preview_sent_last = false;   // engine thread
    uint32_t snapshot_icon = 0;
    bool snapshot_pending = false;
    // fill is the number of bytes gathered in receive. expected is the whole message length, or 0
    // while the header is still incomplete.
    size_t fill = 0, expected = 0;
    uint8_t receive[msex::max_peer_message];
    std::vector<uint32_t> last_selection;
    // What the engine thread reads of the GUI's state, refreshed every "vis" pass.
    std::atomic<bool> engine_active{false}, engine_capture_show{false};
    // The engine thread closed the socket; the GUI thread finishes the close.
    std::atomic<bool> closed_by_engine{false};
};
CaptureLink cap;
// Set while a selection or patch from Capture is applied, so that none of it is echoed back.
bool applying_capture_input = false;

// The one send path of both threads: a message goes out whole or not at all.
std::mutex send_mutex;
// full means that not a single byte went out, so the stream is intact and the link can stay.
// failed means the link is no longer usable or the socket has been replaced.
enum class SendResult { sent, full, failed };

SendResult send_whole(int s, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(send_mutex);
    // A close takes the socket out of the link before it takes this lock: a descriptor read
    // before the lock may be closed, or already reused, by now.
    if (cap.socket.load(std::memory_order_acquire) != s) return SendResult::failed;
    size_t done = 0;
    // A message that has begun gets up to 20 waits of 50 ms, about one second in all, before the
    // link is given up. The mutex is held throughout, so the other thread's sends and closes wait
    // as long.
    for (int waits = 0; done < size;) {
        const int n = send_stream(s, data + done, size - done);
        if (n < 0) return SendResult::failed;
        if (n == 0 && done == 0) return SendResult::full;   // dropped; resent later
        done += size_t(n);
        if (done < size) {
            // Part of the message is out: finish it, or the stream would lose its framing.
            if (++waits > 20) return SendResult::failed;
            pollfd p{s, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
    return SendResult::sent;
}

// The number of universes whose flags may be looked up; the limit keeps marked within the flags
// array when more universes are configured.
uint32_t marked_universe_span() { return std::min<uint32_t>(console_settings.universe_count, max_universes); }

// Tells by the file name alone, whatever the folder or letter case, whether the loaded show is a
// capture show. "shows/Capture.SHW" counts as one.
bool capture_show() {
    const char* name = std::strrchr(current_show_name, '/');
    name = name ? name + 1 : current_show_name;
    return strcasecmp(name, "capture.shw") == 0 || strcasecmp(name, "capture.sbk") == 0;
}

bool marked(uint32_t u) { return settings_record_state.universes.flags[u] & universe_capture_link; }

bool ready() { return capture_connected() && capture_link_active(); }

// What arrives on the link is obeyed from a trusted peer, or from the Capture on this computer
// while the operator says it runs here and the link is the console's own connection to it.
bool link_obeyed() {
    return (cap.local_link && capture_local_candidate()) || peer_is_trusted(cap.address);
}
// Modes 1 and 4 send the console's selection out, while capture_handle_message applies incoming
// selections in mode 4 alone. The flag stops a selection being applied from going straight back.
bool selection_mode() { return (vis_patch_mode == 1 || vis_patch_mode == 4) && !applying_capture_input; }

void set_source_flag(bool on) {
    if (on) vis_settings.source_flags |= vis_source_capture;
    else vis_settings.source_flags &= uint16_t(~vis_source_capture);
    engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
}

// The figures are logged before the close, because capture_close sets fill and expected back to
// zero.
void invalid_size() {
    post_command_line_message("Invalid Capture size", true);
    log_printf_plain("Invalid Capture size - bytes %i size %i", int(cap.fill), int(cap.expected));
    capture_close();
}

// Matches only a head's first channel, so a head with many channels gives one answer. 0 means not
// found, which works because channels count from 1.
uint32_t channel_of_head_number(uint32_t n) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->head_number == n && s->head_offset == 0) return s->channel;
    return 0;
}

void apply_selection(const msex::PeerMessage& m, bool select) {
    applying_capture_input = true;
    // A complete selection replaces what was selected, while a partial one adds to it. A
    // deselection with no heads listed means all of them.
    if (select && m.complete) deselect_all_heads();
    if (!select && m.count == 0) deselect_all_heads();
    for (int i = 0; i < m.count; ++i) {
        if (const uint32_t ch = channel_of_head_number(m.item(i))) {
            if (select) select_head(ch);
            else deselect_head(ch);
        }
    }
    applying_capture_input = false;
    // The list is rebuilt from the real selection, so capture_check_selection finds no difference.
    // The applying flag alone would not do, as it is already off when that check runs.
    cap.last_selection.clear();   // the next check sends nothing back of what was applied
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) cap.last_selection.push_back(s->channel);
    request_data_windows_redraw();
}

// Capture's levels are the output: a channel of attribute 16 carries its patch offset there, which
// is taken off again (unless the "Visualiser" setting leaves patch offsets out of the output).
uint8_t level_without_patch_offset(const ChannelSlot& s, uint8_t level) {
    constexpr uint32_t offset_attribute = 16, offset_mode = 16, no_patch_offsets = 0x8;
    if (s.attribute != offset_attribute || s.curve != offset_mode || !(s.patch_flags & patch_curve_set) ||
        (setup_value(opt_visualiser) & no_patch_offsets))
        return level;
    // The offset is the signed high part of low_level: 5120 / 256 = 20, so level 50 becomes 30 and
    // level 10 is held at 0. A negative offset raises the level again.
    const int offset = int16_t(s.low_level) / 256;
    return uint8_t(std::clamp(int(level) - offset, 0, 255));
}

void apply_levels(const msex::PeerMessage& m) {
    for (int k = 0; k < m.count; ++k) {
        // Universe and channel count from 0 in the message, console channels from 1: universe 1,
        // channel 0 is channel 513.
        const uint32_t ch = uint32_t(m.universe) * 512 + m.channel + 1 + uint32_t(k);
        ChannelSlot* s = slot_of(ch);
        if (!s) continue;
        // The offset comes off before the inversion is undone, as it was part of the output level.
        // For an inverted channel, a level of 200 with no offset is stored as 55.
        const uint8_t level = level_without_patch_offset(*s, m.data[k]);
        set_channel_programmer_value(ch, (s->patch_flags & patch_inverted) ? uint8_t(255 - level) : level, nullptr);
    }
}

void apply_fixture_list(const uint8_t* message, size_t length) {
    msex::FixtureList list;
    msex::read_fixture_list(message, length, &list);
    if (list.complete) console_settings.visualiser |= 0x1;   // "Auto insert into Visualiser"
    for (const msex::ListedFixture& f : list.fixtures) {
        const uint32_t ch = uint32_t(f.universe) * 512 + f.channel + 1;
        // The whole fixture has to fit: its last channel is ch + channel_count - 1, so 4 channels
        // starting at 510 end at 513. An entry that does not fit is skipped and the rest are still
        // taken.
        if (!valid_channel(ch) || ch + f.channel_count - 1 > patch_channel_count()) continue;
        ChannelSlot* s = slot_of(ch);
        // Patching happens just for a complete list and an empty channel, so an existing head is
        // never replaced. Partial lists move layout items that already exist and create none.
        if (list.complete && f.patched && !s->personality) patch_capture_personality(next_free_head_number(1), ch, f.channel_count, f.make.c_str(), f.model.c_str());
        LayoutItem* item = find_head_layout_item(ch);
        if (!item && list.complete && s->personality) item = find_layout_item(create_head_layout_item(ch));
        if (!item) continue;
        constexpr double degrees = 57.29577951308232;
        // Rotations arrive in radians and the layout works in degrees: 1.5708 times 57.2958 is
        // about 90.
        set_layout_item_position(item, f.position[0], f.position[1], f.position[2], float(f.rotation[0] * degrees),
                                 float(f.rotation[1] * degrees), float(f.rotation[2] * degrees));
        patch_changed = 1;
        request_window_redraw(window_patch);   // the layout view
    }
}

void show_live_image(const msex::PeerMessage& m) {
    log_printf_plain("Got live view image for icon %08lx", static_cast<unsigned long>(cap.snapshot_icon));
    if (!cap.snapshot_pending) return;
    // Cleared before decoding, so one request takes one image at most. If the picture cannot be
    // read, the old icon stays and a new request is needed.
    cap.snapshot_pending = false;
    QImage image;
    if (!image.loadFromData(m.data, int(m.data_size), "jpeg")) return;
    IconEntry* e = touch_icon_cache_entry(cap.snapshot_icon);
    if (!e) return;
    const QPixmap pixmap = QPixmap::fromImage(image);
    e->icon = QIcon(pixmap);
    e->selected_icon = QIcon(pixmap);
    e->loaded_from_picture = true;
    // Kept with the show like the visualiser's own snapshots, and shown at once.
    write_picture_icon(cap.snapshot_icon, image);
    request_all_windows_redraw();
}

// Runs a builder on a scratch buffer and passes the result to capture_send, which fills in the
// header with the given layer and code. A builder that returns 0 sends nothing. The buffer is kept
// per thread, so calls from different threads do not overwrite each other.
template <typename Build>
int send_built(Build build, uint32_t layer, uint32_t code) {
    static thread_local uint8_t buffer[2048];
    const size_t n = build(buffer, sizeof buffer);
    return n ? capture_send(buffer, n, layer, code) : 0;
}

}  // namespace

// Covers the first three universes without looking at the settings; capture_send_dmx asks this
// just while a capture show is loaded.
bool capture_universe_marked(uint32_t universe) { return universe < 3; }

bool capture_link_active() {
    if (capture_show()) return true;
    for (uint32_t u = 0; u < marked_universe_span(); ++u)
        if (marked(u)) return true;
    return false;
}

// Narrower than capture_link_active: a marked universe must also have the same-PC bit in its
// mapping word. link_obeyed uses this too, so clearing the bit also affects a local link that is
// already up.
bool capture_local_candidate() {
    if (capture_show()) return true;
    for (uint32_t u = 0; u < marked_universe_span(); ++u)
        if (marked(u) && (settings_record_state.universes.second[u] & 0x1)) return true;   // mapping word: same PC
    return false;
}

bool capture_connected() { return cap.socket.load(std::memory_order_acquire) > 0; }

int capture_connect(uint32_t address, uint16_t port) {
    // A new peer has not seen any universe names, so each universe is named again before its first
    // levels.
    for (auto& f : cap.name_sent) f = false;
    const uint32_t a = ntohl(address);
    log_printf_plain("Trying to connect CITP to %i.%i.%i.%i", int(a >> 24), int(a >> 16 & 255), int(a >> 8 & 255), int(a & 255));
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s || connect_ipv4(s, address, port, 2000) != 0) {
        if (s) close_socket(s);
        log_printf_plain("CITP connect failed");
        return 0;
    }
    log_printf_plain("CITP connected ok");
    set_socket_nonblocking(s);
    // Address and receive state are set before the socket is stored, since from that moment the
    // link counts as connected.
    cap.address = address;
    cap.local_link = false;
    cap.fill = cap.expected = 0;
    cap.socket.store(s, std::memory_order_release);
    // The name can be sent only after the store above: send_whole refuses a socket that is not the
    // one in cap.
    send_built([](uint8_t* b, size_t c) { return msex::build_peer_name(b, c, console_name); }, layer_pinf, four_cc("PNam"));
    set_source_flag(true);
    // Asked again instead of returning 1, because a failed send of the name has already closed the
    // link.
    return capture_connected() ? 1 : 0;
}

// One attempt at finding a peer, without waiting for a broadcast. It opens the UDP socket on first
// use, reads at most one datagram, and tries the local address when none was waiting. Returns 1
// when a link was made.
int capture_listen_and_connect() {
    if (!cap.udp) {
        cap.udp = create_socket(AF_INET, SOCK_DGRAM, 0);
        if (!cap.udp) return 0;
        enable_socket_reuse(cap.udp);
        enable_socket_broadcast(cap.udp);
        set_socket_nonblocking(cap.udp);
        if (!bind_socket(cap.udp, INADDR_ANY, capture_broadcast_port)) {
            close_socket(cap.udp);
            return 0;
        }
        log_printf_plain("CITP : Opened broadcast socket");
    }
    uint8_t datagram[1000];
    uint32_t source = 0;
    const int n = receive_datagram(cap.udp, datagram, sizeof datagram, &source, nullptr);
    // Whatever datagram arrives decides this call: a foreign or refused one returns 0, and the
    // local countdown does not move.
    if (n >= 0) {
        const uint32_t a = ntohl(source);
        log_printf_plain("CITP : Received broadcast from %i.%i.%i.%i", int(a >> 24), int(a >> 16 & 255), int(a >> 8 & 255),
                   int(a & 255));
        if (n < 4 || std::memcmp(datagram, "CITP", 4) != 0) return 0;
        // Only a sender the console trusts is followed; anyone else on the network could
        // otherwise take over the patch and selection.
        if (!peer_is_trusted(source)) {
            log_refused_peer(source, "Capture link");
            return 0;
        }
        return capture_connect(source, capture_tcp_port);
    }
    // The countdown runs even while the local address is no candidate, so it may already be below
    // zero when the operator enables it and the next quiet call tries at once.
    if (--cap.local_countdown <= 0 && capture_local_candidate()) {
        cap.local_countdown = local_retry_calls;
        // The operator's "Capture on this computer" (or a capture show) stands for the trust
        // registry here: only this computer's Capture port is tried.
        if (!cap.local_logged)
            log_printf_plain("CITP : Capture on this computer: trying 127.0.0.1:%i without the trust list",
                             int(capture_tcp_port));
        cap.local_logged = true;
        const int connected = capture_connect(htonl(INADDR_LOOPBACK), capture_tcp_port);
        // Set after the call because capture_connect clears it. link_obeyed depends on it to tell
        // this connection from one made by broadcast.
        cap.local_link = connected == 1;
        return connected;
    }
    return 0;
}

// Completes the header in place and sends the message. A failure runs capture_close, which touches
// the receive state and retry times, so the engine thread goes through send_whole and its own
// close instead. A full send buffer returns 0 and leaves the link open.
int capture_send(uint8_t* message, size_t size, uint32_t layer, uint32_t code) {
    const int s = cap.socket.load(std::memory_order_acquire);
    if (s <= 0 || size < msex::peer_header_size) return 0;
    msex::Writer w(message, size);
    msex::begin_peer_message(w, layer, code);
    // The total size goes into bytes 8 to 11, lowest byte first: 300 becomes 2C 01 00 00 in hex.
    for (int i = 0; i < 4; ++i) message[8 + i] = uint8_t(uint32_t(size) >> (8 * i));
    const SendResult r = send_whole(s, message, size);
    if (r == SendResult::failed) capture_close();
    return r == SendResult::sent ? 1 : 0;
}

// Follows a change already made on the console: it reads the head's selection flag afterwards to
// choose between the two messages. A negative number means that everything was deselected.
void capture_select_hook(int32_t head_number) {
    if (head_number < 0) return send_capture_deselect(-1);
    const uint32_t ch = channel_of_head_number(uint32_t(head_number));
    ChannelSlot* s = slot_of(ch);
    if (s && (s->selection_flags & SEL_SELECTED)) capture_select_head(uint32_t(head_number));
    else send_capture_deselect(head_number);
}

void capture_close() {
    // The exchange lets one caller alone receive the socket, so two closes cannot both close the
    // same descriptor. Taking the lock afterwards waits for a send in progress.
    int s = cap.socket.exchange(0, std::memory_order_acq_rel);
    if (s > 0) {
        std::lock_guard<std::mutex> lock(send_mutex);
        close_socket(s);
        set_source_flag(false);
    }
    cap.fill = cap.expected = 0;
    // Closing also starts the retry wait, even if no link was open.
    cap.last_attempt = current_engine_tick();
    cap.attempted = true;
}

void request_capture_link_reopen() {
    capture_close();
    cap.attempted = false;   // no retry wait: the operator just asked for it
    cap.local_countdown = 1;
}

// Names a universe once per connection, counting from 1 for the reader. The flag is set only after
// the whole message went out, so a dropped name is tried again with the next levels.
int capture_send_universe_name(uint32_t universe) {
    const int s = cap.socket.load(std::memory_order_acquire);
    if (s <= 0 || universe >= name_flags) return 0;
    static uint8_t message[96];
    char name[64];
    std::snprintf(name, sizeof name, "%s U%i", console_name, int(universe + 1));
    const size_t n = msex::build_universe_name(message, sizeof message, uint8_t(universe), name);
    if (!n || send_whole(s, message, n) != SendResult::sent) return 0;
    cap.name_sent[universe] = true;
    return 1;
}

void send_capture_deselect(int32_t head_number) {
    if (!ready() || !selection_mode()) return;
    if (head_number < 0) {
        // Deselecting all has no message of its own here: it goes out as a complete selection that
        // lists just head 0.
        const uint16_t none = 0;
        send_built([&](uint8_t* b, size_t c) { return msex::build_selection(b, c, true, &none, 1); }, layer_fsel,
                   four_cc("Sele"));
        return;
    }
    if (uint32_t(head_number) > max_selected_head) return;
    const uint16_t head = uint16_t(head_number);
    send_built([&](uint8_t* b, size_t c) { return msex::build_deselection(b, c, &head, 1); }, layer_fsel, four_cc("DeSe"));
}

void capture_select_head(uint32_t head_number) {
    if (!ready() || !selection_mode() || head_number > max_selected_head) return;
    const uint16_t head = uint16_t(head_number);
    // An ordinary head is sent as a partial selection and adds to the peer's. Head 0 is marked
    // complete, the same form that send_capture_deselect uses for none.
    send_built([&](uint8_t* b, size_t c) { return msex::build_selection(b, c, head == 0, &head, 1); }, layer_fsel,
               four_cc("Sele"));
}

// Sends the selection in pieces of 100 heads, of which the first replaces the peer's selection and
// the others add to it. 250 heads go out as 100, 100 and 50. An empty selection sends nothing.
void capture_send_selection() {
    if (!ready() || !selection_mode()) return;
    uint16_t heads[selection_chunk];
    int n = 0;
    bool first = true;
    const auto flush = [&] {
        send_built([&](uint8_t* b, size_t c) { return msex::build_selection(b, c, first, heads, uint16_t(n)); },
                   layer_fsel, four_cc("Sele"));
        first = false;
        n = 0;
    };
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        // A head is listed once by its base channel; its other channels and the excluded ones are
        // passed over.
        if (head_base_channel(s->channel) != s->channel || (s->selection_flags & SEL_EXCLUDED)) continue;
        heads[n++] = uint16_t(s->head_number);
        if (n == selection_chunk) flush();
    }
    if (n) flush();
}

void capture_check_selection() {
    std::vector<uint32_t> now;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) now.push_back(s->channel);
    if (now == cap.last_selection) return;
    // Remembered whether or not the send gets through, so a selection made without a link is not
    // sent by this check once the link is up.
    cap.last_selection = std::move(now);
    capture_send_selection();
}

// The head number is read from the slot, so this has to be called while the channel still carries
// its old patch.
void capture_send_unpatch(uint32_t channel) {
    if (!ready()) return;
    ChannelSlot* s = slot_of(channel);
    if (!s || s->head_number > max_patch_head) return;
    const uint16_t head = uint16_t(s->head_number);
    send_built([&](uint8_t* b, size_t c) { return msex::build_unpatch(b, c, head); }, layer_fptc, four_cc("UPtc"));
}

void send_capture_patch(uint32_t channel) {
    if (!ready()) return;
    ChannelSlot* s = slot_of(channel);
    if (!s || !s->personality) return;
    // The caller may pass any channel of a head; the patch message describes the head from its
    // base channel.
    const uint32_t start = head_base_channel(channel);
    ChannelSlot* head = slot_of(start);
    if (!head || head->head_number > max_patch_head || start > 65535) return;
    const Personality* p = head->personality;
    // The head index names the fixture as Capture knows it; a dimmer by its channel name.
    char indexed_make[50] = "", indexed_model[50] = "", name[sizeof head->text + 1];
    // The text field may fill its whole array without an end mark, so the copy is bounded by the
    // field size and has one byte more for the terminator.
    std::snprintf(name, sizeof name, "%.*s", int(sizeof head->text), head->text);
    const bool indexed = capture_names_for_head_file(personality_file_name(p), name, indexed_make, indexed_model) &&
                         indexed_make[0];
    // Make and model come from the head index first, then from the personality, and are "unknown"
    // when both are empty. Each falls back on its own, except that an indexed make brings the
    // indexed model with it.
    const char* make = indexed ? indexed_make : p->capture_make[0] ? p->capture_make : "unknown";
    const char* model = indexed ? indexed_model : p->capture_name[0] ? p->capture_name : "unknown";
    send_built(
        [&](uint8_t* b, size_t c) {
            // Channels are split into universe and offset from 0: start 513 gives universe 1,
            // offset 0. The limit of 65535 on start keeps the universe at 127 or below, within its
            // byte.
            return msex::build_patch(b, c, uint16_t(head->head_number), uint8_t((start - 1) / 512), uint16_t((start - 1) % 512),
                                     p->channel_count, make, model);
        },
        layer_fptc, four_cc("Ptch"));
}

void capture_request_frames() {
    if (!ready()) return;
    // A capture show counts its first universes as marked.
    bool any = capture_show();
    for (uint32_t u = 0; u < marked_universe_span() && !any; ++u) any = marked(u);
    if (!any) return;
    send_built([](uint8_t* b, size_t c) { return msex::build_frame_request(b, c); }, layer_finf, four_cc("SFra"));
}

void capture_enter_show() {
    if (!ready()) return;
    const std::string path = current_show_name;
    send_built([&](uint8_t* b, size_t c) { return msex::build_enter_show(b, c, path); }, layer_caex, msex::caex_enter_show);
    log_printf_plain("Enter show");
}

// The show is entered before the list is requested, so the peer gets the show's path first.
void capture_request_fixture_list() {
    if (!ready()) return;
    capture_enter_show();
    send_built([](uint8_t* b, size_t c) { return msex::build_caex_request(b, c, msex::caex_fixture_list_request); },
               layer_caex, msex::caex_fixture_list_request);
    log_printf_plain("Requesting patch xyz");
}

void capture_request_patch() {
    if (!ready()) return;
    send_built([](uint8_t* b, size_t c) { return msex::build_patch_request(b, c); }, layer_fptc, four_cc("SPtc"));
    capture_request_frames();
    capture_request_fixture_list();
}

// First of three steps: the status reply leads capture_handle_message to ask for the image, and
// show_live_image stores that under snapshot_icon. A second request before the image arrives
// replaces the icon number, so the picture goes to the later one.
int capture_request_snapshot(uint32_t icon_id) {
    if (!ready()) return 0;
    cap.snapshot_icon = icon_id;
    cap.snapshot_pending = true;
    const int sent = send_built(
        [](uint8_t* b, size_t c) { return msex::build_caex_request(b, c, msex::caex_live_status_request); }, layer_caex,
        msex::caex_live_status_request);
    log_printf_plain("Requesting snapshot %8lx", static_cast<unsigned long>(icon_id));
    return sent;
}

void capture_request_live_image(const uint8_t* status, size_t length) {
    // The camera block is copied from byte 29 of the status message, so the message has to reach
    // to the end of that block.
    if (!ready() || length < 29 + msex::caex_camera_size) return;
    send_built([&](uint8_t* b, size_t c) { return msex::build_live_image_request(b, c, status + 29); }, layer_caex,
               msex::caex_live_image_request);
}

// The gel applies to each channel of the head, or to its single channel if it has no personality.
// An unknown head number changes nothing.
void capture_set_frame_name(uint32_t head_number, const char* name) {
    const uint32_t ch = channel_of_head_number(head_number);
    if (!ch) return;
    const uint16_t gel = parse_gel_number(name);
    const uint32_t n = slot_of(ch)->personality ? slot_of(ch)->personality->channel_count : 1;
    for (uint32_t k = 0; k < n; ++k)
        if (ChannelSlot* s = slot_of(ch + k)) s->gel = gel;
}

// Runs for each engine frame and sends the marked universes, from the preview output while that is
// on and otherwise from the frame. It reads the GUI's state through the atomics in cap, because
// walking the show settings here would race with the GUI thread.
void capture_send_dmx(const engine::DmxFrame& frame) {
    const int s = cap.socket.load(std::memory_order_acquire);
    if (s <= 0 || frame.universe_count == 0 || !cap.engine_active.load(std::memory_order_acquire)) return;
    const engine::EngineState& es = engine::es;
    const uint8_t* preview = (es.vis_flags & 0x2) && es.engine_channel_buffers.preview_output ? es.engine_channel_buffers.preview_output : nullptr;
    static uint8_t message[542];
    const bool show = cap.engine_capture_show.load(std::memory_order_acquire);
    const uint32_t count = std::min<uint32_t>(frame.universe_count, name_flags);
    for (uint32_t u = 0; u < count; ++u) {
        if (!(engine::engine_universe_flags(u) & universe_capture_link) && !(show && capture_universe_marked(u))) continue;
        uint8_t blind = preview ? 1 : 0;
        if (!preview && cap.preview_sent_last) blind = 1;   // once, after preview output ends
        const bool changed = preview ? engine::preview_universe_changed(u) : engine::universe_output_changed(u);
        // An unchanged universe is still sent once in 33 ticks, at a tick set by its number so
        // that the load is spread out. Universe 40 has remainder 7 and goes out at ticks 7, 40, 73
        // and so on.
        if (!changed && u % 33 != frame.tick % 33) continue;
        if (!cap.name_sent[u] && !capture_send_universe_name(u)) return;
        const uint8_t* levels = (preview ? preview : frame.output) + size_t(u) * 512;
        const size_t n = msex::build_channel_block(message, sizeof message, blind, uint8_t(u), levels);
        const SendResult r = send_whole(s, message, n);
        // With the send buffer full the remaining universes are left out of this frame as well, so
        // the engine does not wait for a slow peer.
        if (r == SendResult::full) return;
        if (r == SendResult::failed) {
            log_printf_plain("Closed CITP socket %i", s);
            int own = s;
            // Succeeds only if the GUI thread has not already taken or replaced the socket. The
            // source flag and receive state are left to capture_link_tick, told by
            // closed_by_engine.
            if (cap.socket.compare_exchange_strong(own, 0)) {
                std::lock_guard<std::mutex> lock(send_mutex);
                close_socket(own);
                cap.closed_by_engine = true;
            }
            return;
        }
        cap.preview_sent_last = preview != nullptr;
    }
}

// Acts on one whole message. Patch, selection and fixture lists change the show in mode 4 alone;
// levels, frame names, patch requests and snapshots are handled in each mode. A reply sent from
// here may close the link, which the caller checks for.
void capture_handle_message(const uint8_t* message, size_t length) {
    const msex::PeerMessage m = msex::read_peer_message(message, length);
    using K = msex::PeerMessage::Kind;
    const bool apply = vis_patch_mode == 4;
    if (length >= msex::peer_header_size && std::memcmp(message + 16, "CAEX", 4) == 0) log_printf_plain("Got CAEX");
    switch (m.kind) {
    case K::patch_request:
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            if (s->head_offset == 0) send_capture_patch(s->channel);
        break;
    case K::patch:
        if (apply) {
            // The same conversion as for levels: universe 2, channel 9 in the message is console
            // channel 2 * 512 + 9 + 1 = 1034.
            const uint32_t ch = uint32_t(m.universe) * 512 + m.channel + 1;
            if (!valid_channel(ch)) break;
            applying_capture_input = true;
            patch_capture_personality(m.head, ch, m.channel_count, m.make.c_str(), m.model.c_str());
            applying_capture_input = false;
        }
        break;
    case K::select:
    case K::deselect:
        if (apply) apply_selection(m, m.kind == K::select);
        break;
    case K::frame_names:
        capture_set_frame_name(m.head, m.frame_name.c_str());
        break;
    case K::channel_block:
        apply_levels(m);
        break;
    case K::live_status:
        if (m.available) {
            log_printf_plain("Got live view status message, requesting image");
            capture_request_live_image(message, length);
        }
        break;
    case K::live_image:
        show_live_image(m);
        break;
    case K::fixture_list:
        if (apply) apply_fixture_list(message, length);
        break;
    case K::none:
        break;
    }
}

// Cuts the byte stream into messages, whatever pieces it arrives in: first the header, then the
// rest up to the length it states. Several messages in one piece are handled in turn. Returns
// false once the link is gone and the remaining bytes no longer matter.
bool capture_take_bytes(const uint8_t* data, size_t length) {
    while (length > 0) {
        const size_t want = cap.expected ? cap.expected : msex::peer_header_size;
        const size_t take = std::min(length, want - cap.fill);
        std::memcpy(cap.receive + cap.fill, data, take);
        cap.fill += take;
        data += take;
        length -= take;
        if (cap.fill < want) break;
        if (!cap.expected) {
            msex::Header h;
            uint32_t code = 0;
            // The copy above has no limit of its own for a message body, so it depends on this
            // check to refuse lengths that do not fit cap.receive.
            if (msex::check_peer_header(cap.receive, cap.fill, &h, &code) != msex::HeaderCheck::ok) {
                // Read from the raw bytes just for the message in invalid_size, since the refused
                // header gives no length to rely on.
                cap.expected = uint32_t(cap.receive[8]) | uint32_t(cap.receive[9]) << 8 |
                                uint32_t(cap.receive[10]) << 16 | uint32_t(cap.receive[11]) << 24;
                invalid_size();
                return false;
            }
            cap.expected = h.length;
            // A message that consists of the header alone is already complete here and is handled
            // without waiting for more bytes.
            if (cap.fill < cap.expected) continue;
        }
        const size_t size = cap.expected;
        // Reset before the message is handled, so the parser is ready for the next header whatever
        // the handler does to the link.
        cap.fill = cap.expected = 0;
        const int socket = cap.socket.load(std::memory_order_acquire);
        capture_handle_message(cap.receive, size);
        if (cap.socket.load(std::memory_order_acquire) != socket) return false;   // closed by a send
    }
    return true;
}

// One GUI pass over the link. Returns 1 when the link is up and everything waiting has been read,
// and 0 when there is no link or it was lost on the way.
int capture_link_tick() {
    // Refreshed before the early returns below, so the engine thread learns of a changed show or
    // setting even while nothing is connected.
    cap.engine_capture_show = capture_show();
    cap.engine_active = capture_link_active();
    // Does the part of capture_close that the engine thread left undone; the socket itself is
    // already closed.
    if (cap.closed_by_engine.exchange(false)) {
        set_source_flag(false);
        cap.fill = cap.expected = 0;
        cap.last_attempt = current_engine_tick();
        cap.attempted = true;
    }
    if (!capture_connected()) {
        if (!capture_link_active()) return 0;
        const uint32_t now = current_engine_tick();
        // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10
        // is 16 ticks. The wait is skipped after request_capture_link_reopen, which clears
        // attempted.
        if (cap.attempted && now - cap.last_attempt < retry_ticks) return 0;
        // Listening for broadcasts is skipped in a pass where citp_offer_visualisers returns 1.
        if (citp_offer_visualisers() != 1) capture_listen_and_connect();
        cap.last_attempt = now;
        cap.attempted = true;
        if (!capture_connected()) return 0;
    }
    // A peer no longer trusted (or the local Capture no longer said to run here) is dropped.
    if (!link_obeyed()) {
        log_refused_peer(cap.address, "Capture link");
        capture_close();
        return 0;
    }
    uint8_t chunk[8192];
    for (;;) {
        // Loaded again for each read, as the engine thread may have closed the link since the last
        // one.
        const int s = cap.socket.load(std::memory_order_acquire);
        if (s <= 0) return 0;
        const int n = receive_stream(s, chunk, sizeof chunk);
        if (n == receive_would_block) return 1;
        if (n <= 0) {
            capture_close();
            return 0;
        }
        if (!capture_take_bytes(chunk, size_t(n))) return 0;
    }
}

namespace {
struct CaptureSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { capture_send_dmx(frame); }
};
}  // namespace

void install_capture_sender() {
    // Static because the engine is given its address, which has to stay valid after this function
    // returns.
    static CaptureSender sender;
    engine::install_dmx_sender(engine::SenderSlot::capture, &sender);
}

// Puts the link back to its starting state. The close comes first because it sets attempted and
// the retry time, which would otherwise delay the first connection afterwards.
void reset_capture_link() {
    capture_close();
    cap.closed_by_engine = false;
    cap.engine_active = cap.engine_capture_show = false;
    if (cap.udp) close_socket(cap.udp);
    cap.local_countdown = 1;
    cap.local_logged = false;
    cap.local_link = false;
    cap.attempted = false;
    applying_capture_input = false;
    cap.snapshot_pending = false;
    cap.last_selection.clear();
    cap.preview_sent_last = false;
}
