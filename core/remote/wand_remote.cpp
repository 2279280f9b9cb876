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
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/heads/personality.h"
#include "core/programmer/attribute_values.h"
#include "core/remote/remote_colour.h"
#include "core/remote/remote_secrets.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

WandRemoteEntry wand_remote_table[wand_table_size + 1];

namespace {

constexpr uint32_t opt_enable_remote_control = 125;
constexpr uint32_t wand_key_count = 73;
// Wand key id to console key code.
constexpr uint16_t wand_keys[wand_key_count] = {
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  160, 162, 161, 43,  45,  47,  42,  13,  181,
    182, 176, 178, 179, 180, 215, 177, 175, 174, 167, 194, 195, 196, 170, 192, 8,   165, 46,  287,
    286, 198, 172, 171, 173, 169, 214, 164, 1,   219, 220, 294, 218, 293, 291, 224, 225, 226, 227,
    228, 229, 208, 209, 199, 211, 200, 201, 203, 213, 197, 212, 204, 205, 193, 210};

int wand_socket = 0;
bool socket_tried = false;
uint16_t sequence = 0;
WandExecSource exec_source;
uint8_t send_buffer[wand_header_size + wand_payload_capacity];

struct StatusMemory {
    bool sent = false;
    uint32_t bits = 0;
    char text[100] = {};
} last_status;

bool heard_lately(const WandRemoteEntry& e) {
    return e.address && current_engine_tick() - e.heard_tick < wand_present_ticks;
}

WandRemoteEntry* find_wand(uint32_t address) {
    for (int i = 1; i <= wand_table_size; ++i)
        if (wand_remote_table[i].address == address) return &wand_remote_table[i];
    return nullptr;
}

// A new wand takes the first free entry, else the one heard longest ago.
WandRemoteEntry* register_wand(uint32_t address) {
    if (WandRemoteEntry* e = find_wand(address)) {
        e->heard_tick = current_engine_tick();
        return e;
    }
    WandRemoteEntry* chosen = nullptr;
    for (int i = 1; i <= wand_table_size && !chosen; ++i)
        if (!wand_remote_table[i].address) chosen = &wand_remote_table[i];
    for (int i = 1; i <= wand_table_size && !chosen; ++i)
        if (!heard_lately(wand_remote_table[i])) chosen = &wand_remote_table[i];
    if (!chosen) return nullptr;
    *chosen = WandRemoteEntry{address, 0, current_engine_tick()};
    return chosen;
}

// The payload area, cleared so that no message carries the bytes of an earlier one.
uint8_t* payload_area() {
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

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t mode_bits() {
    if (command_mode & mode_record) return 16;
    if (command_mode & mode_copy) return 1024;
    if (command_mode & mode_move) return 512;
    if (command_mode & mode_set) return 4096;
    if (command_mode & mode_remove) return 2048;
    if (command_mode & mode_include) return 4;
    return 0;
}

void status_text(char* out, size_t size) {
    std::string message = current_command_line_message().text;
    const std::string sure = ".  Are you sure?";
    if (message.size() >= sure.size() && message.compare(message.size() - sure.size(), sure.size(), sure) == 0)
        message.replace(message.size() - sure.size(), sure.size(), "? Yes(1) No (0)");
    if (message.empty()) message = " ";
    std::snprintf(out, size, "%s\n%s", message.c_str(), command_line_text);
}

void send_exec_page(WandRemoteEntry& wand, uint16_t requested) {
    uint16_t grid = requested == 1 ? wand.exec_grid : requested;
    const bool exists = grid && exec_source.grid_exists && exec_source.grid_exists(grid);
    if (exists) wand.exec_grid = grid;
    uint8_t* p = payload_area();
    if (!exists) {
        send_wand_message(wand.address, wand_exec_page, 826);
        return;
    }
    const int columns = exec_source.columns(grid), rows = exec_source.rows(grid);
    const int shown_columns = std::min<int>(columns, wand_max_grid_side), shown_rows = std::min<int>(rows, wand_max_grid_side);
    p[0] = 2;
    put16(p + 4, grid);
    put16(p + 6, uint16_t(shown_columns));
    put16(p + 8, uint16_t(shown_rows));
    for (int r = 0; r < shown_rows; ++r)
        for (int c = 0; c < shown_columns; ++c) {
            const uint32_t cell = uint32_t(r * columns + c);
            put16(p + 26 + 2 * (r * wand_max_grid_side + c), exec_source.cell_word ? exec_source.cell_word(grid, cell) : 0);
        }
    send_wand_message(wand.address, wand_exec_page, 826);
    // The names in messages of about 1000 bytes of names each.
    uint16_t first = 0, count = 0;
    size_t used = 10;
    p = payload_area();
    const int cells = shown_rows * wand_max_grid_side;
    for (int i = 0; i < cells; ++i) {
        char name[16] = {};
        const int r = i / wand_max_grid_side, c = i % wand_max_grid_side;
        if (c < shown_columns && exec_source.cell_name) exec_source.cell_name(grid, uint32_t(r * columns + c), name, sizeof name);
        const size_t n = std::strlen(name) + 1;
        std::memcpy(p + used, name, n);
        used += n;
        ++count;
        if (used > 1000 || i + 1 == cells) {
            put16(p + 4, uint16_t(call_hook(SubsystemHook::exec_page)));
            put16(p + 6, count);
            put16(p + 8, first);
            send_wand_message(wand.address, wand_exec_names, uint16_t(used));
            first = uint16_t(first + count);
            count = 0;
            used = 10;
            p = payload_area();
        }
    }
}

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
    char text[80];
    std::snprintf(text, sizeof text, "Hd %u cyan %i mag %i yel %i", unsigned(head->head_number), cyan, magenta, yellow);
    post_command_line_message(text, false);
}

void answer_hello(const WandMessage& m, uint32_t source) {
    char address[20];
    log_printf("Rcv Wand msg %04x from %s", unsigned(m.type), format_ipv4(source, address, sizeof address));
    char offered[64] = {};
    if (m.payload_length > 4) std::memcpy(offered, m.payload + 4, std::min(m.payload_length - 4, sizeof offered - 1));
    if (!remote_secret_accepts(opt_wand_key, offered)) {
        log_printf("Wand hello from %s refused: wrong key", address);
        return;
    }
    if (!register_wand(source)) return;
    uint8_t* p = payload_area();
    char host[64] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::snprintf(reinterpret_cast<char*>(p + 4), 16, "%.15s", host);
    send_wand_message(source, wand_hello_answer, 20);
    send_wand_status(true);
}

}  // namespace

void set_wand_exec_source(const WandExecSource& source) { exec_source = source; }

uint32_t wand_cell_to_item(int columns, uint32_t cell) {
    if (columns <= wand_max_grid_side) return cell;
    return cell + uint32_t(columns - wand_max_grid_side) * (cell / wand_max_grid_side);
}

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
    WandRemoteEntry* wand = find_wand(source);
    if (!wand) return;
    wand->heard_tick = current_engine_tick();
    const uint16_t id = wand_word(m, 0), value = wand_word(m, 2);
    switch (m.type) {
    case wand_key:
        if (value != 1 || id >= wand_key_count) return;
        press_and_release_key(wand_keys[id] | key_from_pc);
        send_wand_status(false);
        break;
    case wand_exec_button: {
        if (!wand->exec_grid || !exec_source.columns) return;
        const uint32_t cell = wand_cell_to_item(exec_source.columns(wand->exec_grid), id);
        log_printf("Remote button id %i, status %04x", int(id), unsigned(value));
        if (value & 1) {
            call_hook(SubsystemHook::exec_item_release, wand->exec_grid, int(cell));
            call_hook(SubsystemHook::exec_item_press, 27, wand->exec_grid, int(cell));
        } else {
            call_hook(SubsystemHook::exec_item_flash_on, wand->exec_grid, int(cell));
        }
        send_exec_page(*wand, 1);
        break;
    }
    case wand_colour:
        apply_wand_colour(m);
        send_wand_status(false);
        break;
    case wand_exec_page_request:
        send_exec_page(*wand, id);
        send_wand_status(false);
        break;
    default: break;
    }
}

int send_wand_status(bool force) {
    char text[100];
    status_text(text, sizeof text);
    const uint32_t bits = mode_bits();
    if (!force && last_status.sent && bits == last_status.bits && std::strcmp(text, last_status.text) == 0) return 0;
    last_status.sent = true;
    last_status.bits = bits;
    std::snprintf(last_status.text, sizeof last_status.text, "%s", text);
    int sent = 0;
    for (int i = 1; i <= wand_table_size; ++i) {
        if (!heard_lately(wand_remote_table[i])) continue;
        uint8_t* p = payload_area();
        p[0] = uint8_t(bits);
        p[1] = uint8_t(bits >> 8);
        p[2] = uint8_t(bits >> 16);
        p[3] = uint8_t(bits >> 24);
        std::memcpy(p + 16, text, std::strlen(text) + 1);
        sent += send_wand_message(wand_remote_table[i].address, wand_status, 116);
    }
    return sent;
}

int wand_remote_recently_seen() {
    for (int i = 1; i <= wand_table_size; ++i)
        if (heard_lately(wand_remote_table[i])) {
            send_wand_status(false);
            return 1;
        }
    return 0;
}

int wand_tick() {
    if (setup_value(opt_enable_remote_control) == 0) return 0;
    if (!wand_socket && !socket_tried) {
        socket_tried = true;
        wand_socket = create_socket(AF_INET, SOCK_DGRAM, 0);
        if (wand_socket && set_socket_nonblocking(wand_socket) && enable_socket_broadcast(wand_socket) &&
            enable_socket_reuse(wand_socket) &&
            bind_socket(wand_socket, 0, wand_port)) {
            log_printf_plain("Wand UDP set as first available");
        } else {
            close_socket(wand_socket);
            log_printf_plain("Wand UDP failed to open");
        }
    }
    if (!wand_socket) return 1;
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

void close_wand_socket() {
    close_socket(wand_socket);
    socket_tried = false;
}

void reset_wand_remote() {
    close_wand_socket();
    std::memset(wand_remote_table, 0, sizeof wand_remote_table);
    last_status = StatusMemory{};
    sequence = 0;
}
