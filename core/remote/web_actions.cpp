#include "core/remote/web_actions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "core/services/file_access.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/platform/socket.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/remote/remote_secrets.h"
#include "core/remote/remote_text.h"
#include "core/remote/web_pages.h"
#include "core/programmer/level_commands.h"

namespace {

constexpr size_t query_limit = 159;

const char* field(const WebRequest& request, const char* name) {
    for (const auto& [key, value] : request.query)
        if (key == name) return value.c_str();
    return nullptr;
}

// The leading decimal number of the first query field's name (the exec and view buttons are
// submits named by their number).
int first_field_number(const WebRequest& request) {
    if (request.query.empty()) return 0;
    return std::atoi(request.query.front().first.c_str());
}

// The decoded query as the browser sent it: the fields in order, joined by "&".
std::string joined_query(const WebRequest& request) {
    std::string out;
    for (const auto& [key, value] : request.query) {
        if (!out.empty()) out += '&';
        out += key + "=" + value;
    }
    return out;
}

bool equals_nocase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Files of the data folder the "corvane/" prefix reaches: only plain names in show/ and log/.
bool data_folder_file_allowed(const std::string& rel) {
    const size_t slash = rel.find('/');
    if (slash == std::string::npos) return false;
    const std::string folder = rel.substr(0, slash), name = rel.substr(slash + 1);
    if (folder != "show" && folder != "log") return false;
    return is_plain_file_name(name.c_str()) && name.find('\\') == std::string::npos &&
           name.find(':') == std::string::npos;
}

// The names of the web folder: plain relative parts, no backslash or drive.
bool web_folder_path_allowed(const std::string& rel) {
    if (rel.empty() || rel.find('\\') != std::string::npos || rel.find(':') != std::string::npos) return false;
    std::stringstream parts(rel);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (!is_plain_file_name(part.c_str()) || part[0] == '.') return false;
    return rel.back() != '/';
}

bool ends_with(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() > n && s.compare(s.size() - n, n, end) == 0;
}

// rel inside the data folder; a link in its place or in its folders is not followed (it could
// serve any file of the machine), and is said in the log.
WebReply file_reply(const std::string& rel, const char* type) {
    FILE* f = open_data_folder_file(rel.c_str(), false);
    // A file the data folder lacks may stand in the working folder of the program.
    if (!f && errno == ENOENT) f = open_working_folder_file(rel.c_str(), false);
    if (!f) {
        if (errno != ENOENT) log_printf_plain("Web server refused %s: %s", rel.c_str(), std::strerror(errno));
        return send_web_error(404, "File not found.");
    }
    std::string bytes;
    char block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
    return WebReply{200, type, bytes};
}

// The cue the keypad's go or back button leads to, shown before the key acts: GO runs the
// selected playback's current step, BACK goes to the step before it.
void show_step_text(bool go) {
    const uint16_t p = selected_playback;
    const CueStack* stack = p < playback_count ? playback_state.stack[p] : nullptr;
    if (go && stack && !playback_state.active[p]) {
        post_command_line_message("Activating", false);
        return;
    }
    const CueStep* step = stack ? stack_step_at(stack, playback_state.current_step[p]) : nullptr;
    if (step && !go) step = stack_step_at(stack, step->second_step);
    char text[80];
    if (step) std::snprintf(text, sizeof text, "%s Cue Id %2.2f %.15s", go ? "Go" : "Back", double(step->cue_id), step->text);
    else std::snprintf(text, sizeof text, "%s", go ? "Go" : "Back");
    post_command_line_message(text, false);
}

}  // namespace

const char* web_content_type(const std::string& path) {
    static const char* const types[][2] = {{"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                           {"png", "image/png"}, {"zip", "image/zip"},  {"gz", "image/gz"},
                                           {"tar", "image/tar"}, {"htm", "text/html"},  {"html", "text/html"},
                                           {"txt", "text/txt"},  {"shw", "text/shw"},   {"log", "text/log"}};
    for (const auto& t : types)
        if (ends_with(path, t[0])) return t[1];
    return nullptr;
}

WebReply send_web_error(int code, const char* text) {
    const int shown = code == 404 || code == 401 ? code : 500;
    char body[512];
    std::snprintf(body, sizeof body,
                  "<html><head><title>Corvane error</title></head><body><h1>Error %d: %s</h1><p><a href=\"/\">Return "
                  "to home</a></body></html>\r\n",
                  shown, html_escape(text).c_str());
    return WebReply{shown, "text/html", body};
}

int web_remote_keypad_action(const WebRequest& request) {
    // A page load without a query types nothing.
    if (request.query.empty()) return 1;
    const std::string query = joined_query(request);
    const char* cmd = field(request, "cmd");
    if (query.size() >= 5 && query[3] == '=' && query[4] == '&') {
        if (!cmd) return 1;
        const std::string button = trimmed(cmd);
        static const std::pair<const char*, uint32_t> keys[] = {{"GP", 192}, {"HL", 215}, {"NH", 181}, {"RC", 175},
                                                                {"IN", 174}, {"UN", 165}, {"<---", 8}};
        if (equals_nocase(button, "CL")) {
            clear_programmer(clear_release_all, false);
            return 1;
        }
        for (const auto& [name, code] : keys)
            if (equals_nocase(button, name)) {
                press_and_release_key(code);
                return 1;
            }
        if (button == "<") {
            show_step_text(false);
            press_and_release_key(287);
        } else if (button == ">") {
            show_step_text(true);
            press_and_release_key(286);
        }
        return 1;
    }
    // The typed text is the query after "ans=", with any field the browser joined to it.
    const std::string typed = query.size() > 4 ? query.substr(4, query_limit) : std::string();
    if (typed.compare(0, 2, "GP") == 0) {
        press_and_release_key(192);
        set_command_line_text(typed.substr(2).c_str());
        call_hook(SubsystemHook::send_window_message, 5, 273, 300, 0x90000D);
        return 1;
    }
    set_command_line_text(typed.c_str());
    if (command_mode_active()) press_and_release_key(13 | key_from_pc);
    else execute_level_command(false);
    return 1;
}

int web_user_page_action(const WebRequest& request) {
    if (const char* cmd = field(request, "cmd")) {
        const std::string text = std::string(cmd).substr(0, query_limit);
        parse_remote_text(text.c_str(), text.size());
        return 1;
    }
    // A submit button named "cmd<commands>" carries its commands in its name.
    for (const auto& [key, value] : request.query)
        if (key.size() > 3 && key.compare(0, 3, "cmd") == 0) {
            const std::string text = key.substr(3, query_limit);
            parse_remote_text(text.c_str(), text.size());
            break;
        }
    return 1;
}

int web_exec_action(const WebRequest& request) {
    const int n = first_field_number(request);
    if (n <= 0) return 0;
    return call_hook(SubsystemHook::exec_window_item_press, 27, n - 1) ? 1 : 0;
}

WebReply handle_web_request(const WebRequest& request) {
    if (request.method != "GET" && request.method != "get") return send_web_error(500, "Only GET is supported.");
    if (!remote_secret_accepts(opt_web_server_password, request.login ? request.password.c_str() : nullptr))
        return send_web_error(401, "Login required");
    std::string target = request.path;
    if (target.empty() || target[0] != '/' || target.find('\0') != std::string::npos)
        return send_web_error(500, "Invalid request");
    bool dots = target.find("..") != std::string::npos;
    for (const auto& [key, value] : request.query)
        dots = dots || key.find("..") != std::string::npos || value.find("..") != std::string::npos;
    if (dots) return send_web_error(404, "File not found.");
    if (target == "/") target = "/index.html";
    else if (target.find('.') == std::string::npos) target += ".html";
    const char* type = web_content_type(target);
    if (!type) return send_web_error(404, "File extension not supported.");
    const std::string page = target.substr(1);

    if (page.size() > 8 && strncasecmp(page.c_str(), "corvane/", 8) == 0) {
        const std::string rel = page.substr(8);
        if (!data_folder_file_allowed(rel)) return send_web_error(404, "File not found.");
        return file_reply(rel, type);
    }
    if (!web_folder_path_allowed(page)) return send_web_error(404, "File not found.");

    if (equals_nocase(page, "remote.html")) {
        web_remote_keypad_action(request);
        write_remote_page();
    }
    if (page.size() > 2 && page.compare(0, 4, "user") == 0) web_user_page_action(request);
    if (equals_nocase(page, "exec.html")) {
        web_exec_action(request);
        write_exec_page();
    }
    if (equals_nocase(page, "index.html")) {
        write_index_pages();
        write_all_window_pages();
    }
    if (equals_nocase(page, "network.html")) write_network_page();
    if (equals_nocase(page, "startremote.html")) start_comms_link(make_ipv4(127, 0, 0, 1), 0);
    for (int window = 1; window <= web_window_count; ++window) {
        if (!web_window_has_page(window) || !equals_nocase(page, web_window_page_name(window).c_str())) continue;
        web_window_view_action(window, first_field_number(request));
        write_window_page(window);
        break;
    }
    return file_reply("web/" + page, type);
}
