// The one file chooser of every window: the FILE MANAGER opened on a start folder and filter,
// whose choice goes back to the calling window as its command line followed by an Enter.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "core/engine/fx_layout.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

// Opens the FILE MANAGER on behalf of a calling window and hands the chosen path back to it.
// open_file_chooser() fills the shared state with folder, filter, view and caller, then posts the
// open command. file_manager_choose_entry() later stores the entry and either applies the pending
// command to the selection or puts the path on the command line and closes. caller_window is
// non-zero only while a chooser is open for a caller; closing clears it, so a second close does
// nothing.
void set_file_chooser_current(const FxWave* wave) {
    FileManagerState& st = file_manager_state();
    std::snprintf(st.current_file, sizeof st.current_file, "%.15s", wave ? wave->name : "");
}

int open_file_chooser(int caller, const char* start, const char* filter, int flags) {
    FileManagerState& st = file_manager_state();
    const int id = FILE_MANAGER_WINDOW;
    st.mode_flags = uint16_t(flags);
    st.caller_window = caller;
    std::snprintf(st.folder, sizeof st.folder, "%s", start ? start : "");
    std::snprintf(st.ext_filter, sizeof st.ext_filter, "%.159s", filter ? filter : "");
    st.chosen_file[0] = 0;
    st.drive = 0;
    st.chosen_on_usb = 0;
    st.chosen_manufacturer[0] = st.chosen_head_name[0] = 0;
    st.needs_reread = true;
    if (!(flags & chooser_keep_search)) st.search = HeadSearch{};
    // The name filter survives only when the same start folder is opened again, upper and lower
    // case alike.
    if (strcasecmp(st.folder, st.last_start_folder) != 0) st.name_filter[0] = 0;
    std::snprintf(st.last_start_folder, sizeof st.last_start_folder, "%s", st.folder);
    if (flags & chooser_clear_name_filter) st.name_filter[0] = 0;
    if (flags & chooser_start_path_filter) {
        // The last six characters become the name filter and the separator before them ends the
        // folder: "icons/icon0a" gives the filter "icon0a" and the folder "icons". Paths under
        // seven characters stay as they are.
        const size_t n = std::strlen(st.folder);
        if (n >= 7) {
            std::snprintf(st.name_filter, sizeof st.name_filter, "%s", st.folder + n - 6);
            st.folder[n - 7] = 0;
        }
    }
    std::snprintf(st.hard_drive_folder, sizeof st.hard_drive_folder, "%s", st.folder);
    std::snprintf(st.usb_folder, sizeof st.usb_folder, "%s", usb_drive_root);
    const bool heads = std::strcmp(st.ext_filter, ".hed") == 0;
    uint16_t view = fm_view_list;
    if (flags & chooser_simple_or_heads) {
        st.name_filter[0] = 0;
        if (!heads) {
            view = fm_view_simple;
        } else if (flags & chooser_media_server_heads) {
            std::snprintf(st.chosen_manufacturer, sizeof st.chosen_manufacturer, "%s", "media server");
            view = fm_view_heads;
            st.head_filter = 0;
        } else if (flags & chooser_head_from_command_line) {
            view = fm_view_heads;
            st.head_filter = 0;
            // "maker_head" on the command line opens the modes of that head; text without "_" is
            // taken as a manufacturer and opens its heads.
            std::snprintf(st.chosen_manufacturer, sizeof st.chosen_manufacturer, "%s", command_line_text);
            if (char* cut = std::strchr(st.chosen_manufacturer, '_')) {
                *cut = 0;
                std::snprintf(st.chosen_head_name, sizeof st.chosen_head_name, "%s", cut + 1);
                view = fm_view_modes;
            }
            clear_command_line();
        } else {
            view = st.head_filter == fm_tag_patched ? fm_view_all_heads : fm_view_manufacturers;
        }
        if (heads) show_message("Opening personality folder...may take some time", false);
    }
    // Without a window the view is only stored, ready for the open command posted below.
    if (console_window(id)) set_file_manager_view(id, view);
    else st.view = view;
    st.caller_window = caller;
    if (flags & chooser_sort_date) st.sort_mode = 1;
    if (flags & chooser_sort_name) st.sort_mode = 0;
    // These views need mode 4 whatever the sort flags said, because reduce() compares neighbours
    // only.
    if (view == fm_view_manufacturers || view == fm_view_heads) st.sort_mode = 4;
    post_window_message(id, message_command, command_open, 0);
    post_window_message(id, message_command, command_redraw, 0);
    return 1;
}

int close_file_chooser(bool accept) {
    FileManagerState& st = file_manager_state();
    if (!st.caller_window) return 0;
    // Saved before the field is cleared, as the messages below still need it.
    const int caller = st.caller_window;
    st.caller_window = 0;
    st.mode_flags = 0;
    st.current_file[0] = 0;
    // chosen_file and chosen_on_usb are left alone, so get_chosen_file() still answers after the
    // close.
    st.folder[0] = st.hard_drive_folder[0] = st.usb_folder[0] = 0;
    st.drive = 0;
    post_window_message(FILE_MANAGER_WINDOW, message_close, 0, 0);
    if (accept) {
        post_window_message(caller, message_command, command_key, 13 | window_key_press);
    } else {
        post_window_message(caller, message_command, command_cancel, 0);
        post_window_message(caller, message_command, command_open, 0);
    }
    return 1;
}

// buffer must hold 160 bytes; null asks for the drive alone.
int get_chosen_file(char* buffer) {
    const FileManagerState& st = file_manager_state();
    if (buffer) std::snprintf(buffer, 160, "%s", st.chosen_file);
    return st.chosen_on_usb ? 1 : 0;
}

int file_manager_before_save() { return 1; }

void forget_chosen_file() {
    FileManagerState& st = file_manager_state();
    st.chosen_file[0] = 0;
    st.chosen_on_usb = 0;
}

int file_manager_choose_entry(int id, int entry) {
    FileManagerState& st = file_manager_state();
    ConsoleWindow* w = console_window(id);
    if (!w || entry < 0 || size_t(entry) >= st.entries.size() || !st.caller_window) return 0;
    const FileEntry& e = st.entries[size_t(entry)];
    std::snprintf(st.chosen_file, sizeof st.chosen_file, "%s", e.name);
    st.chosen_on_usb = st.drive;
    // The remainder is the column under the cursor. From column 5 on in the details view, the
    // entry is not handed back to the caller: mode_set joins the command, which is then applied to
    // the selection.
    const bool tag_columns = st.view == fm_view_details && w->cursor % fm_details_columns >= 5;
    if ((st.mode_flags & chooser_manager_mode) || tag_columns) {
        if (tag_columns) command_mode |= mode_set;
        return apply_command_to_selection(id, 13 | window_key_press);
    }
    char path[400];
    file_manager_entry_path(path, sizeof path, st.folder, e.name);
    set_command_line_text(path);
    return close_file_chooser(true);
}
