#pragma once
// What a web remote request does and answers: the page actions of the keypad, exec, user and
// console pages, and the file the request names. Runs on the GUI thread, which owns every piece of
// console state it touches; the web server thread hands requests over (web_server.h).
#include <string>
#include <utility>
#include <vector>

struct WebRequest {
    std::string method;
    std::string path;   // the request target without its query, decoded
    std::vector<std::pair<std::string, std::string>> query;   // decoded fields in order
    bool login = false;     // the request carried a basic login
    std::string password;   // its password (checked on the GUI thread, never kept)
};

struct WebReply {
    int code = 200;
    std::string content_type;
    std::string body;
};

// The content type served for a path's extension; null when the extension is not served.
const char* web_content_type(const std::string& path);
// The error reply: 404 and 401 as they are, every other code as 500.
WebReply send_web_error(int code, const char* text);

WebReply handle_web_request(const WebRequest& request);

int web_remote_keypad_action(const WebRequest& request);
int web_user_page_action(const WebRequest& request);
int web_exec_action(const WebRequest& request);
