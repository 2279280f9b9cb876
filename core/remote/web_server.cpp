/*
 * Serves the console's web pages over HTTP while keeping console work on the GUI thread. The
 * library's thread accepts peers and turns a GET into a WebRequest, then answer_on_gui_thread
 * queues it and sleeps on a condition variable. run_web_requests, called on the GUI thread, takes
 * requests off the queue, has them handled and wakes the sleeper. One mutex guards the queue, the
 * stop flag and the answer fields. Stopping raises that flag before it joins the library's thread,
 * which may be asleep waiting for the GUI thread.
 */
#include "core/remote/web_server.h"

#include "core/platform/start_hooks.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"
#include "core/platform/thread_name.h"
#include "core/remote/web_actions.h"

namespace {


// Owned jointly by the waiting web thread and the GUI thread, so it outlives a waiter that gave
// up. reply and done are touched only under queue_mutex.
struct PendingRequest {
    WebRequest request;
    WebReply reply;
    bool done = false;
};

std::mutex queue_mutex;
std::condition_variable answered;
std::deque<std::shared_ptr<PendingRequest>> waiting;
// Guarded by queue_mutex; while it is true nothing new is queued and waits end at once.
bool stopping = false;

// Null also after a failed start, while started stays true, so a port that cannot be opened is not
// tried again until stop_web_task.
MHD_Daemon* web_daemon = nullptr;
bool started = false;

// The library's thread tags its log lines as the web task's.
void name_web_thread() {
    // A thread that has a name has been through here, so the hook is not run again for later
    // requests.
    if (!platform::current_thread_name().empty()) return;
    run_in_thread_hook();
    platform::set_current_thread_name("WEB");
}

MHD_Result accept_peer(void*, const sockaddr* address, socklen_t length) {
    name_web_thread();
    // Family and length are checked before the cast below reads the address as IPv4; other
    // families are turned away.
    if (!address || address->sa_family != AF_INET || length < socklen_t(sizeof(sockaddr_in))) return MHD_NO;
    const uint32_t ip = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
    if (peer_is_trusted(ip)) return MHD_YES;
    log_refused_peer(ip, "web request");
    return MHD_NO;
}

MHD_Result add_field(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* request = static_cast<WebRequest*>(cls);
    // Fields past the 64th are dropped, yet the walk goes on; a field without a value is stored
    // with an empty one.
    if (request->query.size() < 64) request->query.emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// The remote pages speak HTTP/1.0: every answer says so, carries no date and ends its connection.
MHD_Response* reply_response(const WebReply& reply) {
    // The library sends after the handler has returned and the reply is gone, hence its own copy
    // of the body.
    MHD_Response* response =
        MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return nullptr;
    MHD_set_response_options(response, MHD_RF_HTTP_VERSION_1_0_RESPONSE, MHD_RO_END);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.content_type.c_str());
    return response;
}

MHD_Result send_reply(MHD_Connection* connection, const WebReply& reply) {
    MHD_Response* response = reply_response(reply);
    if (!response) return MHD_NO;
    const MHD_Result result = MHD_queue_response(connection, unsigned(reply.code), response);
    // Queueing took its own reference, so this gives up only the one held here.
    MHD_destroy_response(response);
    return result;
}

// Hands the request to the GUI thread and waits for its answer.
WebReply answer_on_gui_thread(WebRequest request) {
    auto pending = std::make_shared<PendingRequest>();
    pending->request = std::move(request);
    std::unique_lock<std::mutex> lock(queue_mutex);
    // Tested under the same lock that stop_web_task holds while clearing the queue, so no request
    // can slip in after the clearing.
    if (stopping) return send_web_error(500, "Server stopping");
    waiting.push_back(pending);
    const bool done = answered.wait_for(lock, std::chrono::seconds(web_client_timeout_seconds),
                                        [&] { return pending->done || stopping; });
    // The wait also succeeds when the server stops, so done alone does not prove that there is an
    // answer.
    if (!done || !pending->done) {
        // Taking the request off the queue keeps the GUI thread from running it late. If it was
        // taken already, the loop finds nothing, the request still runs and its reply is dropped.
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (*it == pending) {
                waiting.erase(it);
                break;
            }
        return send_web_error(500, "Console busy");
    }
    return pending->reply;
}

MHD_Result handle_request(void*, MHD_Connection* connection, const char* url, const char* method, const char*,
                          const char*, size_t* upload_size, void** context) {
    name_web_thread();
    // The library calls once for the header and again for any body: answer on the first call,
    // and drop a body without reading it.
    if (*context == nullptr) {
        *context = connection;
    } else if (*upload_size) {
        *upload_size = 0;
        return MHD_YES;
    }
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "get") != 0) return send_reply(connection, send_web_error(500, "Only GET is supported."));
    WebRequest request;
    request.method = method;
    request.path = url ? url : "";
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &add_field, &request);
    char* password = nullptr;
    if (char* user = MHD_basic_auth_get_username_password(connection, &password)) {
        // A login counts as given once a password came with it, even an empty one.
        request.login = password != nullptr;
        if (password) request.password = password;
        MHD_free(user);
    }
    // Freed outside the branch so that it is released whether or not a user name came back.
    MHD_free(password);
    const WebReply reply = answer_on_gui_thread(std::move(request));
    if (reply.code != 401) return send_reply(connection, reply);
    MHD_Response* response = reply_response(reply);
    if (!response) return MHD_NO;
    // This call adds the header that makes a browser ask for the password; a plain 401 would not.
    const MHD_Result result = MHD_queue_basic_auth_fail_response(connection, "Corvane", response);
    MHD_destroy_response(response);
    return result;
}

}  // namespace

int start_web_task() {
    if (started || setup_value(opt_web_server) == 0) return 0;
    started = true;
    log_printf_plain("Starting web task");
    {
        // Cleared before the daemon starts, or requests after a restart would be refused as
        // stopping.
        std::lock_guard<std::mutex> lock(queue_mutex);
        stopping = false;
    }
    const uint16_t port = uint16_t(setup_value(opt_web_server_port));
    sockaddr_in bind_address{};
    bind_address.sin_family = AF_INET;
    bind_address.sin_addr.s_addr = htonl(INADDR_ANY);
    bind_address.sin_port = htons(port);
    // The library's own thread polls every connection, so a slow client holds up nobody, and
    // is dropped when it sends nothing for the timeout.
    web_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG | MHD_USE_SUPPRESS_DATE_NO_CLOCK,
                              port, &accept_peer, nullptr,
                              &handle_request, nullptr, MHD_OPTION_SOCK_ADDR,
                              reinterpret_cast<const sockaddr*>(&bind_address), MHD_OPTION_CONNECTION_TIMEOUT,
                              web_client_timeout_seconds,
                              MHD_OPTION_CONNECTION_LIMIT, 16u, MHD_OPTION_PER_IP_CONNECTION_LIMIT, 8u,
                              MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(32768), MHD_OPTION_END);
    if (!web_daemon) log_printf_plain("Web server could not listen on port %u", unsigned(port));
    return 0;
}

void stop_web_task() {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        stopping = true;
        // Waiters hold their own reference, so emptying the queue does not free what they are
        // looking at.
        waiting.clear();
    }
    answered.notify_all();
    // Joins the library's thread, so the waiters must have been woken first; otherwise this could
    // block until their timeout.
    if (web_daemon) MHD_stop_daemon(web_daemon);
    web_daemon = nullptr;
    started = false;
}

bool web_task_running() { return web_daemon != nullptr; }

// Asks the library for the port, which is the real one even when the option is 0 and the system
// picks it.
uint16_t web_task_port() {
    if (!web_daemon) return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(web_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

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
        // Runs without the lock, so the web thread can queue or give up while the console works.
        WebReply reply = handle_web_request(pending->request);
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
