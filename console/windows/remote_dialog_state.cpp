/*
 * Turns the state of the keyboard, confirm, select and fast dialogs into messages, and applies
 * received messages so that the same dialogs appear here. Senders pack the prompt or title as
 * string 0 and the typed text as string 1, followed by choices or options, and the receiving side
 * reads them by those indexes. apply_remote_dialog_state is the way in: it requires active remote
 * control, parses the message and passes it on by dialog kind. Each handler compares the open flag
 * with the local dialog, so a repeated message does not open it twice.
 */
#include "console/windows/remote_dialog_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "console/windows/confirm_dialog.h"
#include "console/windows/dialog_state_message.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "core/input/key_state.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// The answer of a mirrored dialog goes to the remote link, not to a window of this console.
constexpr int remote_answer_target = 4;
// Received choice and option texts go through a buffer of 16 bytes: these 15 and the terminator.
constexpr size_t mirrored_text_chars = 15;
constexpr size_t select_sent_bitmap_bytes = 2;

// Shared by the four senders. Building one message overwrites the text of the one before, so two
// must not be built at the same time.
char block[dialog_state_max_text];

// Strings one after the other, each with its terminator, cut so the block stays in its limit.
size_t pack_strings(char* out, std::initializer_list<const char*> texts) {
    // Returns the bytes used, terminators included: "ab" and "c" take 3 + 2 = 5. The first text
    // that does not fit ends the packing, so the ones after it are left out too.
    size_t at = 0;
    for (const char* t : texts) {
        const size_t n = std::strlen(t) + 1;
        if (at + n > dialog_state_max_text) break;
        std::memcpy(out + at, t, n);
        at += n;
    }
    return at;
}

// One more string when it fits; false (and nothing added) when it would pass the limit.
bool add_string(size_t& at, const char* text) {
    // Appends to the shared block, so the position must be the length pack_strings returned for
    // that block.
    const size_t n = std::strlen(text) + 1;
    if (at + n > dialog_state_max_text) return false;
    std::memcpy(block + at, text, n);
    at += n;
    return true;
}

// The typed text as the state carries it: a password or key being typed goes as stars, as on the
// mirrored command line.
const char* typed_text() {
    // Static, so the returned pointer stays valid after the call; the next secret text overwrites
    // it. There is one star per typed byte, limited so that the terminator fits.
    static char starred[command_line_capacity];
    if (!secret_typing()) return command_line_text;
    const size_t n = std::min(std::strlen(command_line_text), sizeof starred - 1);
    std::memset(starred, '*', n);
    starred[n] = 0;
    return starred;
}

// A closed dialog is sent as its kind without the open flag and without texts, which is enough for
// the receiver to close its copy.
size_t closed_state(uint8_t* out, size_t capacity, uint16_t kind) {
    return write_dialog_state_message(out, capacity, kind, 0, 0, nullptr, 0, nullptr, 0);
}

int apply_keyboard(const DialogStateMessage& m, bool open) {
    // Only a change between open and closed has an effect; a message for a keyboard dialog that is
    // already open changes nothing here.
    if (keyboard_dialog_state.open && !open) {
        close_keyboard_dialog();
    } else if (!keyboard_dialog_state.open && open) {
        char prompt[sizeof keyboard_dialog_state.prompt];
        char typed[command_line_capacity];
        dialog_state_string(m, 0, prompt, sizeof prompt);
        dialog_state_string(m, 1, typed, sizeof typed);
        // Selected ahead of the open call, which has no argument for the keypad form.
        if ((m.kind & dialog_state_dialog_mask) == dialog_state_keypad) set_keyboard_dialog_keypad();
        // The controlled console's typed text is what its dialog shows, so the mirror shows it too.
        open_keyboard_dialog(remote_answer_target, prompt, typed);
    }
    return 1;
}

int apply_select(const DialogStateMessage& m, bool open) {
    SelectDialogState& s = select_dialog_state;
    if (!open) {
        if (s.open) {
            // The dialog is closed before the list it was opened on is cleared.
            close_select_dialog();
            s.mirrored.clear();
        }
        return 1;
    }
    // The lengths are compared first, so memcmp runs only when both bitmaps have the same length.
    // A dialog that is already open is rebuilt only when the bitmap differs.
    const bool bitmap_changed = m.bitmap_length != s.mirrored_bitmap_length ||
                                std::memcmp(m.bitmap, s.mirrored_bitmap, m.bitmap_length) != 0;
    if (s.open && !bitmap_changed) return 1;
    // The list the dialog shows goes before a new one is built.
    close_select_dialog();
    s.mirrored.clear();
    // The sizes follow the received count. For 40 choices the bits need (40 + 31) / 32 = 2 words,
    // raised to 5; for 200 they need 7. If memory runs out, both vectors are emptied and the
    // result is 0, with the old dialog already closed.
    try {
        s.mirrored.assign(m.count, SelectChoice{});
        // One bit per choice, however few bytes came.
        s.mirrored_bits.assign(std::max<size_t>((size_t(m.count) + 31) / 32, 5), 0);
    } catch (const std::bad_alloc&) {
        s.mirrored.clear();
        s.mirrored_bits.clear();
        return 0;
    }
    for (int i = 0; i < m.count; ++i) {
        char text[mirrored_text_chars + 1];
        // A missing text ends the loop, and the remaining entries stay as the blank choices
        // created above.
        if (dialog_state_string(m, 2 + i, text, sizeof text) < 0) break;
        std::snprintf(s.mirrored[size_t(i)].text, sizeof s.mirrored[size_t(i)].text, "%s", text);
    }
    if (m.bitmap_length) {
        // Two copies are kept: this one to compare with the next message, the other to hand to the
        // dialog.
        std::memcpy(s.mirrored_bitmap, m.bitmap, m.bitmap_length);
        std::memcpy(s.mirrored_bits.data(), m.bitmap, m.bitmap_length);
    }
    s.mirrored_bitmap_length = m.bitmap_length;
    char prompt[sizeof s.prompt];
    dialog_state_string(m, 0, prompt, sizeof prompt);
    open_select_dialog(remote_answer_target, prompt, s.mirrored.data(), int(s.mirrored.size()), m.cursor,
                       m.bitmap_length ? s.mirrored_bits.data() : nullptr, nullptr);
    return 1;
}

int apply_fast(const DialogStateMessage& m, bool open) {
    FastDialogState& s = fast_dialog_state;
    if (!open) {
        if (s.open) close_fast_dialog();
        return 1;
    }
    // Starts as a copy of the current state, so bytes behind the text terminators match. Without
    // that, the memcmp over the whole arrays could report a change between equal texts.
    FastDialogState received = s;
    dialog_state_string(m, 0, received.title, sizeof received.title);
    // Limited to the slots the dialog state has, since the loops below index its arrays with it.
    received.count = uint16_t(std::min<int>(m.count, fast_option_count));
    for (auto& t : received.texts) t[0] = 0;
    for (auto& v : received.states) v = 0;
    for (int i = 0; i < received.count; ++i) {
        char text[mirrored_text_chars + 1];
        if (dialog_state_string(m, 2 + i, text, sizeof text) < 0) break;
        std::snprintf(received.texts[i], sizeof received.texts[i], "%s", text);
    }
    uint16_t words[dialog_state_max_fast_options] = {};
    // The state words follow the last option text. With 3 options the texts are strings 2 to 4, so
    // the index passed is 4. Without the words, the states stay 0.
    if (dialog_state_option_words(m, 1 + received.count, words, received.count))
        for (int i = 0; i < received.count; ++i) received.states[i] = int16_t(words[i]);
    received.cursor = m.cursor;
    const bool changed = std::strcmp(received.title, s.title) != 0 || received.count != s.count ||
                         received.cursor != s.cursor || std::memcmp(received.texts, s.texts, sizeof s.texts) != 0 ||
                         std::memcmp(received.states, s.states, sizeof s.states) != 0;
    const bool was_open = s.open != 0;
    // Only the fields taken from the message are copied, so the open flag remains the local one.
    std::memcpy(s.title, received.title, sizeof s.title);
    std::memcpy(s.texts, received.texts, sizeof s.texts);
    std::memcpy(s.states, received.states, sizeof s.states);
    s.count = received.count;
    s.cursor = received.cursor;
    // A closed dialog is shown, an open one is told to update only if something differs, and an
    // identical message causes no redraw.
    if (!was_open)
        show_fast_dialog_state(1);
    else if (changed)
        post_window_message(fast_dialog_id, message_update);
    return 1;
}

}  // namespace

size_t confirm_dialog_state_message(uint8_t* out, size_t capacity) {
    const ConfirmDialogState& s = confirm_dialog_state;
    if (!s.open) return closed_state(out, capacity, dialog_state_confirm);
    const size_t length = pack_strings(block, {s.question, typed_text()});
    return write_dialog_state_message(out, capacity, dialog_state_confirm | dialog_state_open_flag, 0, s.cursor,
                                      nullptr, 0, block, length);
}

size_t keyboard_dialog_state_message(uint8_t* out, size_t capacity) {
    const KeyboardDialogState& s = keyboard_dialog_state;
    // A closed keypad is reported as a keyboard too; the receiver handles both kinds in one
    // branch, so its dialog closes either way.
    if (!s.open) return closed_state(out, capacity, dialog_state_keyboard);
    const size_t length = pack_strings(block, {s.prompt, typed_text()});
    const uint16_t kind = (s.keypad ? dialog_state_keypad : dialog_state_keyboard) | dialog_state_open_flag;
    return write_dialog_state_message(out, capacity, kind, 0, s.cursor, nullptr, 0, block, length);
}

size_t select_dialog_state_message(uint8_t* out, size_t capacity) {
    const SelectDialogState& s = select_dialog_state;
    if (!s.open) return closed_state(out, capacity, dialog_state_select);
    size_t length = pack_strings(block, {s.prompt, typed_text()});
    // A choice text that would pass the limit is left out; the others still go.
    for (int i = 0; i < s.count; ++i) add_string(length, s.choices[i].text);
    uint8_t bitmap[select_sent_bitmap_bytes] = {};
    size_t bitmap_length = 0;
    // Without a bitmap the length stays 0, and the receiver then opens its dialog with a null
    // bitmap.
    if (s.bitmap) {
        std::memcpy(bitmap, s.bitmap, sizeof bitmap);   // the low half of the caller's first word
        bitmap_length = sizeof bitmap;
    }
    return write_dialog_state_message(out, capacity, dialog_state_select | dialog_state_open_flag, s.count, s.cursor,
                                      bitmap, bitmap_length, block, length);
}

size_t fast_dialog_state_message(uint8_t* out, size_t capacity) {
    const FastDialogState& s = fast_dialog_state;
    if (!s.open) return closed_state(out, capacity, dialog_state_fast);
    const int count = std::min<int>(s.count, fast_option_count);
    size_t length = pack_strings(block, {s.title, typed_text()});
    for (int i = 0; i < count; ++i) add_string(length, s.texts[i]);
    // States go low byte first, and only as whole pairs: -2 is 0xFFFE and is sent as FE, FF. The
    // receiver's cast to int16_t restores the sign.
    for (int i = 0; i < count && length + 2 <= dialog_state_max_text; ++i) {
        block[length++] = char(uint16_t(s.states[i]) & 0xFF);
        block[length++] = char(uint16_t(s.states[i]) >> 8);
    }
    return write_dialog_state_message(out, capacity, dialog_state_fast | dialog_state_open_flag, uint16_t(count),
                                      s.cursor, nullptr, 0, block, length);
}

int apply_remote_dialog_state(const uint8_t* data, size_t size) {
    // Checked before parsing, so without active remote control no message reaches a dialog.
    if (!call_hook(SubsystemHook::remote_control_active)) return 0;
    DialogStateMessage m;
    if (!parse_dialog_state_message(data, size, m)) return 0;
    const bool open = (m.kind & dialog_state_open_flag) != 0;
    // The mask removes the open flag, so opening and closing messages of one dialog reach the same
    // case.
    switch (m.kind & dialog_state_dialog_mask) {
    case dialog_state_keyboard:
    case dialog_state_keypad:
        return apply_keyboard(m, open);
    case dialog_state_confirm:
        // As with the keyboard, only a change between open and closed acts; the question of an
        // open dialog is not replaced.
        if (confirm_dialog_state.open && !open) {
            close_confirm_dialog();
        } else if (!confirm_dialog_state.open && open) {
            char question[sizeof confirm_dialog_state.question];
            dialog_state_string(m, 0, question, sizeof question);
            open_confirm_dialog(remote_answer_target, question);
        }
        return 1;
    case dialog_state_select:
        return apply_select(m, open);
    case dialog_state_fast:
        return apply_fast(m, open);
    default:
        return 0;   // kinds above 4
    }
}
