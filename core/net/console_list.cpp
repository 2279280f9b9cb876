#include "core/net/console_list.h"

#include "core/engine/engine_queues.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/net/comms_message.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/output/artnet.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

ConsoleListEntry console_list[console_list_size];
char saved_show_name[160] = "";
bool console_list_clear_request = false;
// The consoles' names by their type code; a code beyond the table or without a name of its own
// is a "Console".
const char* const console_type_names[console_type_name_count] = {
    "Console", "Console", "Console", "Console", "Console", "Console", "Console", "Console",
    "Console", "Console", "Console", "Console", "Console", "Console", "Console", "Console",
    "Console", "Console", "Console", "Console", "Console", "Console", "Console", "Console",
    "Console", "Console", "Console", "Console", "Console", "Corvane", "Console", "Console"};
bool console_list_kept_always = false;

namespace {


int64_t pending_answer = 0;   // 0 none, -1 broadcast, else an address
bool checked_once = false;
uint32_t last_check_tick = 0;

// What the engine thread heard, waiting for the GUI thread.
struct HeardPacket {
    bool hello;
    uint32_t source;
    uint32_t words[5];
    uint8_t record[console_hello_size];
};
constexpr int heard_capacity = 32;
std::mutex heard_mutex;
HeardPacket heard[heard_capacity];
int heard_count = 0;

bool normal_role() { return console_role == 0; }

void put_text(uint8_t* dst, size_t size, const char* text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text, strnlen(text, size - 1));
}

void copy_text(char* dst, size_t dst_size, const uint8_t* src, size_t src_size) {
    const size_t n = std::min(dst_size - 1, src_size);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void send_hello_to(uint32_t destination, uint32_t requesting_ip) {
    uint8_t record[console_hello_size];
    build_console_hello(requesting_ip, record);
    send_artnet_console_reply(destination, record);
}

bool several_nodes_at(uint32_t ip) {
    return count_artnet_nodes_with_ip(ip) > 1;
}

bool same_session(const ConsoleListEntry& e) {
    const uint32_t own = setup_value(opt_net_session_id);
    return own != 0 && e.session_id == own;
}

void drain_heard() {
    HeardPacket batch[heard_capacity];
    int n;
    {
        std::lock_guard<std::mutex> lock(heard_mutex);
        n = heard_count;
        std::copy(heard, heard + n, batch);
        heard_count = 0;
    }
    for (int i = 0; i < n; ++i) {
        if (batch[i].hello)
            store_console_hello(batch[i].source, batch[i].record, console_hello_size);
        else
            handle_console_request(batch[i].source, batch[i].words);
    }
}

void free_entry(ConsoleListEntry& e) { e = ConsoleListEntry{}; }

}  // namespace

int send_comms_udp_request(uint16_t request) {
    const uint32_t words[5] = {request, setup_value(opt_net_session_mode), setup_value(opt_net_session_id), ms_state, 0};
    return send_artnet_console_request(words);
}

void build_console_hello(uint32_t requesting_ip, uint8_t (&r)[console_hello_size]) {
    std::memset(r, 0, sizeof r);
    uint32_t own = setup_value(opt_ip_address);
    const uint32_t control = setup_value(opt_control_net_ip), mask = setup_value(opt_subnet_mask);
    if (control != 0 && requesting_ip != 0 && (requesting_ip & mask) != (own & mask)) own = control;
    std::memcpy(r, &own, 4);   // network order, first octet first
    put_u16(r + 8, uint16_t(setup_value(opt_auto_backup)));
    uint16_t flags = hello_extended | hello_type_code | hello_console;
    const uint32_t panel = panel_hardware.front.kind;
    if (panel == 1 || panel == 3 || panel == 5) flags |= hello_panel;
    if (normal_role()) {
        if (setup_value(opt_enable_remote_access) == 1) flags |= hello_remote_access;
        if (sync_master() || setup_value(opt_show_data_sync_type) == 6) flags |= hello_master;
    }
    if (!(setup_value(opt_enable_remote_control) == 1 && normal_role())) flags |= hello_no_remote_control;
    put_u16(r + 10, flags);
    char host[64] = "";
    gethostname(host, sizeof host - 1);
    put_text(r + 12, 16, host);
    if (normal_role()) {
        // The file last written for the show (an autosave goes to its .sbk): what a console that
        // asked for a save fetches.
        char show[160];
        std::snprintf(show, sizeof show, "%s", saved_show_name[0] ? saved_show_name : current_show_name);
        strip_data_path_in_place(show);
        put_text(r + 28, 80, show);
    }
    char folder[512] = "";
    if (!getcwd(folder, sizeof folder)) folder[0] = 0;
    put_text(r + 108, 80, folder);
    put_u32(r + 196, current_engine_tick());
    put_u32(r + 4, show_saved_tick);
    put_u32(r + 188, patch_change_count);
    put_u32(r + 192, show_save_request_tick);
    if (normal_role()) {
        put_u32(r + 200, setup_value(opt_net_session_mode));
        put_u32(r + 204, ms_state);
        put_u32(r + 208, setup_value(opt_net_session_id));
        char session[16];
        format_ms_state(session, sizeof session);
        put_text(r + 212, 16, session);
    }
    put_u32(r + 240, console_type_code);
}

void send_pending_console_hello() {
    if (pending_answer == 0) return;
    const uint32_t to = pending_answer == -1 ? 0 : uint32_t(pending_answer);
    send_hello_to(to, to);
    pending_answer = 0;
}

void handle_console_request(uint32_t source, const uint32_t (&words)[5]) {
    const uint16_t request = uint16_t(words[0]);
    if (request & 0x000f) {
        // Save, demote and the output inhibit act on this console: a peer we do not know gets
        // nothing of them (the master/slave logic takes the trusted ones over).
        if (!peer_is_trusted(source)) {
            log_refused_peer(source, "console request");
            return;
        }
        if (request & 0x1) pending_answer = (pending_answer != 0 && pending_answer != int64_t(source)) ? -1 : source;
        // The event carries the sender's session id in 16 bits: a session whose id differs only
        // above them is told apart here, on the whole id.
        if (words[1] != 0 && words[2] != setup_value(opt_net_session_id)) return;
        // The master/slave logic takes it from the engine event queue, as the engine's own
        // takeover events: universe and enable 0, then request, session mode, id and state.
        engine::EngineCommand ev;
        ev.type = engine::ev_dmx_input_report;
        ev.args[0] = engine::pack16(0, 0);
        ev.args[1] = engine::pack16(request, words[1]);
        ev.args[2] = engine::pack16(words[2], words[3]);
        engine::post_engine_event(ev);
        return;
    }
    if (is_remote_client()) return;
    const bool broadcast = (request & 0x10) || several_nodes_at(source);
    send_hello_to(broadcast ? 0 : source, source);
}

namespace {

// A hello that is not taken; a stranger sending it is told to the operator once.
void ignore_console_hello(uint32_t record_ip, uint32_t source) {
    char a[16], b[16];
    log_printf("Ignored console hello for %s from %s", format_ipv4(record_ip, a, sizeof a),
               format_ipv4(source, b, sizeof b));
    if (source != 0 && !peer_is_trusted(source)) log_refused_peer(source, "console hello");
}

}  // namespace

void store_console_hello(uint32_t source, const uint8_t* r, size_t length) {
    if (length < console_hello_size) return;
    uint32_t record_ip;   // network order, as the sender wrote it
    std::memcpy(&record_ip, r, 4);
    // The entry keeps the address the sender wrote (a console on another subnet writes its control
    // net address there). A hello speaking for an address it did not come from is taken only from
    // a sender the operator trusts, so a stranger cannot speak for a console.
    if (record_ip == 0 || source == 0 || (record_ip != source && !peer_is_trusted(source))) {
        ignore_console_hello(record_ip, source);
        return;
    }
    ConsoleListEntry* e = nullptr;
    bool fresh = false;
    for (ConsoleListEntry& c : console_list)
        if (c.heard_tick != 0 && c.ip == record_ip) e = &c;
    // An entry that a trusted sender keeps is not taken over by an untrusted one.
    if (e && e->source != source && peer_is_trusted(e->source) && !peer_is_trusted(source)) {
        ignore_console_hello(record_ip, source);
        return;
    }
    if (!e) {
        e = &console_list[0];
        for (ConsoleListEntry& c : console_list)
            if (c.heard_tick < e->heard_tick) e = &c;
        char a[16];
        log_printf("RX new Keldwyn console from IP %s", format_ipv4(record_ip, a, sizeof a));
        fresh = true;
    }
    // The show grab's note of what it fetched from this console outlives the console's hellos.
    const uint32_t grab_stamp = fresh ? 0 : e->grab_stamp;
    *e = ConsoleListEntry{};
    e->grab_stamp = grab_stamp;
    e->heard_tick = std::max<uint32_t>(current_engine_tick(), 1);
    e->ip = record_ip;
    e->source = source;
    e->show_saved_tick = get_u32(r + 4);
    e->auto_backup = get_u16(r + 8);
    e->flags = get_u16(r + 10);
    copy_text(e->name, sizeof e->name, r + 12, 15);
    copy_text(e->show_name, sizeof e->show_name, r + 28, 80);
    copy_text(e->working_folder, sizeof e->working_folder, r + 108, 80);
    e->patch_change_count = get_u32(r + 188);
    e->show_save_request_tick = get_u32(r + 192);
    if (e->flags & hello_extended) {
        e->sender_tick = get_u32(r + 196);
        e->session_mode = get_u32(r + 200);
        e->ms_state = get_u32(r + 204);
        e->session_id = get_u32(r + 208);
        copy_text(e->session_text, sizeof e->session_text, r + 212, 16);
        e->spare[0] = get_u32(r + 228);
        e->spare[1] = get_u32(r + 232);
    }
    if (e->flags & hello_type_code) e->console_type = get_u32(r + 240);
    // Its session id alone makes nobody a peer this console obeys: the operator names the
    // consoles of the session in the allow list.
    if (fresh && same_session(*e) && !peer_is_trusted(source)) {
        char a[16];
        // Said also without extended logging: a session that never syncs has this as its reason.
        log_notice("Console %s of this session is not in the Remote allow list: not trusted",
                   format_ipv4(source, a, sizeof a));
    }
}

void queue_console_request(uint32_t source, const uint32_t (&words)[5]) {
    std::lock_guard<std::mutex> lock(heard_mutex);
    if (heard_count == heard_capacity) return;
    HeardPacket& p = heard[heard_count++];
    p.hello = false;
    p.source = source;
    std::memcpy(p.words, words, sizeof p.words);
}

void queue_console_hello(uint32_t source, const uint8_t* record, int length) {
    if (length < int(console_hello_size)) return;
    std::lock_guard<std::mutex> lock(heard_mutex);
    if (heard_count == heard_capacity) return;
    HeardPacket& p = heard[heard_count++];
    p.hello = true;
    p.source = source;
    std::memcpy(p.record, record, console_hello_size);
}

int check_consoles_tick() {
    drain_heard();
    if (console_list_clear_request) {
        console_list_clear_request = false;
        for (ConsoleListEntry& e : console_list) free_entry(e);
    }
    if (setup_value(opt_enable_remote_access) != 1 && !console_list_kept_always) return 1;
    const uint32_t now = current_engine_tick();
    if (checked_once && double(now) <= double(last_check_tick) + console_list_check_ticks) return 1;
    checked_once = true;
    last_check_tick = now;
    for (ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && double(now) > double(e.heard_tick) + console_list_age_ticks) free_entry(e);
    send_comms_udp_request(0x10);
    send_comms_udp_request(0);
    return 1;
}

int console_list_text(int index, char* text, size_t size) {
    if (size) text[0] = 0;
    if (index < 0 || index >= console_list_size || console_list[index].heard_tick == 0) return 0;
    const ConsoleListEntry& e = console_list[index];
    char ip[16], state[32];
    console_state_text(e, state, sizeof state);
    const int seconds = int(double(current_engine_tick() - e.heard_tick) / 33.3333);
    char flags[8];
    std::snprintf(flags, sizeof flags, "[%04x]", e.flags);
    const char* type = console_type_names[e.console_type < console_type_name_count ? e.console_type : 0];
    std::snprintf(text, size, "%.40s %s %s %s %s %is %s", type, e.name, format_ipv4(e.ip, ip, sizeof ip), state, flags, seconds, e.show_name);
    return 1;
}

int console_name_text(uint32_t ip, char* text, size_t size) {
    if (size) text[0] = 0;
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == ip) {
            char a[16];
            std::snprintf(text, size, "%s %s", e.name, format_ipv4(ip, a, sizeof a));
            return 1;
        }
    return 0;
}

int count_remote_consoles() {
    int n = 0;
    for (const ConsoleListEntry& e : console_list) n += e.heard_tick != 0 && !(e.flags & hello_no_remote_control);
    return n;
}

int count_consoles_with_flags(uint16_t flags, uint32_t* first_ip) {
    int n = 0;
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && (e.flags & flags) == flags) {
            if (n++ == 0 && first_ip) *first_ip = e.ip;
        }
    return n;
}

uint32_t first_active_console_ip() {
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && (e.flags & (0x0001 | hello_console))) return e.ip;
    return 0;
}

void console_state_text(const ConsoleListEntry& e, char* text, size_t size) {
    if (!size) return;
    text[0] = 0;
    const char* kinds[] = {"", "Master", "Slave", "", "MS-Dis"};
    if (e.ms_state == 1 || e.ms_state == 2 || e.ms_state == 4)
        std::snprintf(text, size, "Net%i %s ", int(e.session_id), kinds[e.ms_state]);
}

namespace {

bool session_follower(const ConsoleListEntry& e) { return e.session_mode != 0 && (e.ms_state == 2 || e.ms_state == 4); }

const ConsoleListEntry* listed(uint32_t ip) {
    if (ip == 0) return nullptr;
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == ip) return &e;
    return nullptr;
}

}  // namespace

uint32_t session_master_of(uint32_t ip) {
    const ConsoleListEntry* follower = listed(ip);
    if (!follower || !session_follower(*follower)) return 0;
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ms_state == 1 && e.session_mode != 0 && e.session_id == follower->session_id &&
            e.ip != ip)
            return e.ip;
    return 0;
}

uint32_t first_leading_console_ip() {
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && (e.flags & (0x0001 | hello_console)) && !session_follower(e)) return e.ip;
    return first_active_console_ip();
}

uint32_t find_master_console(double window_ticks) {
    // The shortest window is 66 whole ticks (about two seconds).
    if (window_ticks < 66.6666) window_ticks = 66;
    const uint32_t now = current_engine_tick(), own_ip = setup_value(opt_ip_address);
    const uint32_t own_id = setup_value(opt_net_session_id);
    for (const ConsoleListEntry& e : console_list) {
        if (e.heard_tick == 0 || double(now) >= double(e.heard_tick) + window_ticks) continue;
        if (e.ms_state != 1 || e.session_mode == 0 || e.ip == own_ip || e.session_id != own_id) continue;
        // Takeover decisions follow only consoles the trust registry knows, by where they speak from.
        if (!peer_is_trusted(e.source)) continue;
        if (ms_state == 1 && e.sender_tick <= now) continue;
        return e.ip;
    }
    return 0;
}

int console_in_session(uint32_t ip) {
    const uint32_t own = setup_value(opt_net_session_id);
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == ip && (own == 0 || e.session_id == own)) return 1;
    return 0;
}

int send_message_to_session_consoles(uint16_t duration, uint32_t flags, const char* text) {
    bool any = false;
    for (const ConsoleListEntry& e : console_list) any = any || (e.heard_tick != 0 && same_session(e));
    if (!any || !text) return 0;
    return send_artnet_command(duration, flags, text) > 0 ? 1 : 0;
}

void note_saved_show(const char* path) {
    std::snprintf(saved_show_name, sizeof saved_show_name, "%s", path ? path : "");
}

void reset_console_list() {
    saved_show_name[0] = 0;
    for (ConsoleListEntry& e : console_list) e = ConsoleListEntry{};
    console_list_clear_request = false;
    pending_answer = 0;
    checked_once = false;
    last_check_tick = 0;
    std::lock_guard<std::mutex> lock(heard_mutex);
    heard_count = 0;
}
