/*
 * Empty bodies: a call to any of the four does nothing.
 */
#include "core/platform/start_hooks.h"

void main_start_hook(int, char**) {}
void core_start_hook(std::FILE*) {}
void run_in_thread_hook() {}
void show_load_hook(const char*) {}
