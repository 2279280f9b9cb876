#pragma once
// Single files between consoles over TCP 4914: the client sends a header (command 1 get or 2 put,
// header length, file length, a path relative to the data folder), the file follows, and the
// sending side closes to mark its end. The server runs on a thread of its own and serves one
// connection after another, only to trusted peers, and only inside the data folder.
#include <cstddef>
#include <cstdint>

constexpr uint16_t kftp_port = 4914;
constexpr size_t kftp_chunk = 8096;
// A peer that sends more than this is cut off, so it cannot fill the disk (show files are a few MB).
constexpr uint64_t kftp_size_cap = 256ull << 20;
// A peer that stalls this long loses its connection.
constexpr int kftp_timeout_seconds = 10;

// The base task's pass: starts the server once remote access or show sync is on, and again 10 s
// after it ended.
int kftp_thread_tick();
// Starts the server on address (network order) and port (0: any free port); the port it
// listens on, or 0.
uint16_t start_kftp_server(uint32_t address, uint16_t port);
// Wakes the server's accept or transfer with shutdown() and waits up to 1000 ms for the thread,
// then terminates it.
void stop_kftp_thread();
bool kftp_server_running();

// The relative path checked against the data folder: the absolute path to use in out (size
// bytes), or false for "..", an absolute name or a path that leaves the data folder.
bool kftp_resolve_path(const char* relative, char* out, size_t size);
// The console's own state beside the shows (the status files, the wireless client file): no
// peer fetches or replaces it, trusted or not.
bool kftp_file_is_private(const char* relative);
// Serves one accepted connection; 1 when the request was handled.
int kftp_serve_connection(int socket);

// Client get: remote path relative to the data folder, local path under it. 1 when the whole file
// arrived and replaced the local one.
int kftp_get_file(const char* remote_path, uint32_t address, const char* local_path, uint16_t port = kftp_port);
// Client put: local path under the data folder, remote path relative to the data folder, only to
// a trusted console. 1 when the whole file was read and handed to the connection; the server
// keeps it only when all of it arrived.
int kftp_put_file(const char* local_path, uint32_t address, const char* remote_path, uint16_t port = kftp_port);
