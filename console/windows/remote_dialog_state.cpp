#include "console/windows/remote_dialog_state.h"

#include <cstring>
#include <initializer_list>

#include "console/windows/confirm_dialog.h"
#include "console/windows/dialog_state_message.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// The answer of a mirrored dialog goes to the remote link, not to a window of this console.
constexpr int remote_answer_target = 4;

// Strings one after the other, each with its terminator, cut so the block stays in its limit.
size_t pack_strings(char* block, std::initializer_list<const char*> texts) {
    size_t at = 0;
    for (const char* t : texts) {
        const size_t n = std::strlen(t) + 1;
        if (at + n > dialog_state_max_text) break;
        std::memcpy(block + at, t, n);
        at += n;
    }
    return at;
}

}  // namespace

size_t confirm_dialog_state_message(uint8_t* out, size_t capacity) {
    const ConfirmDialogState& s = confirm_dialog_state;
    if (!s.open) return write_dialog_state_message(out, capacity, dialog_state_confirm, 0, 0, nullptr, 0, nullptr, 0);
    static char block[dialog_state_max_text];
    const size_t length = pack_strings(block, {s.question, command_line_text});
    return write_dialog_state_message(out, capacity, dialog_state_confirm | dialog_state_open_flag, 0, s.cursor,
                                      nullptr, 0, block, length);
}

int apply_remote_dialog_state(const uint8_t* data, size_t size) {
    if (!call_hook(SubsystemHook::remote_control_active)) return 0;
    DialogStateMessage m;
    if (!parse_dialog_state_message(data, size, m)) return 0;
    const bool open = (m.kind & dialog_state_open_flag) != 0;
    switch (m.kind & dialog_state_dialog_mask) {
    case dialog_state_confirm:
        if (confirm_dialog_state.open && !open) {
            close_confirm_dialog();
        } else if (!confirm_dialog_state.open && open) {
            char question[sizeof confirm_dialog_state.question];
            dialog_state_string(m, 0, question, sizeof question);
            open_confirm_dialog(remote_answer_target, question);
        }
        return 1;
    default:
        // The keyboard, select and fast dialogs are not mirrored yet; kinds above 4 are ignored.
        return 0;
    }
}
