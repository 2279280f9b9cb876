/*
 * Turns a window's item into the dialog that edits it, opens help for the front window, and holds
 * an item operation until the operator has answered yes or no. For editing and help, the record's
 * callback is asked first and the window's Boxs only when there is none. The confirmation spans
 * two calls: the first saves the command line and opens the question, the second reads the answer
 * from that same command line. Between them, two state bits and confirm_text in the window record
 * carry the progress.
 */
#include "console/windows/window_prompts.h"

#include <cstdio>
#include <strings.h>

#include "console/windows/boxs.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"

// snprintf would silently cut a longer line, and the operator would get back less than was typed.
static_assert(sizeof(ConsoleWindow{}.confirm_text) >= sizeof command_line_text,
              "the saved command line must hold every typed character");

namespace {

constexpr uint32_t option_confirmation_requests = 45;
constexpr uint32_t never_confirm = 1;
constexpr int prompt_size = 200;

enum PromptKind { keypad = 1, choices = 2, icon = 3, fixed = 4, bitmap = 5, audio = 6, media = 7 };

struct Chooser {
    const char* message;
    const char* folder;   // below the show folder
    const char* filter;
    int flags;
};

// The hook gets a pointer to this function's own buffer, so the path is valid only during the
// call. With no hook installed, only the message appears.
void open_chooser(int window, const Chooser& c) {
    if (c.message) show_message(c.message, false);
    char folder[400];
    std::snprintf(folder, sizeof folder, "%s/%s", show_dir_path(), c.folder);
    if (auto open = window_hooks().open_file_chooser) open(window, folder, c.filter, c.flags);
}

}  // namespace

int window_edit_prompt(int id) {
    ConsoleWindow* w = console_window(id);
    int kind = 0, count = 0, choice = 0, value = 0;   // value: the window's bits; not kept
    char prompt[prompt_size] = {};
    char text[prompt_size] = {};
    const SelectChoice* list = nullptr;
    int answer = 0;
    // An id without a record also falls through to the Boxs lookup; if that finds nothing, answer
    // stays 0 and the generic keyboard opens.
    if (w && w->callbacks.editPrompt)
        answer = w->callbacks.editPrompt(id, &kind, prompt, &list, &count, &choice, &value, text);
    else if (Boxs* box = window_box(id))
        answer = box->editPrompt(&kind, prompt, &list, &count, &choice, &value, text);
    prompt[prompt_size - 1] = text[prompt_size - 1] = '\0';
    if (answer == 0) {
        open_keyboard_dialog(id, "Enter text or value for window item", "");
        return 1;
    }
    // A kind left at 0 lands in default, the one case that passes on the initial text.
    switch (kind) {
    case keypad:
        set_keyboard_dialog_keypad();
        open_keyboard_dialog(id, prompt, "");
        break;
    case choices:
        // One choice, answered as its value: the window names its bits by value, not by its word.
        if (list && count > 0)
            open_select_dialog(id, prompt, list, count, choice, nullptr, nullptr);
        else
            open_select_dialog_current(id, prompt, nullptr);
        break;
    case fixed:
        open_select_dialog(id, "This field can not be changed", nullptr, 0, 0, nullptr, nullptr);
        break;
    case icon:
        open_chooser(current_window_id(), {"Select icon", "icons", ".mc2", 4});
        break;
    case bitmap:
        open_chooser(current_window_id(), {"Select bitmap", "bitmaps", ".bmp", 17});
        break;
    case audio:
        open_chooser(id, {"Select audio file", "audio", "aud", 16});
        break;
    case media:
        open_chooser(id, {"Select media file", "media", "vid", 16});
        break;
    default:
        open_keyboard_dialog(id, prompt, text);
        break;
    }
    return 1;
}

int window_help_topic() {
    const int id = current_window_id();
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    char topic[prompt_size] = {};
    if (w->callbacks.helpTopic)
        w->callbacks.helpTopic(id, topic);
    else if (Boxs* box = window_box(id))
        box->helpTopic(topic);
    topic[prompt_size - 1] = '\0';
    if (auto open = window_hooks().open_help_topic) open(topic, 0);
    return 1;
}

int confirm_window_action(int id, const char* question) {
    // Tested before any window lookup, so with confirmations off even a call with no window open
    // goes ahead.
    if (setup_value(option_confirmation_requests) == never_confirm) return 1;
    ConsoleWindow* w = console_window(id);
    if (!w) w = console_window(current_window_id());
    if (!w) return 0;   // nobody to hear the answer: not confirmed
    // Neither bit is cleared here: one yes covers further items while its bit stays set.
    if (w->state & window_confirmed_yes) return 1;
    if (!(w->state & window_confirm_pending)) {
        w->state |= window_confirm_pending;
        std::snprintf(w->confirm_text, sizeof w->confirm_text, "%s", command_line_text);
        // Uses w->id, since w may be the front window standing in for id, and the pending bit sits
        // in its record.
        open_confirm_dialog(w->id, question);
        return item_op_confirming;
    }
    // Read the answer before restoring, which overwrites it; "y" counts too. The typed line comes
    // back after either answer.
    const bool yes = strcasecmp(command_line_text, "Y") == 0;
    set_command_line_text(w->confirm_text);
    if (!yes) return item_op_failed;
    w->state |= window_confirmed_yes;
    return item_op_done;
}
