#include "core/net/comms_dispatch.h"

#include "core/engine/engine_builders.h"
#include "core/engine/engine_capture.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/consistency.h"
#include "core/net/item_sync.h"
#include "core/net/media_server_list.h"
#include "core/net/comms_message.h"
#include "core/net/control_sync.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/net/programmer_sync.h"
#include "core/net/remote_input.h"
#include "core/net/remote_windows.h"
#include "core/net/vis_link.h"
#include "core/net/window_blocks.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

uint32_t comms_rx_link = 0;
CommsRouterRole comms_router_role = CommsRouterRole::console;
uint32_t remote_channel_words[remote_channel_word_count];

namespace {

// Role bits a peer may claim only when the trust registry knows it.
constexpr uint16_t trusted_role_bits = link_show_sync | link_visualiser | link_full_remote;

// The message came from a trusted peer; otherwise the refusal is logged.
bool from_trusted(int n, uint16_t type) {
    const CommsLink& l = comms_links[n];
    if (peer_is_trusted(l.ip)) return true;
    char what[32];
    std::snprintf(what, sizeof what, "comms type %u", unsigned(type));
    log_refused_peer(l.ip, what);
    return false;
}

// Universe setup and the visualiser view only from the console this one follows.
bool from_followed_console(int n, uint16_t type) {
    const CommsLink& l = comms_links[n];
    if (l.ip != 0 && l.ip == setup_value(opt_show_data_sync_ip) && peer_is_trusted(l.ip)) return true;
    char what[32];
    std::snprintf(what, sizeof what, "comms type %u", unsigned(type));
    log_refused_peer(l.ip, what);
    return false;
}

// Visualiser messages only from a trusted link that announced itself as a visualiser; in the
// visualiser, the same types only from the console it follows.
bool from_trusted_visualiser(int n, uint16_t type) {
    if (comms_router_role == CommsRouterRole::visualiser) return from_followed_console(n, type);
    return from_trusted(n, type) && (comms_links[n].link_flags & link_visualiser);
}

void handle_hello(int n, const uint8_t* m) {
    CommsLink& l = comms_links[n];
    l.peer_version = m[4];
    if (l.peer_version < 3) return;
    if (!is_remote_client() && !(get_u16(m + 10) & 1) && l.socket) send_link_hello(n, 1);
    // A link this console opened tells its peer our media servers after the first hello.
    if (l.is_new) send_media_server_list(n);
    l.is_new = false;
    l.last_heard_tick = current_engine_tick();
}

void handle_link_flags(int n, const uint8_t* m, uint32_t length) {
    CommsLink& l = comms_links[n];
    uint16_t flags = read_link_flags(m, length);
    if ((flags & trusted_role_bits) && !peer_is_trusted(l.ip)) {
        log_refused_peer(l.ip, "link role bits");
        flags &= uint16_t(~trusted_role_bits);
    }
    const bool was_visualiser = l.link_flags & link_visualiser;
    l.link_flags = flags;
    if ((flags & link_visualiser) && !was_visualiser) visualiser_link_opened();
    // A visualiser hears where this console's universes go.
    if (flags & link_visualiser) send_universe_setup_to_links();
    // A visualiser or a slave takes no screens, nor does a peer we do not know.
    if ((flags & (link_visualiser | link_show_sync)) || !peer_is_trusted(l.ip)) return;
    take_window_block(n);
    // Every link-flags message makes the console send the client what changed since the last.
    mirror_windows_to_link(n);
}

void handle_channel_words(const uint8_t* m, uint32_t length) {
    if (length < 16) return;
    uint32_t count = get_u16(m + 10);
    const uint32_t first = get_u16(m + 12);
    if (count > 200) count = 200;
    if (16 + 4 * count > length) count = (length - 16) / 4;
    for (uint32_t i = 0; i < count && first + i < remote_channel_word_count; ++i)
        remote_channel_words[first + i] = get_u32(m + 16 + 4 * i);
}

void handle_channel_action(const uint8_t* m, uint32_t length) {
    if (length < 20) return;
    const uint32_t ch = get_u32(m + 12);
    if (ch < 1 || ch > channel_count) return;
    switch (get_u32(m + 16)) {
        case 1: toggle_head_exclusion(ch); break;
        case 2: select_head_and_update(ch, false); break;
        case 3: select_head_and_update(ch, true); break;
        case 4: deselect_head_and_update(ch); break;
        case 5: deselect_all_and_update(); break;
        case 6: select_only_head(ch); break;
        default: break;
    }
}

void handle_selection(const uint8_t* m, uint32_t length) {
    if (length < 16) return;
    uint32_t count = get_u32(m + 12);
    // The count is the peer's word: never read past the message.
    if (count > (length - 16) / 4) count = (length - 16) / 4;
    deselect_all_heads();
    // The sent selection replaces every mark, also an exclusion left on a channel not selected.
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        channel_slot_table[ch].selection_flags &= ~(SEL_SELECTED | SEL_EXCLUDED);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = get_u32(m + 16 + 4 * i);
        const uint32_t ch = entry & 0xffffff;
        if (ch < 1 || ch > channel_count) continue;
        select_head(ch);
        if (entry & 0x1000000) toggle_head_exclusion(ch);
    }
    selection_state.selection_changed = 1;
}

void handle_layout_item_move(const uint8_t* m, uint32_t length) {
    if (length < 28) return;
    const uint16_t flags = get_u16(m + 10);
    LayoutItem* item = find_layout_item(get_u32(m + 12));
    if (!item) return;
    float v[3];
    std::memcpy(v, m + 16, sizeof v);
    if (flags & 1)
        rotate_layout_item(item, v[0], v[1], v[2], flags & 2);
    else
        move_layout_item(item, v[0], v[1], v[2], flags & 2);
}

}  // namespace

bool visualiser_router_takes(uint16_t type) {
    return (type >= comms_link_hello && type <= comms_channel_words) || type == comms_link_flags ||
           (type >= comms_item_sync && type <= comms_item_command) ||
           (type >= comms_vis_view && type <= comms_layout_item_move) || type == comms_focus_line ||
           type == comms_programmer_sync;
}

int dispatch_comms_message(int n, const uint8_t* m, uint32_t length) {
    comms_rx_link = uint32_t(n);
    const uint16_t type = comms_message_type(m);
    if (type > comms_highest_type) return 1;
    if (comms_router_role == CommsRouterRole::visualiser && !visualiser_router_takes(type)) return 1;
    CommsLink& l = comms_links[n];
    switch (type) {
        case comms_link_hello:
            if (length < 12) return 1;
            handle_hello(n, m);
            return l.peer_version < 3 ? 0 : 1;
        case comms_channel_word_request:
            if (length >= 14 && from_trusted(n, type)) request_channel_words(n, get_u16(m + 10), get_u16(m + 12));
            return 1;
        case comms_channel_words:
            if (from_trusted(n, type)) handle_channel_words(m, length);
            return 1;
        case comms_link_flags:
            l.last_heard_tick = current_engine_tick();
            if (!l.flags_seen_this_pass) {
                l.flags_seen_this_pass = true;
                handle_link_flags(n, m, length);
            }
            return 1;
        // Remote input and the window actions drive the console like its own keys.
        case comms_remote_input:
            if (from_trusted(n, type)) handle_remote_input(n, m, length);
            return 1;
        case comms_window_action:
            if (from_trusted(n, type)) handle_window_action(n, m, length);
            return 1;
        case comms_window_open_state:
            if (from_trusted(n, type)) handle_window_open_state(n, m, length);
            return 1;
        case comms_calibration_end:
            if (length >= 14 && from_trusted(n, type) && (get_u16(m + 12) & 1))
                call_hook(SubsystemHook::close_calibration_if_active);
            return 1;
        case comms_client_window_size:
            if (from_trusted(n, type)) handle_client_window_size(n, m, length);
            return 1;
        // What a worked console shows: taken only from the console this one works.
        case comms_window_state:
        case comms_window_cell:
        case comms_window_title:
        case comms_window_list:
        case comms_button_texts:
        case comms_status_texts:
        case comms_remote_dialog:
        case comms_key_lamps:
        case comms_main_fader_levels:
        case comms_wing_lamps:
        case comms_builtin_wing_lamps:
        case comms_window_extras:
            handle_mirror_message(n, m, length);
            return 1;
        case comms_programmer_sync:
            if (from_trusted(n, type)) receive_programmer_sync(n, m, length);
            return 1;
        case comms_channel_ownership:
            if (from_trusted(n, type)) receive_control_state(n, m, length);
            return 1;
        case comms_item_sync:
            if (from_trusted(n, type)) receive_item_sync(n, m, length);
            return 1;
        case comms_item_command:
            if (from_trusted(n, type)) receive_item_command(n, m, length);
            return 1;
        case comms_consistency_table:
            if (from_trusted(n, type)) check_consistency(n, m, length);
            return 1;
        case comms_vis_view:
            if (from_followed_console(n, type)) handle_vis_view(m, length);
            return 1;
        // Type 36 from anyone would turn every universe into an input (a blackout).
        case comms_universe_setup:
            if (from_followed_console(n, type)) handle_universe_setup(m, length);
            return 1;
        // Drawn only by the stand-alone visualiser, for the console it follows.
        case comms_snapshot_request:
            if (comms_router_role == CommsRouterRole::visualiser && from_followed_console(n, type))
                handle_snapshot_request(m, length);
            return 1;
        case comms_snapshot_done:
            if (from_trusted_visualiser(n, type)) handle_snapshot_done(m, length);
            return 1;
        case comms_focus_line:
            if (from_trusted(n, type)) handle_focus_line(m, length);
            return 1;
        case comms_channel_action:
            if (from_trusted_visualiser(n, type)) handle_channel_action(m, length);
            return 1;
        case comms_selection:
            if (from_trusted_visualiser(n, type)) handle_selection(m, length);
            return 1;
        case comms_selection_object:
            if (from_trusted_visualiser(n, type)) handle_selection_object(m, length);
            return 1;
        case comms_layout_item_move:
            if (from_trusted_visualiser(n, type)) handle_layout_item_move(m, length);
            return 1;
        default:
            return 1;
    }
}

int send_channel_words(int n, uint32_t first, const uint32_t* words, uint32_t count) {
    if (!link_is_open(n)) return 0;
    while (count > 0) {
        const uint32_t block = count < 200 ? count : 200;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_channel_words);
        put_u16(m + 10, uint16_t(block));
        put_u16(m + 12, uint16_t(first));
        put_u16(m + 14, 0);
        for (uint32_t i = 0; i < block; ++i) put_u32(m + 16 + 4 * i, words[i]);
        if (!send_comms_message(n, 16 + 4 * block)) return 0;
        count -= block;
        first += block;
        words += block;
    }
    return 1;
}

namespace {
// The engine's answers to a link's request carry this tag with the link's index; the peer asking
// is kept so that a link taken over by another peer meanwhile is not answered.
constexpr uint32_t channel_word_request_tag = 0x43570000;
uint32_t channel_word_peer[comms_link_count] = {};
}  // namespace

int request_channel_words(int n, uint32_t count, uint32_t first) {
    if (!link_is_open(n) || count == 0) return 0;
    if (comms_router_role == CommsRouterRole::visualiser) {
        const uint32_t end = std::min(first + count, remote_channel_word_count);
        return first < end ? send_channel_words(n, first, remote_channel_words + first, end - first) : 0;
    }
    // Word c is channel c: there is no channel 0.
    if (first == 0) {
        first = 1;
        --count;
    }
    channel_word_peer[n] = comms_links[n].ip;
    return engine::engine_post_read_channel_sources(first, count, uint16_t(engine::source_words_output),
                                                    channel_word_request_tag | uint32_t(n));
}

void answer_channel_word_request(uint32_t request, uint32_t mode, uint32_t first, const uint32_t* words,
                                 uint32_t count) {
    if ((request & ~0xffu) != channel_word_request_tag || mode != engine::source_words_output) return;
    const uint32_t n = request & 0xffu;
    if (n >= uint32_t(comms_link_count) || !link_is_open(int(n)) || comms_links[n].ip != channel_word_peer[n]) return;
    send_channel_words(int(n), first, words, count);
}

void send_console_closing(uint16_t kind) {
    for (int n = 0; n < comms_link_count; ++n)
        if (link_is_open(n)) send_comms_message(n, uint32_t(build_console_closing(comms_tx_area(n), kind)));
}
