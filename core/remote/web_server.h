#pragma once
// The built-in web server: off unless the "Web server" setup option is on, it listens on the
// "Web server port" of the console's IP address (and moves when that changes) and answers GET
// requests from trusted peers, with the "Web server password" (any user name) when one is set.
// Requests are parsed by the HTTP library on its own thread; what they ask of the console runs on the GUI thread, which drains
// the hand-over queue in a base-task stage.
#include <cstdint>

// Base-task stage "init threads": starts the server the first time the option is on.
int start_web_task();
// Console shutdown: stops the server and answers waiting requests with an error.
void stop_web_task();
bool web_task_running();
uint16_t web_task_port();   // the bound port (0 when not running)

// GUI thread: runs the requests that are waiting. Returns how many ran.
int run_web_requests();

// Longest wait for the GUI thread to answer a request, and for a client to send its request.
constexpr unsigned web_client_timeout_seconds = 5;
