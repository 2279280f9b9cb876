/*
 * Names the calling thread; a null or empty name changes nothing.
 */
#include "core/output/worker_threads.h"

#include "core/platform/thread_name.h"

void run_in_thread_hook(const char* name) {
    if (name && name[0]) platform::set_current_thread_name(name);
}
