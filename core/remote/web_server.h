#pragma once
// The built-in web server: off unless the "Web server" setup option is on, it listens on the
// "Web server port" of the console's IP address (and moves when that changes) and answers GET
// requests from trusted peers, with the "Web server password" (any user name) when one is set.
// The WEB thread accepts one connection at a time, reads its request and hands what it asks of
// the console to the GUI thread, which drains the hand-over queue in a base-task stage.
#include <cstdint>

// Base-task stage "init threads": starts the server the first time the option is on.
int start_web_task();
// Console shutdown: stops the server and answers waiting requests with an error.
void stop_web_task();
bool web_task_running();
uint16_t web_task_port();   // the bound port (0 when not running)

// WEB thread: reads and answers the request of one connected socket; 1 when a page or file was
// sent, 0 after an error reply.
int handle_web_request(int socket);
// The error page with its status line; nothing for a socket below 1.
void send_web_error(int socket, int code, const char* text);
// Copies in to out (160 bytes, at most 159 characters), each "%" with two characters after it
// turned into the byte of those hexadecimal digits (other characters count as 0), "+" into a blank.
int url_decode(const char* in, char* out);

// GUI thread: runs the requests that are waiting. Returns how many ran.
int run_web_requests();

// Longest wait for the GUI thread to answer a request, and for a client to send its request.
constexpr unsigned web_client_timeout_seconds = 5;
