#include "apps/quillon-vis/quillon_status.h"

#include "core/files/show_file_hooks.h"
#include "core/files/show_file_peek.h"
#include "core/files/status_file.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/console_follow.h"
#include "core/services/data_paths.h"
#include "vis/network_inputs.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr const char* quillon_status_name = "show/qlstatus.dat";
constexpr const char* quillon_last_status_name = "show/qllaststatus.dat";
// Where an older run kept the show it held; read once, then the status file holds it.
constexpr const char* older_show_file_name = "quillon-show.txt";

std::string older_run_show() {
    QFile file(QString::fromUtf8(data_path_utf8(older_show_file_name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // One line; a damaged file longer than any show path names no show.
    const QByteArray line = file.readLine(sizeof current_show_name).trimmed();
    if (line.size() >= int(sizeof current_show_name)) return {};
    return line.toStdString();
}

}  // namespace

void install_quillon_status_file() {
    set_program_status_files(quillon_status_name, quillon_last_status_name, false);
    show_file_hooks.save_status_file = [](const char* show) { save_status_file(show, nullptr); };
}

std::string quillon_load_status() {
    char show[sizeof current_show_name] = {};
    load_status_file(show, nullptr);
    // The console followed when the last run ended is looked for again, but only linked (and so
    // trusted) once it takes the link anew.
    const uint32_t last_linked = setup_value(opt_show_data_sync_ip);
    set_setup_value(opt_show_data_sync_ip, 0);
    if (last_linked != 0) requested_console_ip = last_linked;
    std::string name = show;
    const std::string older = data_path_utf8(older_show_file_name);
    if (QFile::exists(QString::fromUtf8(older.c_str()))) {
        if (name.empty()) name = older_run_show();
        if (std::remove(older.c_str()) != 0) log_printf_plain("Could not remove %s", older.c_str());
    }
    return name;
}

bool quillon_restore_last_show(const std::string& name) {
    if (name.empty()) return false;
    const std::string path = data_path_utf8(name.c_str());
    if (!check_show_file(path.c_str()) || call_hook_text(SubsystemHook::load_show_file, name.c_str(), 0) == 0) {
        log_printf_plain("The last show %s did not load", name.c_str());
        return false;
    }
    std::snprintf(current_show_name, sizeof current_show_name, "%s", name.c_str());
    log_printf_plain("Loaded the last show %s", name.c_str());
    return true;
}

bool quillon_save_status() {
    if (save_status_file(current_show_name, nullptr)) return true;
    log_printf_plain("Could not write %s", data_path_utf8(program_status_file_name()));
    return false;
}
