#include "core/net/file_transfer.h"

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <string>

#include <QThread>

namespace {

constexpr size_t max_path_chars = 151;

std::mutex server_mutex;
std::atomic<int> listener{-1};
std::atomic<int> serving{-1};   // a second descriptor of the connection being served, for the stop

// The server's thread, one for the program's life: it serves one connection after another until
// stop_kftp_thread asks it to stop.
class KFTPThread : public QThread {
public:
    std::atomic<bool> stop_requested{false};
    ~KFTPThread() override;

protected:
    void run() override;
};

KFTPThread kftp_thread;

std::atomic<bool> server_finished{true};
bool kftp_started = false;
uint32_t kftp_start_tick = 0;

uint32_t get_u32le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void put_u32le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void set_timeouts(int s) {
    timeval t{kftp_timeout_seconds, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

bool send_all(int s, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length) {
        const ssize_t n = ::send(s, p, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// What a receive into the temporary file brought: the bytes written, and whether they are all
// there is to keep (no failed write, the cap not passed).
struct Received {
    uint64_t count = 0;
    bool kept = true;
};

// Receives into a fresh temporary file beside target until the peer closes or a read fails (the
// bytes that arrived before still count). A peer that sends more than the cap is cut off, so it
// cannot fill the disk. The caller renames or removes tmp.
Received receive_to(int s, int fd, const uint8_t* first, size_t first_count, int* read_error = nullptr) {
    Received got;
    if (first_count && ::write(fd, first, first_count) != ssize_t(first_count)) {
        got.kept = false;
        return got;
    }
    got.count = first_count;
    uint8_t buffer[kftp_chunk];
    for (;;) {
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n < 0) {
            if (read_error) *read_error = errno;
            break;
        }
        if (got.count + uint64_t(n) > kftp_size_cap || ::write(fd, buffer, size_t(n)) != n) {
            got.kept = false;
            break;
        }
        got.count += uint64_t(n);
    }
    return got;
}

bool received_whole(const Received& got, uint32_t announced) { return got.kept && got.count == announced; }

void log_download_failure(int error) { log_printf("KFTP download failed: %i %s", error, std::strerror(error)); }

// A temporary file in the target's folder, so the rename stays on one file system.
int make_temporary(const char* target, std::string& name) {
    name = target;
    const size_t slash = name.rfind('/');
    name = (slash == std::string::npos ? std::string(".") : name.substr(0, slash)) + "/.kftp-XXXXXX";
    return mkstemp(name.data());
}

bool finish_temporary(int fd, const std::string& tmp, const char* target, bool complete) {
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (complete && flushed && std::rename(tmp.c_str(), target) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

// Connections are served one after another; the next ones wait in the listen backlog. A stalled
// peer loses its connection at the time-out.
void KFTPThread::run() {
    setTerminationEnabled(true);
    while (!stop_requested.load()) {
        uint32_t peer = 0;
        const int s = accept_connection(listener.load(), &peer);
        if (stop_requested.load()) {
            if (s > 0) ::close(s);
            break;
        }
        if (s <= 0) {
            if (s < 0) log_printf("KFTP accept failed");
            continue;
        }
        set_socket_blocking(s);
        set_timeouts(s);
        if (!peer_is_trusted(peer)) {
            log_refused_peer(peer, "file transfer");
            ::close(s);
            continue;
        }
        char a[16];
        format_ipv4(peer, a, sizeof a);
        log_printf("KFTP got connection from %s", a);
        serving.store(fcntl(s, F_DUPFD_CLOEXEC, 1));
        kftp_serve_connection(s);
        const int wake = serving.exchange(-1);
        if (wake >= 0) ::close(wake);
        log_printf("KFTP closed connection to %s", a);
    }
    server_finished.store(true);
}

// Wakes the blocked accept or transfer, so the thread ends by itself; one that does not within
// 1000 ms is terminated.
void stop_server_thread(KFTPThread& thread) {
    thread.stop_requested.store(true);
    const int s = listener.exchange(-1);
    if (s >= 0) ::shutdown(s, SHUT_RDWR);
    const int wake = serving.load();
    if (wake >= 0) ::shutdown(wake, SHUT_RDWR);
    if (!thread.wait(1000)) {
        thread.terminate();
        thread.wait(1000);
    }
    if (s >= 0) ::close(s);
    server_finished.store(true);
}

KFTPThread::~KFTPThread() {
    if (isRunning()) stop_server_thread(*this);
}

}  // namespace

namespace {

// The folders of relative, a path inside the data folder, are none of them a link: the show
// folder itself replaced by a link would otherwise carry every transfer outside the data folder
// (the data folder itself may be a link the operator made).
bool no_link_below_data_folder(const char* relative) {
    const char* root = data_path_utf8("");
    std::string at = root[0] ? root : ".";
    std::string rest = relative;
    for (char& c : rest)
        if (c == '\\') c = '/';
    for (size_t start = 0, slash; (slash = rest.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = rest.substr(start, slash - start);
        if (part.empty() || part == ".") continue;
        at += '/' + part;
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

}  // namespace

bool kftp_resolve_path(const char* relative, char* out, size_t size) {
    if (!relative || !relative[0] || std::strstr(relative, "..") || relative[0] == '/' || relative[0] == '\\' ||
        (std::strlen(relative) > 1 && relative[1] == ':'))
        return false;
    std::string full = data_path_utf8(relative);
    for (char& c : full)
        if (c == '\\') c = '/';
    // Peers read and write the show, its pictures and the files the file manager sends: the data
    // folder. The folder the file lies in must resolve inside it (no link leads out), and the file
    // itself must not be a link.
    const char* data_root = data_path_utf8("");
    char root[PATH_MAX];
    if (!realpath(data_root[0] ? data_root : ".", root)) return false;
    const size_t slash = full.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : full.substr(0, slash);
    char real_folder[PATH_MAX];
    if (!realpath(folder.c_str(), real_folder)) return false;
    const size_t n = std::strlen(root);
    if (std::strncmp(real_folder, root, n) != 0 || (real_folder[n] != 0 && real_folder[n] != '/')) return false;
    if (!no_link_below_data_folder(relative)) return false;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const std::string name = full.substr(slash + 1);
    if (name.empty()) return false;
    const int written = std::snprintf(out, size, "%s/%s", real_folder, name.c_str());
    return written > 0 && size_t(written) < size;
}

bool kftp_file_is_private(const char* relative) {
    if (!relative) return false;
    const char* name = relative;
    for (const char* p = relative; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const size_t n = std::strlen(name), tail = std::strlen("status.dat");
    return strcasecmp(name, "wpaconf") == 0 || (n >= tail && strcasecmp(name + n - tail, "status.dat") == 0);
}

int kftp_serve_connection(int s) {
    uint8_t buffer[kftp_chunk];
    const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
    if (got <= 0) {
        log_printf("KFTP read failed");
        ::close(s);
        return 0;
    }
    const size_t count = size_t(got);
    char relative[max_path_chars + 1] = "";
    if (count > 8) {
        const size_t n = std::min(count - 8, max_path_chars);
        std::memcpy(relative, buffer + 8, n);
        relative[n] = 0;
    }
    char target[PATH_MAX];
    const uint8_t command = buffer[0];
    if ((command == 1 || command == 2) && (count < 9 || !kftp_resolve_path(relative, target, sizeof target))) {
        log_printf("KFTP invalid path");
        ::close(s);
        return 0;
    }
    if ((command == 1 || command == 2) && kftp_file_is_private(relative)) {
        log_printf("KFTP refused %s: the console's status is not served", relative);
        ::close(s);
        return 0;
    }
    if (command == 1) {
        const int fd = ::open(target, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        // The length goes out as 32 bits: a larger file could only be announced wrongly.
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > UINT32_MAX) {
            if (fd >= 0) ::close(fd);
            log_printf("KFTP Could not open file %s", target);
            ::close(s);
            return 0;
        }
        uint8_t header[8] = {};
        put_u32le(header + 4, uint32_t(st.st_size));
        if (!send_all(s, header, sizeof header)) {
            log_printf("KFTP Could not send");
            ::close(fd);
            ::close(s);
            return 0;
        }
        log_printf("KFTP Sending file %s length %i", target, int(st.st_size));
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            if (!send_all(s, buffer, size_t(n))) break;
        ::close(fd);
    } else if (command == 2) {
        const size_t header_length = size_t(int8_t(buffer[1]) > 0 ? int8_t(buffer[1]) : 0);
        const uint32_t announced = get_u32le(buffer + 4);
        std::string tmp;
        // A file announced beyond the cap would be cut off at it: refused before anything is written.
        const int fd = announced > kftp_size_cap ? -1 : make_temporary(target, tmp);
        if (fd < 0) {
            log_printf("KFTP Could not write file %s", target);
            ::close(s);
            return 0;
        }
        size_t extra = 0;
        if (count > header_length) {
            log_printf("KFTP Header bytes %i hdr %li", int(header_length), long(count));
            extra = count - header_length;
        }
        const Received received = receive_to(s, fd, buffer + header_length, extra);
        if (!finish_temporary(fd, tmp, target, received_whole(received, announced)))
            log_printf("KFTP Expected %i got %i", int(announced), int(received.count));
    }
    ::close(s);
    return 1;
}

uint16_t start_kftp_server(uint32_t address, uint16_t port) {
    std::lock_guard<std::mutex> lock(server_mutex);
    KFTPThread& thread = kftp_thread;
    if (thread.isRunning() && !server_finished.load()) return 0;
    thread.wait();
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (s <= 0) {   // 0 is "no socket"
        log_printf("KFTP Socket failed");
        return 0;
    }
    set_socket_blocking(s);
    enable_socket_reuse(s);
    if (!bind_socket(s, address, port)) {
        close_socket(s);
        log_printf("KFTP Bind failed");
        return 0;
    }
    if (!listen_socket(s, 64)) {
        close_socket(s);
        log_printf("KFTP Listen failed");
        return 0;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    listener.store(s);
    thread.stop_requested.store(false);
    server_finished.store(false);
    thread.start();
    return ntohs(bound.sin_port);
}

void stop_kftp_thread() {
    std::lock_guard<std::mutex> lock(server_mutex);
    stop_server_thread(kftp_thread);
    kftp_started = false;
}

bool kftp_server_running() { return !server_finished.load(); }

int kftp_thread_tick() {
    if (setup_value(opt_enable_remote_access) != 1 && setup_value(opt_show_data_sync_type) == 0) return 0;
    const uint32_t now = current_engine_tick();
    if (!kftp_started) {
        kftp_started = true;
        log_printf("Starting kftp task");
        start_kftp_server(INADDR_ANY, kftp_port);
        kftp_start_tick = now;
    } else if (double(now) > double(kftp_start_tick) + 333.333 && !kftp_server_running()) {
        kftp_started = false;
    }
    return 0;
}

// The two ends of a transfer: the remote name as the request carries it (the data folder's part
// taken off), the local file resolved inside the show folder, and a connected blocking socket
// with the transfer's time-outs; 0 when any of them cannot be had.
static int open_transfer(const char* remote_path, const char* local_path, uint32_t address, uint16_t port,
                  char (&relative)[160], char (&resolved)[PATH_MAX]) {
    if (address == 0 || !remote_path || !remote_path[0] || !local_path || !local_path[0]) return 0;
    std::snprintf(relative, sizeof relative, "%s", remote_path);
    strip_data_path_in_place(relative);
    if (std::strlen(relative) + 12 > 127) return 0;   // the header length is one signed byte
    char local[160];
    std::snprintf(local, sizeof local, "%s", local_path);
    strip_data_path_in_place(local);
    if (!kftp_resolve_path(local, resolved, sizeof resolved)) {
        log_printf("KFTP invalid path");
        return 0;
    }
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (s <= 0) return 0;   // 0 is "no socket": never connect descriptor 0
    if (connect_ipv4(s, address, port, 2000) != 0) {
        close_socket(s);
        return 0;
    }
    set_socket_blocking(s);
    set_timeouts(s);
    return s;
}

int kftp_get_file(const char* remote_path, uint32_t address, const char* local_path, uint16_t port) {
    char relative[160], target[PATH_MAX];
    int s = open_transfer(remote_path, local_path, address, port, relative, target);
    if (s <= 0) return 0;
    const size_t path_length = std::strlen(relative);
    char a[16];
    format_ipv4(address, a, sizeof a);
    log_printf("KFTP Got connection to %s", a);
    uint8_t request[8 + 160] = {};
    request[0] = 1;
    request[1] = uint8_t(path_length + 12);
    std::memcpy(request + 8, relative, path_length + 1);
    int result = 0;
    std::string tmp;
    const int fd = make_temporary(target, tmp);
    if (fd < 0) {
        log_printf("KFTP Failed to create temporary file.");
    } else if (!send_all(s, request, 9 + path_length)) {
        log_printf("KFTP send failed");
        finish_temporary(fd, tmp, target, false);
        close_socket(s);
        return 0;
    } else {
        uint8_t buffer[kftp_chunk];
        size_t have = 0;
        int read_error = 0;
        while (have < 8) {
            const ssize_t n = ::recv(s, buffer + have, sizeof buffer - have, 0);
            if (n < 0) read_error = errno;
            if (n <= 0) break;
            have += size_t(n);
        }
        if (read_error) log_download_failure(read_error);
        if (have < 8) {
            log_printf("KFTP MGET file %s got %u total %i", relative, 0u, 0);
            finish_temporary(fd, tmp, target, false);
        } else {
            const uint32_t announced = get_u32le(buffer + 4);
            log_printf("KFTP Receiving file %s length %i", relative, int(announced));
            const Received received =
                announced > kftp_size_cap ? Received{0, false} : receive_to(s, fd, buffer + 8, have - 8, &read_error);
            if (read_error) log_download_failure(read_error);
            if (finish_temporary(fd, tmp, target, received_whole(received, announced)))
                result = 1;
            else
                log_printf("KFTP MGET file %s got %u total %i", relative, announced, int(received.count));
        }
    }
    log_printf("KFTP Closed connection to %s", a);
    close_socket(s);
    return result;
}

int kftp_put_file(const char* local_path, uint32_t address, const char* remote_path, uint16_t port) {
    if (address == 0 || !remote_path || !remote_path[0] || !local_path || !local_path[0]) return 0;
    char a[16];
    format_ipv4(address, a, sizeof a);
    // A show file goes only to a console this one trusts.
    if (!peer_is_trusted(address)) {
        log_refused_peer(address, "file transfer");
        return 0;
    }
    char relative[160], source[PATH_MAX];
    int s = open_transfer(remote_path, local_path, address, port, relative, source);
    if (s <= 0) return 0;
    const size_t path_length = std::strlen(relative);
    log_printf("KFTP Got connection to %s", a);
    const int fd = ::open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > UINT32_MAX) {
        if (fd >= 0) ::close(fd);
        log_printf("KFTP Closed connection to %s", a);
        close_socket(s);
        return 0;
    }
    uint8_t request[8 + 160] = {};
    request[0] = 2;
    request[1] = uint8_t(path_length + 12);
    put_u32le(request + 4, uint32_t(st.st_size));
    std::memcpy(request + 8, relative, path_length + 1);
    int result = 0;
    if (!send_all(s, request, path_length + 12)) {
        log_printf("KFTP send failed");
        close_socket(s);
        ::close(fd);
        return 0;
    }
    {
        log_printf("KFTP Sending file %s length %i", relative, int(st.st_size));
        char text[200];
        std::snprintf(text, sizeof text, "Send %s length %i", local_path, int(st.st_size));
        post_command_line_message(text, false);
        uint8_t buffer[kftp_chunk];
        uint64_t total = 0;
        bool sent = true;
        ssize_t n;
        while (sent && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
            sent = send_all(s, buffer, size_t(n));
            const uint64_t before = total / 50000;
            total += uint64_t(n);
            if (sent && total / 50000 != before) {
                std::snprintf(text, sizeof text, "File %s done %i", local_path, int(total));
                post_command_line_message(text, false);
            }
        }
        // Only a file read and handed over whole counts as sent.
        result = sent && total == uint64_t(st.st_size) ? 1 : 0;
        if (!result) log_printf("KFTP send failed");
    }
    ::close(fd);
    log_printf("KFTP Closed connection to %s", a);
    close_socket(s);
    return result;
}
