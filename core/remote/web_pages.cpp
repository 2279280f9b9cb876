#include "core/remote/web_pages.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>


#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/console_list.h"

namespace {


WebExecSource exec_source;
WebWindowSource window_source;

const char* page_head =
    "<html>\n<head><META NAME=\"HandheldFriendly\" content=\"True\"><META NAME=\"MobileOptimized\" "
    "CONTENT=\"240\"><meta name=\"viewport\" content=\"width=320; initial-scale=1.0; maximum-scale=1.0;\"/>\n"
    "</head>\n";

std::string host_name() {
    char name[64] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    name[15] = 0;
    return html_escape(name);
}

std::string address_text(uint32_t ip) {
    const auto* b = reinterpret_cast<const uint8_t*>(&ip);
    char text[20];
    std::snprintf(text, sizeof text, "%i.%i.%i.%i", b[0], b[1], b[2], b[3]);
    return text;
}

// Opens web/<name> for writing, creating the web folder when it is missing; never through a
// link planted in the web folder, which would have the page overwrite a file outside it.
FILE* open_page(const char* name) {
    const std::string rel = std::string("web/") + name;
    FILE* f = open_data_folder_file(rel.c_str(), true);
    if (!f) log_printf_plain("Web page %s not written: %s", rel.c_str(), std::strerror(errno));
    return f;
}

void put(FILE* f, const std::string& text) { std::fputs(text.c_str(), f); }

std::string link_row(const char* const (*links)[2], int count, int gap_after) {
    std::string row = "<TR align=\"center\">";
    for (int i = 0; i < count; ++i) {
        row += std::string("<TD><a href=\"") + links[i][1] + "\">" + links[i][0] + "</a>";
        if (i + 1 == gap_after) row += "<TD>";
    }
    return row + "\n";
}

}  // namespace

void set_web_exec_source(const WebExecSource& source) { exec_source = source; }

std::string html_escape(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *p;
        }
    }
    return out;
}

int write_index_pages() {
    const std::string host = host_name();
    if (FILE* f = open_page("index.html")) {
        put(f, page_head);
        put(f, "<TABLE border=\"1\" summary=\"" + host + " Corvane\">\n<CAPTION><EM>Corvane " + host +
                   "</EM></CAPTION>\n<TR align=\"center\">");
        const std::time_t now = std::time(nullptr);
        char when[64] = {};
        std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
        put(f, std::string("<TR><TD>Time<TD>") + when + "\n");
        put(f, std::string("<TR><TD>Version<TD>") + software_version_text + "\n");
        put(f, "<TR><TD>IP Address<TD>" + address_text(setup_value(opt_ip_address)) + "\n");
        char show[200] = {};
        HookArgs args;
        args.out = show;
        args.out_size = sizeof show;
        call_hook(SubsystemHook::current_show_file_name, args);
        put(f, "<TR><TD>Show<TD>" + html_escape(show) + "\n</TABLE>\n<P><TABLE border=\"1\">\n");
        put(f, "<TR align=\"center\"><TD><a href=\"remote.html\">REMOTE KEYPAD</a>"
               "<TR align=\"center\"><TD><a href=\"exec.html\">EXECUTE WINDOW</a>"
               "<TR align=\"center\"><TD><a href=\"wins.html\">CORVANE WINDOWS</a>"
               "<TR align=\"center\"><TD><a href=\"network.html\">CORVANE NETWORK</a>");
        std::fclose(f);
    }
    if (FILE* f = open_page("wins.html")) {
        static const char* const rows[4][6][2] = {
            {{"Head Edit", "head_editor.html"}, {"FX Editor", "fx_editor.html"}, {"Palette", "palette_view.html"},
             {"Media", "media.html"}, {"Rec Options", "record_options.html"}, {"", ""}},
            {{"Prog", "prog.html"}, {"Out", "outputs.html"}, {"Setup", "setup.html"}, {"Patch", "patch.html"},
             {"Macro", "macros.html"}, {"Help", "help.html"}},
            {{"Page", "page.html"}, {"Cue Stack", "cue_stack.html"}, {"Cue", "cue.html"},
             {"Playback", "playbacks.html"}, {"Stack Store", "cue_stack_store.html"}, {"Cue Store", "cue_store.html"}},
            {{"Group", "group.html"}, {"Intensity", "intensity.html"}, {"FX", "fx.html"},
             {"Position", "position.html"}, {"Colour", "colour.html"}, {"Beam", "beam.html"}}};
        put(f, "<TABLE border=\"1\" summary=\"" + host + " Corvane Windows\">\n<CAPTION><EM>Corvane " + host +
                   " Windows</EM></CAPTION>\n");
        put(f, link_row(rows[0], 5, 3));
        put(f, link_row(rows[1], 6, 3));
        put(f, "<TR><TD>\n");
        put(f, link_row(rows[2], 6, 3));
        put(f, link_row(rows[3], 6, 3));
        put(f, "</TABLE>\n");
        std::fclose(f);
    }
    return 1;
}

namespace {

struct Key {
    const char* label;   // table variant label
    const char* name;    // button name ("cmd" for submits)
    const char* append;  // what a browser-side button appends; null for submits
    const char* value;   // value of a submit
};

// The keypad, row by row, five columns; the ENTER submit takes two columns.
const Key keypad[6][5] = {
    {{"GP", "divide", "GP", nullptr}, {"NH", "cmd", nullptr, "NH"}, {"HL", "cmd", nullptr, "HL"},
     {"CL", "cmd", nullptr, "CL"}, {"RC", "cmd", nullptr, "RC"}},
    {{"TH", "thru", ">", nullptr}, {"  /  ", "divide", "/", nullptr}, {"  *  ", "mult", "*", nullptr},
     {"  -  ", "minus", "-", nullptr}, {"IN", "cmd", nullptr, "IN"}},
    {{"  7  ", "seven", "7", nullptr}, {"  8  ", "eight", "8", nullptr}, {"  9  ", "nine", "9", nullptr},
     {"  +  ", "plus", "+", nullptr}, {"UN", "cmd", nullptr, "UN"}},
    {{"  4  ", "four", "4", nullptr}, {"  5  ", "five", "5", nullptr}, {"  6  ", "six", "6", nullptr},
     {"FL", "full", "#", nullptr}, {"<---", "full", "", nullptr}},
    {{"  1  ", "one", "1", nullptr}, {"  2  ", "two", "2", nullptr}, {"  3  ", "three", "3", nullptr},
     {" @ ", "at", "@", nullptr}, {"back", "cmd", nullptr, "  <  "}},
    {{"  0  ", "zero", "0", nullptr}, {"  .  ", "dot", ".", nullptr}, {"ENTER", "", nullptr, "ENTER"},
     {nullptr, nullptr, nullptr, nullptr}, {"go", "cmd", nullptr, "  >  "}}};

std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string key_input(const Key& key, bool css) {
    const std::string label = css ? trimmed(key.label) : key.label;
    if (key.append) {
        const std::string action = *key.append ? "document.remote.ans.value+='" + std::string(key.append) + "'"
                                               : std::string("document.remote.ans.value=''");
        return "<INPUT type=\"button\" name=\"" + std::string(key.name) + "\" value=\"" + html_escape(label.c_str()) +
               "\" onclick=\"" + action + "\">";
    }
    const std::string value = html_escape(key.value == std::string("ENTER") ? "ENTER" : key.value);
    const std::string cls = *key.name ? "" : " class=\"enter\"";
    const std::string name = *key.name ? " name=\"cmd\"" : "";
    return "<INPUT type=\"submit\"" + name + cls + " value=\"" + value + "\">";
}

std::string command_line_message() {
    return html_escape(current_command_line_message().text.c_str());
}

}  // namespace

int write_remote_page() {
    send_comms_udp_request(0);
    FILE* f = open_page("remote.html");
    if (!f) return 1;
    const bool css = setup_value(opt_web_server) == 2;
    if (css) {
        put(f, "<!DOCTYPE html>\n<html>\n<head><title>Corvane Remote</title>\n"
               "<meta name=\"viewport\" content=\"width=device-width, height=device-height, user-scalable=no\">\n"
               "<META NAME=\"HandheldFriendly\" content=\"True\">\n<style>\n"
               "body { background-color: #73b27b; }\n"
               "form { width: 96%; margin: 0 auto; }\n"
               ".ans { background-color: beige; color: black; width: 100%; height: 7%; }\n"
               "input { display: inline-block; width: 18.5%; height: 13%; font-size: 1.1em; }\n"
               ".enter { width: 39%; }\n"
               "#output_area { width: 100%; height: 4%; padding: 3px 0; margin: 5px 0 3px 0; border: thin solid black; }\n"
               "</style>\n</head>\n<body>\n<form action=\"\" name=\"remote\" method=\"GET\">\n"
               "<input type=\"text\" class=\"ans\" name=\"ans\">\n<div id=\"output_area\">" +
                   command_line_message() + "</div>\n");
        for (const auto& row : keypad) {
            for (const Key& key : row)
                if (key.label) put(f, key_input(key, true));
            put(f, "<br>\n");
        }
        put(f, "</form>\n<script>document.body.addEventListener('touchmove', function(e) { e.preventDefault(); }, "
               "{ passive: false });</script>\n</body>\n</html>\n");
    } else {
        put(f, "<html>\n<head><title>Corvane Remote</title><meta name=\"viewport\" content=\"width=320\"/></head>\n"
               "<body>\n<FORM ACTION=\"remote.html\" name=\"remote\" METHOD=GET>\n"
               "<TABLE border=\"0\" cellpadding=\"1\" bordercolor=\"#FFFFFF\" bgcolor=\"#73B27B\" cellspacing=\"2\" "
               "width=\"220\">\n<TR><TD><INPUT type=\"text\" name=\"ans\" size=\"32\" "
               "style=\"background-color:beige;color:black\">\n<TR><TD><TABLE><TR><TD>" +
                   command_line_message() +
                   "</TABLE>\n<TR><TD><TABLE border=\"1\" cellpadding=\"2\" bordercolor=\"#FFFFFF\" "
                   "cellspacing=\"2\" width=\"220\" bgcolor=\"#73B27B\">\n<COLGROUP span=\"5\" width=\"20%\">\n");
        for (const auto& row : keypad) {
            put(f, "<TR align=\"center\">");
            for (const Key& key : row) {
                if (!key.label) continue;
                put(f, std::string(*key.name ? "<TD>" : "<TD colspan=\"2\">") + key_input(key, false));
            }
            put(f, "\n");
        }
        put(f, "</TABLE>\n</TABLE>\n</FORM>\n</body>\n</html>\n");
    }
    std::fclose(f);
    return 1;
}

int write_exec_page() {
    FILE* f = open_page("exec.html");
    if (!f) return 0;
    const std::string host = host_name();
    put(f, page_head);
    put(f, "<FORM ACTION=\"exec.html\" name=\"exec\" METHOD=GET>");
    put(f, "<TABLE border=\"1\" summary=\"" + host + " Corvane Exec\">\n<CAPTION><EM>" + host + " EXEC PAGE " +
               std::to_string(call_hook(SubsystemHook::exec_page)) + "</EM></CAPTION>\n");
    const int columns = exec_source.columns ? exec_source.columns() : 0;
    const int rows = exec_source.rows ? exec_source.rows() : 0;
    for (int row = 0; row < rows; ++row) {
        put(f, "<TR  align=\"center\">");
        for (int column = 0; column < columns; ++column) {
            const uint32_t item = uint32_t(column + 1 + row * columns);
            char label[128] = {};
            const int state = exec_source.cell ? exec_source.cell(item, label, sizeof label) : 0;
            if (state == 0 || !label[0]) {
                put(f, "<TD></TD>");
                continue;
            }
            put(f, "<TD><INPUT type=\"submit\" name=\"" + std::to_string(item) + "\" value=\"" + html_escape(label) +
                       (state == 2 ? "\" style=\"background-color:red\">" : "\">"));
        }
        put(f, "</TR>\n");
    }
    put(f, "</TABLE>\n");
    std::fclose(f);
    return 1;
}

int write_network_page() {
    send_comms_udp_request(0);
    FILE* f = open_page("network.html");
    if (!f) return 1;
    put(f, "<TABLE border=\"1\" summary=\"Corvane Network\">\n<CAPTION><EM>Corvane Network (hosted " + host_name() +
               ")</EM></CAPTION>\n");
    const std::string port = std::to_string(setup_value(opt_web_server_port));
    for (const ConsoleListEntry& e : console_list) {
        if (!e.heard_tick) continue;
        const std::string address = address_text(e.ip);
        char name[17] = {};
        std::memcpy(name, e.name, 16);
        put(f, "<TR align=\"center\"><TD><a href=\"http://" + address + ":" + port + "/index.html\">" +
                   html_escape(name) + "</a><TD>" + address + "\n");
    }
    put(f, "</TABLE>\n");
    std::fclose(f);
    return 1;
}

void set_web_window_source(const WebWindowSource& source) { window_source = source; }

bool web_window_has_page(int window) { return window >= 1 && window <= web_window_count && window != 21 && window != 25; }

namespace {

bool window_snapshot(int window, WebWindowSnapshot* out) {
    return web_window_has_page(window) && window_source.snapshot && window_source.snapshot(window, out) &&
           !out->name.empty();
}

std::string page_name_of(const std::string& name) {
    std::string page = name.substr(0, 150);
    for (char& c : page) c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return page + ".html";
}

}  // namespace

std::string web_window_page_name(int window) {
    WebWindowSnapshot w;
    return window_snapshot(window, &w) ? page_name_of(w.name) : std::string();
}

int write_window_page(int window) {
    WebWindowSnapshot w;
    if (!window_snapshot(window, &w)) return 0;
    const std::string page = page_name_of(w.name);
    // A window name that would leave the web folder gets no page.
    if (!is_plain_file_name(page.c_str())) return 0;
    FILE* f = open_page(page.c_str());
    if (!f) return 0;
    const std::string host = host_name(), name = html_escape(w.name.c_str());
    put(f, "<FORM ACTION=\"/" + html_escape(page.c_str()) + "\" name=\"modes\" METHOD=GET>");
    put(f, "<a href=\"wins.html\">Change window</a>\n");
    if (w.views.size() > 1) {
        put(f, "<P><TABLE border=\"1\">\n");
        for (size_t i = 0; i < w.views.size(); ++i)
            put(f, "<TD><INPUT type=\"submit\" name=\"" + std::to_string(i + 1) + "\" value=\"" +
                       html_escape(w.views[i].substr(0, 16).c_str()) +
                       (int(i) == w.current_view ? "\" style=\"background-color:blue\">" : "\">"));
        put(f, "</TABLE>\n");
    }
    put(f, "<TABLE border=\"1\" summary=\"" + host + " Corvane " + name + " Window\">\n<CAPTION><EM>" + name +
               " WINDOW</EM></CAPTION>\n");
    if (!w.column_titles.empty()) {
        put(f, "<TR>");
        for (size_t i = 0; i < w.column_titles.size() && i < 128; ++i)
            put(f, "<TH>" + html_escape(w.column_titles[i].c_str()));
        put(f, "\n");
    }
    for (const auto& row : w.rows) {
        put(f, "<TR>");
        for (const auto& cell : row) {
            std::string text = "<TD>" + html_escape(cell[0].c_str());
            for (int t = 1; t < 3; ++t)
                if (!cell[t].empty()) text += " " + html_escape(cell[t].c_str());
            put(f, text);
        }
        put(f, "\n");
    }
    put(f, "</TABLE>\n");
    std::fclose(f);
    return 1;
}

int write_all_window_pages() {
    for (int window = 1; window <= web_window_count; ++window)
        if (web_window_has_page(window)) write_window_page(window);
    return 1;
}

int web_window_view_action(int window, int view_field) {
    if (view_field <= 0 || !window_source.set_view) return 0;
    return window_source.set_view(window, view_field - 1) ? 1 : 0;
}
