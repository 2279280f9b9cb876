#pragma once
// The stand-alone server's start-up checks and the machine power action that may follow its run.
#include <QStringList>
#include <functional>

// True when the working folder holds "user/firmware" and the data folder the show folder, its
// "heads" folder and the "log" folder, tested in that order; logs "Bad installation." (category F)
// at the first one missing.
bool check_installation();

// What the program does with the machine once it has ended: 0 nothing, 1 shut down, 2 restart.
enum class PowerAction { none = 0, shutdown = 1, restart = 2 };
void request_power_action(PowerAction action);
PowerAction requested_power_action();

// The one way a power command reaches the machine. Off by default: without a runner a requested
// action is only logged. A runner gets the command as program and arguments ("init", "0").
using PowerRunner = std::function<int(const QStringList& command)>;
void set_power_runner(PowerRunner runner);
// The program's runner: starts the first word as the program with the others as its arguments,
// never through a shell, and waits for it; its exit code, or a negative value when it did not run.
int run_fixed_command(const QStringList& command);
// Runs the requested action through the runner; the result of the runner, or -1 when none ran.
int run_power_action();
