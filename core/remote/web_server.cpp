#include "core/remote/web_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/platform/thread_name.h"
#include "core/remote/web_actions.h"

namespace {

constexpr size_t request_buffer_size = 8096;   // what one read takes
constexpr size_t request_examined = 4048;      // what of it is looked at
constexpr size_t query_limit = 159;
constexpr int header_wait_ms = 5000;
constexpr int listen_backlog = 64;

struct PendingRequest {
    WebRequest request;
    WebReply reply;
    bool done = false;
};

std::mutex queue_mutex;
std::condition_variable answered;
std::deque<std::shared_ptr<PendingRequest>> waiting;
bool stopping = false;

// Kept on the heap: a program that ends without stopping the server must not end in the thread's
// destructor.
std::thread* web_thread = nullptr;
std::atomic<bool> quitting{false};
std::atomic<int> listener{0};
std::atomic<bool> listener_set{false};   // the thread has bound (or failed to bind) its socket
std::atomic<uint16_t> listening_port{0};   // 0 while the listener is not listening
bool started = false;
uint32_t web_address = 0;   // the console address the listener is bound to

// Hands the request to the GUI thread and waits for its answer.
WebReply answer_on_gui_thread(WebRequest request) {
    auto pending = std::make_shared<PendingRequest>();
    pending->request = std::move(request);
    std::unique_lock<std::mutex> lock(queue_mutex);
    if (stopping) return web_error_reply(500, "Server stopping");
    waiting.push_back(pending);
    const bool done = answered.wait_for(lock, std::chrono::seconds(web_client_timeout_seconds),
                                        [&] { return pending->done || stopping; });
    if (!done || !pending->done) {
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (*it == pending) {
                waiting.erase(it);
                break;
            }
        return web_error_reply(500, "Console busy");
    }
    return pending->reply;
}

// Sends every byte, waiting while the client's window is full; false when the client went away
// or took nothing for the client time-out.
bool send_all(int socket, const std::string& bytes) {
    size_t at = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(web_client_timeout_seconds);
    while (at < bytes.size()) {
        const int n = send_stream(socket, bytes.data() + at, bytes.size() - at);
        if (n < 0) return false;
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{socket, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = base64_value(c);
        if (v < 0) break;   // padding or the end of the field
        bits = bits << 6 | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xff);
        }
    }
    return out;
}

// The password of a basic login in the request's header lines, if it carries one.
bool find_login(const char* request, std::string* password) {
    for (const char* line = std::strchr(request, '\n'); line; line = std::strchr(line, '\n')) {
        ++line;
        if (strncasecmp(line, "Authorization:", 14) != 0) continue;
        const char* v = line + 14;
        while (*v == ' ' || *v == '\t') ++v;
        if (strncasecmp(v, "Basic", 5) != 0) return false;
        v += 5;
        while (*v == ' ' || *v == '\t') ++v;
        const char* end = v;
        while (*end && *end != '\r' && *end != '\n') ++end;
        const std::string login = base64_decode(std::string(v, end));
        const size_t colon = login.find(':');
        if (colon == std::string::npos) return false;
        *password = login.substr(colon + 1);
        return true;
    }
    return false;
}

// The query's fields in order, each name and value decoded.
void add_query_fields(const std::string& query, WebRequest* request) {
    size_t at = 0;
    while (at < query.size() && request->query.size() < 64) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(at, end - at);
        if (!part.empty()) {
            const size_t eq = part.find('=');
            const std::string name = part.substr(0, eq), value = eq == std::string::npos ? "" : part.substr(eq + 1);
            char n[query_limit + 1], v[query_limit + 1];
            url_decode(name.c_str(), n);
            url_decode(value.c_str(), v);
            request->query.emplace_back(n, v);
        }
        at = end + 1;
    }
}

// The reply as the pages' clients take it: HTTP/1.0, the content type, the body, no length (the
// connection's end marks it).
void send_reply(int socket, const WebReply& reply) {
    char head[256];
    if (reply.code == 200)
        std::snprintf(head, sizeof head, "HTTP/1.0 200 OK\r\nContent-Type: %s\r\n\r\n", reply.content_type.c_str());
    else if (reply.code == 401)
        std::snprintf(head, sizeof head,
                      "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Corvane\"\r\nContent-Type: "
                      "text/html\r\n\r\n");
    else
        std::snprintf(head, sizeof head, "HTTP/1.0 %d %s\r\nContent-Type: text/html\r\n\r\n", reply.code,
                      reply.code == 404 ? "Not found" : "Server error");
    if (send_all(socket, head)) send_all(socket, reply.body);
}

void web_listener_run(uint32_t address, uint16_t port) {
    platform::set_current_thread_name("WEB");
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    set_socket_blocking(s);
    enable_socket_reuse(s);
    // Only the console's own interface serves the pages.
    if (bind_socket(s, address, port) && listen_socket(s, listen_backlog)) listening_port = socket_local_port(s);
    else log_printf_plain("Web server could not listen on port %u", unsigned(port));
    listener = s;
    listener_set = true;
    listener_set.notify_all();
    while (!quitting) {
        uint32_t peer = 0;
        // Without a socket there is nothing to accept on; the pass retries as a failed accept.
        int connection = s ? accept_connection(s, &peer) : -1;
        if (connection <= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        set_socket_nonblocking(connection);
        if (peer_is_trusted(peer)) handle_web_request(connection);
        else log_refused_peer(peer, "web request");
        close_socket(connection);
    }
    listening_port = 0;
}

}  // namespace

int url_decode(const char* in, char* out) {
    size_t n = 0;
    const size_t length = std::strlen(in);
    for (size_t i = 0; i < length && n < query_limit; ++i) {
        if (in[i] == '%' && i + 2 < length) {
            out[n++] = char(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
            i += 2;
        } else if (in[i] == '+') {
            // The browser's blank: the keypad's typed text and buttons reach the console with
            // their blanks.
            out[n++] = ' ';
        } else {
            out[n++] = in[i];
        }
    }
    out[n] = 0;
    return 1;
}

void send_web_error(int socket, int code, const char* text) {
    if (socket < 1) return;
    send_reply(socket, web_error_reply(code, text));
}

int handle_web_request(int socket) {
    static char buffer[request_buffer_size + 1];
    std::memset(buffer, 0, sizeof buffer);
    // The whole header, or what came of it within the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(header_wait_ms);
    for (;;) {
        const int n = peek_stream(socket, buffer, request_buffer_size);
        if (n == 0 || n == receive_failed) break;
        if (n > 0 && (size_t(n) >= request_buffer_size || memmem(buffer, size_t(n), "\r\n\r\n", 4))) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        if (n > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));   // part of the header is in
        } else {
            pollfd p{socket, POLLIN, 0};
            ::poll(&p, 1, int(std::min<long long>(left, 100)));
        }
    }
    std::memset(buffer, 0, sizeof buffer);
    int n = receive_stream(socket, buffer, request_buffer_size);
    if (n < 0) n = 0;
    if (n < 10) {
        send_web_error(socket, 500, "Invalid request");
        return 0;
    }
    if (size_t(n) > request_examined) n = int(request_examined);
    buffer[n] = 0;
    size_t line_end = 0;
    while (line_end < size_t(n) && buffer[line_end] != '\r' && buffer[line_end] != '\n') ++line_end;
    if (line_end < 10 || std::strlen(buffer) < line_end) {
        send_web_error(socket, 500, "Invalid request");
        return 0;
    }
    const std::string line(buffer, line_end);
    if (line.compare(0, 4, "GET ") != 0 && line.compare(0, 4, "get ") != 0) {
        send_web_error(socket, 500, "Only GET is supported.");
        return 0;
    }
    const size_t blank = line.find(' ', 4);
    std::string target = line.substr(4, blank == std::string::npos ? std::string::npos : blank - 4);
    if (line.find("..") != std::string::npos) {
        send_web_error(socket, 404, "File not found.");
        return 0;
    }
    WebRequest request;
    request.method = "GET";
    if (const size_t q = target.find('?'); q != std::string::npos) {
        add_query_fields(target.substr(q + 1, query_limit), &request);
        target.erase(q);
    }
    request.path = target;
    request.login = find_login(buffer, &request.password);
    const WebReply reply = answer_on_gui_thread(std::move(request));
    send_reply(socket, reply);
    return reply.code == 200 ? 1 : 0;
}

int start_web_task() {
    const uint32_t own = setup_value(opt_ip_address);
    if (started && own != web_address) stop_web_task();   // the console moved to another address
    // With no address of its own the console has no interface to serve on.
    if (started || setup_value(opt_web_server) == 0 || own == 0) return 0;
    started = true;
    web_address = own;
    log_printf_plain("Starting web task");
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        stopping = false;
    }
    quitting = false;
    listener = 0;
    listener_set = false;
    web_thread = new std::thread(&web_listener_run, own, uint16_t(setup_value(opt_web_server_port)));
    // The listener is set up before the first pass asks after it.
    listener_set.wait(false);
    return 0;
}

void stop_web_task() {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        stopping = true;
        waiting.clear();
    }
    answered.notify_all();
    if (web_thread) {
        quitting = true;
        // Wakes the accept the thread waits in.
        if (const int s = listener.load()) ::shutdown(s, SHUT_RDWR);
        web_thread->join();
        delete web_thread;
        web_thread = nullptr;
    }
    int s = listener.exchange(0);
    close_socket(s);
    listening_port = 0;
    started = false;
}

bool web_task_running() { return listening_port.load() != 0; }

uint16_t web_task_port() { return listening_port.load(); }

int run_web_requests() {
    int ran = 0;
    for (;;) {
        std::shared_ptr<PendingRequest> pending;
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            if (waiting.empty()) break;
            pending = waiting.front();
            waiting.pop_front();
        }
        WebReply reply = answer_web_request(pending->request);
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            pending->reply = std::move(reply);
            pending->done = true;
        }
        answered.notify_all();
        ++ran;
    }
    return ran;
}
