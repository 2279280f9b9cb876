/*
 * Carries the path of the show held from one run to the next as a single line of text.
 * quillon_remember_show writes current_show_name out; quillon_restore_last_show reads it back,
 * checks the file, loads it through the hook and only then sets current_show_name, so a failed
 * load leaves that name as it was.
 */
#include "apps/quillon-vis/quillon_last_show.h"

#include "core/files/show_file_peek.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "vis/network_inputs.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <string>

namespace {

QString last_show_path() { return QString::fromUtf8(data_path_utf8("quillon-show.txt")); }

}  // namespace

bool quillon_restore_last_show() {
    QFile file(last_show_path());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // One line; a damaged file longer than any show path names no show.
    const QByteArray line = file.readLine(sizeof current_show_name).trimmed();
    // The longest name that fits, one byte short of the buffer, fills the read together with its
    // newline and passes after trimming.
    if (line.isEmpty() || line.size() >= int(sizeof current_show_name)) return false;
    const std::string name = line.toStdString();
    const std::string path = data_path_utf8(name.c_str());
    if (!check_show_file(path.c_str()) || call_hook_text(SubsystemHook::load_show_file, name.c_str(), 0) == 0) {
        log_printf_plain("The last show %s did not load", name.c_str());
        return false;
    }
    std::snprintf(current_show_name, sizeof current_show_name, "%s", name.c_str());
    vis_prepare_inputs_for_show();
    log_printf_plain("Loaded the last show %s", name.c_str());
    return true;
}

bool quillon_remember_show() {
    QSaveFile file(last_show_path());
    const QByteArray text = current_show_name[0] ? QByteArray(current_show_name) + '\n' : QByteArray();
    // Only commit replaces the file kept before, so a failed write leaves the old one in place.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return true;
    log_printf_plain("Could not keep the show's path in %s", file.fileName().toUtf8().constData());
    return false;
}
