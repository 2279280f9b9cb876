#include "core/net/remote_input.h"

#include "core/input/key_layouts.h"
#include "core/input/core_startup.h"
#include "core/input/faders.h"
#include "core/input/key_sources.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_windows.h"
#include "core/net/sync_roles.h"

#include <cstring>

namespace {

constexpr uint16_t window_command = 273, open_command = 302, encoder_command = 305;
constexpr uint16_t mouse_move = 512, mouse_press = 513, mouse_release = 514, mouse_wheel = 516, mouse_wheel_back = 517;

constexpr uint8_t scramble_table[20] = {0x5a, 0x13, 0xc7, 0x2e, 0x91, 0x6b, 0xf0, 0x38, 0x84, 0x1d,
                                        0xa9, 0x47, 0xe2, 0x0c, 0x75, 0xbe, 0x39, 0xd4, 0x62, 0x8f};
// Where the two bytes of kind, code, second and third value sit among the 20.
constexpr int placement[4][2] = {{3, 11}, {5, 14}, {1, 17}, {8, 19}};

// A command carries its code; a pointer message its place (y << 16 | x) as the parameter.
void post(int window, int message, int value) {
    if (message == window_command) call_hook(SubsystemHook::post_window_message, window, message, value);
    else call_hook(SubsystemHook::post_window_message, window, message, 0, value);
}

constexpr int execute_window = 27, no_window = 109;

// A button's value from a client becomes the button's value, then the button's window is told.
void set_button_value(int button, int value) {
    call_hook(SubsystemHook::set_soft_button_value, button, value);
    post(button, window_command, encoder_command);
}

// A release on the wand's execute window presses the item under it: the wand shows the window
// at 664 by 418 pixels, its columns and rows spread evenly. A window with no columns or rows (or
// more of them than pixels) has no item to press.
void press_wand_item(uint16_t y, uint16_t x) {
    uint16_t columns = 0, rows = 0;
    RemoteWindowHooks& h = remote_window_hooks();
    if (!h.window_grid || !h.window_grid(execute_window, columns, rows) || columns == 0 || rows == 0) return;
    const int row_height = 418 / rows, column_width = 664 / columns;
    if (row_height == 0 || column_width == 0) return;
    const int column = x / column_width;
    if (column >= columns) return;
    if (h.press_exec_item) h.press_exec_item(1, uint32_t(columns * (y / row_height) + column));
}

}  // namespace

size_t build_remote_input(uint8_t* out, const RemoteInput& in, uint32_t seed) {
    put_u16(out + 8, comms_remote_input);
    put_u16(out + 10, in.target);
    uint8_t f[20];
    for (uint8_t& b : f) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t((seed >> 16) % 255);
    }
    const uint16_t values[4] = {in.kind, in.code, in.second, in.third};
    for (int v = 0; v < 4; ++v) {
        f[placement[v][0]] = uint8_t(values[v]);
        f[placement[v][1]] = uint8_t(values[v] >> 8);
    }
    for (int i = 0; i < 20; ++i) out[12 + 19 - i] = f[i] ^ scramble_table[i];
    return remote_input_size;
}

bool read_remote_input(const uint8_t* m, uint32_t length, RemoteInput& out) {
    if (length < remote_input_size) return false;
    uint8_t f[20];
    for (int i = 0; i < 20; ++i) f[i] = m[12 + 19 - i] ^ scramble_table[i];
    uint16_t values[4];
    for (int v = 0; v < 4; ++v) values[v] = uint16_t(f[placement[v][0]] | f[placement[v][1]] << 8);
    out = RemoteInput{get_u16(m + 10), values[0], values[1], values[2], values[3]};
    return true;
}

// On the built-in wing layout the panel numbers its first eight encoder buttons from the other
// end (as its encoders), and its soft keys 137-140 and 153-156 the other way round; a peer that
// does not say it numbers them so (0x0800) has its ids turned into the panel's.
uint16_t builtin_wing_button(uint16_t id) { return id >= 400 && id <= 407 ? uint16_t(807 - id) : id; }
uint16_t builtin_wing_key(uint16_t key) {
    return (key >= 137 && key <= 140) || (key >= 153 && key <= 156) ? uint16_t(293 - key) : key;
}

uint16_t input_id_from_old_peer(uint16_t id) {
    if (id < 40) return id;
    if (id < 50) return uint16_t(id + 60);
    if (id < 62) return uint16_t(id + 150);
    if (id < 72) return uint16_t(id + 178);
    if (id < 80) return uint16_t(id + 198);
    return uint16_t(id + 210);
}

void handle_remote_input(int n, const uint8_t* m, uint32_t length) {
    if (setup_value(opt_enable_remote_control) != 1) return;
    RemoteInput in;
    if (!read_remote_input(m, length, in)) return;
    const CommsLink& l = comms_links[n];
    if (l.peer_version != 0 && l.peer_version <= 7) in.target = input_id_from_old_peer(in.target);
    if (in.target == 0 || in.target >= 740 || desk_locked) return;
    const bool renumber = halvard_layout_active() && !(l.link_flags & link_own_numbering);
    if (renumber && (in.kind == remote_button || in.kind == remote_button_value)) in.target = builtin_wing_button(in.target);
    if (renumber && in.kind == remote_panel_key) in.code = builtin_wing_key(in.code);
    const bool dialog = in.target == 100 || (in.target >= 105 && in.target <= 108);
    if (in.kind == remote_mouse && dialog && remote_window_hooks().map_dialog_pointer)
        remote_window_hooks().map_dialog_pointer(in.code, in.second);
    const int param = int(uint32_t(in.code) << 16 | in.second);
    switch (in.kind) {
        case remote_pc_key: {
            // The key's window is brought to the front first, at once: a queued open would land
            // after the key, and opening a window can take the text typed so far.
            call_hook(SubsystemHook::send_window_message, in.target, window_command, open_command);
            handle_pc_key(in.code, (in.second == 0 && !(in.third & 1)) ? 1 : in.second,
                          (l.link_flags & link_keyboard_mode) ? 1 : 0);
            break;
        }
        case remote_mouse:
            if (in.third >= 4 && in.third <= 7) {
                post(in.target, (in.third & 3) ? mouse_wheel : mouse_wheel_back, param);
            } else if (in.third == 2) {
                post(in.target, mouse_move, param);
            } else if ((l.link_flags & link_single_window) && in.target <= 42) {
                if (in.third == 0 && in.target == execute_window) press_wand_item(in.code, in.second);
            } else {
                const int current = call_hook(SubsystemHook::current_window_id);
                if (in.target != current && in.target != no_window)
                    post(in.target, window_command, open_command);
                post(in.target, in.third == 0 ? mouse_release : mouse_press, param);
            }
            break;
        case remote_button:
            post(in.target, in.code ? mouse_press : mouse_release, param);
            break;
        case remote_button_value:
            set_button_value(in.target, int16_t(in.code));
            break;
        case remote_panel_key:
            handle_board_key(in.code, in.second ? 1 : 0, 0);
            break;
        case remote_main_fader:
            handle_main_fader(in.code, in.second);
            call_hook(SubsystemHook::set_panel_button_state, in.code, in.second);
            break;
        case remote_go_pause:
            post(in.code == 0 ? 103 : 102, (in.third & 3) ? mouse_press : mouse_release, 0);
            break;
        case remote_wing_fader:
            handle_wing_fader(in.third, in.code, in.second);
            call_hook(SubsystemHook::set_panel_fader_value, int(in.code) + 24 * int(in.third), in.second);
            break;
        case remote_wing_key:
            handle_wing_key(in.third, in.code, in.second);
            break;
        default:
            break;
    }
    // The input may have resized or scrolled the focused window.
    if (auto check = remote_window_hooks().window_check_item) check(call_hook(SubsystemHook::current_window_id));
}

void handle_window_action(int, const uint8_t* m, uint32_t length) {
    if (length < 20 || desk_locked) return;
    const uint16_t window = get_u16(m + 10), kind = get_u16(m + 12);
    const uint16_t a = get_u16(m + 14), b = get_u16(m + 16), c = get_u16(m + 18);
    if (window < 1 || window >= 740) return;
    switch (kind) {
        case 0:
            post(window, window_command, open_command);
            handle_pc_key(a, b, 0);
            break;
        case 1:
            if (!c) break;
            post(window, window_command, open_command);
            post(window, mouse_press, int(uint32_t(a) << 16 | b));
            post(window, mouse_release, int(uint32_t(a) << 16 | b));
            break;
        case 2:
            post(window + 150, b ? mouse_press : mouse_release, 0);
            break;
        case 3:
            set_button_value(window + 198, int16_t(b));
            break;
        default:
            break;
    }
}

bool remote_target_linked() {
    if (!is_remote_client()) return false;
    const uint32_t target = remote_target_ip();
    return target != 0 && find_link(target) >= 0;
}

int send_remote_input(const RemoteInput& input) {
    const int n = find_link(remote_target_ip());
    if (n < 0) return 0;
    static uint32_t seed = 0x2545F491;
    seed = seed * 747796405u + 2891336453u;
    return send_comms_message(n, uint32_t(build_remote_input(comms_tx_area(n), input, seed)));
}

int forward_input_to_linked_console(uint16_t kind, uint16_t id, uint16_t code, uint16_t value, uint16_t flags) {
    if (!remote_target_linked()) return 0;
    return send_remote_input({id, kind, code, value, kind == remote_pc_key ? uint16_t(1) : flags});
}
