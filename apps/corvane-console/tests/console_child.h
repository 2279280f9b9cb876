#pragma once
// The console started in a child of the test itself: the program's own wiring, core start and
// 40 ms base task, headless, with its output in a file; after a delay the child does what an
// operator would (action). For what no outside producer can reach in the started program yet.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

// Forks; in the child, before_start runs first (false ends the child). The child ends by SIGKILL
// or when its core shuts down. The pid, or -1 when the fork failed.
pid_t start_console_child(const std::string& home, const std::string& output_file,
                          const std::function<bool()>& before_start, std::chrono::milliseconds after,
                          void (*action)());
