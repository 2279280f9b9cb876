/*
 * Routes the playback window's messages to the functions that act on its playbacks. Focus only
 * relabels the buttons, while a command is told apart by its code and its parameter handed on to
 * the matching handler. Every path returns 1, also for an unknown window or code.
 */
#include "console/patch/playback_window.h"

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr int enter_key = 13;

}  // namespace

int playback_window_proc(int id, int message, uint16_t code, int parameter) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    if (message == message_focus) {
        playback_label_buttons();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        if ((parameter & 0xffff) != enter_key) break;
        if (command_mode & mode_select) {
            // The select key picks the cursor's playback as the current one.
            const uint32_t p = playback_window_item_playback(w->cursor);
            if (p < uint32_t(playback_count)) select_playback(uint16_t(p));
            clear_message();
            clear_command_mode(0);
        } else {
            playback_enter_key(id, parameter);
        }
        mark_window_dirty(id);
        break;
    case command_soft_button: playback_window_button(id, parameter); break;
    case command_encoder: playback_encoder_turned(id, parameter); break;
    case command_cell_level: playback_window_fader(id, parameter); break;
    case command_operation_pending:
        // Notes the page shown when the operation starts; source_page then stays behind if
        // window_page changes before the operation ends.
        playback_window_state().source_page = playback_window_state().window_page;
        break;
    case command_cursor_moved:
        playback_test_legend();
        break;
    case command_cancel:
        playback_window_state().relative_test = false;
        break;
    default:
        break;
    }
    return 1;
}
