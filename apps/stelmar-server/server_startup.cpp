#include "apps/stelmar-server/server_startup.h"

#include "core/services/data_paths.h"
#include "media/src/media_log.h"

#include <QDir>
#include <QProcess>
#include <atomic>

namespace {

std::atomic<int> power_action{0};
PowerRunner power_runner;

}  // namespace

bool check_installation() {
    // The firmware folder belongs to the installation, beside the program's working folder; the
    // others to the data folder.
    const QString folders[] = {QStringLiteral("user/firmware"), data_path("show"), data_path("show/heads"), data_path("log")};
    for (const QString& folder : folders) {
        if (!QDir(folder).exists()) {
            if (media_log_enabled(LogCategory::F)) media_log(LogCategory::F, "Bad installation.");
            return false;
        }
    }
    return true;
}

void request_power_action(PowerAction action) { power_action = static_cast<int>(action); }

PowerAction requested_power_action() { return static_cast<PowerAction>(power_action.load()); }

void set_power_runner(PowerRunner runner) { power_runner = std::move(runner); }

int run_fixed_command(const QStringList& command) {
    if (command.isEmpty()) return -1;
    return QProcess::execute(command.first(), command.mid(1));
}

int run_power_action() {
    const PowerAction action = requested_power_action();
    if (action == PowerAction::none) return -1;
    const QStringList command{"init", action == PowerAction::shutdown ? "0" : "6"};
    if (!power_runner) {
        if (media_log_enabled(LogCategory::I))
            media_log(LogCategory::I, "Power action '%s' not run: no power runner installed", qPrintable(command.join(' ')));
        return -1;
    }
    return power_runner(command);
}
