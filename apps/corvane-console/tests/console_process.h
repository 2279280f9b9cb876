#pragma once
// The started corvane-console for the tests that watch the program itself: headless, with its
// data folder below a scratch home, its output in a file, and the program's own shut-down.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Forks and starts the program; in the child, before_start runs first (false ends the child).
// The pid, or -1 when the fork failed.
pid_t start_console_program(const std::string& home, const std::string& output_file,
                            const std::function<bool()>& before_start = {});
// The same with program arguments, on the X display named (":N") instead of headless when it is
// not empty.
pid_t start_console_program_with(const std::string& home, const std::string& output_file,
                                 const std::function<bool()>& before_start, const std::vector<std::string>& arguments,
                                 const std::string& display);
// SIGTERM, then up to the limit for the program's shut-down, else SIGKILL. The wait status, or -1
// when it had to be killed; pid is 0 afterwards.
int stop_console_program(pid_t& pid, int limit_ms = 15000);
// What the program wrote to the log files of its data folder below home (complete once it stopped).
std::string console_log_text(const std::string& home);
