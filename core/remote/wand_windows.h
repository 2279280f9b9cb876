#pragma once
// The console windows as a wand browses them: a window's state and column titles, its items'
// display cells, the list of window names, and selecting, opening and switching views. The
// windows are the console's, so the console installs their source. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

struct WandWindowState {
    uint16_t title_word = 0;          // 1 when the window shows column titles
    uint16_t state = 0;
    uint16_t record_words[22] = {};   // size, scroll, cursor and layout words, in the wand's order
    uint16_t column_widths[128] = {};
    uint16_t tail_words[4] = {};
    uint32_t columns = 0;
    uint16_t extra_word = 0;
    uint16_t redraw = 0;
    uint32_t item_count = 0;
    std::vector<std::string> column_titles;   // empty when the window shows no titles
    std::vector<uint16_t> title_widths;       // one per title
    std::vector<std::string> view_names;      // empty: the window keeps none
    uint16_t view_count = 0;
};

struct WandWindowItem {
    uint16_t value = 0, flags = 0;
    uint32_t media = 0, colour = 0;
    std::string text[3];
};

struct WandWindowSource {
    // False when the window does not exist.
    bool (*state)(int window, WandWindowState* out) = nullptr;
    // False when the window cannot tell its items' cells.
    bool (*item)(int window, uint32_t item, WandWindowItem* out) = nullptr;
    int (*scroll_to)(int window, uint32_t item) = nullptr;
    int (*enter)(int window) = nullptr;
    int (*open)(int window) = nullptr;
    int (*set_view)(int window, int view) = nullptr;
    int (*current_window)() = nullptr;   // 0 when no console window is selected
};
void set_wand_window_source(const WandWindowSource& source);

constexpr int wand_last_window = 42;

// Each sends its answer to the wand at address; 1 when sent.
int send_wand_window_state(uint32_t address, int window);
int send_wand_window_columns(uint32_t address, int window);
int send_wand_window_items(uint32_t address, int window, uint32_t first, uint32_t count);
int send_wand_window_list(uint32_t address);
// The wand picks an item: scrolled to, and unless browse_only, the text typed and Enter pressed.
int wand_window_select(int window, uint32_t item, bool browse_only, const std::string& text);
int wand_window_command(int window, bool open, int view);
