/*
 * Mirrors a console's windows, texts, lamps and fader levels over a link, and on the client side
 * takes in what the worked console sent. On the console side a pass over one link builds each
 * message in that link's transmit area and sends it if the link is open. On the client side one
 * dispatcher drops mirror messages from other peers, decodes the rest and hands them to the window
 * hooks or the panel. Both sides share one hook table, whose entries are tested before use because
 * they may be empty. The focused window from a status message is kept until the next keep-alive
 * uses it.
 */
#include "core/net/remote_windows.h"

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_input.h"
#include "core/net/sync_roles.h"

#include <cstdio>
#include <cstring>

namespace {

RemoteWindowHooks hooks;
// 0 means that no focus is known. A status message sets it and the keep-alive reads it, so the two
// may come in any order.
uint16_t focus_from_console = 0;
// The scheme last passed on, kept so that repeated status messages don't set it again. It starts
// at 0, so a first message with scheme 0 sets nothing.
uint16_t applied_scheme = 0;

bool single_or_multi_window_client() { return console_role == 2 || console_role == 3 || start_flags.wand; }

// The length argument is the builder's result, so the message is already written into the link's
// transmit area before the open test here. A closed link therefore costs a build but sends nothing
// and gives 0, and n must be a valid link index even then.
int send_built(int n, size_t length) { return link_is_open(n) ? send_comms_message(n, uint32_t(length)) : 0; }

void send_status_texts(int n) {
    StatusTextsMessage s;
    s.colour_scheme = uint16_t(setup_value(opt_colour_scheme));
    const CommandLineMessage message = current_command_line_message();
    // Bit 0 says that calibration is on and bits 1 to 3 hold its step: on at step 5 gives 1 + 10 =
    // 11. The mask with 7 keeps a larger step from running into the bits above.
    s.status_flags = (touch_state.calibration_on ? 1u : 0u) | (uint32_t(touch_state.calibration_step & 7) << 1) |
                     (message.error ? status_message_is_error : 0u);
    s.focused_window = uint16_t(call_hook(SubsystemHook::current_window_id));
    std::snprintf(s.texts[1], status_text_size, "%s", command_line_display());
    std::snprintf(s.texts[2], status_text_size, "%s", message.text.c_str());
    // The status line's two lines, one under the other: date and state, then the programmer
    // summary with the level text.
    char line[256], summary[256], level[256];
    format_status_datetime(line);
    format_programmer_summary(summary);
    format_crossfade_master_text(level);
    // The date line is cut at 120 characters so that a long one can't use up the text before the
    // summary and level.
    std::snprintf(s.texts[3], status_text_size, "%.120s\n%s%s", line, summary, level);
    send_built(n, build_status_texts(comms_tx_area(n), s));
}

// The front-panel key lamps as the panel shows them (a lamp not yet set shows off).
void send_key_lamps(int n) {
    uint8_t lamps[mirrored_key_lamps];
    for (int i = 0; i < mirrored_key_lamps; ++i) {
        const uint8_t state = panel_hardware.front.key_lamp[i];
        lamps[i] = state == 0xff ? 0 : state;
    }
    send_built(n, build_key_lamps(comms_tx_area(n), lamps));
}

// The 13 main fader levels, only when they differ from what the link got last.
void send_main_fader_levels(int n) {
    CommsLink& l = comms_links[n];
    const uint8_t* levels = panel_hardware.front.fader_value;
    // The remembered levels change only after a successful send, so levels that failed to go out
    // still differ and are tried again on the next pass.
    if (std::memcmp(levels, l.last_fader_levels, mirrored_main_faders) == 0) return;
    if (send_built(n, build_main_fader_levels(comms_tx_area(n), levels)))
        std::memcpy(l.last_fader_levels, levels, mirrored_main_faders);
}

// The lamps of every wing that is present, to peers that know the message (above version 9).
void send_wing_lamps(int n) {
    const uint32_t version = comms_links[n].peer_version;
    // A peer whose version is still 0 gets no wing lamps either, although elsewhere here 0 is
    // treated like a current version.
    if (version <= 9) return;
    for (int wing = 0; wing < panel_wing_count; ++wing)
        if (wing_detected_state[wing] & 1)
            send_built(n, build_wing_lamps(comms_tx_area(n), wing, panel_hardware.wings[wing].lamp));
}

// The built-in wing's lamps, while the panel shows the built-in wing layout.
void send_builtin_wing_lamps(int n) {
    if (halvard_layout_active()) send_built(n, build_builtin_wing_lamps(comms_tx_area(n), builtin_wing_lamp_states()));
}

// Mirror messages count only from the console this one works.
bool from_worked_console(int n) {
    if (!is_remote_client()) return false;
    const uint32_t target = remote_target_ip();
    // The test for 0 keeps a link whose address is 0 from matching while no console is worked.
    return target != 0 && comms_links[n].ip == target;
}

}  // namespace

RemoteWindowHooks& remote_window_hooks() { return hooks; }
void reset_remote_window_hooks() { hooks = RemoteWindowHooks{}; }

uint16_t title_resend_links() {
    // Bit n stands for link n. If link 0 is a full remote and link 1 is the first open link
    // without that flag and takes windows only, the result is 0xfffd.
    uint16_t mask = 0xffff;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || (comms_links[n].link_flags & link_full_remote)) continue;
        // The first block client that takes windows only is given titles when it connects and when
        // a window moves, not on every change.
        if (comms_links[n].link_flags & link_windows_only) mask = uint16_t(mask & ~(1u << n));
        // The search ends at the first open link without full remote, whatever its other flags, so
        // a later windows-only link keeps its bit.
        break;
    }
    return mask;
}

// Version 0 counts as current and keeps the id. The ranges are tested from the top down, so the
// first match decides: for version 8, 500 becomes 380 and 300 becomes 260.
uint16_t button_id_for_peer(uint16_t id, uint32_t v) {
    if (v == 0 || v >= 9) return id;
    if (v == 8) {
        if (id >= 500) return uint16_t(id - 120);
        if (id >= 300) return uint16_t(id - 40);
        return id;
    }
    // Up to version 7 the ranges are packed closely: 100 becomes 40, 200 becomes 50, 300 becomes
    // 82, 400 becomes 162 and 500 becomes 170. They stay apart only while the ids keep within
    // 100-109, 200-231, 300-379 and 400-407; 110 would give 50, just as 200 does.
    if (id >= 500) return uint16_t(id - 330);
    if (id >= 400) return uint16_t(id - 238);
    if (id >= 300) return uint16_t(id - 218);
    if (id >= 200) return uint16_t(id - 150);
    if (id >= 100) return uint16_t(id - 60);
    return id;
}

// One full pass for a link, steered by its stored flags, which must be up to date before the call.
// A windows-only link gets the list, status texts and windows; a single-window link gets the rest
// as well, except the open dialogs.
void mirror_windows_to_link(int n) {
    if (!link_is_open(n)) return;
    const uint16_t flags = comms_links[n].link_flags;
    if (hooks.send_window_list) hooks.send_window_list(n);
    send_status_texts(n);
    if (!(flags & link_windows_only)) {
        if (hooks.send_button_texts) hooks.send_button_texts(n);
        if (!(flags & link_single_window) && hooks.send_open_dialogs) hooks.send_open_dialogs(n);
        send_key_lamps(n);
        send_main_fader_levels(n);
        send_wing_lamps(n);
        send_builtin_wing_lamps(n);
    }
    if (hooks.send_windows) hooks.send_windows(n);
}

void handle_window_open_state(int, const uint8_t* m, uint32_t length) {
    // A locked desk takes no operation from outside.
    if (desk_locked || length < 14) return;
    const uint16_t window = get_u16(m + 10);
    if (window < 1 || window > 42 || !hooks.set_window_open) return;
    hooks.set_window_open(window, get_u16(m + 12) != 0);
}

void handle_client_window_size(int n, const uint8_t* m, uint32_t length) {
    uint16_t window = 0, height = 0, width = 0;
    if (!read_client_window_size(m, length, window, height, width)) return;
    if (window < 1 || window > 42 || !hooks.store_client_window_size) return;
    // The last argument is true for a link without full remote, which marks the size as coming
    // from a block client.
    hooks.store_client_window_size(n, window, height, width, !(comms_links[n].link_flags & link_full_remote));
}

int send_window_state(int n, const WindowStateMessage& state) { return send_built(n, build_window_state(comms_tx_area(n), state)); }
int send_window_cell(int n, const WindowCellMessage& cell) { return send_built(n, build_window_cell(comms_tx_area(n), cell)); }
int send_window_title(int n, const WindowTitleMessage& title) { return send_built(n, build_window_title(comms_tx_area(n), title)); }
int send_window_list(int n, const WindowListMessage& list) { return send_built(n, build_window_list(comms_tx_area(n), list)); }

int send_button_texts(int n, const ButtonTextsMessage& texts) {
    if (!link_is_open(n)) return 0;
    // The id is changed in a copy, so the caller can send the same texts to other links whose
    // peers number buttons differently.
    ButtonTextsMessage sent = texts;
    sent.button = button_id_for_peer(texts.button, comms_links[n].peer_version);
    return send_built(n, build_button_texts(comms_tx_area(n), sent));
}

int send_remote_dialog(int n, uint16_t kind, uint16_t value_a, uint16_t value_b, const uint8_t* block_a,
                       size_t length_a, const uint8_t* block_b, size_t length_b) {
    // The sizes are checked before building, since the builder writes straight into the transmit
    // area. Each length must fit 16 bits, which also keeps the sum from wrapping, and 24 bytes
    // beside the blocks count towards the limit.
    if (!link_is_open(n) || length_a > 0xffff || length_b > 0xffff || 24 + length_a + length_b >= comms_message_limit)
        return 0;
    return send_built(n, build_remote_dialog(comms_tx_area(n), kind, value_a, value_b, block_a, length_a, block_b,
                                             length_b));
}

int send_window_extras(int n, const WindowExtrasMessage& extras) {
    return send_built(n, build_window_extras(comms_tx_area(n), extras));
}

// Height comes before width; both have the same type, so the compiler won't notice a swap.
int send_client_window_size(int n, uint16_t window, uint16_t height, uint16_t width) {
    return send_built(n, build_client_window_size(comms_tx_area(n), window, height, width));
}

void handle_mirror_message(int n, const uint8_t* m, uint32_t length) {
    if (!from_worked_console(n)) return;
    const uint32_t version = comms_links[n].peer_version;
    switch (comms_message_type(m)) {
        case comms_window_state: {
            WindowStateMessage s;
            // Peers of versions 1 to 7 may name windows up to 35, others up to 42. A state outside
            // that range is dropped before it reaches the hook.
            const uint16_t last = version != 0 && version <= 7 ? 35 : 42;
            if (read_window_state(m, length, s) && s.words[ws_id] >= 1 && s.words[ws_id] <= last &&
                hooks.apply_window_state)
                hooks.apply_window_state(n, s);
            break;
        }
        case comms_window_cell: {
            WindowCellMessage c;
            if (read_window_cell(m, length, version == 0 || version >= 4, c) && hooks.apply_window_cell)
                hooks.apply_window_cell(c);
            break;
        }
        case comms_window_title: {
            // Being static, it is one object shared by all calls: the hook must not keep a pointer
            // to it past the call, and this case must not run on two threads at once.
            static WindowTitleMessage t;   // 5 KB of headings: kept off the stack
            if (read_window_title(m, length, t) && hooks.apply_window_title) hooks.apply_window_title(t);
            break;
        }
        case comms_window_list: {
            WindowListMessage l;
            if (read_window_list(m, length, l) && hooks.apply_window_list) hooks.apply_window_list(l);
            break;
        }
        case comms_button_texts: {
            ButtonTextsMessage b;
            if (!read_button_texts(m, length, b)) break;
            // The id is turned into today's numbering before the hook sees it, so the window layer
            // needs to know only one numbering.
            if (version != 0 && version <= 7) b.button = input_id_from_old_peer(b.button);
            if (hooks.apply_button_texts) hooks.apply_button_texts(b);
            break;
        }
        case comms_status_texts: {
            StatusTextsMessage s;
            if (!read_status_texts(m, length, s)) break;
            // Stored even when no status hook is set, because the keep-alive uses it separately.
            focus_from_console = s.focused_window;
            if (hooks.apply_status_texts) hooks.apply_status_texts(s);
            // Only single-window, multi-window and wand clients take over the console's colours; a
            // full remote client keeps its own.
            if (single_or_multi_window_client() && s.colour_scheme != applied_scheme) {
                applied_scheme = s.colour_scheme;
                call_hook(SubsystemHook::set_colour_scheme, s.colour_scheme);
            }
            break;
        }
        case comms_remote_dialog:
            // The length test also keeps the unsigned subtraction from wrapping to a huge size.
            if (length > 10 && hooks.apply_remote_dialog) hooks.apply_remote_dialog(m + 10, length - 10);
            break;
        case comms_key_lamps: {
            uint8_t lamps[mirrored_key_lamps];
            const int count = read_lamp_states(m, length, 10, lamps, mirrored_key_lamps);
            for (int i = 0; i < count; ++i) call_hook(SubsystemHook::set_key_lamp, i, lamps[i]);
            break;
        }
        case comms_main_fader_levels: {
            uint8_t levels[mirrored_main_faders];
            // Only the count from this read is used; the values it puts in the array are dropped.
            const int count = read_lamp_states(m, length, 10, levels, mirrored_main_faders);
            // The levels are whole bytes, not lamp states: read them again unmasked.
            for (int i = 0; i < count; ++i) call_hook(SubsystemHook::set_panel_button_state, i, m[12 + i]);
            break;
        }
        case comms_wing_lamps: {
            if (length < 14) break;
            const uint16_t wing = get_u16(m + 10);
            uint8_t lamps[mirrored_wing_lamps];
            const int count = read_lamp_states(m, length, 12, lamps, mirrored_wing_lamps);
            // The wing number comes from the message, so it is limited to 0-7 before it is used as
            // an index; the lamps are limited to 64 per wing.
            if (wing < 8)
                for (int i = 0; i < count && i < 64; ++i) set_wing_lamp(wing, uint32_t(i), lamps[i]);
            break;
        }
        case comms_builtin_wing_lamps: {
            // Only a client that shows the built-in wing has its lamps.
            if (!halvard_layout_active()) break;
            uint8_t lamps[mirrored_wing_lamps];
            const int count = read_lamp_states(m, length, 10, lamps, mirrored_wing_lamps);
            for (int i = 0; i < count && i < 64; ++i) set_builtin_wing_lamp(uint32_t(i), lamps[i]);
            break;
        }
        case comms_window_extras: {
            WindowExtrasMessage e;
            const uint16_t last = version != 0 && version <= 7 ? 35 : 42;
            if (read_window_extras(m, length, e) && e.window >= 1 && e.window <= last && hooks.apply_window_extras)
                hooks.apply_window_extras(e);
            break;
        }
        default:
            break;
    }
}

uint16_t remote_client_link_flags() {
    uint16_t f = setup_value(opt_keyboard_mode) == 3 ? link_keyboard_mode : 0;
    // A client on the built-in wing layout numbers its buttons and keys as this console does.
    if (halvard_layout_active()) f = uint16_t(f | link_own_numbering);
    // This test comes before the one for role 3, so a wand asks for a single window whatever its
    // role.
    if (console_role == 2 || start_flags.wand) return uint16_t(f | link_single_window);
    if (console_role == 3) return uint16_t(f | 0x0002);
    // A remote client mirrors the whole console on as many screens as it shows.
    int screens = hooks.client_screen_count ? hooks.client_screen_count() : 1;
    if (screens < 1) screens = 1;
    // The count is shifted into bits 1 to 3, which hold at most 7: three screens give 6 and seven
    // give 14. A larger count would spill into the next flag bit.
    if (screens > 7) screens = 7;
    return uint16_t(f | link_full_remote | link_follow_screens | uint16_t(screens << 1));
}

void send_remote_keepalive(uint32_t ip) {
    const int n = find_link(ip);
    if (n < 0) return;
    send_link_flags_message(n, remote_client_link_flags());
    send_link_hello(n, 0);
    // The worked console's focused window is focused here too once it is open.
    if (focus_from_console && hooks.focus_mirrored_window) hooks.focus_mirrored_window(focus_from_console);
}

// Forgets what the last worked console reported, so its focus isn't applied again and the next
// nonzero colour scheme is set anew. The hooks stay in place; they have their own reset.
void reset_remote_windows() {
    focus_from_console = 0;
    applied_scheme = 0;
}
