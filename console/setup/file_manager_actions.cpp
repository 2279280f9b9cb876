// Selecting a file in the FILE MANAGER acts on it by its kind: a show or settings load, a picture
// made an icon or a pixel-map gif, a copy into the audio, heads, icons or firmware folder, new
// console software or a patch put in place and the console restarted.
#include "core/show/channel_slots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "console/setup/setup_file_steps.h"
#include "console/setup/input_log_playback.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/icon_cache.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "core/services/file_access.h"
#include "core/files/settings_to_engine.h"
#include "core/files/library_files.h"
#include "core/files/show_file_peek.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/services/data_paths.h"
#include "core/services/file_operator.h"
#include "core/show/users.h"

namespace {

bool is(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }
bool named(const char* name, const char* wanted) { return strcasecmp(name, wanted) == 0; }

void refused(const char* text) { post_command_line_message(text, true); }

void done(int id) {
    file_manager_state().needs_reread = true;
    mark_window_dirty(id);
}

QString target(const char* format, const char* name) {
    char path[400];
    std::snprintf(path, sizeof path, format, show_dir_path(), name);
    return data_path(QString::fromUtf8(path));
}

QString source_path(const FileManagerState& st, const char* name) {
    char path[400];
    file_manager_entry_path(path, sizeof path, st.folder, name);
    return st.drive == 1 ? QString::fromUtf8(path) : data_path(QString::fromUtf8(path));
}

int load_gif(const QString& from) {
    for (int n = 1; n <= 2047; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "gif%03i-%03i.gif", n / 256 + 1, n % 256);
        const QString to = target("%s/movies/%s", name);
        if (QFileInfo::exists(to)) continue;
        // Copied before the next selection looks for a free name, so two gifs never share one.
        if (!copy_file_with_progress(to.toUtf8().constData(), from.toUtf8().constData())) return 0;
        char text[80];
        std::snprintf(text, sizeof text, "Saved as %s", name);
        post_command_line_message(text, false);
        return 1;
    }
    return 0;
}

// The console's system folders, under the install root (empty: the machine's own).
QString install_root;

QString system_path(const char* format, const char* name) {
    char path[400];
    std::snprintf(path, sizeof path, format, name);
    return install_root + QString::fromUtf8(path);
}

// The operator's confirmed file is copied whole to its fixed folder and the name only ever
// ends a path: no command is built from it and no shell runs.
bool software_folder_writable(const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    if (QFileInfo(folder).isDir() && QFileInfo(folder).isWritable()) return true;
    refused(QString("Cannot write to software folder %1").arg(folder).toUtf8().constData());
    return false;
}

// The start script goes to the init folder before the new software replaces the old one.
bool move_start_script() {
    const QString script = system_path("/etc/corvanesw/%s", "voskstartup");
    if (!QFileInfo::exists(script)) return true;
    const QString moved = system_path("/etc/init.d/%s", "voskstartup");
    QFile::remove(moved);
    if (QFile::rename(script, moved)) return true;
    refused(QString("Cannot move %1 to %2").arg(script, QFileInfo(moved).absolutePath()).toUtf8().constData());
    return false;
}

void queue_software_copy(const QString& to, const QString& from) {
    copy_file_with_messages(to, from, "Copying @src to software folder: @pc", "File copy complete",
                            [](bool success, file_list_t) { restart_after_copy(success); });
}

bool change_software(const char* name, const char* ext, const QString& from) {
    close_confirm_dialog();
    post_command_line_message("Upgrading software - this may take some time", false);
    QFile marker(QDir::current().filePath("upgradesoftware"));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) marker.write(QByteArray(name) + "\n");
    const bool cde = is(ext, "cde");
    if (cde && !move_start_script()) return false;
    const QString to = system_path(cde ? "/etc/corvanesw/%s" : "/opt/corvane/%s", name);
    if (!software_folder_writable(to)) return false;
    queue_software_copy(to, from);
    return true;
}

bool apply_patch(const char* target, const QString& from) {
    close_confirm_dialog();
    post_command_line_message("Applying patch - this may take some time", false);
    const QString to = system_path("%s", target);
    if (!software_folder_writable(to)) return false;
    queue_software_copy(to, from);
    return true;
}

const char* other_model_refusal(const char* name, const char* ext) {
    static const struct {
        const char* name;
        const char* text;
    } other_models[] = {{"voskx11", "Voskx11 patch file not supported on (non X) Halm system"},
                        {"voskcv33", "Corvane Cv33 patch file not supported on this system"},
                        {"voskcv33_qt", "Corvane Cv33 patch file not supported on this system"},
                        {"voskos4", "Corvane Cv92 patch file not supported on this system"},
                        {"voskdorne", "Corvane Halm Dorne patch file not supported on this system"},
                        {"voskstd", "Corvane Ostrel patch file not supported on this system"},
                        {"voskos4std", "Corvane Ostrel patch file not supported on this system"}};
    if (strcasecmp(ext, "cdx") == 0) return "Cdx file not supported on (non X) Halm system";
    for (const auto& m : other_models)
        if (strcasecmp(name, m.name) == 0) return m.text;
    return nullptr;
}

}  // namespace

void set_software_install_root(const QString& root) { install_root = root; }

int file_manager_select_item(int id, uint32_t item) {
    FileManagerState& st = file_manager_state();
    const ConsoleWindow* w = console_window(id);
    if (!w || item >= w->item_count || st.view == fm_view_search) return item_op_failed;
    if (st.view == fm_view_details && item % fm_details_columns) return item_op_failed;
    const uint32_t entry = st.view == fm_view_details ? item / fm_details_columns : item;
    if (entry >= st.entries.size()) return item_op_failed;
    const FileEntry e = st.entries[entry];
    const char* name = e.name;
    const char* ext = file_extension(name);
    const QString from = source_path(st, name);
    char relative[400];
    file_manager_entry_path(relative, sizeof relative, st.folder, name);

    if (is(ext, "jpg") || is(ext, "bmp") || is(ext, "png")) {
        const int answer = confirm_window_action(id, "Load this file as an icon?");
        if (answer != item_op_done) return answer;
        char base[160];
        std::snprintf(base, sizeof base, "%s", name);
        if (char* dot = std::strrchr(base, '.')) *dot = 0;
        const uint32_t icon = next_free_icon_id(0x29000001u);
        if (icon) save_icon_from_image(from.toUtf8().constData(), icon, base);
    } else if (is(ext, "gif")) {
        const int answer = confirm_window_action(id, "Load this file as Pixel map gif?");
        if (answer != item_op_done) return answer;
        load_gif(from);
    } else if (matches_file_type(name, "aud")) {
        const int answer = confirm_window_action(id, "Copy this file to audio Corvane folder?");
        if (answer != item_op_done) return answer;
        copy_file_with_messages(target("%s/audio/%s", name), from, "Copying @src to audio folder: @pc",
                                "Copied @src to audio folder", nullptr);
        post_command_line_message("Copied file to Corvane audio folder", false);
    } else if (is(ext, "shw") || is(ext, "sbk")) {
        if (!user_may_program()) {
            refused("Not allowed at this user level");
            return item_op_failed;
        }
        const int answer = confirm_window_action(id, "Load this show, erasing current show from memory?");
        if (answer != item_op_done) return answer;
        close_confirm_dialog();
        load_show_via_setup(relative);
    } else if (is(ext, "set")) {
        const int answer = confirm_window_action(id, "Load will modify current settings.  Is this ok?");
        if (answer != item_op_done) return answer;
        load_settings_via_setup(from.toUtf8().constData());
    } else if (is(ext, "cde") || is(ext, "cdc")) {
        const int answer = confirm_window_action(id, "Change software?  This will restart the console.");
        if (answer != item_op_done) return answer;
        if (!change_software(name, ext, from)) return item_op_failed;
    } else if (const char* refusal = other_model_refusal(name, ext)) {
        refused(refusal);
        return item_op_failed;
    } else if (named(name, "vosk") || named(name, "corvane-console")) {
        const int answer = confirm_window_action(id, "Patch the software?  This will restart the console.");
        if (answer != item_op_done) return answer;
        if (!apply_patch(named(name, "vosk") ? "/etc/corvanesw/vosk" : "/etc/corvanesw/voskx11", from))
            return item_op_failed;
    } else if (named(name, "uImage")) {
        // A boot image is never installed from here.
    } else if (named(name, "heads.all") || named(name, "icons.all") || named(name, "icons2.all")) {
        const bool heads = named(name, "heads.all");
        const int answer = confirm_window_action(
            id, heads ? "Load new heads file?  This will restart the console." : "Load new icons file?  This will restart the console.");
        if (answer != item_op_done) return answer;
        close_confirm_dialog();
        post_command_line_message(heads ? "Loading heads - this may take some time" : "Loading icons - this may take some time",
                                  false);
        copy_file_with_messages(heads ? target("%s/heads/%s", "heads.all") : target("%s/icons/%s", name), from,
                                heads ? "Copying @src to heads folder: @pc" : "Copying @src to icons folder: @pc",
                                "File copy complete", [](bool success, file_list_t) { restart_after_copy(success); });
    } else if (is(ext, "hed")) {
        const int answer = confirm_window_action(id, "Load head file onto console?");
        if (answer != item_op_done) return answer;
        close_confirm_dialog();
        post_command_line_message("Loading head", false);
        const bool one = !(w->state & window_selection) || w->range_anchor == w->range_end;
        copy_file_in_background(target("%s/heads/%s", name), from, [one](bool success, file_list_t) {
            if (one) reindex_after_head_copy(success);
        });
    } else if (is(ext, "log")) {
        if (shift_held()) replay_log_file(from.toUtf8().constData(), 0, 5);
    } else if (is(ext, "hex") || strstr(name, "firmware_")) {
        char folder[400];
        std::snprintf(folder, sizeof folder, "firmware/%s", name);
        copy_file_with_messages(data_path(QString::fromUtf8(folder)), from, "Copying @src to firmware folder: @pc",
                                "Fireware @src copy complete", nullptr);
    }
    done(id);
    return item_op_failed;
}
