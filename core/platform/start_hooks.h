#pragma once
// Fixed points of the program's life where a build for other hardware hooks in: program start,
// core start, the start of every worker thread and the end of a show load. This build needs none.
#include <cstdio>

// The program's main function, before the GUI thread is named.
void main_start_hook(int argc, char** argv);
// Core start-up, once the log file is open.
void core_start_hook(std::FILE* log_file);
// First thing on every worker thread, and in the main function.
void run_in_thread_hook();
// The show loader, after a show has been loaded.
void show_load_hook(const char* show_path);
