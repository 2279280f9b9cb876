#pragma once
// Pictures and models the console's layout names are copied from the console followed on a worker
// thread, so a slow or silent console never holds up the room while it is built: the room is
// built with what is on disk, and a file that arrives has the room built again, which then finds
// it. A picture that comes back as it was builds nothing again.
#include <cstdint>

#include "core/net/file_transfer.h"

// Queues the fetch of path (relative to the data folder, kept at the same path here) from the
// console at address (network order); a path already on its way is not asked for twice.
void request_console_file(const char* path, uint32_t console, uint16_t port = kftp_port);
// GUI tick: true once a requested file has arrived changed since the last call.
bool console_files_arrived();
// At quit: the queue is dropped and the fetch under way is waited for.
void finish_console_files();
