/*
 * Routes a key word to the handler for its code's class and settles which window the key is meant
 * for. Playback, soft, window, programmer, command, wing and macro keys go to their own handlers,
 * whose release is recorded here afterwards. Navigation, character and unclassed keys are worked
 * out here, where the keyboard mode, the command line and open dialogs decide between a window,
 * the command line and a shortcut. Handlers may dispatch further keys, so a shared flag tells the
 * outermost call from nested ones.
 */
#include "core/input/key_dispatch.h"
#include "core/input/key_macros.h"

#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/key_handlers.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

namespace {

using H = SubsystemHook;


// True from the outermost dispatch_key until it returns. Keys that a handler dispatches meanwhile
// are not reported to the key macros again.
bool dispatching = false;

void send_key_to(int window, uint32_t key) {
    call_hook(H::send_window_message, window, message_command, command_key_code, int(key));
}

// True sends a character to the window key_target_window chose instead of the command line.
bool dialog_takes_characters() { return call_hook(H::select_dialog_open) || call_hook(H::confirm_dialog_open); }

// Ignores presses, so last_released_key keeps the previous key while the next one is down.
// handle_window_key compares against it to spot the same key twice in a row.
void release_seen(uint32_t key) {
    if (!key_is_press(key)) input_state.last_released_key = key_code_of(key);
}

// "Corvane keyboard mode" 1: the PC keys play the main playbacks.
struct PlaybackShortcut {
    char pc;
    uint16_t code;
};
constexpr PlaybackShortcut playback_shortcuts[] = {
    {'1', 295}, {'2', 296}, {'3', 297}, {'4', 298}, {'5', 299}, {'6', 300}, {'7', 301}, {'8', 302}, {'9', 303},
    {'0', 304}, {'q', 276}, {'w', 277}, {'e', 278}, {'r', 279}, {'t', 280}, {'y', 281}, {'u', 282}, {'i', 283},
    {'o', 284}, {'p', 285}, {'a', 266}, {'s', 267}, {'d', 268}, {'f', 269}, {'g', 270}, {'h', 271}, {'j', 272},
    {'k', 273}, {'l', 274}, {';', 275}, {' ', key_man_go}, {'/', key_man_pause}, {'\'', key_man_forward},
    {'#', key_man_back}, {'-', key_release}, {'`', key_swap_add}, {'[', key_next_page}, {']', key_prev_page},
};
// Test keys of the main playbacks 1-9 and 10.
constexpr char test_keys[] = "zxcvbnm,.\\";

// Takes playbacks 0-9, one flag bit each. A level of 0 goes to 256 and any other level to 0.
void toggle_test_playback(uint32_t playback) {
    const uint32_t bit = 1u << playback;
    input_state.test_key_flags |= bit;
    const int level = call_hook(H::playback_test_level, int(playback));
    call_hook(H::set_playback_test_level, int(playback), level == 0 ? 256 : 0);
    // The level is read back after the change: the other playbacks are touched only if this one
    // now has a test level.
    if (call_hook(H::playback_test_level, int(playback)) == 0) return;
    for (uint32_t other = 0; other < 10; ++other) {
        if (other == playback || !(input_state.test_key_flags & (1u << other))) continue;
        input_state.test_key_flags &= ~(1u << other);
        // The other flags are cleared either way, but their levels drop to 0 only in swap mode.
        if (input_state.add_swap) call_hook(H::set_playback_test_level, int(other), 0);
    }
}

void playback_shortcut(uint32_t key) {
    if (!key_is_press(key)) return;
    const char c = char(key_code_of(key));
    for (const PlaybackShortcut& s : playback_shortcuts)
        if (s.pc == c) {
            // Press and release are both sent on the PC key's press, so holding the key has no
            // further effect. For example 'q' gives 276, which is GO of playback 0.
            handle_playback_key(key_press | s.code);
            handle_playback_key(s.code);
            return;
        }
    // strchr would find the terminator for a zero character, hence the check on c. 'z' is at index
    // 0 and gives playback 1; the backslash is at index 9 and gives (9 + 1) % 10 = 0.
    if (const char* t = c ? std::strchr(test_keys, c) : nullptr) toggle_test_playback(uint32_t((t - test_keys + 1) % 10));
}

// "Corvane keyboard mode" 2: the PC keys program.
void programming_shortcut(uint32_t key) {
    // The press bit is carried into each replacement key, so the handlers get the release as well
    // as the press.
    const uint32_t press = key & key_press;
    const uint32_t code = key_code_of(key);
    auto to_command_line = [&](uint32_t c) { enter_command_line_key(press | key_from_pc | c); };
    auto programmer = [&](uint32_t c) { handle_programmer_key(press | c); };
    auto command = [&](uint32_t c) { handle_command_key(press | c); };
    auto playback = [&](uint32_t c) { handle_playback_key(press | c); };
    // The range from '-' to '9' also takes in '.' and '/'.
    if (code == key_backspace || code == '*' || code == '+' || (code >= '-' && code <= '9')) return to_command_line(code);
    switch (code) {
    case '#': case '~': return to_command_line('#');
    case '\'': case '@': return to_command_line('@');
    case '=': return to_command_line('+');
    case '>': case '[': case '{': return to_command_line('>');
    case ']': case '}': return to_command_line('*');
    case '_': return to_command_line('-');
    default: break;
    }
    // Small letters are folded to capitals, 'a' 97 becoming 'A' 65, so SHIFT and caps lock make no
    // difference to the choice of key.
    const char letter = char(code >= 'a' && code <= 'z' ? code - 32 : code);
    switch (letter) {
    case 'A': return programmer(key_all);
    case 'B': return programmer(198);
    case 'E': return programmer(178);
    case 'F': return programmer(key_fan);
    case 'G': return programmer(179);
    case 'H': return programmer(215);
    case 'L': return programmer(176);
    case 'N': return programmer(181);
    case 'P': return programmer(182);
    case 'X': return programmer(key_clear);
    case 'C': return command(key_copy);
    case 'D': return command(key_remove);
    case 'I': return command(key_include);
    case 'M': return command(key_move);
    case 'R': return command(key_record);
    case 'S': return command(key_set);
    case 'U': return command(key_update);
    case 'Q': return playback(key_next_page);
    case 'W': return playback(key_prev_page);
    default: break;
    }
}

// Consumes both press and release of each navigation key and returns 1. ENTER is taken out first
// and never reaches the window as a plain key message.
int navigation_key(uint32_t key, uint32_t arg, int target) {
    const uint32_t code = key_code_of(key);
    if (code == key_enter) {
        if (key_is_press(key)) handle_enter_key(key, target);
        else release_seen(key);
        return 1;
    }
    const bool tablet = (arg & 1) || setup_value(opt_keyboard_mode) == 3;
    const bool has_input = command_line_text[0] || call_hook(H::heads_selected);
    // Cursor keys are replaced only when there is typed text or a selection for them to work on,
    // and not in SET mode; otherwise they keep moving the cursor.
    if (tablet && (key & key_from_pc) && has_input && !(command_mode & mode_set)) {
        uint32_t replacement = 0;
        switch (code) {
        case key_up: replacement = key_at; break;
        case key_right: replacement = key_thru; break;
        case key_down_arrow: replacement = key_full; break;
        case key_left: replacement = '+'; break;
        case key_page_right: replacement = key_backspace; break;
        default: break;
        }
        if (replacement) {
            // With "12" typed, the up key becomes 0x800000 | 0x100000 | 162, that is '@' as if
            // pressed on the PC keyboard. Its release is only recorded.
            if (key_is_press(key)) enter_command_line_key(key_press | key_from_pc | replacement);
            else release_seen(key);
            return 1;
        }
    }
    if ((code >= key_up && code <= key_right) || (code >= key_home && code <= key_page_down) || code == key_page_left ||
        code == key_page_right)
        input_state.last_cursor_key_tick = current_engine_tick();
    // The window gets the release as well as the press.
    send_key_to(target, key);
    release_seen(key);
    return 1;
}

// LEFT and RIGHT held with keypad "-" stop this console following its master, with "+" start it
// again (not in the US). On a console linked to its master, or a Slave Control one, the digits
// 0-7 choose the channels it controls instead.
bool multi_console_chord(uint32_t code) {
    // Returns true when the chord used the key; false lets character_key treat it as ordinary
    // typing.
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    const bool linked = call_hook(H::linked_to_sync_master) != 0 || setup_value(opt_show_data_sync_type) == 5;
    // In this state '+' and '-' fall through to typing, since only the digits mean anything here.
    if (linked && master) {
        // A slave's digits choose which channels its master lets it control.
        if (code < '0' || code > '7') return false;
        call_hook(H::slave_playback_select, int(code - '0'));
        return true;
    }
    if (setup_value(opt_net_session_mode) != 0) return false;
    const bool follow = code == '+';
    // '-' passes in any country, '+' only where the country option is not 1.
    if (code != '-' && !(follow && setup_value(opt_country) != 1)) return false;
    call_hook(H::set_sync_to_master, follow ? 1 : 0);
    show_message(follow ? "Enabled sync to master" : "Disabled sync to master", false);
    log_trace(28, follow ? 11 : 10, master, 0);
    call_hook(H::mark_window_dirty, window_setup);
    return true;
}

int character_key(uint32_t key, int target) {
    const uint32_t mode = setup_value(opt_keyboard_mode);
    // In SET mode the shortcuts give way, so that letters and digits can be typed as text. Keys
    // without the PC bit are never shortcuts.
    if ((mode == 1 || mode == 2) && (key & key_from_pc) && !(command_mode & mode_set)) {
        if (mode == 1) playback_shortcut(key);
        else programming_shortcut(key);
        release_seen(key);
        return 1;
    }
    if (!key_is_press(key)) {
        release_seen(key);
        return 1;
    }
    // Tested before the key is delivered, so a digit or sign used by the chord does not also land
    // on the command line.
    if (key_held(key_left) && key_held(key_right) && multi_console_chord(key_code_of(key))) return 1;
    if (dialog_takes_characters()) send_key_to(target, key);
    else enter_command_line_key(key);
    return 1;
}

// Keys of no class act only as mapped characters.
int unclassed_key(uint32_t key, int target) {
    const char* map = setup_text_value(opt_map_keys);
    // Without a key map the key is refused with 0, and its release is not recorded either.
    if (!map || !map[0]) return 0;
    if (key_is_press(key)) {
        if (dialog_takes_characters()) send_key_to(target, key);
        else enter_command_line_key(key);
        return 0;
    }
    release_seen(key);
    return 1;
}

}  // namespace

int colour_picker_active = 0;

// The order of the tests is the precedence when several windows are open at once: the first match
// gets the key.
int key_target_window() {
    if (colour_picker_active) return window_colour_picker;
    if (call_hook(H::popup_window_exists, window_wizard_popup, 1)) return window_wizard_popup;
    if (call_hook(H::popup_window_exists, window_message_popup, 0)) return window_message_popup;
    if (call_hook(H::fast_dialog_open)) return window_fast_dialog;
    if (call_hook(H::confirm_dialog_open)) return window_confirm_dialog;
    if (call_hook(H::keyboard_dialog_open)) return window_keyboard_dialog;
    if (call_hook(H::select_dialog_open)) return window_select_dialog;
    return call_hook(H::current_window_id);
}

int dispatch_key(uint32_t key, uint32_t arg) {
    const bool outermost = !dispatching;
    // Runs before routing, so the key macros see the key word ahead of any steps its handler adds.
    if (outermost) run_key_macro_step(macro_step_key_word, 0, key, arg);
    dispatching = true;
    // Chosen once, before the handler runs, so a window opened by this key does not receive the
    // same key word.
    const int target = key_target_window();
    // The focus moves only on the GUI thread, where the window widgets live; a window kept off the
    // main window takes its key without raising the main window over it.
    if (key_is_press(key) && target >= 1 && target <= 42 && call_hook(H::on_gui_thread)) {
        if (!call_hook(H::window_detached, target)) call_hook(H::activate_main_window);
        if (target != call_hook(H::active_window_id)) call_hook(H::focus_window, target);
    }
    const uint32_t code = key_code_of(key);
    // Every return from here on must go through this. Leaving the flag set would make all later
    // keys look nested; a nested call leaves it for the outermost one to clear.
    auto done = [&](int result) {
        if (outermost) dispatching = false;
        return result;
    };
    // The code field can hold values up to 0xffff, so it is checked before it indexes the class
    // table.
    if (code >= key_code_count) return done(0);
    // Code 276, for instance, lies in the range 256-304 of class 1 and goes to
    // handle_playback_key.
    switch (key_class_table[code] & 0xf) {
    case class_playback: handle_playback_key(key); break;
    case class_soft: handle_soft_key(key); break;
    case class_window: handle_window_key(key); break;
    case class_programmer: handle_programmer_key(key); break;
    case class_command: handle_command_key(key); break;
    case class_extended_wing: handle_wing_section_key(key); break;
    case class_halvard_macro: handle_halvard_macro_key(key); break;
    case class_navigation: return done(navigation_key(key, arg, target));
    case class_character: return done(character_key(key, target));
    default: return done(unclassed_key(key, target));
    }
    // Recorded only after the handler has run. Done earlier, the first release of FX would already
    // match last_released_key and be taken for the second of a double press.
    release_seen(key);
    return done(1);
}

// Called from a handler, both halves are nested and give no key word step of their own; called on
// its own, each half gives one. No source bit is added, so the keyboard mode shortcuts do not
// apply unless the caller's code carries the PC bit.
int press_and_release_key(uint32_t code) {
    dispatch_key(key_press | code, 0);
    dispatch_key(code, 0);
    return 1;
}
