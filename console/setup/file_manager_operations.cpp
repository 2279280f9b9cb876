// The FILE MANAGER's file operations: delete, rename, copy, move, folders, the typed prompts, the
// head tags and search, old show revisions and the show check. Every typed name is one plain
// name in the current folder, so no operation reaches outside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "core/services/file_access.h"
#include "core/files/head_library_compare.h"
#include "core/files/head_library_jobs.h"
#include "core/files/icon_files.h"
#include "core/files/expand_heads_thread.h"
#include "core/files/library_files.h"
#include "core/programmer/record_palettes.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/heads/head_index.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/setup_follow_ups.h"
#include "core/services/data_paths.h"
#include "core/services/file_operator.h"
#include "console/windows/window_hooks.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/icon_cache.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// The bit of the show file format setting that selects the reduced form. The show check clears it
// for its two full saves and sets it for the reduced one, leaving the other bits alone.
constexpr uint32_t reduced_format_bit = 0x8;

// The file of a name in a folder of a drive (1: the USB drive, whose folders are its own; else
// the hard drive, whose folders are relative to the data folder), as the file system is asked for it.
QString disk_path(int drive, const char* folder, const char* name) {
    // The entry path is built as text first. It is used as it stands for the USB drive or an
    // absolute folder, and is otherwise resolved against the data folder.
    char path[400];
    file_manager_entry_path(path, sizeof path, folder, name);
    return drive == 1 || QDir::isAbsolutePath(QString::fromUtf8(folder)) ? QString::fromUtf8(path)
                                                                          : data_path(QString::fromUtf8(path));
}

// The same in the folder the window shows now.
QString disk_path(const FileManagerState& st, const char* folder, const char* name) {
    return disk_path(st.drive, folder, name);
}

// Only raises the flag and marks the window for repainting. The entry list is not touched here, so
// entry indexes stay usable until the caller has finished.
void reread(int id) {
    file_manager_state().needs_reread = true;
    mark_window_dirty(id);
}

// For answers that change what is listed: the old cursor and scroll position would point into a
// different list. Without an open window the reread is still requested.
void reset_scroll(int id) {
    if (ConsoleWindow* w = console_window(id)) {
        w->cursor = w->first_item = 0;
        w->repaint_all = 1;
    }
    reread(id);
}

// In the details view each entry takes one item per column, so the division gives the row: with 6
// columns, item 13 would be row 2, column 1. Elsewhere item and entry are the same number.
// Anything past the end gives -1, which callers must test before indexing.
int entry_of_item(const FileManagerState& st, uint32_t item) {
    const uint32_t entry = st.view == fm_view_details ? item / fm_details_columns : item;
    return entry < st.entries.size() ? int(entry) : -1;
}

// The whole text must be the one letter, so "y" and "Y" confirm while "yes" or an empty line does
// not.
bool answered_yes() { return strcasecmp(command_line_text, "Y") == 0; }

// Only the first character counts, so "b" and "B:" both mean the second removable drive. When it
// is not a letter nothing changes and the typed text stays on the command line.
void answer_drive(int id) {
    FileManagerState& st = file_manager_state();
    const char letter = char(std::toupper(static_cast<unsigned char>(command_line_text[0])));
    if (letter >= 'A' && letter <= 'Z') {
        // Letters stand for the removable file systems in mount order.
        const std::vector<std::string> roots = removable_drive_roots();
        const size_t n = size_t(letter - 'A');
        // A letter beyond the mounted drives stores an empty root: with two drives, "C" gives n =
        // 2, which is not below the size of 2.
        std::snprintf(usb_drive_root, sizeof usb_drive_root, "%s", n < roots.size() ? roots[n].c_str() : "");
        std::snprintf(st.usb_folder, sizeof st.usb_folder, "%s", usb_drive_root);
        // The remembered USB folder goes back to the new root in either case, but the shown folder
        // changes only while the window is on the USB drive.
        if (st.drive == 1) std::snprintf(st.folder, sizeof st.folder, "%s", usb_drive_root);
        clear_command_line();
        reset_scroll(id);
        if (!drive_ready(usb_drive_root)) show_message("Drive not mounted", true);
    }
}

// The filter is stored with its leading dot: ".hed", "*.hed" and "hed" all become ".hed". A text
// that fits no branch, such as "html" with four letters and no dot, leaves the old filter in
// place, though the list is still reread from the top.
void answer_extension(int id) {
    FileManagerState& st = file_manager_state();
    const char* t = command_line_text;
    const size_t n = std::strlen(t);
    // The wildcards and the empty text must be tested first. Further down "*" would pass as a
    // short extension and be stored as ".*".
    if (!n || !std::strcmp(t, "*.*") || !std::strcmp(t, "*") || !std::strcmp(t, ".*")) st.ext_filter[0] = 0;
    else if (t[0] == '.' && n < 5) std::snprintf(st.ext_filter, sizeof st.ext_filter, "%s", t);
    else if (t[0] == '*' && t[1] == '.' && n <= 5) std::snprintf(st.ext_filter, sizeof st.ext_filter, "%s", t + 1);
    else if (n < 4 && t[0] != '.') std::snprintf(st.ext_filter, sizeof st.ext_filter, ".%s", t);
    clear_command_line();
    reset_scroll(id);
}

void answer_folder_name(int id) {
    FileManagerState& st = file_manager_state();
    if (command_line_text[0]) {
        if (!is_plain_file_name(command_line_text)) {
            show_message("Invalid folder", true);
        } else {
            const QString path = disk_path(st, st.folder, command_line_text);
            QDir().mkdir(path);
            // Success is judged by whether the folder is there afterwards, not by the result of
            // mkdir, which also reports failure for a folder that already exists.
            if (QFileInfo(path).isDir()) show_message("folder created", false);
            else show_message("Invalid folder", true);
        }
    }
    clear_command_line();
    reset_scroll(id);
}

void answer_remove_heads() {
    // The answer is read after the dialog has been closed, so closing it must leave the command
    // line text alone. The other confirm answers rely on the same order.
    close_confirm_dialog();
    if (!answered_yes()) {
        show_message("Not confirmed", true);
        return;
    }
    start_remove_heads_job();
    show_message("Removed all heads and reloaded from heads.all", false);
}

// Every console of the list becomes a choice, its list index the value.
void answer_send_confirm(int id) {
    close_confirm_dialog();
    if (!answered_yes()) {
        show_message("Not confirmed", true);
        return;
    }
    begin_select_choices();
    int count = 0;
    // A zero heard_tick marks a list entry that is not a console to offer. The list index is kept
    // as the choice's value because the next answer parses it back from the command line.
    for (int i = 0; i < console_list_size; ++i)
        if (console_list[i].heard_tick != 0) count += add_select_choice(console_list[i].name, uint32_t(i), 0);
    if (count == 0) {
        show_message("No other consoles found", true);
        return;
    }
    // The dispatcher has already cleared the prompt that led here, so the follow-up prompt has to
    // be set for the choice to reach answer_send_console.
    file_manager_state().pending_prompt = fm_prompt_send_console;
    clear_message();
    open_select_dialog_current(id, "Choose console to send file to", nullptr);
}

// The file under the cursor goes to the chosen console under the same path.
void answer_send_console(int id) {
    if (!command_line_text[0]) return;
    char* end = nullptr;
    const long n = std::strtol(command_line_text, &end, 10);
    // The whole text must be a number inside the list: "3x" leaves end on the "x" and is refused,
    // as is a negative number.
    const ConsoleListEntry* e = (*end == 0 && n >= 0 && n < console_list_size) ? &console_list[n] : nullptr;
    // The entry is tested again because the list can change while the selection dialog is open.
    if (!e || e->heard_tick == 0 || e->ip == 0) {
        show_message("Invalid console", true);
        return;
    }
    if (!(e->flags & hello_remote_access)) {
        show_message("Console does not have remote access enabled", true);
        return;
    }
    const FileManagerState& st = file_manager_state();
    // The cursor is looked up now, not when the question was asked, so the file sent is the one
    // under it when the console is chosen. Entries on the USB drive are refused.
    const int at = file_manager_cursor_entry(id);
    if (at < 0 || st.drive == 1) {
        show_message("Invalid file", true);
        return;
    }
    char path[400];
    file_manager_entry_path(path, sizeof path, st.folder, st.entries[size_t(at)].name);
    if (kftp_put_file(path, e->ip, path)) show_message("Sent file over network", false);
    else clear_message();
}

void answer_old_revisions() {
    close_confirm_dialog();
    if (!answered_yes()) {
        show_message("Not confirmed", true);
        return;
    }
    // This works on the name of the loaded show, not on the file under the cursor.
    if (remove_older_numbered_shows(current_show_name)) show_message("Old revisions removed", false);
    else show_message("Remove failed", true);
}

// Rows 4-10 of the search form: channel count and the channel numbers of six attributes.
void set_search_criterion(int id, uint32_t row) {
    FileManagerState& st = file_manager_state();
    HeadSearch& s = st.search;
    char lower[160];
    // Makes a lower case copy for the text rows. It stops at 159 characters to leave room for the
    // terminator, and each field then cuts it to its own size.
    size_t i = 0;
    for (; command_line_text[i] && i + 1 < sizeof lower; ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(command_line_text[i])));
    lower[i] = 0;
    const long number = std::strtol(command_line_text, nullptr, 10);
    // Numbers outside 1 to 254 are stored as 0: "300" and "-2" fail the range test, and text
    // without leading digits already parses as 0.
    const uint16_t value = number > 0 && number <= 254 ? uint16_t(number) : 0;
    switch (row) {
    case 0: std::snprintf(s.whole_name, sizeof s.whole_name, "%s", lower); break;
    case 1: std::snprintf(s.manufacturer, sizeof s.manufacturer, "%s", lower); break;
    case 2: std::snprintf(s.head_name, sizeof s.head_name, "%s", lower); break;
    case 3: std::snprintf(s.mode, sizeof s.mode, "%s", lower); break;
    default:
        // Must come before the store: rows 4 to 10 map to numbers[0] to numbers[6], and a higher
        // row would write past them.
        if (row > 10) return;
        s.numbers[row - 4] = value;
        // The channel criteria compare against each head file's attribute channels, read once.
        show_message("Please wait...generating attribute offset index", false);
        generate_attribute_offsets();
        // The item operation's own ending would clear a plain message.
        set_window_operation_message("Generated attribute offsets");
        break;
    }
    mark_window_dirty(id);
}

// The Tag column of a head file: "L", "C" and "F" (either case) for Live, Club and Film/Tv, else a
// typed number.
int set_head_tags(int id, const FileManagerState& st, int at) {
    // Tags are written only while the list is filtered to exactly ".hed". An empty command line
    // fails too, so it cannot clear the tags by accident.
    if (std::strcmp(st.ext_filter, ".hed") != 0 || !command_line_text[0]) return item_op_failed;
    uint32_t tags = 0;
    bool lettered = false;
    // Every character is looked at on its own, so "lc" sets Live and Club together. Once one
    // letter is recognised the rest is ignored: "L2" sets Live only.
    for (const char* p = command_line_text; *p; ++p) {
        const char c = char(std::toupper(static_cast<unsigned char>(*p)));
        if (c == 'L') tags |= fm_tag_live, lettered = true;
        if (c == 'C') tags |= fm_tag_club, lettered = true;
        if (c == 'F') tags |= fm_tag_film, lettered = true;
    }
    // Without a tag letter the text is the complete flag value, so "0" clears the tags. Text
    // without leading digits gives 0 as well.
    if (!lettered) tags = uint32_t(std::strtoul(command_line_text, nullptr, 10));
    const QByteArray path = disk_path(st, st.folder, st.entries[size_t(at)].name).toUtf8();
    const int written = set_head_file_flags(path.constData(), tags);
    reread(id);
    return written ? item_op_done : item_op_failed;
}

}  // namespace

// Text already on the command line is taken as the answer and no dialog opens. The prompt must be
// set before that branch, since file_manager_answer_prompt picks its handler from it.
void file_manager_ask(int id, int16_t prompt, const char* question) {
    file_manager_state().pending_prompt = prompt;
    if (command_line_text[0]) {
        file_manager_answer_prompt(id);
        return;
    }
    open_keyboard_dialog(id, question, "");
}

// Unlike file_manager_ask, this opens the dialog even when the command line holds text, so
// leftover typing does not skip the question here.
int file_manager_ask_confirm(int id, int16_t prompt, const char* question) {
    file_manager_state().pending_prompt = prompt;
    return open_confirm_dialog(id, question);
}

// Routes a finished dialog to the handler of the prompt that opened it. A return of 0 means that
// no prompt of this window was waiting; 1 means the answer was taken, whether or not the operation
// succeeded.
int file_manager_answer_prompt(int id) {
    FileManagerState& st = file_manager_state();
    const int16_t prompt = st.pending_prompt;
    // Cleared before the handler runs, so that an answer is used once and a handler may set a
    // follow-up prompt. Clearing it afterwards would wipe the console choice set by
    // answer_send_confirm.
    st.pending_prompt = 0;
    switch (prompt) {
    case fm_prompt_drive: close_keyboard_dialog(); answer_drive(id); return 1;
    case fm_prompt_extension: close_keyboard_dialog(); answer_extension(id); return 1;
    case fm_prompt_folder_name: close_keyboard_dialog(); answer_folder_name(id); return 1;
    case fm_prompt_remove_heads: answer_remove_heads(); return 1;
    case fm_prompt_old_revisions: answer_old_revisions(); return 1;
    case fm_prompt_send_confirm: answer_send_confirm(id); return 1;
    case fm_prompt_send_console: close_select_dialog(); answer_send_console(id); return 1;
    default: return 0;
    }
}

int file_manager_remove_item(int id, uint32_t item) {
    FileManagerState& st = file_manager_state();
    // Only the first column stands for the file. Without this test, a selection across one row
    // would address the same entry once per column.
    if (st.view == fm_view_details && item % fm_details_columns) return item_op_failed;
    const int at = entry_of_item(st, item);
    if (at < 0 || st.view == fm_view_search) return item_op_failed;
    const int answer = confirm_window_action(id, "Delete file(s).  Are you sure?");
    // A result other than done is handed back unchanged, so the caller can tell a pending or
    // refused confirmation from a failed deletion.
    if (answer != item_op_done) return answer;
    // Stays raised over the deletion and the icon lookup, and is set back to 0 below. A return
    // added in between would leave it raised.
    set_activity_holdoff(300);
    const QString path = disk_path(st, st.folder, st.entries[size_t(at)].name);
    const bool removed = QFile::remove(path);
    // An icon whose last file went is no longer known.
    if (removed && path.endsWith(QStringLiteral(".mc2"))) {
        const uint32_t icon = icon_id_from_file_name(path);
        // The search runs after the deletion, so it finds only other files with the same icon id.
        // While one remains, the cached icon is kept.
        if (icon && find_icon_file(icon).isEmpty()) remove_cached_icon(icon);
    }
    set_activity_holdoff(0);
    reread(id);
    return removed ? item_op_done : item_op_failed;
}

int file_manager_set_item(int id, uint32_t item) {
    FileManagerState& st = file_manager_state();
    if (st.view == fm_view_search) {
        // Search items come in pairs and the odd one holds the value: item 9 is row 4, the channel
        // count. Setting an even item changes nothing but still counts as done.
        if (item % 2 == 1) set_search_criterion(id, item / 2);
        return item_op_done;
    }
    const int at = entry_of_item(st, item);
    if (at < 0) return item_op_failed;
    // Column 5 holds the tags. Setting any other column of the details view renames the file.
    if (st.view == fm_view_details && item % fm_details_columns == 5) return set_head_tags(id, st, at);
    if (!command_line_text[0]) return item_op_failed;
    // A rename stays in the folder: one plain name, never a path.
    if (!is_plain_file_name(command_line_text)) {
        show_message("Invalid file name", true);
        return item_op_failed;
    }
    const QString from = disk_path(st, st.folder, st.entries[size_t(at)].name);
    const QString to = disk_path(st, st.folder, command_line_text);
    // An existing file of the new name makes the rename fail, so nothing is overwritten. Entering
    // the file's present name fails for the same reason.
    const bool renamed = !QFileInfo::exists(to) && QFile::rename(from, to);
    reread(id);
    return renamed ? item_op_done : item_op_failed;
}

// Keeps the list, folder and drive of the source, so the operator can move to another folder
// before picking the destination. Source items given to the copy and move index this snapshot, not
// the current list.
int snapshot_copy_source() {
    FileManagerState& st = file_manager_state();
    st.copy_entries = st.entries;
    std::snprintf(st.copy_folder, sizeof st.copy_folder, "%s", st.folder);
    st.copy_drive = st.drive;
    return 1;
}

namespace {

// Source and destination of a copy or move; false when the source or a typed name is unusable.
bool copy_paths(uint32_t source, QString& from, QString& to, char* from_text, char* to_text) {
    FileManagerState& st = file_manager_state();
    const uint32_t entry = st.view == fm_view_details ? source / fm_details_columns : source;
    if (entry >= st.copy_entries.size()) return false;
    const char* typed = command_line_text;
    // Typed text is an optional new name for the destination; an empty line keeps the source's own
    // name.
    if (typed[0] && !is_plain_file_name(typed)) {
        show_message("Invalid file name", true);
        return false;
    }
    const char* name = st.copy_entries[entry].name;
    // Both text buffers must hold at least 400 bytes, as the size is fixed here and not passed in.
    // They carry the paths before the data folder is added.
    file_manager_entry_path(from_text, 400, st.copy_folder, name);
    file_manager_entry_path(to_text, 400, st.folder, typed[0] ? typed : name);
    // The source lies on the drive the snapshot was taken on, whatever the window shows now.
    from = disk_path(st.copy_drive, st.copy_folder, name);
    to = disk_path(st, st.folder, typed[0] ? typed : name);
    return true;
}

}  // namespace

// The result is ignored on purpose of the list: a failed copy can also have changed the folder, so
// it is reread either way.
void refresh_after_copy(bool) { reread(FILE_MANAGER_WINDOW); }

void reindex_after_head_copy(bool success) {
    if (success) start_recreate_index_job();
}

void restart_after_copy(bool success) {
    if (!success) return;
    // The reset flag has to be set before the shutdown begins, since nothing after that call can
    // be relied on to run.
    shutdown_reset = true;
    shutdown_console(1, shutdown_detail_installer);
}

int file_manager_copy_item(int id, uint32_t, uint32_t source) {
    QString from, to;
    char from_text[400], to_text[400];
    if (!copy_paths(source, from, to, from_text, to_text)) return item_op_failed;
    // Both tests are needed. The text test ignores case, so "Show.shw" onto "show.shw" counts as
    // the same place, while the absolute paths catch two spellings that resolve to one file.
    if (strcasecmp(from_text, to_text) == 0 || QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) {
        show_message("Copy file - can't copy to same place", true);
        return item_op_failed;
    }
    // The window id is captured by value because the copy can outlive this call, and with it the
    // local variables.
    copy_file_in_background(to, from, [id](bool success, file_list_t) {
        refresh_after_copy(success);
        mark_window_dirty(id);
    });
    // The copy has only been started at this point, so the item is not reported as done. The list
    // is refreshed by the callback when the copy ends.
    return item_op_failed;
}

int file_manager_move_item(int id, uint32_t destination, uint32_t source) {
    FileManagerState& st = file_manager_state();
    if (st.view == fm_view_details && destination % fm_details_columns) return item_op_failed;
    QString from, to;
    char from_text[400], to_text[400];
    if (!copy_paths(source, from, to, from_text, to_text)) return item_op_failed;
    show_message("Moving file(s) - may take some time", false);
    if (strcasecmp(from_text, to_text) == 0 || QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) {
        show_message("Source and destination are the same", true);
        return item_op_failed;
    }
    int result = item_op_failed;
    // A file of that name at the destination is never overwritten, and the operator hears why
    // nothing moved; a copy that failed is removed by the copy itself and the source stays.
    if (QFileInfo::exists(to)) {
        show_message("Move file - destination already exists", true);
    } else if (copy_file_with_progress(to.toUtf8().constData(), from.toUtf8().constData())) {
        show_message("Moved file(s)", false);
        // The source is deleted only after the copy has reported success. If the deletion fails,
        // both files remain and the item counts as failed.
        result = QFile::remove(from) ? item_op_done : item_op_failed;
    }
    reread(id);
    return result;
}

int file_manager_remove_folder(int id) {
    FileManagerState& st = file_manager_state();
    const int at = file_manager_cursor_entry(id);
    if (at < 0) return 0;
    const FileEntry& e = st.entries[size_t(at)];
    // rmdir removes only an empty folder, so contents are never deleted along with it. A regular
    // file, a name that is not plain and a failed removal all end in the same message.
    if (e.regular || !is_plain_file_name(e.name) || !QDir().rmdir(disk_path(st, st.folder, e.name)))
        show_message("Folder not empty", true);
    else
        show_message("Folder removed", false);
    reread(id);
    return 1;
}

// First step of a chain: the confirmation leads to the list of consoles, and the choice there
// starts the transfer. The request goes out before the dialog opens so that replies can reach the
// list in the meantime.
int file_manager_send_to_network(int id) {
    // The other consoles announce themselves while the operator confirms.
    send_comms_udp_request(0);
    return file_manager_ask_confirm(id, fm_prompt_send_confirm, "Send over network? (requires remote access enabled)?");
}

int file_manager_toggle_user_tag(int id) {
    FileManagerState& st = file_manager_state();
    const int at = file_manager_cursor_entry(id);
    if (at < 0) return 0;
    const FileEntry& e = st.entries[size_t(at)];
    // A manufacturer, or a head of it, is tagged as one: all set when its first entry was clear,
    // all cleared when it was set.
    if (st.view == fm_view_manufacturers || st.view == fm_view_heads) {
        // In the manufacturers view the head name is null, which widens the tag to all heads of
        // that manufacturer.
        tag_user_heads(e.manufacturer, st.view == fm_view_heads ? e.head_name : nullptr, nullptr);
    } else {
        toggle_user_head_tag(e.name);
    }
    reread(id);
    return 1;
}

// This starter and the two below differ only in the thread member they run and the waiting text.
// The return value is that of start_heads_job.
int start_recreate_index_job() {
    return start_heads_job(&ExpandHeadsThread::recreate_index, "Please wait for the index to be recreated...");
}

int start_regen_heads_job() {
    return start_heads_job(&ExpandHeadsThread::regen_heads, "Please wait while the heads are expanded...");
}

int start_remove_heads_job() {
    return start_heads_job(&ExpandHeadsThread::remove_heads, "Please wait while the heads library is refreshed...");
}

// Loads a show, saves it in full and reduced form, loads the reduced copy and saves that in full
// again. Equal sizes of the two full files count as a match; their contents are not compared. The
// loaded show is replaced in the process, so anything unsaved must be stored first.
int check_show_round_trip(const char* path) {
    // Runs before each load, so the second one starts from empty tables and data lost in the
    // reduced form cannot be covered by what the first load left behind.
    const auto clear = [] {
        set_engine_holdoff(9999);
        clear_show_file_tables();
        call_hook(SubsystemHook::reset_all_faders);
    };
    clear();
    if (!load_show_file(data_path_utf8(path), 0)) {
        // The tables were emptied before the load, so the earlier show is gone even on failure and
        // its name must not stay attached to them.
        current_show_name[0] = 0;
        return 0;
    }
    clear_message();
    reinit_after_show_load(true);
    refresh_all_cue_palette_values();
    char first[400], reduced[400], second[400];
    std::snprintf(first, sizeof first, "%s/checkshow1.shw", show_dir_path());
    std::snprintf(reduced, sizeof reduced, "%s/checkshow1_R.shw", show_dir_path());
    std::snprintf(second, sizeof second, "%s/checkshow2.shw", show_dir_path());
    const uint32_t format = setup_value(opt_show_file_format);
    set_setup_value(opt_show_file_format, format & ~reduced_format_bit);
    save_show_file(data_path_utf8(first), 0);
    set_setup_value(opt_show_file_format, format | reduced_format_bit);
    save_show_file(data_path_utf8(reduced), 0);
    // Restored before the reload, so the early return below does not leave the operator's format
    // setting altered.
    set_setup_value(opt_show_file_format, format);
    clear();
    if (!load_show_file(data_path_utf8(reduced), 0)) {
        current_show_name[0] = 0;
        return 0;
    }
    reinit_after_show_load(true);
    set_setup_value(opt_show_file_format, format & ~reduced_format_bit);
    save_show_file(data_path_utf8(second), 0);
    set_setup_value(opt_show_file_format, format);
    const long a = long(QFileInfo(QString::fromUtf8(data_path_utf8(first))).size());
    const long b = long(QFileInfo(QString::fromUtf8(data_path_utf8(second))).size());
    const long r = long(QFileInfo(QString::fromUtf8(data_path_utf8(reduced))).size());
    // The reduced size as a percentage of the full one: 50000 bytes against 200000 give 25. The
    // test avoids dividing by zero when the first file is missing or empty.
    const double ratio = a ? double(r) / double(a) * 100.0 : 0.0;
    char text[600];
    // A missing file has size 0, so two failed saves would compare equal without the first
    // condition.
    const bool matched = a != 0 && a == b;
    if (matched) std::snprintf(text, sizeof text, "File %s matched, comp %f %%", path, ratio);
    else std::snprintf(text, sizeof text, "File %s mismatch %li not same as %li, comp %f %%", path, a, b, ratio);
    // Passed as an argument and not as the format, because the text contains a percent sign and a
    // file name.
    log_printf("%s", text);
    show_message(text, false);
    // The console now holds the examined show's copy under no name: a save or an autosave
    // never writes it over the show the operator had loaded.
    current_show_name[0] = 0;
    mark_all_windows_dirty();
    return matched ? 1 : 0;
}

int file_manager_check_cursor_show(int id) {
    const FileManagerState& st = file_manager_state();
    const int at = file_manager_cursor_entry(id);
    if (at < 0) return 0;
    char path[400];
    file_manager_entry_path(path, sizeof path, st.folder, st.entries[size_t(at)].name);
    return check_show_round_trip(path);
}

int check_all_shows() {
    // A copy, so the loop does not depend on the window's list staying unchanged while shows are
    // loaded and saved.
    const std::vector<FileEntry> entries = file_manager_state().entries;
    for (const FileEntry& e : entries)
        if (std::strstr(e.name, ".shw")) {
            char path[400];
            // The path uses the show folder and not the folder on display, so the window should be
            // listing the show folder when this is called.
            std::snprintf(path, sizeof path, "%s/%s", show_dir_path(), e.name);
            // Each check writes the same three checkshow files and replaces the previous message,
            // so the log is where the results of all shows can be read. A mismatch does not stop
            // the loop or change the return value.
            check_show_round_trip(path);
        }
    return 1;
}
