#pragma once
// The console's socket layer: small free functions over POSIX sockets. A socket is a plain
// descriptor and 0 means "no socket" everywhere in the core, so create_socket never returns 0 for
// a real socket. IPv4 addresses are 32-bit words in network byte order, 0 meaning none.
#include <cstddef>
#include <cstdint>

struct sockaddr_in;

// Creates a socket; on failure logs "Get socket failed" with the error text and returns 0.
int create_socket(int family, int type, int protocol);
// Closes the socket when it is open and sets the variable to 0.
void close_socket(int& socket);

bool set_socket_nonblocking(int socket);
bool set_socket_blocking(int socket);
bool enable_socket_broadcast(int socket);
bool enable_socket_reuse(int socket);
// SO_SNDBUF 65536 and SO_RCVBUF 131072 bytes.
bool set_socket_buffer_sizes(int socket);

// Binds to address:port (address 0 = all interfaces).
bool bind_socket(int socket, uint32_t address, uint16_t port);
// Limits the socket to one network interface, so nothing is sent or taken on any other.
bool bind_socket_to_interface(int socket, const char* interface_name);
bool set_multicast_interface(int socket, uint32_t interface_address);
bool join_multicast_group(int socket, uint32_t group, uint32_t interface_address);
// Has the kernel drop, before they are queued, the datagrams from any of `sources` whose payload
// begins with `prefix` (at most 64 bytes): a socket that hears its own broadcasts need not take
// them up one by one. Replaces any filter set before.
bool drop_datagrams_from(int socket, const uint32_t* sources, size_t source_count, const uint8_t* prefix,
                         size_t prefix_length);

// Non-blocking connect, then a wait for writability: 0 connected, 1 time-out (the connect may
// still complete later), -1 failure. The socket stays non-blocking.
int connect_with_timeout(int socket, const sockaddr_in* address, unsigned address_length, uint32_t timeout_ms);
// Waits up to the given seconds for a pending connect: 0 connected, 1 time-out, -1 failure.
int poll_connect(int socket, uint32_t seconds);

// Stream sockets. listen_socket: listen() with the backlog. accept_connection: the accepted
// socket (never 0) with the peer's address, 0 when none is waiting, -1 on any other error.
bool listen_socket(int socket, int backlog);
int accept_connection(int listener, uint32_t* peer_address);
// Whether something waits on the socket now (a datagram, bytes, or a connection to accept).
bool socket_readable(int socket);
// Non-blocking connect to address:port with the wait of connect_with_timeout.
int connect_ipv4(int socket, uint32_t address, uint16_t port, uint32_t timeout_ms);
// Sends what the socket takes without waiting: the bytes sent (0 when it would block), or -1.
int send_stream(int socket, const void* data, size_t length);
// Takes what is waiting, at most capacity bytes: the count, 0 when the peer closed the connection,
// receive_would_block or receive_failed.
int receive_stream(int socket, void* buffer, size_t capacity);

// Sends one datagram; the number of bytes sent, or -1.
int send_datagram(int socket, uint32_t address, uint16_t port, const void* data, size_t length);
// As send_datagram, out of the given interface with the given source address: a socket bound to any
// address reaches the network of that interface with a limited broadcast, whatever the routes say.
int send_datagram_via(int socket, unsigned interface_index, uint32_t source, uint32_t address, uint16_t port,
                      const void* data, size_t length);

// Datagrams for one socket, queued and then sent with one system call per batch: an output
// pass of a few hundred universes otherwise spends most of its time entering the kernel.
struct DatagramBatch {
    static constexpr int capacity = 64;
    static constexpr size_t max_length = 640;
    int socket = 0;
    int count = 0;
    uint32_t address[capacity];
    uint16_t port[capacity];
    size_t length[capacity];
    uint8_t data[capacity][max_length];
};
// Called for each queued datagram the socket refused.
using DatagramFailure = void (*)(const uint8_t* data, size_t length);
// Queues one datagram, sending the batch first when it is full; a datagram longer than
// max_length is sent on its own at once. Returns false when a send failed.
bool queue_datagram(DatagramBatch& batch, uint32_t address, uint16_t port, const void* data, size_t length,
                    DatagramFailure on_failure);
// Sends everything queued and empties the batch; false when any datagram failed.
bool flush_datagrams(DatagramBatch& batch, DatagramFailure on_failure);

constexpr int receive_would_block = -1;
constexpr int receive_failed = -2;
// Takes one datagram: its length (0 is a valid empty datagram), receive_would_block when none is
// waiting, receive_failed on any other error. Source address and port may be null.
int receive_datagram(int socket, void* buffer, size_t capacity, uint32_t* source_address, uint16_t* source_port);

// The text for an errno value as the log shows it.
const char* socket_error_name(int error, char* buffer, size_t capacity);
// Logs the context, one blank and the text of the last socket error (errno).
void socket_error_text(const char* context);

// "%i.%i.%i.%i" of an address in network byte order.
const char* format_ipv4(uint32_t address, char* buffer, size_t capacity);
// IPv4 address from numbers a.b.c.d, in network byte order.
uint32_t make_ipv4(unsigned a, unsigned b, unsigned c, unsigned d);
