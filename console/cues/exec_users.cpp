/*
 * Asks for passwords, quit confirmations and users through dialogs, and acts on the text they
 * leave on the command line. An ask function stores a code in the window state's pending field and
 * opens a dialog; exec_users_answer later gets that code, takes the text, and either finishes or
 * sets the next code, as a new password leads on to its confirmation. The password hash, the
 * execute-only flag and one count of wrong entries are shared across these paths. That count,
 * timed on the engine clock, covers the execute password and the users' own passwords alike.
 */
#include "console/cues/exec_users.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/engine/engine_clock.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_hooks.h"
#include "core/files/status_file.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/services/file_lookup.h"
#include "core/services/data_paths.h"
#include "core/show/password_hash.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QString>

#include "console/cues/exec_design.h"
#include "console/cues/execute_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

bool execute_only_on = false;
// The password's salted hash, of its lower-case form, lives with the settings the status file keeps.
char (&password_hash)[sizeof settings_record_state.exec_password] = settings_record_state.exec_password;
// Wrong entries since the last correct one, execute and user passwords counted together.
uint32_t wrong_entries = 0;
// Engine tick from which checks are allowed again; it matters once wrong_entries has reached
// free_tries.
uint32_t refuse_until_tick = 0;

constexpr uint32_t ticks_per_second = 33;
constexpr uint32_t free_tries = 3;

std::string lower(const char* text) {
    std::string s(text ? text : "");
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The signed difference keeps the comparison right when the tick counter wraps: with
// refuse_until_tick 5 and now 0xFFFFFFFB it is -10, so the check is still refused. A refused check
// returns before count_wrong, so it neither raises the count nor lengthens the wait.
bool throttled() {
    const uint32_t now = engine::engine_tick;
    if (wrong_entries < free_tries || int32_t(now - refuse_until_tick) >= 0) return false;
    post_command_line_message("Too many wrong passwords - wait before trying again", true);
    return true;
}

// The third wrong entry sets a wait of 330 ticks (10 s), and each further one doubles it: 660,
// 1320, 2640, 5280. The eighth would give 10560 and is capped at 9900 (300 s). The loop stops at
// the cap, so a long streak cannot overflow the product.
void count_wrong() {
    ++wrong_entries;
    if (wrong_entries < free_tries) return;
    uint32_t wait = 10 * ticks_per_second;
    for (uint32_t n = free_tries; n < wrong_entries && wait < 300 * ticks_per_second; ++n) wait *= 2;
    if (wait > 300 * ticks_per_second) wait = 300 * ticks_per_second;
    refuse_until_tick = engine::engine_tick + wait;
}

// A user's own password, under the same throttle.
bool check_user_password_throttled(uint16_t user, const char* typed) {
    if (throttled()) return false;
    if (check_user_password(user, typed)) {
        wrong_entries = 0;
        return true;
    }
    count_wrong();
    return false;
}

// The view is set first because the soft buttons are labelled from it.
void back_to_design() {
    set_execute_view(execute_window_id, exec_view_design);
    execute_relabel_soft_buttons(execute_window_id);
    mark_window_dirty(execute_window_id);
}

void show_window_27() { show_window_widget(execute_window_id, true); }

// Copies before clearing, since both work on the same command line text. Clearing keeps a typed
// password from staying on the line or turning up in the next dialog.
void take_answer(char* out, size_t size) {
    std::snprintf(out, size, "%s", command_line_text);
    set_command_line_text("");
}

}  // namespace

bool execute_only() { return execute_only_on; }
void set_execute_only(bool on) { execute_only_on = on; }

void set_exec_password(const char* password) {
    // Hashed in lower case, to match the lower-casing in check_exec_password. An empty password
    // stores an empty string, which exec_password_set reads as none.
    const std::string hash = password && password[0] ? hash_password(lower(password).c_str()) : std::string();
    std::snprintf(password_hash, sizeof password_hash, "%s", hash.c_str());
    // Kept at once: a restart, even after a power cut, still asks for it.
    const std::string show = status_named_show();
    // The show name is written back unchanged; the call is made for the settings saved along with
    // it.
    write_status_show_name(show.c_str());
}
bool exec_password_set() { return password_hash[0] != 0; }

bool check_exec_password(const char* typed) {
    // Without a password any text passes, so a caller that needs an empty entry has to test for
    // that itself, as the key lock does.
    if (!password_hash[0]) return true;
    if (throttled()) return false;
    if (password_matches(password_hash, lower(typed).c_str())) {
        wrong_entries = 0;
        return true;
    }
    count_wrong();
    return false;
}

// The key lock comes first and blocks every other way out. In execute-only mode the user is asked
// to confirm a reset (shift held) or a shutdown; otherwise the request just leads back to the
// design view.
void request_quit() {
    ExecWindowState& st = execute_window_state(execute_window_id);
    if (st.key_lock) {
        show_window_27();
        st.pending = exec_dialog_key_lock;
        open_keyboard_dialog(execute_window_id, "Enter password", "");
        return;
    }
    if (execute_only_on) {
        st.pending = exec_dialog_quit;
        if (shift_held()) {
            shutdown_reset = true;
            open_confirm_dialog(execute_window_id, "Reset desk?");
            return;
        }
        // Drops a reset chosen in an earlier request, so this one is a plain shutdown.
        shutdown_reset = false;
        // Only the data folder's marker counts: not the working folder, not a built-in resource.
        const QString marker = QString::fromUtf8(data_path_utf8(quit_marker_file));
        // A path starting with a colon is a Qt resource, which is why it is ruled out before the
        // lookup.
        if (!marker.startsWith(QLatin1Char(':')) && file_or_resource_exists(marker)) {
            // Takes the same path as a confirmed dialog: the answer is put on the command line,
            // where exec_users_answer expects it.
            set_command_line_text("Y");
            exec_users_answer(execute_window_id, exec_dialog_quit);
            return;
        }
        open_confirm_dialog(execute_window_id, "Stop show and shutdown desk?");
        return;
    }
    st.pending = 0;
    back_to_design();
}

void exec_ask_new_password(int id) {
    execute_window_state(id).pending = exec_dialog_new_password;
    open_keyboard_dialog(id, "Enter password", "");
}

void exec_ask_grid_user(int id) {
    // With no current user (0) anyone may set the owner; a logged-in user needs the super right.
    if (current_user && !(user_table[current_user].rights & user_super)) {
        post_command_line_message("Only super user can set users", true);
        return;
    }
    begin_select_choices();
    int defined = 0;
    for (uint16_t u = 1; u <= max_users; ++u) {
        // A table entry without rights counts as undefined and is neither offered nor counted.
        if (!user_table[u].rights) continue;
        ++defined;
        char text[40];
        std::snprintf(text, sizeof text, "%.15s", user_table[u].name);
        add_select_choice(text, u, u == current_user);
    }
    if (!defined) {
        post_command_line_message("Create some valid Users in Setup, View Wings, View Users", true);
        return;
    }
    add_select_choice("Default", 0, current_user == 0);
    execute_window_state(id).pending = exec_dialog_grid_user;
    open_select_dialog_current(id, "Select user", nullptr);
}

// Each case takes the text off the command line first and then sets pending, either to 0 or to the
// code of the follow-up dialog. An unknown code returns false with the command line untouched.
bool exec_users_answer(int id, uint16_t pending) {
    ExecWindowState& st = execute_window_state(id);
    char typed[command_line_capacity];
    switch (pending) {
    case exec_dialog_new_password:
        take_answer(typed, sizeof typed);
        std::snprintf(st.new_password, sizeof st.new_password, "%.15s", typed);
        clear_command_line_message();
        st.pending = exec_dialog_confirm_password;
        open_keyboard_dialog(id, "Confirm password", "");
        return true;
    case exec_dialog_confirm_password:
        take_answer(typed, sizeof typed);
        st.pending = 0;
        // Case is ignored here because the stored hash ignores it too.
        if (strcasecmp(typed, st.new_password) == 0) {
            set_exec_password(st.new_password);
            post_command_line_message("Changed password", false);
        } else {
            post_command_line_message("Failed", true);
        }
        // Wipes the plain text after success and failure alike, as the window state lives on.
        std::memset(st.new_password, 0, sizeof st.new_password);
        return true;
    case exec_dialog_quit:
        take_answer(typed, sizeof typed);
        close_confirm_dialog();
        clear_command_line_message();
        if (strcasecmp(typed, "Y") == 0) {
            st.pending = 0;
            shutdown_console(1, 11);
            return true;
        }
        // A declined reset leaves no restart behind for a later stop.
        shutdown_reset = false;
        // Declining to quit is also the way out of execute-only mode: with a password set it has
        // to be entered first, without one the mode ends at once.
        if (exec_password_set() && execute_only_on) {
            st.pending = exec_dialog_unlock;
            open_keyboard_dialog(id, "Enter password", "");
            return true;
        }
        st.pending = 0;
        back_to_design();
        execute_only_on = false;
        return true;
    case exec_dialog_unlock:
        take_answer(typed, sizeof typed);
        st.pending = 0;
        // Cleared first, so a refusal of the throttle stays readable.
        clear_command_line_message();
        if (check_exec_password(typed)) {
            execute_only_on = false;
            back_to_design();
        } else {
            // The mode stays on after a wrong password, so window 27 has to come back to the
            // front.
            show_window_27();
        }
        return true;
    case exec_dialog_key_lock:
        take_answer(typed, sizeof typed);
        st.pending = 0;
        clear_command_line_message();
        // Without a password only the empty text equals it.
        if (exec_password_set() ? check_exec_password(typed) : !typed[0]) st.key_lock = 0;
        set_execute_view(execute_window_id, exec_view_max);
        show_window_27();
        execute_relabel_soft_buttons(execute_window_id);
        mark_window_dirty(execute_window_id);
        return true;
    case exec_dialog_grid_user: {
        take_answer(typed, sizeof typed);
        st.pending = 0;
        ExecGrid* g = exec_window_grid(id);
        if (!g) {
            post_command_line_message("No grid", true);
            return true;
        }
        if (!typed[0] || strcasecmp(typed, "N") == 0) return true;
        long n = strcasecmp(typed, "Default") == 0 ? 0 : -1;
        for (uint16_t u = 1; u <= max_users && n < 0; ++u)
            if (user_table[u].rights && strcasecmp(user_table[u].name, typed) == 0) n = u;
        // Names are tried before numbers: \"2\" picks user 5 if that user is named 2, and
        // otherwise user 2.
        if (n < 0) n = std::strtol(typed, nullptr, 10);
        if (n >= 0 && n <= max_users) {
            g->owner_user = uint16_t(n);
            post_command_line_message("Set user", false);
            exec_grid_changed(g->id);
        }
        return true;
    }
    case exec_dialog_user_password: {
        take_answer(typed, sizeof typed);
        st.pending = 0;
        const ConsoleWindow* w = console_window(id);
        const ExecGridItem* i = exec_cell_item(exec_window_grid(id), w ? w->cursor : 0);
        // The user to switch to is read from the cursor cell now, not when the dialog opened; if
        // the cell no longer holds special 28, the answer is dropped without a message.
        if (!i || i->kind != exec_special || i->reference != 28) return true;
        if (check_user_password_throttled(uint16_t(i->parameter), typed)) {
            set_current_user(i->parameter);
            mark_all_windows_dirty();
        } else {
            post_command_line_message("Invalid password", true);
        }
        return true;
    }
    default: return false;
    }
}

// Clears the values in memory; unlike set_exec_password it does not write the status file.
void exec_reset_users() {
    execute_only_on = false;
    password_hash[0] = 0;
    wrong_entries = 0;
    refuse_until_tick = 0;
}
