#pragma once
// The console's own web remote pages: each writer rewrites its file in the folder "web" of the
// data folder from the console's state just before the web server serves it. Every name that
// comes from the show or a peer is HTML-escaped. GUI thread.
#include <cstddef>
#include <cstdint>
#include <array>
#include <string>
#include <vector>

// The EXECUTE window's grid as the exec page shows it; the console installs it.
struct WebExecSource {
    int (*columns)() = nullptr;
    int (*rows)() = nullptr;
    // Label of item (1-based) into out: 0 empty cell, 1 a label, 2 a label of an active item.
    int (*cell)(uint32_t item, char* out, size_t size) = nullptr;
};
void set_web_exec_source(const WebExecSource& source);

// One console window as its web page shows it: name, views, column titles and the three texts
// of every cell, row by row.
struct WebWindowSnapshot {
    std::string name;
    std::vector<std::string> views;   // empty or one: no view buttons
    int current_view = 0;             // 0-based
    std::vector<std::string> column_titles;
    std::vector<std::vector<std::array<std::string, 3>>> rows;
};
struct WebWindowSource {
    // False when the window does not exist.
    bool (*snapshot)(int window, WebWindowSnapshot* out) = nullptr;
    int (*set_view)(int window, int view) = nullptr;   // view 0-based
};
void set_web_window_source(const WebWindowSource& source);
constexpr int web_window_count = 42;
// Windows without a page of their own.
bool web_window_has_page(int window);
// "<name>.html" lower-cased with blanks as "_"; empty when the window does not exist.
std::string web_window_page_name(int window);
int write_window_page(int window);
int write_all_window_pages();
int web_window_view_action(int window, int view_field);

std::string html_escape(const char* text);

int write_index_pages();
int write_remote_page();
int write_exec_page();
int write_network_page();
