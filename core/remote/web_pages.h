#pragma once
// The console's own web remote pages: each writer rewrites its file in the folder "web" of the
// data folder from the console's state just before the web server serves it. Every name that
// comes from the show or a peer is HTML-escaped. GUI thread.
#include <cstddef>
#include <cstdint>
#include <string>

// The EXECUTE window's grid as the exec page shows it; the console installs it.
struct WebExecSource {
    int (*columns)() = nullptr;
    int (*rows)() = nullptr;
    // Label of item (1-based) into out: 0 empty cell, 1 a label, 2 a label of an active item.
    int (*cell)(uint32_t item, char* out, size_t size) = nullptr;
};
void set_web_exec_source(const WebExecSource& source);

std::string html_escape(const char* text);
// The data-folder path of a page of the web folder ("web/<name>").
std::string web_page_path(const char* name);

int write_index_pages();
int write_remote_page();
int write_exec_page();
int write_network_page();
