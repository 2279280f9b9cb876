#include "apps/corvane-console/show_file_wiring.h"

#include "console/windows/icon_cache.h"
#include "console/windows/window_widgets.h"
#include "core/programmer/fx_self_contained.h"
#include "core/show/dimmer_curves.h"
#include "core/files/extras_archive.h"
#include "core/files/head_library_jobs.h"
#include "core/files/held_show_load.h"
#include "core/files/library_files.h"
#include "core/files/show_file_hooks.h"
#include "core/files/small_status_files.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"
#include "core/services/data_paths.h"
#include "core/show/show_link_seam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The shell names shows relative to the data folder ("show/lastshow.shw") or as the status file
// recorded them; both open under the data folder.
std::string show_path(const HookArgs& args) { return data_path_utf8(args.text ? args.text : ""); }

int show_is_valid(const HookArgs& args) {
    if (!args.text || !args.text[0]) return 0;
    return check_show_file(show_path(args).c_str()) ? 1 : 0;
}

// The show icons in use go into the archive beside the show file.
void archive_show_icons(const char* show, const std::function<void()>& written) {
    std::vector<uint32_t> in_use;
    for (uint32_t n = 0; n < show_icon_count; ++n)
        if (generated_icon_table[n]) in_use.push_back(n);
    save_show_extras(show, in_use, written);
}

int load_show(const HookArgs& args) {
    const std::string path = show_path(args);
    // The current show's icons are packed before the next show's archive replaces them.
    if (current_show_name[0] && path != data_path_utf8(current_show_name)) archive_show_icons(current_show_name, {});
    // A new show starts from the built-in curves and the heads folder's user curves; the show's
    // own curves replace them. A show that does not read whole is not half kept: the show held
    // before stays, and the file stays as it is on disk for the operator to look at.
    if (load_show_keeping_held(path.c_str(), args.a, [] { init_dimmer_curves(); })) {
        if (load_show_extras(path.c_str())) refresh_show_icons();
        rebuild_generated_icon_table();
        return 1;
    }
    return 0;
}

// The name a show file was saved as (its header's second line), empty when it has none.
std::string saved_as_name(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(2048);
    const QByteArray mark = "\\ Show saved as '";
    const int at = head.indexOf(mark);
    const int end = at < 0 ? -1 : head.indexOf("'\n", at + mark.size());
    return end < 0 ? std::string() : head.mid(at + mark.size(), end - at - mark.size()).toStdString();
}

std::string without_extension(const std::string& path) {
    const size_t dot = path.rfind('.'), slash = path.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

// The copies that stand behind a show: its autosave (or show file) beside it, and the last
// autosave kept aside and the archive copies that were saved as it; newest first.
std::vector<std::string> good_copy_candidates(const std::string& show) {
    const std::string stem = without_extension(show);
    std::vector<std::pair<qint64, std::string>> found;
    auto consider = [&](const std::string& path, bool by_name) {
        const QFileInfo info(QString::fromStdString(path));
        if (path == show || !info.isFile() || info.isSymLink() || info.size() == 0) return;
        if (!by_name && without_extension(saved_as_name(path)) != stem) return;
        for (const auto& f : found)
            if (f.second == path) return;
        found.emplace_back(info.lastModified().toMSecsSinceEpoch(), path);
    };
    consider(stem + ".sbk", true);
    consider(stem + ".shw", true);
    consider(data_path_utf8("show/lastshow.shw"), false);
    consider(data_path_utf8("show/lastshow.sbk"), false);
    const QString archive = QString::fromUtf8(data_path_utf8("backuparchive"));
    for (const QString& name : QDir(archive).entryList({"*.sbk"}, QDir::Files))
        consider((archive + "/" + name).toStdString(), false);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (const auto& f : found) paths.push_back(f.second);
    return paths;
}

// The last show did not load whole: the newest of its good copies that does takes its place,
// and the operator is told which (1, its path in out). With a set (the start-up) the copy is
// taken only when nobody is there to be asked: its show starts its playbacks by itself, or
// nobody programs this console; else it is put aside again and offered (2, its path in out).
// Without a copy, or while it is offered, the status file names the show again, so that nothing
// points away from its copies. With b set (a show file the operator chose did not read whole) the
// newest copy that looks like a show is only named (2), and the show held now stays.
int load_good_copy(const HookArgs& args) {
    const std::string show = show_path(args);
    int found = 0;
    for (const std::string& copy : good_copy_candidates(show)) {
        if (!check_show_file(copy.c_str())) continue;
        if (args.b) {
            if (args.out && args.out_size) std::snprintf(args.out, args.out_size, "%s", copy.c_str());
            return 2;
        }
        HookArgs load;
        load.text = copy.c_str();
        if (load_show(load) && !show_load_state.loaded_with_errors) {
            if (args.out && args.out_size) std::snprintf(args.out, args.out_size, "%s", copy.c_str());
            if (args.a && !start_flags.playback_start_mode && setup_value(opt_activate_playbacks) == 0) {
                found = 2;
                break;
            }
            char text[300];
            std::snprintf(text, sizeof text, "Last show file damaged - loaded its copy %s", copy.c_str());
            log_printf_plain("%s", text);
            show_message(text, true);
            return 1;
        }
        log_printf_plain("The copy %s of the last show does not load whole either", copy.c_str());
    }
    if (args.b) return 0;
    // A copy that failed left the show held before; the one put aside for the question goes.
    if (found == 2) {
        clear_show_file_tables();
        rebuild_after_show_load();
    }
    if (args.a) {
        write_status_show_name(args.text ? args.text : "");
        // What the loads marked is no change of the operator's.
        show_changed_mark = false;
    }
    return found;
}

int fresh_backup_name(const HookArgs&) {
    // An unnamed show that was backed up already keeps the name its backups went under.
    char* unnamed = show_save_state.unnamed_backup_name;
    if (!current_show_name[0] && unnamed[0])
        std::snprintf(current_show_name, sizeof current_show_name, "%s", unnamed);
    else
        make_backup_file_name(current_show_name, std::time_t(platform::wall_time_s()));
    return 1;
}

// The one caller is the shut-down's autosave: -1 when the write failed (the exit code tells),
// 0 when nothing was to be saved.
int save_show(const HookArgs& args) {
    const int saved = save_show_at_shutdown(show_path(args).c_str(), args.a);
    return saved == 0 && show_save_state.last_save_failed ? -1 : saved;
}

// The start-up's first file step, before anything of this run writes through a temporary.
int open_emergency(const HookArgs&) {
    remove_stray_temporary_files();
    open_emergency_file();
    return 0;
}

int close_emergency(const HookArgs&) {
    close_emergency_file();
    return 0;
}

int backup_stage() {
    backup_check_stage();
    return 0;
}

}  // namespace

void connect_show_files_to_console() {
    show_file_hooks.archive_show_extras = &archive_show_icons;
    // The serial number SETUP sets, kept with the core parameters: in show headers and the link.
    show_file_hooks.console_serial = [] { return static_cast<const char*>(small_status_state.serial); };
    set_subsystem_hook(SubsystemHook::show_file_is_valid, &show_is_valid);
    set_subsystem_hook(SubsystemHook::load_show_file, &load_show);
    set_subsystem_hook(SubsystemHook::make_backup_file_name, &fresh_backup_name);
    set_subsystem_hook(SubsystemHook::load_good_copy_of_show, &load_good_copy);
    set_subsystem_hook(SubsystemHook::request_autosave, [](const HookArgs& args) {
        request_autosave(args.a != 0);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::save_show_file, &save_show);
    // Start-up and every show load look at the backup timer again soon.
    set_subsystem_hook(SubsystemHook::schedule_backup_check, [](const HookArgs& args) {
        show_save_state.next_backup_check_tick = current_engine_tick() + uint32_t(args.a);
        return 1;
    });
    // The serial number the core parameters keep goes into every show header.
    show_file_hooks.console_serial = [] { return static_cast<const char*>(small_status_state.serial); };
    // The service word that writes the show's records into the log.
    set_subsystem_hook(SubsystemHook::write_show_records_to_log, [](const HookArgs&) { return write_show_records_to_log(); });
    set_subsystem_hook(SubsystemHook::open_emergency_file, &open_emergency);
    set_subsystem_hook(SubsystemHook::close_emergency_file, &close_emergency);
    set_base_stage_function(BaseStage::check_backup, &backup_stage);
    // The head library worker: the start-up expansion, the save's wait for it and the stop at
    // shut-down.
    set_subsystem_hook(SubsystemHook::start_expand_heads_job, [](const HookArgs&) { return start_expand_heads_job(); });
    set_subsystem_hook(SubsystemHook::heads_library_lock_wait,
                       [](const HookArgs& a) { return stop_head_library_job(a.a) ? 1 : 0; });
    show_file_hooks.heads_library_expanding = &head_library_job_busy;
    // The File Manager window's overlay runs while a library job does.
    library_file_hooks.heads_job_overlay_target = [] { return static_cast<QObject*>(window_widget(18)); };
    library_file_hooks.heads_expansion_stop = &head_library_stop_requested;
    // A library file saves an FX with its own copy of the cue it plays.
    library_file_hooks.make_fx_self_contained = [](uint16_t id) { make_fx_self_contained(id); };
}
