#include "core/show/page_table.h"

#include <cstring>

Page page_table[max_page_number + 1];
uint16_t current_pages[current_page_count];
uint16_t extra_button_mode;
uint16_t extra_button_pages[9];
uint16_t next_page_preset;

namespace {
// Every page exists from the start with the counter a cleared or loaded page has, so that a
// console that never loaded a show lists the same counters as the consoles that fetched its show.
[[maybe_unused]] const bool pages_counted = [] {
    for (Page& page : page_table) page.change_count = 1;
    return true;
}();
}  // namespace

bool page_is_programmed(const Page& page) {
    if (page.name[0]) return true;
    for (const CueStack* s : page.stacks)
        if (s) return true;
    return false;
}

void clear_page_table() {
    for (Page& page : page_table) {
        std::memset(&page, 0, sizeof page);
        page.change_count = 1;
    }
    for (auto& p : current_pages) p = 1;
    extra_button_mode = 0;
    for (auto& p : extra_button_pages) p = 1;
    next_page_preset = 0;
}

void remove_stack_from_pages(const CueStack* stack) {
    for (Page& page : page_table)
        for (CueStack*& s : page.stacks)
            if (s == stack) s = nullptr;
}
