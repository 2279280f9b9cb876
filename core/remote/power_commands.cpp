/*
 * Turns a shutdown kind into one fixed /sbin/shutdown call, made through a replaceable runner.
 */
#include "core/remote/power_commands.h"

#include "core/input/console_log.h"
#include "core/input/console_services.h"

namespace {

PowerCommandRunner runner = &run_process;

}  // namespace

// Null puts run_process back, so runner can be called without a check.
void set_power_command_runner(PowerCommandRunner r) { runner = r ? r : &run_process; }

int run_power_command(int kind) {
    if (kind != power_kind_off && kind != power_kind_restart) return 0;
    log_printf_plain(kind == power_kind_off ? "Powering the computer off" : "Restarting the computer");
    return runner("/sbin/shutdown", {kind == power_kind_off ? "-P" : "-r", "now"});
}
