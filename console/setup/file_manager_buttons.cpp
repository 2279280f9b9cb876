// The FILE MANAGER's soft buttons and encoders: drives, views, folders, prompts and filters.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "core/net/setup_follow_ups.h"
#include "core/files/head_library_jobs.h"
#include "core/heads/head_index.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "console/windows/encoder_order.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Labels the FILE MANAGER's soft buttons and encoders and carries out their presses and turns.
// Handlers work on the one state behind file_manager_state(): they change its drive, folder, view,
// sort mode or filters, and the list follows once needs_reread is set and the window is marked
// dirty. relayout() does both and also sets the labels again, since these depend on drive, view
// and filters. Many buttons have a second action under SHIFT, and several act differently while
// the extension filter is exactly ".hed".
bool head_folder() { return std::strcmp(file_manager_state().ext_filter, ".hed") == 0; }
// Depends on the head views having consecutive values between these two; a view numbered in
// between would also get the tag filter in place of the name filter.
bool head_views(uint16_t view) { return view >= fm_view_manufacturers && view <= fm_view_all_heads; }
// COPY or MOVE waiting for its destination outside the list view keeps the view.
bool copy_or_move_active() { return (command_mode & (mode_copy | mode_move)) != 0; }

const char* tag_filter_name(uint32_t filter) {
    switch (filter) {
    case fm_tag_live: return "Live";
    case fm_tag_club: return "Club";
    case fm_tag_film: return "Film/Tv";
    case fm_tag_patched: return "Patched";
    case fm_tag_user: return "User";
    default: return "All";
    }
}

// The head views open only for the hard drive; a ".hed" filter on the USB drive still gets the
// plain list. Sort mode 4 orders by head name, which keeps the heads of one manufacturer together.
void heads_or_list_view(int id) {
    FileManagerState& st = file_manager_state();
    if (head_folder() && st.drive == 0) {
        set_file_manager_view(id, fm_view_manufacturers);
        st.head_filter = 0;
        st.sort_mode = 4;
    } else {
        set_file_manager_view(id, fm_view_list);
    }
}

void relayout(int id) {
    ConsoleWindow* w = console_window(id);
    file_manager_soft_buttons(id);
    if (w) w->repaint_all = 1;
    file_manager_state().needs_reread = true;
    mark_window_dirty(id);
}

// The filter of a name: up to its first "_", else its first blank, else its first character.
void filter_of(char* out, size_t size, const char* name) {
    // "Wash_big 2" gives "Wash", "my show" gives "my" and "show1" gives "s". A "_" wins over an
    // earlier blank, so "big wash_1" gives "big wash".
    const char* cut = std::strchr(name, '_');
    if (!cut) cut = std::strchr(name, ' ');
    if (cut) std::snprintf(out, size, "%.*s", int(cut - name), name);
    else std::snprintf(out, size, "%.1s", name);
}

void step_tag_filter(int id, bool forward) {
    FileManagerState& st = file_manager_state();
    // The ring the filter steps through, with 0 for all heads. Club is not in it, so from there at
    // stays 0 and the next step leads to Patched or, backwards, to User.
    static const uint32_t order[5] = {0, fm_tag_patched, fm_tag_live, fm_tag_film, fm_tag_user};
    int at = 0;
    for (int k = 0; k < 5; ++k)
        if (order[k] == st.head_filter) at = k;
    // Adding 4 modulo 5 is one step back without a negative index: from 0 it gives 4.
    at = forward ? (at + 1) % 5 : (at + 4) % 5;
    st.head_filter = order[at];
    set_file_manager_view(id, st.head_filter == fm_tag_patched ? fm_view_all_heads : fm_view_manufacturers);
    relayout(id);
}

}  // namespace

void file_manager_soft_buttons(int id) {
    const FileManagerState& st = file_manager_state();
    if (st.view == fm_view_search) {
        for (int b = 200; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
        set_soft_button(204, "SEARCH", "IT", "", id, 204, 2);
    } else {
        // Only these two views turn 207 and 208 into head library buttons; the modes and all-heads
        // views keep the folder ones. file_manager_button() makes the same test, so both must
        // change together.
        const bool heads = st.view == fm_view_manufacturers || st.view == fm_view_heads;
        // The comparison adds the lowest bit to the face of the drive in use: on drive 0 this is
        // 0x203, while USB DRIVE stays 0x102.
        set_soft_button(200, "HARD", "DRIVE", "", id, 200, 0x202 | (st.drive == 0));
        set_soft_button(201, "USB", "DRIVE", "", id, 201, 0x102 | (st.drive == 1));
        set_soft_button(202, "SIMPLE", "VIEW", "", id, 202, 0x202 | (st.view != fm_view_details));
        set_soft_button(203, "ADV", "VIEW", "", id, 203, 2 | (st.view == fm_view_details));
        if (head_folder()) set_soft_button(204, "SEARCH", "", "", id, 204, 0x102);
        else set_soft_button(204, "", "", "", id, 204, 0);
        set_soft_button(205, "UP", "FOLDER", "", id, 205, 0x202);
        set_soft_button_shifted(205, "SEND", "TO USB", "", id, 205, 2);
        set_soft_button(206, "FILE", "EXT", "", id, 206, 2);
        set_soft_button_shifted(206, "SEND", "TO NET", "", id, 206, 2);
        if (heads) set_soft_button(207, "UPDATE", "HEADS", "", id, 207, 2);
        else set_soft_button(207, "CREATE", "FOLDER", "", id, 207, 2);
        set_soft_button_shifted(207, "RECREATE", "INDEX", "", id, 207, 2);
        if (heads) set_soft_button(208, "RECREATE", "INDEX", "", id, 208, 2);
        else set_soft_button(208, "REMOVE", "FOLDER", "", id, 208, 0x102);
        set_soft_button_shifted(208, "REMOVE", "HEADS", "", id, 208, 0x102);
        set_soft_button(209, "CLOSE", "WINDOW", "", id, 209, 2);
        set_soft_button_shifted(209, "EXPAND", "HEADS", "", id, 209, 0);
        set_soft_button(210, "SET", "USB DRIVE", "", id, 210, 2);
        // The face is 0 when the show name carries no file number, the same test that makes the
        // press return 0.
        set_soft_button_shifted(210, "REMOVE", "OLD REVS", "", id, 210,
                                show_file_number(current_show_name) ? 2 : 0);
        set_soft_button(211, "SORT", "", "", id, 211, 0x202);
        for (int b = 212; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
    }
    reset_encoder_order();
    for (int e = 400; e < 420; ++e) set_soft_button(e, "", "", "", id, e, 0);
    set_soft_button(402, "Index", "", "", id, 402, 0);
    set_soft_button(403, "All", "", "", id, 403, 0);
    // The button names the order the next press brings, the legend below the one in force: in mode
    // 0 the button reads "Date" and the legend "By Name".
    set_soft_button(404, st.sort_mode == 0 ? "Date" : "Name", "", "", id, 404, 0);
    // Attached before the legends below, because file_manager_encoder_legend() sets nothing unless
    // encoder_owner() names this window.
    for (int e : {400, 405, 406}) attach_encoder(e, id, e);
    set_encoder_legend(402, "View", "Index", "", id, 402, 2, 0);
    set_encoder_legend(403, "View", "All", "", id, 403, 2, 0);
    const char* sort = st.sort_mode == 1 ? "By Date" : st.sort_mode == 2 ? "By Size" : st.sort_mode == 3 ? "By Type" : "By Name";
    set_encoder_legend(404, "Sort", sort, "", id, 404, 2, 0);
    for (int e : {400, 405, 406}) file_manager_encoder_legend(id, e);
    soft_button_owner_window = id;
}

void file_manager_encoder_legend(int id, int encoder) {
    const FileManagerState& st = file_manager_state();
    if (encoder_owner(encoder, id) != id) return;
    switch (encoder) {
    case 400:
        if (head_views(st.view)) set_encoder_legend(400, "Filter", "", tag_filter_name(st.head_filter), id, 400, 2, 0);
        else set_encoder_legend(400, "File", "Name", st.name_filter, id, 400, 2, 0);
        break;
    case 405: set_encoder_legend(405, "Scroll", "Window", "", id, 405, 2, 0); break;
    case 406:
        if (head_folder()) set_encoder_legend(406, "Set/Clear", "User", "Tag", id, 406, 2, 0);
        else set_encoder_legend(406, "", "", "", id, 406, 0, 0);
        break;
    default: break;
    }
}

// Moves the name filter to the neighbouring group of names in the folder, or the tag filter in a
// head view. The filter holds only a prefix, so the next one has to be found from the entries
// themselves.
void step_name_filter(int id, bool forward) {
    FileManagerState& st = file_manager_state();
    if (head_views(st.view)) return step_tag_filter(id, forward);
    char old[160];
    std::snprintf(old, sizeof old, "%s", st.name_filter);
    // The folder is read with the filter emptied, since otherwise the entries would hold only the
    // group being left and no neighbour to move to.
    st.name_filter[0] = 0;
    read_folder(id);
    if (std::strstr(st.folder, "icons")) {
        if (!old[0]) st.icon_step = 1;
        else st.icon_step = uint16_t(forward ? (st.icon_step >= 255 ? 1 : st.icon_step + 1) : (st.icon_step <= 1 ? 255 : st.icon_step - 1));
        std::snprintf(st.name_filter, sizeof st.name_filter, "icon%02x", st.icon_step);
    } else if (old[0]) {
        const size_t n = std::strlen(old);
        int match = -1;
        for (size_t i = 0; i < st.entries.size(); ++i)
            if (strncasecmp(st.entries[i].name, old, n) == 0) {
                match = int(i);
                break;
            }
        // If no name starts with the old filter any more, it stays empty and the whole folder
        // shows.
        if (match >= 0) {
            if (forward) {
                // Skips the run of neighbours that share the old prefix. With Ab_1, Ab_2, Cd_1 and
                // the filter "Ab" the index goes from 0 to 2 and the filter becomes "Cd"; past the
                // end the last entry supplies it.
                size_t i = size_t(match) + 1;
                while (i < st.entries.size() && strncasecmp(st.entries[i].name, old, n) == 0) ++i;
                filter_of(st.name_filter, sizeof st.name_filter,
                          (i < st.entries.size() ? st.entries[i] : st.entries.back()).name);
            } else if (match == 0) {
                // Already at the first group: the old filter, emptied above for the reading, is
                // put back.
                std::snprintf(st.name_filter, sizeof st.name_filter, "%s", old);
            } else {
                filter_of(st.name_filter, sizeof st.name_filter, st.entries[size_t(match) - 1].name);
            }
        }
    } else if (!st.entries.empty()) {
        filter_of(st.name_filter, sizeof st.name_filter, st.entries.front().name);
    }
    st.needs_reread = true;
    mark_window_dirty(id);
}

// Goes back one stage at a time: from heads or modes to the manufacturers, from a filtered list to
// the simple view, and only then up in the folder path. It does not set needs_reread itself; the
// button handler does.
void file_manager_up_level(int id) {
    FileManagerState& st = file_manager_state();
    if (st.view == fm_view_heads || st.view == fm_view_modes) {
        set_file_manager_view(id, fm_view_manufacturers);
        return;
    }
    if (st.view == fm_view_list && st.name_filter[0]) {
        st.name_filter[0] = 0;
        set_file_manager_view(id, fm_view_simple);
        return;
    }
    char* cut = std::strrchr(st.folder, '/');
    char* back = std::strrchr(st.folder, '\\');
    // The later of the two separators ends the parent path: "shows/old" becomes "shows", and
    // "shows" without a separator becomes empty and then "./".
    if (back > cut) cut = back;
    if (cut) *cut = 0;
    else st.folder[0] = 0;
    if (!st.folder[0]) std::snprintf(st.folder, sizeof st.folder, "%s", "./");
    // A path shorter than the drive's root would lie outside the drive, so the root comes back in
    // its place.
    if (st.drive == 1 && std::strlen(st.folder) < std::strlen(usb_drive_root))
        std::snprintf(st.folder, sizeof st.folder, "%s", usb_drive_root);
    // Remembered for each drive, because buttons 200 and 201 load the folder from here when the
    // drive is chosen again.
    std::snprintf(st.drive == 1 ? st.usb_folder : st.hard_drive_folder, sizeof st.folder, "%s", st.folder);
    st.name_filter[0] = 0;
}

int file_manager_button(int id, int button) {
    FileManagerState& st = file_manager_state();
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const bool shift = shift_held();
    if (st.view == fm_view_search && button != 204 && button < 400) return 0;
    switch (button) {
    case 200:
        st.name_filter[0] = 0;
        // Has to be set before heads_or_list_view(), which tests the drive.
        st.drive = 0;
        std::snprintf(st.folder, sizeof st.folder, "%s", st.hard_drive_folder);
        if (head_folder()) heads_or_list_view(id);
        else if (!(copy_or_move_active() && st.view != fm_view_list)) set_file_manager_view(id, fm_view_list);
        relayout(id);
        return 1;
    case 201:
        st.name_filter[0] = 0;
        if (!(copy_or_move_active() && st.view != fm_view_list)) set_file_manager_view(id, fm_view_list);
        st.drive = 1;
        // Only an empty memory starts at the root; otherwise the drive reopens at the folder last
        // left.
        if (!st.usb_folder[0]) std::snprintf(st.usb_folder, sizeof st.usb_folder, "%s", usb_drive_root);
        std::snprintf(st.folder, sizeof st.folder, "%s", st.usb_folder);
        relayout(id);
        return 1;
    case 202:
        if (copy_or_move_active()) return 0;
        st.name_filter[0] = 0;
        heads_or_list_view(id);
        relayout(id);
        return 1;
    case 203:
        if (copy_or_move_active()) return 0;
        st.name_filter[0] = 0;
        set_file_manager_view(id, fm_view_details);
        relayout(id);
        return 1;
    case 204:
        if (st.view == fm_view_search) set_file_manager_view(id, st.previous_view);
        else if (head_folder() && !(copy_or_move_active() && st.view != fm_view_list)) set_file_manager_view(id, fm_view_search);
        else return 0;
        file_manager_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    case 205:
        if (shift) return 0;
        file_manager_up_level(id);
        w->repaint_all = 1;
        st.needs_reread = true;
        mark_window_dirty(id);
        return 1;
    case 206:
        if (shift) return file_manager_send_to_network(id);
        file_manager_ask(id, fm_prompt_extension, "Enter file ext, e.g. .hed");
        return 1;
    case 207:
        if (shift) return st.view == fm_view_manufacturers || st.view == fm_view_heads ? 0 : start_recreate_index_job();
        if (st.view == fm_view_manufacturers || st.view == fm_view_heads) {
            // A press during a running library job starts nothing but still counts as handled.
            if (!head_library_job_busy()) call_hook(SubsystemHook::request_head_library_update);
            return 1;
        }
        file_manager_ask(id, fm_prompt_folder_name, "Enter dir name");
        return 1;
    case 208:
        if (shift) return file_manager_ask_confirm(id, fm_prompt_remove_heads, "Remove all heads including user heads?");
        if (st.view == fm_view_manufacturers || st.view == fm_view_heads) return start_recreate_index_job();
        return file_manager_remove_folder(id);
    case 209:
        if (shift) return start_regen_heads_job();
        clear_command_line();
        // close_file_chooser() leaves the choice in place for its caller, so cancelling has to
        // empty it here first.
        st.chosen_file[0] = 0;
        st.chosen_on_usb = 0;
        close_file_chooser(false);
        return 1;
    case 210:
        if (shift) {
            if (!show_file_number(current_show_name)) return 0;
            return file_manager_ask_confirm(id, fm_prompt_old_revisions, "Remove old revisions of current show file?");
        }
        file_manager_ask(id, fm_prompt_drive, "Enter a drive letter A to Z");
        return 1;
    case 211: {
        // The values are the sort_mode numbers that sort_entries() switches on, so the two must
        // agree.
        static const SelectChoice methods[5] = {{0, "Name"}, {1, "Date"}, {2, "Size"}, {3, "Type"}, {4, "Head name"}};
        st.pending_prompt = fm_prompt_sort;
        clear_message();
        return open_select_dialog(id, "Select method for sorting", methods, 5, st.sort_mode, nullptr, nullptr);
    }
    case 400: step_name_filter(id, !shift); return 1;
    case 401: return shift ? check_all_shows() : file_manager_check_cursor_show(id);
    case 402:
    case 403:
        st.name_filter[0] = 0;
        if (button == 403) {
            // Index keeps the tag filter and the search, All drops both.
            st.head_filter = 0;
            st.search = HeadSearch{};
        }
        if (head_folder()) {
            set_file_manager_view(id, fm_view_manufacturers);
            st.sort_mode = 4;
        } else {
            set_file_manager_view(id, button == 402 ? fm_view_simple : fm_view_list);
        }
        relayout(id);
        return 1;
    case 404:
        // Any other mode goes to name first: from size, one press gives name and a second gives
        // date.
        st.sort_mode = st.sort_mode == 0 ? 1 : 0;
        relayout(id);
        return 1;
    case 405: return window_move_rows(id, 0);
    case 406: return head_folder() ? file_manager_toggle_user_tag(id) : 0;
    default: return 0;
    }
}

// A turn of encoder 400 moves the filter by one group whatever its size; only encoder 405 uses the
// number of steps.
int file_manager_encoder_turned(int id, int encoder) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, id);
    if (steps == 0) return 0;
    if (encoder == 400) {
        const FileManagerState& st = file_manager_state();
        // The tag filters step by SHIFT alone, whatever the turn.
        step_name_filter(id, head_views(st.view) ? !shift_held() : steps > 0);
        mark_window_dirty(id);
        return 1;
    }
    if (encoder == 405) return window_move_rows(id, steps);
    return 0;
}
