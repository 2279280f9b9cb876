/*
 * Keeps the full name in thread-local storage and gives the system a shortened copy.
 */
#include "core/platform/thread_name.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {
thread_local std::string thread_name;
}

void set_current_thread_name(const std::string& name) {
    thread_name = name;
    // A name over 16 bytes with its terminator would be refused whole.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

const std::string& current_thread_name() { return thread_name; }

uint32_t current_thread_id() { return uint32_t(syscall(SYS_gettid)); }

}  // namespace platform
