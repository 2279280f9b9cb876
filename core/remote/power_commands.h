#pragma once
// The operating-system commands that power the computer off or restart it, run at the last step
// of the console's shutdown. The command is fixed; nothing of a show or a peer reaches it.
#include <string>
#include <vector>

constexpr int power_kind_off = 2, power_kind_restart = 3;

// Who runs the command (program, arguments): the process runner unless a test puts its own.
using PowerCommandRunner = int (*)(const std::string& program, const std::vector<std::string>& arguments);
void set_power_command_runner(PowerCommandRunner runner);

// kind 2 power off, 3 restart; the command's exit code, 0 for any other kind.
int run_power_command(int kind);
