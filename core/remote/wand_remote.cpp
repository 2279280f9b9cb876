#include "core/remote/wand_remote.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/engine/engine_clock.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_sources.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/heads/personality.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/wand_remotes.h"
#include "core/remote/remote_colour.h"
#include "core/remote/remote_secrets.h"
#include "core/remote/wand_attributes.h"
#include "core/remote/wand_windows.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/show/selection.h"

namespace {

constexpr uint32_t wand_key_count = 73;
// Wand key id to console key code.
constexpr uint16_t wand_keys[wand_key_count] = {
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  160, 162, 161, 43,  45,  47,  42,  13,  181,
    182, 176, 178, 179, 180, 215, 177, 175, 174, 167, 194, 195, 196, 170, 192, 8,   165, 46,  287,
    286, 198, 172, 171, 173, 169, 214, 164, 1,   219, 220, 294, 218, 293, 291, 224, 225, 226, 227,
    228, 229, 208, 209, 199, 211, 200, 201, 203, 213, 197, 212, 204, 205, 193, 210};

int wand_socket = 0;
// The wand stage tries on every pass: a port that cannot be opened is logged once until it opens.
bool open_failure_logged = false;
uint16_t sequence = 0;
uint16_t (*cell_word_source)(uint16_t grid, uint32_t cell) = nullptr;
uint8_t send_buffer[wand_header_size + wand_payload_capacity];

struct StatusMemory {
    bool sent = false;
    uint32_t bits = 0;
    char text[100] = {};
    uint64_t selection = 0;   // a hash of the selected heads, in selection order
    char legend[40] = {};     // encoder button 407's first legend line
} last_status;

// The selection as a whole: another head anywhere in it, or another order, gives another value.
uint64_t selection_signature() {
    uint64_t hash = 1469598103934665603ull;
    for (const ChannelSlot* s = first_selected_slot(); s; s = s->next_selected) {
        hash ^= s->channel;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool heard_lately(const WandRemoteEntry& r) { return r.id != 0 && engine::engine_tick.load() - r.last_heard < wand_present_ticks; }

int32_t wand_id(uint32_t address) { return int32_t(address); }

WandRemoteEntry* find_wand(uint32_t address) {
    for (WandRemoteEntry& r : wand_remote_table)
        if (address && r.id == wand_id(address)) return &r;
    return nullptr;
}

const ExecGrid* grid_of(uint16_t grid) { return grid && grid <= max_exec_grids ? exec_grid_table[grid] : nullptr; }

const ExecGridItem* grid_item(const ExecGrid* g, uint32_t cell) {
    return g && g->cells && cell < uint32_t(g->rows) * g->columns ? g->cells[cell] : nullptr;
}

uint8_t* payload_area() { return wand_payload(); }

void put16(uint8_t* p, uint16_t v) { put_u16(p, v); }

uint32_t command_mode_bit() {
    if (command_mode & mode_record) return 16;
    if (command_mode & mode_copy) return 1024;
    if (command_mode & mode_move) return 512;
    if (command_mode & mode_set) return 4096;
    if (command_mode & mode_remove) return 2048;
    if (command_mode & mode_include) return 4;
    return 0;
}

constexpr const char* are_you_sure = ".  Are you sure?";

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The command mode's bit, then the further key and prompt states the wand shows: 8 SHIFT held,
// 0x100 a yes/no question waiting, 1 the desk locked, 0x40 the message an error, 2 something
// typed on the command line, 0x80 a progress message, 0x20 a password or key being typed.
uint32_t mode_bits() {
    uint32_t bits = command_mode_bit();
    const CommandLineMessage message = current_command_line_message();
    if (shift_held()) bits |= 8;
    if (ends_with(message.text, are_you_sure)) bits |= 0x100;
    if (desk_locked) bits |= 1;
    if (message.error) bits |= 0x40;
    if (command_line_text[0]) bits |= 2;
    if (message.progress) bits |= 0x80;
    if (secret_typing()) bits |= 0x20;
    return bits;
}

void status_text(char* out, size_t size) {
    std::string message = current_command_line_message().text;
    if (ends_with(message, are_you_sure))
        message.replace(message.size() - std::strlen(are_you_sure), std::strlen(are_you_sure), "? Yes(1) No (0)");
    if (message.empty()) message = " ";
    // A password or key being typed reaches the wands as stars.
    std::string line = command_line_text;
    if (secret_typing()) line.assign(line.size(), '*');
    std::snprintf(out, size, "%s\n%s", message.c_str(), line.c_str());
}

uint16_t handled_request_id = 0;   // the id word of the message being handled

}  // namespace

// use_stored: the grid the wand shows; else the grid the message being handled asks for, where 1
// keeps the wand's grid when it shows one.
int send_wand_exec_page(uint32_t address, bool use_stored) {
    const uint16_t requested = handled_request_id;
    const uint16_t stored = get_wand_remote_value(wand_id(address));
    const uint16_t grid = use_stored || (requested == 1 && stored) ? stored : requested;
    const ExecGrid* g = grid_of(grid);
    if (g) set_wand_remote_value(wand_id(address), grid);
    uint8_t* p = payload_area();
    if (!g) {
        send_wand_message(address, wand_exec_page, 826);
        return 1;
    }
    const int columns = g->columns;
    const int shown_columns = std::min<int>(columns, wand_max_grid_side), shown_rows = std::min<int>(g->rows, wand_max_grid_side);
    std::memcpy(p, &g->flags, 4);
    p[0] |= 2;
    put16(p + 4, grid);
    put16(p + 6, uint16_t(shown_columns));
    put16(p + 8, uint16_t(shown_rows));
    std::memcpy(p + 10, g->name, 15);
    for (int r = 0; r < shown_rows; ++r)
        for (int c = 0; c < shown_columns; ++c) {
            const uint32_t cell = uint32_t(r * columns + c);
            put16(p + 26 + 2 * (r * wand_max_grid_side + c), cell_word_source ? cell_word_source(grid, cell) : 0);
        }
    send_wand_message(address, wand_exec_page, 826);
    // The names in messages of about 1000 bytes of names each.
    uint16_t first = 0, count = 0;
    size_t used = 10;
    p = payload_area();
    const int cells = shown_rows * wand_max_grid_side;
    for (int i = 0; i < cells; ++i) {
        char name[16] = {};
        const int r = i / wand_max_grid_side, c = i % wand_max_grid_side;
        if (c < shown_columns)
            if (const ExecGridItem* item = grid_item(g, uint32_t(r * columns + c))) std::snprintf(name, sizeof name, "%.15s", item->name);
        const size_t n = std::strlen(name) + 1;
        std::memcpy(p + used, name, n);
        used += n;
        ++count;
        if (used > 1000 || i + 1 == cells) {
            put16(p + 4, uint16_t(call_hook(SubsystemHook::exec_page)));
            put16(p + 6, count);
            put16(p + 8, first);
            send_wand_message(address, wand_exec_names, uint16_t(used));
            first = uint16_t(first + count);
            count = 0;
            used = 10;
            p = payload_area();
        }
    }
    return 1;
}

namespace {

// A colour pick (cyan, magenta, yellow bytes) for the selected heads: heads that mix by hue and
// saturation take it converted, the others the three bytes on their mixing attributes.
void apply_wand_colour(const WandMessage& m) {
    if (m.payload_length < 3) return;
    const ChannelSlot* head = first_selected_slot();
    if (!head) return;
    const uint32_t channel = head->channel;
    const uint8_t cyan = m.payload[0], magenta = m.payload[1], yellow = m.payload[2];
    const Personality* type = head_personality(channel);
    if (type && (type->options & person_hsi_mixing)) {
        double hue = 0, saturation = 0, lightness = 0;
        remote_colour::rgb_to_hsl(255 - cyan, 255 - magenta, 255 - yellow, &hue, &saturation, &lightness);
        set_selected_heads_attribute(16, uint32_t(hue * 255), nullptr, 1);
        set_selected_heads_attribute(17, uint32_t(saturation * 255), nullptr, 1);
        set_selected_heads_attribute(0, uint32_t(lightness * 255), nullptr, 1);
    } else {
        set_selected_heads_attribute(16, cyan, nullptr, 1);
        set_selected_heads_attribute(17, magenta, nullptr, 1);
        set_selected_heads_attribute(18, yellow, nullptr, 1);
    }
    call_hook(SubsystemHook::mark_window_dirty, 9);
    char text[96];
    if (wand_colour_value_text(text, sizeof text)) post_command_line_message(text, false);
}

void answer_hello(const WandMessage& m, uint32_t source) {
    char address[20];
    log_printf("Rcv Wand msg %04x from %s", unsigned(m.type), format_ipv4(source, address, sizeof address));
    char offered[64] = {};
    if (m.payload_length > 4) std::memcpy(offered, m.payload + 4, std::min(m.payload_length - 4, sizeof offered - 1));
    // The key is asked for only in the console's own encryption mode.
    if (setup_value(opt_wireless_encryption) == 3 && !remote_secret_accepts(opt_wireless_key, offered)) {
        log_printf("Wand hello from %s refused: wrong key", address);
        return;
    }
    note_wand_remote_seen(wand_id(source));
    uint8_t* p = payload_area();
    char host[64] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::snprintf(reinterpret_cast<char*>(p + 4), 16, "%.15s", host);
    send_wand_message(source, wand_hello_answer, 20);
    send_wand_status(true);
}

// The names of the bitmaps of the wand's grid's items, in messages of about 1000 bytes of names.
void send_exec_bitmaps(uint32_t address, uint16_t grid) {
    const ExecGrid* g = grid_of(grid);
    if (!g) return;
    const int columns = g->columns;
    const int shown_columns = std::min<int>(columns, wand_max_grid_side), shown_rows = std::min<int>(g->rows, wand_max_grid_side);
    bool logged = false;
    uint16_t first = 0, count = 0;
    size_t used = 10;
    uint8_t* p = payload_area();
    const int cells = shown_rows * wand_max_grid_side;
    for (int i = 0; i < cells; ++i) {
        const int r = i / wand_max_grid_side, c = i % wand_max_grid_side;
        const ExecGridItem* item = c < shown_columns ? grid_item(g, uint32_t(r * columns + c)) : nullptr;
        const char* bitmap = item ? item->bitmap : "";
        const size_t n = strnlen(bitmap, sizeof item->bitmap - 1);
        if (n && !logged) {
            log_printf("Individual grid bitmap %.*s", int(n), bitmap);
            logged = true;
        }
        std::memcpy(p + used, bitmap, n);
        p[used + n] = 0;
        used += n + 1;
        ++count;
        if (used > 1000 || i + 1 == cells) {
            put16(p + 4, uint16_t(call_hook(SubsystemHook::exec_page)));
            put16(p + 6, count);
            put16(p + 8, first);
            send_wand_message(address, wand_exec_bitmaps, uint16_t(used));
            first = uint16_t(first + count);
            count = 0;
            used = 10;
            p = payload_area();
        }
    }
}

// A fader or encoder of an exec cell: the level typed as a percentage, the item pressed so that it
// takes the level, the typed level cleared again.
void set_exec_cell_level(uint16_t grid, uint16_t id, int percent) {  // percent: what is typed
    if (!grid_of(grid)) return;
    const uint32_t cell = map_wand_grid_item(grid, id);
    if (!grid_item(grid_of(grid), cell)) return;
    char typed[8];
    std::snprintf(typed, sizeof typed, "%i", percent);
    set_command_line_text(typed);
    call_hook(SubsystemHook::exec_item_press, 27, grid, int(cell));
    clear_command_line();   // what the press said stays said
}

int fader_percent(uint16_t level) {
    if (level > 248) return 100;
    if (level < 8) return 0;
    return int(level * 100 / 255);
}

}  // namespace

uint8_t* wand_payload() {
    std::memset(send_buffer, 0, sizeof send_buffer);
    return send_buffer + wand_header_size;
}

int send_wand_message(uint32_t address, uint16_t type, uint16_t length) {
    if (!wand_socket || length > wand_payload_capacity) return 0;
    fill_wand_header(send_buffer, type, sequence++, length);
    static std::minstd_rand keys{std::random_device{}()};
    scramble_wand_message(send_buffer, wand_header_size + length, uint8_t(keys()));
    if (send_datagram(wand_socket, address, wand_port, send_buffer, wand_header_size + length) <= 0) return 0;
    char text[20];
    log_printf("Sent Wand msg %04x to %s", type, format_ipv4(address, text, sizeof text));
    return 1;
}

void set_wand_cell_word_source(uint16_t (*cell_word)(uint16_t grid, uint32_t cell)) { cell_word_source = cell_word; }

void handle_wand_datagram(uint8_t* bytes, size_t n, uint32_t source) {
    WandMessage m;
    if (!decode_wand_message(bytes, n, &m)) return;
    if (!peer_is_trusted(source)) {
        log_refused_peer(source, "wand message");
        return;
    }
    if (m.type == wand_hello) {
        answer_hello(m, source);
        return;
    }
    // Only a wand whose hello was accepted is obeyed.
    if (!find_wand(source)) return;
    note_wand_remote_seen(wand_id(source));
    const uint16_t grid = get_wand_remote_value(wand_id(source));
    const uint16_t id = wand_word(m, 0), value = wand_word(m, 2);
    handled_request_id = id;
    switch (m.type) {
    case wand_key:
        if (value != 1 || id >= wand_key_count) return;
        press_and_release_key(wand_keys[id] | key_from_pc);
        send_wand_status(false);
        break;
    case wand_exec_button: {
        const uint32_t cell = map_wand_grid_item(grid, id);
        // A page-link item turns the wand to its grid; the console's own page stays.
        if (const int target = call_hook(SubsystemHook::exec_page_item_target, grid, int(cell))) {
            set_wand_remote_value(wand_id(source), uint16_t(target));
            send_wand_exec_page(source, true);
            break;
        }
        log_printf("Remote button id %i, status %04x", int(id), unsigned(value));
        if (value & 1) {
            call_hook(SubsystemHook::exec_item_release, grid, int(cell));
            call_hook(SubsystemHook::exec_item_press, 27, grid, int(cell));
        } else {
            call_hook(SubsystemHook::exec_item_flash_on, grid, int(cell));
        }
        send_wand_exec_page(source, true);
        break;
    }
    case wand_colour:
        apply_wand_colour(m);
        send_wand_status(false);
        break;
    case wand_exec_page_request:
        send_wand_exec_page(source, false);
        send_wand_status(false);
        break;
    case wand_encoder:
        turn_wand_encoder(id, int16_t(value));
        break;
    case wand_attribute_names_request:
        send_wand_attribute_names(source, id & 1);
        send_wand_status(true);
        break;
    case wand_window_request:
        if (value > wand_last_window) return;
        send_wand_window_state(source, value);
        send_wand_window_columns(source, value);
        if (wand_word(m, 6)) send_wand_window_items(source, value, wand_word(m, 4), wand_word(m, 6));
        break;
    case wand_window_items_request:
        send_wand_window_items(source, value, wand_word(m, 4), wand_word(m, 6));
        break;
    case wand_window_list_request:
        send_wand_window_list(source);
        break;
    case wand_window_select_message:
        wand_window_select(value, wand_word(m, 4), wand_word(m, 6) != 0, wand_text(m, 8));
        break;
    case wand_window_command_message:
        wand_window_command(value, id & 1, wand_word(m, 4));
        break;
    case wand_exec_bitmaps_request:
        send_exec_bitmaps(source, grid);
        send_wand_status(false);
        break;
    case wand_exec_fader:
        set_exec_cell_level(grid, id, fader_percent(wand_word(m, 4)));
        break;
    case wand_exec_encoder:
        set_exec_cell_level(grid, id, -int(int16_t(wand_word(m, 4))) / 256);
        break;
    default: break;
    }
}

int send_wand_status(bool force) {
    char text[100];
    status_text(text, sizeof text);
    uint32_t bits = mode_bits();
    const uint64_t selection = selection_signature();
    const bool selection_changed = last_status.sent && selection != last_status.selection;
    // The first legend line of encoder button 407, which the wand shows with its attributes.
    char legend[40] = "";
    HookArgs ask;
    ask.a = 407;
    ask.out = legend;
    ask.out_size = sizeof legend;
    call_hook(SubsystemHook::soft_button_legend, ask);
    const bool legend_changed = last_status.sent && std::strcmp(legend, last_status.legend) != 0;
    if (!force && last_status.sent && bits == last_status.bits && !selection_changed && !legend_changed &&
        std::strcmp(text, last_status.text) == 0)
        return 0;
    last_status.sent = true;
    last_status.bits = bits;
    last_status.selection = selection;
    std::snprintf(last_status.text, sizeof last_status.text, "%s", text);
    std::snprintf(last_status.legend, sizeof last_status.legend, "%s", legend);
    // The wand asks for the attribute names again when the heads or the legend changed.
    if (selection_changed || legend_changed) bits |= 0x80000000u;
    int sent = 0;
    for (const WandRemoteEntry& r : wand_remote_table) {
        if (!heard_lately(r)) continue;
        uint8_t* p = payload_area();
        p[0] = uint8_t(bits);
        p[1] = uint8_t(bits >> 8);
        p[2] = uint8_t(bits >> 16);
        p[3] = uint8_t(bits >> 24);
        std::memcpy(p + 16, text, std::strlen(text) + 1);
        sent += send_wand_message(uint32_t(r.id), wand_status, 116);
    }
    return sent;
}

int wand_remote_recently_seen() {
    for (const WandRemoteEntry& r : wand_remote_table)
        if (heard_lately(r)) {
            send_wand_status(false);
            return 1;
        }
    return 0;
}

int send_wand_exec_pages() {
    int sent = 0;
    for (const WandRemoteEntry& r : wand_remote_table) {
        if (!heard_lately(r)) continue;
        send_wand_exec_page(uint32_t(r.id), true);   // a wand without a grid: the empty page
        ++sent;
    }
    return sent;
}

int open_wand_socket() {
    if (wand_socket) return 1;
    wand_socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (wand_socket && set_socket_nonblocking(wand_socket) && enable_socket_broadcast(wand_socket) &&
        enable_socket_reuse(wand_socket) && bind_socket(wand_socket, 0, wand_port)) {
        log_printf_plain("Wand UDP set as first available");
        open_failure_logged = false;
        return 1;
    }
    close_socket(wand_socket);
    if (!open_failure_logged) log_printf_plain("Wand UDP failed to open");
    open_failure_logged = true;
    return 0;
}

int receive_wand_messages() {
    // A bounded number a pass, so a flood cannot hold the GUI thread.
    for (int i = 0; i < 64; ++i) {
        uint8_t bytes[wand_receive_capacity];
        uint32_t source = 0;
        const int n = receive_datagram(wand_socket, bytes, sizeof bytes, &source, nullptr);
        if (n < 0) break;
        handle_wand_datagram(bytes, size_t(n), source);
    }
    return 1;
}

int wand_tick() {
    // A key typed in SETUP is kept only as its hash from the next pass on.
    take_remote_secrets();
    if (setup_value(opt_enable_remote_control) == 0) return 0;
    // Tried on every pass until it opens (the console's address may come later than remote
    // control); the failure is logged once until then.
    if (!wand_socket && !open_wand_socket()) return 1;
    return receive_wand_messages();
}

int wand_socket_handle() { return wand_socket; }

void close_wand_socket() {
    close_socket(wand_socket);
    open_failure_logged = false;
}

void reset_wand_remote() {
    close_wand_socket();
    for (WandRemoteEntry& r : wand_remote_table) r = WandRemoteEntry{};
    last_status = StatusMemory{};
    sequence = 0;
}
