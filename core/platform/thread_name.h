#pragma once
// Names of the console's threads ("GUI", "VENG", "VBOARD", ...), as the log tags its lines with them.
#include <cstdint>
#include <string>

namespace platform {

// Names the calling thread for the log and for the system's thread list (first 15 bytes).
void set_current_thread_name(const std::string& name);
// The name given with set_current_thread_name, empty when the thread was never named.
const std::string& current_thread_name();
// A numeric id of the calling thread (the kernel's thread id).
uint32_t current_thread_id();

}  // namespace platform
