/*
 * Wraps the system calls for TCP streams and UDP datagrams over IPv4. Descriptor 0 stands for no
 * socket, so create_socket() and accept_connection() move a real one off that number. Addresses
 * are passed in network byte order, ports in host order. A client creates a socket, connects with
 * a time-out, asks poll_connect() while the connect is pending, then uses send_stream() and
 * receive_stream(), which do not wait. Datagrams go out singly or through a DatagramBatch, whose
 * contents leave only when it is flushed or overfilled.
 */
#include "core/platform/socket.h"

#include "core/input/console_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

bool set_int_option(int socket, int level, int name, int value) {
    return setsockopt(socket, level, name, &value, sizeof value) == 0;
}

// Waits for writability (or an error) on a connecting socket: 0 ready, 1 time-out, -1 failure.
int wait_writable(int socket, const timespec* wait) {
    pollfd p{socket, POLLOUT, 0};
    int n = ppoll(&p, 1, wait, nullptr);
    if (n < 0) return -1;
    if (n == 0) return 1;
    // A failed connect makes the socket writable too, so only SO_ERROR tells how it ended. Reading
    // it clears it, so the value is passed on in errno.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return (p.revents & POLLOUT) ? 0 : -1;
}

}  // namespace

int create_socket(int family, int type, int protocol) {
    int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        socket_error_text("Get socket failed");
        return 0;
    }
    if (s == 0) {
        // 0 means "closed" to every caller: move the socket off descriptor 0.
        int moved = fcntl(s, F_DUPFD_CLOEXEC, 1);
        ::close(s);
        if (moved < 0) {
            socket_error_text("Get socket failed");
            return 0;
        }
        s = moved;
    }
    return s;
}

void close_socket(int& socket) {
    if (socket > 0) ::close(socket);
    socket = 0;
}

bool set_socket_nonblocking(int socket) {
    int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool set_socket_blocking(int socket) {
    int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool enable_socket_broadcast(int socket) { return set_int_option(socket, SOL_SOCKET, SO_BROADCAST, 1); }
bool enable_socket_reuse(int socket) { return set_int_option(socket, SOL_SOCKET, SO_REUSEADDR, 1); }

bool set_socket_buffer_sizes(int socket) {
    bool ok = set_int_option(socket, SOL_SOCKET, SO_SNDBUF, 65536);
    // The call stands before ok so that the receive size is set even when the send size was
    // refused.
    return set_int_option(socket, SOL_SOCKET, SO_RCVBUF, 131072) && ok;
}

bool bind_socket(int socket, uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Attaches a BPF filter that discards a datagram only when its source is one of sources and its
// payload starts with prefix. An empty prefix matches every payload from those sources. The limits
// keep the conditional jumps within their 8 bits: 64 prefix bytes make the longest one 129.
bool drop_datagrams_from(int socket, const uint32_t* sources, size_t source_count, const uint8_t* prefix,
                         size_t prefix_length) {
    if (source_count == 0 || source_count > 8 || prefix_length > 64) return false;
    // The filter sees the datagram from its UDP header on; the IP header lies below it. A load
    // past the end would drop the datagram, so a shorter one is kept before any byte is read.
    constexpr uint32_t udp_header = 8, ip_source = 12;
    // Positions of the program's parts: the source load at 0, S compares, a jump to keep, then
    // from P the length check, two instructions per prefix byte, and the two returns. With 2
    // sources and 3 prefix bytes, P is 4, drop 12 and keep 13. Adding an instruction anywhere
    // means changing these sums.
    const size_t S = source_count, P = S + 2, drop = P + 2 + 2 * prefix_length, keep = drop + 1;
    std::vector<sock_filter> code;
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(SKF_NET_OFF) + ip_source));
    // Jumps count from the following instruction: compare j sits at 1 + j, so S - j lands on P.
    // With two sources the first jumps 2 and the second 1, both reaching 4. BPF loads words in
    // host order, hence ntohl.
    for (size_t j = 0; j < S; ++j)
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(sources[j]), uint8_t(S - j), 0));
    code.push_back(BPF_STMT(BPF_JMP | BPF_JA, uint32_t(keep - (S + 2))));
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0));
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, uint32_t(udp_header + prefix_length), 0, uint8_t(keep - (P + 2))));
    for (size_t i = 0; i < prefix_length; ++i) {
        const size_t at = P + 2 + 2 * i;
        code.push_back(BPF_STMT(BPF_LD | BPF_B | BPF_ABS, uint32_t(udp_header + i)));
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, prefix[i], 0, uint8_t(keep - (at + 2))));
    }
    // The return value is the number of bytes to keep: 0 drops the datagram, the largest value
    // keeps it whole.
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xffffffffu));
    sock_fprog program{uint16_t(code.size()), code.data()};
    return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool bind_socket_to_interface(int socket, const char* interface_name) {
    return setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, interface_name, socklen_t(std::strlen(interface_name))) == 0;
}

bool set_multicast_interface(int socket, uint32_t interface_address) {
    in_addr a{};
    a.s_addr = interface_address;
    return setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0;
}

bool join_multicast_group(int socket, uint32_t group, uint32_t interface_address) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group;
    m.imr_interface.s_addr = interface_address;
    return setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

int connect_with_timeout(int socket, const sockaddr_in* address, unsigned address_length, uint32_t timeout_ms) {
    // The socket stays non-blocking afterwards. The connect runs on in the background after a
    // time-out, so a result of 1 can be followed up with poll_connect().
    set_socket_nonblocking(socket);
    timespec wait{};
    wait.tv_sec = timeout_ms / 1000;
    long micros = long(timeout_ms % 1000) * 1000;
    // A remainder of 0 becomes 2 microseconds, so a time-out of 0 still waits 2000 ns. 1500 ms
    // gives 1 s and 500,000,000 ns.
    wait.tv_nsec = (micros == 0 ? 2 : micros) * 1000;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(address), address_length) != 0 && errno != EINPROGRESS &&
        errno != EWOULDBLOCK) {
        char ip[16];
        char context[80];
        std::snprintf(context, sizeof context, "Connect failed ip: %s port: %u",
                      format_ipv4(address->sin_addr.s_addr, ip, sizeof ip), unsigned(ntohs(address->sin_port)));
        socket_error_text(context);
        return -1;
    }
    pollfd p{socket, POLLOUT, 0};
    int n = ppoll(&p, 1, &wait, nullptr);
    if (n < 0) {
        socket_error_text("Select failed");
        return -1;
    }
    if (n == 0) {
        // With a time-out of 0 a pending connect is the expected result, so it is not logged.
        if (timeout_ms != 0) log_printf("Select timed out");
        return 1;
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
    if ((p.revents & POLLOUT) && error == 0) return 0;
    // Writable with a pending error is how POSIX reports a refused or failed connect.
    errno = error;
    socket_error_text("fdwrite not set - connect fail");
    return -1;
}

// Waits again for a connect left pending: 0 connected, 1 still pending after the given seconds, -1
// failed.
int poll_connect(int socket, uint32_t seconds) {
    if (socket == 0) return -1;
    timespec wait{time_t(seconds), 0};
    return wait_writable(socket, &wait);
}

bool listen_socket(int socket, int backlog) { return ::listen(socket, backlog) == 0; }

bool socket_readable(int socket) {
    if (socket == 0) return false;
    pollfd p{socket, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    // The end of a stream counts as readable too; receive_stream() then tells it from data by
    // returning 0.
    return n > 0 && (p.revents & POLLIN);
}

int accept_connection(int listener, uint32_t* peer_address) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    int s;
    do {
        s = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    // 0 means no connection is waiting, which only a non-blocking listener reports; a blocking one
    // waits in accept4.
    if (s < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    if (s == 0) {
        int moved = fcntl(s, F_DUPFD_CLOEXEC, 1);
        ::close(s);
        if (moved < 0) return -1;
        s = moved;
    }
    if (peer_address) *peer_address = a.sin_addr.s_addr;
    return s;
}

int connect_ipv4(int socket, uint32_t address, uint16_t port, uint32_t timeout_ms) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    return connect_with_timeout(socket, &a, sizeof a, timeout_ms);
}

// Returns the bytes taken, which may be fewer than length, so the caller must send the rest; 0
// when the send buffer is full, -1 on failure. MSG_NOSIGNAL makes a broken connection an error
// instead of a SIGPIPE that would end the process.
int send_stream(int socket, const void* data, size_t length) {
    ssize_t n;
    do {
        n = ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return int(n);
}

int receive_stream(int socket, void* buffer, size_t capacity) {
    ssize_t n;
    do {
        n = ::recv(socket, buffer, capacity, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // 0 bytes already means the peer has closed, so an empty socket needs a code of its own.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? receive_would_block : receive_failed;
    return int(n);
}

int send_datagram(int socket, uint32_t address, uint16_t port, const void* data, size_t length) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    ssize_t n = ::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return n < 0 ? -1 : int(n);
}

// An IP_PKTINFO control message chooses the interface and source address for this one datagram,
// leaving the socket's own settings alone. On sending, ipi_spec_dst is the source address.
int send_datagram_via(int socket, unsigned interface_index, uint32_t source, uint32_t address, uint16_t port,
                      const void* data, size_t length) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    iovec part{const_cast<void*>(data), length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr m{};
    m.msg_name = &a;
    m.msg_namelen = sizeof a;
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = int(interface_index);
    info.ipi_spec_dst.s_addr = source;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    ssize_t n = ::sendmsg(socket, &m, MSG_NOSIGNAL);
    return n < 0 ? -1 : int(n);
}

bool queue_datagram(DatagramBatch& batch, uint32_t address, uint16_t port, const void* data, size_t length,
                    DatagramFailure on_failure) {
    if (length > DatagramBatch::max_length) {
        // A datagram too long for a slot is sent directly. Flushing first keeps it behind those
        // queued earlier.
        bool ok = flush_datagrams(batch, on_failure);
        if (send_datagram(batch.socket, address, port, data, length) == int(length)) return ok;
        if (on_failure) on_failure(static_cast<const uint8_t*>(data), length);
        return false;
    }
    // Flushes only when the batch is full. A flush empties it even when sends fail, so the slot
    // taken below is in range. False here concerns earlier datagrams; the new one is queued either
    // way.
    bool ok = batch.count < DatagramBatch::capacity || flush_datagrams(batch, on_failure);
    const int i = batch.count++;
    batch.address[i] = address;
    batch.port[i] = port;
    batch.length[i] = length;
    std::memcpy(batch.data[i], data, length);
    return ok;
}

bool flush_datagrams(DatagramBatch& batch, DatagramFailure on_failure) {
    const int n = batch.count;
    // The batch counts as empty from here on: refused datagrams are reported, not kept for another
    // try.
    batch.count = 0;
    if (n == 0) return true;
    sockaddr_in to[DatagramBatch::capacity];
    iovec parts[DatagramBatch::capacity];
    mmsghdr messages[DatagramBatch::capacity];
    for (int i = 0; i < n; ++i) {
        to[i] = sockaddr_in{};
        to[i].sin_family = AF_INET;
        to[i].sin_addr.s_addr = batch.address[i];
        to[i].sin_port = htons(batch.port[i]);
        parts[i] = iovec{batch.data[i], batch.length[i]};
        messages[i] = mmsghdr{};
        messages[i].msg_hdr.msg_name = &to[i];
        messages[i].msg_hdr.msg_namelen = sizeof to[i];
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    bool ok = true;
    // sendmmsg may stop early and returns how many went out; it fails only when the first one is
    // refused. With five queued and the third refused, the first call returns 2, the second fails,
    // next moves from 2 to 3, and a third call sends the last two.
    for (int next = 0; next < n;) {
        int sent = batch.socket > 0 ? sendmmsg(batch.socket, messages + next, unsigned(n - next), MSG_NOSIGNAL) : -1;
        if (sent > 0) {
            next += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // The datagram at `next` was refused: report it and go on with the rest.
        ok = false;
        if (on_failure) on_failure(batch.data[next], batch.length[next]);
        ++next;
    }
    return ok;
}

// A datagram longer than capacity is cut and its rest lost. A result of 0 is an empty datagram,
// not a closed connection.
int receive_datagram(int socket, void* buffer, size_t capacity, uint32_t* source_address, uint16_t* source_port) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ssize_t n;
    do {
        n = ::recvfrom(socket, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? receive_would_block : receive_failed;
    if (source_address) *source_address = a.sin_addr.s_addr;
    if (source_port) *source_port = ntohs(a.sin_port);
    return int(n);
}

const char* socket_error_name(int error, char* buffer, size_t capacity) {
    const char* text = nullptr;
    switch (error) {
        case EWOULDBLOCK: text = "Resource temporarily unavailable"; break;
        case EALREADY: text = "Operation already in progress"; break;
        case ECONNRESET: text = "Connection reset by peer"; break;
        case EISCONN: text = "Socket is already connected"; break;
        case ENOTCONN: text = "Socket is not connected"; break;
        case ETIMEDOUT: text = "Timed out"; break;
        case ECONNREFUSED: text = "Connection refused"; break;
        case EHOSTUNREACH: text = "Host unreachable"; break;
        default: break;
    }
    if (text)
        std::snprintf(buffer, capacity, "%s", text);
    else
        std::snprintf(buffer, capacity, "error : %i", error);
    return buffer;
}

void socket_error_text(const char* context) {
    // Saved first, since the calls below may change errno.
    int error = errno;
    char text[64];
    log_printf("%s %s", context, socket_error_name(error, text, sizeof text));
}

const char* format_ipv4(uint32_t address, char* buffer, size_t capacity) {
    // In network byte order the bytes lie in memory as they are written, so no conversion is
    // needed on any machine.
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(buffer, capacity, "%i.%i.%i.%i", b[0], b[1], b[2], b[3]);
    return buffer;
}

uint32_t make_ipv4(unsigned a, unsigned b, unsigned c, unsigned d) {
    // Each part is cut to 8 bits: 10, 0, 0, 1 gives 0x0a000001 before htonl, and 256 would count
    // as 0.
    return htonl((a & 0xFF) << 24 | (b & 0xFF) << 16 | (c & 0xFF) << 8 | (d & 0xFF));
}
