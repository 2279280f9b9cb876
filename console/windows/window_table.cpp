/*
 * Owns the fixed table of window records and the heap arrays hanging from them. Other functions
 * reach a record through console_window, which turns a bad id into null, and most then give a
 * neutral answer. Cell arrays come from calloc and are released with free, so they must not be
 * mixed with new and delete.
 */
#include "console/windows/window_records.h"
#include "core/platform/utf8_cut.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

ConsoleWindow console_window_table[console_window_count];

ConsoleWindow* console_window(int id) {
    if (id < 1 || id > last_console_window_id) return nullptr;
    return &console_window_table[id];
}

// The new array is obtained before the old one is freed, so a failure leaves the window usable.
// Existing cells are copied and added ones start zeroed. Pointers into the old array are invalid
// afterwards.
int allocate_window_cells(int id, uint32_t n) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    auto* cells = static_cast<WindowCell*>(std::calloc(n, sizeof(WindowCell)));
    if (!cells) return 0;
    if (w->cells) std::memcpy(cells, w->cells, sizeof(WindowCell) * (w->cell_count < n ? w->cell_count : n));
    std::free(w->cells);
    w->cells = cells;
    w->cell_count = n;
    return 1;
}

// Only grows the array. A bad id, a count of 0 or enough cells already all answer 1.
int ensure_window_cells(int id, uint32_t n) {
    const ConsoleWindow* w = console_window(id);
    if (w && n != 0 && n > w->cell_count) return allocate_window_cells(id, n);
    return 1;
}

int ensure_visible_window_cells(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    const uint64_t cells = uint64_t(w->visible_rows) * w->columns;
    // An empty or implausibly large view allocates nothing and still reports 1, so success does
    // not prove that the cells exist.
    if (cells == 0 || cells > uint64_t(window_max_columns) * 256) return 1;
    return ensure_window_cells(id, uint32_t(cells));
}

// The text belongs to the cell array and is lost when that is reallocated.
const char* cursor_cell_text(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !w->cells || w->cursor < w->first_item) return "";
    const uint32_t k = w->cursor - w->first_item;
    return k < w->cell_count ? w->cells[k].text2 : "";
}

namespace {

// A line ends on a character boundary; a letter that would not fit starts the next line.
size_t copy_line(char* line, const char* from, size_t available) {
    const size_t n = utf8_cut_length(from, available, size_t(cell_line_chars));
    std::memcpy(line, from, n);
    line[n] = 0;
    return n;
}

}  // namespace

// Fills the three lines in turn; whatever remains after the third is dropped. Null gives a blank
// cell.
void set_cell_text(WindowCell* cell, const char* text) {
    size_t left = text ? std::strlen(text) : 0;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    if (left == 0) return;
    for (char* line : {cell->text1, cell->text2, cell->text3}) {
        const size_t n = copy_line(line, text, left);
        text += n;
        left -= n;
        if (left == 0) break;
    }
}

int window_has_selection(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && (w->state & window_selection) ? 1 : 0;
}

int window_item_check(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && (w->state & window_shown) ? 1 : 0;
}

int window_screen_if_shown(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && (w->state & window_shown) ? w->screen : 0;
}

int window_columns_fit(int id) {
    const ConsoleWindow* w = console_window(id);
    // 10 pixels are held back, so a client width of 110 fits columns adding up to 100. Narrower
    // windows leave here, before the subtraction could turn negative and convert to a huge
    // unsigned value.
    if (!w || w->client_width <= 10) return 0;
    const uint32_t columns = w->columns < uint32_t(window_max_columns) ? w->columns : uint32_t(window_max_columns);
    if (w->first_column >= columns) return 0;
    uint32_t sum = 0;
    for (uint32_t i = w->first_column; i < columns; ++i) sum += w->column_widths[i];
    return sum <= uint32_t(w->client_width - 10) ? 1 : 0;
}

void clear_window_record(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::free(w->cells);
    std::free(w->selection_bits);
    std::free(w->type_buffer);   // the channel words a box allocates for some window types
    *w = ConsoleWindow{};
    // Set after the record is reset, since redraw_window takes any other value as a scroll
    // request.
    w->scroll_target = no_window_item;
}
