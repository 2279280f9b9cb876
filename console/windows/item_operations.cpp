/*
 * Turns an Enter on a window into item callbacks, picked by the bits of command_mode.
 * apply_command_to_selection settles the source range and the destination, fills a Walk and lets
 * Walk::visit pass the items to window_item_operation. COPY, MOVE and mode 8 normally take two
 * Enters: the first records source_window_id and mode_destination_step, the second does the work.
 * A callback may stop the walk for a confirmation; the window's state and resume_item then let the
 * next Enter carry on from that item. A completed operation clears the mode, the source window and
 * the message.
 */
#include "console/windows/item_operations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/windows/boxs.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/copy_heads.h"
#include "core/services/data_paths.h"
#include "core/show/keypad_parse.h"

namespace {

constexpr uint32_t key_press = 0x800000;
constexpr int cue_stack_window = 14;
constexpr int patch_window = 3;

int source_window_id = 0;
// Left by item callbacks during a walk, posted when the operation ends and then emptied, so it
// does not carry over into the next operation.
std::string operation_message;
bool operation_message_error = false;

// With bit 0 of kind set, item indices run row by row over w.columns. Without it they form a
// single run.
bool is_table(const ConsoleWindow& w) { return (w.kind & 0x1) != 0; }

void notify(int id, uint16_t code) { call_window_procedure(id, 273, code, 0); }

void error(const char* text) {
    clear_command_mode(0);
    show_message(text, true);
}

// Drops the range, a pending confirmation and the cell highlights, but leaves command_mode alone.
// Callers follow it with error(), which clears the mode.
void reset_operation(ConsoleWindow& w) {
    w.state &= ~(window_selection | window_operation_running | window_confirmed_yes | window_confirm_pending);
    w.resume_item = no_window_item;
    w.op_done = 0;
    for (uint32_t k = 0; k < w.cell_count; ++k) {
        w.cells[k].cell_flags &= ~cell_selected;
        w.cells[k].paint_flags |= cell_repaint;
    }
}

void write_command_line_value(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    set_command_line_text(text);
}

// The typed "a@c" or "a>b@c" of a table COPY or MOVE, consumed from the command line.
struct TypedDestination {
    // b counts only when has_b is set; an a of 0 is taken as nothing typed.
    double a = 0, b = 0, c = 0;
    bool has_b = false;
};

// For "3>7@12" strtod stops at '>', giving a = 3, then b = 7, and c = 12 is read from behind the
// '@'. All numbers must be taken before clear_command_line, because the pointers look into that
// text. The line is used up even when a turns out to be 0 and the result is false.
bool read_typed_destination(TypedDestination& t) {
    const char* at = std::strchr(command_line_text, '@');
    if (!at) return false;
    char* end = nullptr;
    t.a = std::strtod(command_line_text, &end);
    const char* rest = end;
    while (*rest == ' ') ++rest;
    if (*rest == '>') {
        t.b = std::strtod(rest + 1, nullptr);
        t.has_b = true;
    }
    t.c = std::strtod(at + 1, nullptr);
    clear_command_line();
    return t.a != 0;
}

// On the cue stack window the numbers are cue ids: the rows they name become the range and the
// cursor, and the operation goes straight to its destination step. 0 after the error.
// A typed number beyond any float names no cue.
bool find_cue_row(double cue, uint32_t* row, int exact) {
    const auto find = window_hooks().find_cue_stack_row;
    // Written as a negated <= so that NaN is rejected along with infinities and values too large
    // for the cast to float.
    if (!find || !(std::fabs(cue) <= double(FLT_MAX))) return false;
    return find(float(cue), row, exact) != 0;
}

// The first number and the destination must both be found, while a second number that names no row
// just leaves a range of one. mode is the caller's copy of command_mode, so both are given the
// destination bit here.
int take_cue_id_range(ConsoleWindow& w, const TypedDestination& t, int& mode) {
    uint32_t row_a = 0, row_b = 0, row_c = 0;
    if (!find_cue_row(t.a, &row_a, 1) || !find_cue_row(t.c, &row_c, 0)) {
        error("Cue Ids not found");
        return 0;
    }
    const bool found_b = t.has_b && find_cue_row(t.b, &row_b, 1);
    const int id = w.id;
    if (!(w.flags & window_flag_keep_selection)) clear_selection(id);
    const uint32_t c = w.columns;
    // Both ends lie in column 0, so the rectangle is one column wide and the walk visits one item
    // per row. With 5 columns, rows 2 and 4 give anchor 10 and end 20.
    w.range_anchor = row_a * c;
    w.range_end = found_b ? row_b * c : w.range_anchor;
    if (found_b)
        w.state |= window_selection;
    else
        w.state &= ~window_selection;
    if (row_c < w.rows) window_scroll_to(id, row_c * c);
    mode |= mode_destination_step;
    command_mode = uint16_t(mode);
    w.state |= window_operation_running;
    notify(id, 308);
    return 1;
}

// Rows and columns of the range rectangle (a grid's run is one "row" of items).
struct Rectangle {
    uint32_t top, bottom, left, right;
};

// Anchor and end may be any two opposite corners, so columns are ordered apart from rows. With 4
// columns, anchor 9 and end 2 give rows 0 to 2 and columns 1 to 2.
Rectangle range_rectangle(const ConsoleWindow& w) {
    const uint32_t lo = std::min(w.range_anchor, w.range_end), hi = std::max(w.range_anchor, w.range_end);
    if (!is_table(w) || w.columns == 0) return {lo, hi, 0, 0};
    const uint32_t c = w.columns;
    return {lo / c, hi / c, std::min(lo % c, hi % c), std::max(lo % c, hi % c)};
}

// The top left item of the rectangle, which need not be the anchor or the end: for anchor 9 and
// end 2 in 4 columns it is item 1.
uint32_t rectangle_start(const ConsoleWindow& w) {
    const Rectangle r = range_rectangle(w);
    return is_table(w) && w.columns ? r.top * w.columns + r.left : r.top;
}

// Runs the items in order, skipping those before the item a confirmation stopped at.
struct Walk {
    int id;
    // Added to an item's index to get its destination; negative when the destination lies before
    // the source.
    int32_t offset;
    bool decreasing;
    bool resuming;
    uint32_t resume;
    // All bits set, so the first result ANDed into it comes through unchanged.
    int combined = -1;
    int calls = 0;
    bool fan = false;   // the command line carries a value that grows by step after each item
    float value = 0, step = 0;

    // false stops the walk (a confirmation is pending)
    bool visit(ConsoleWindow& w, uint32_t item) {
        // On resuming, items ahead of the stopped one are passed over without a call. The stopped
        // item itself is run again, this time with the operator's answer given.
        if (resuming) {
            if (item != resume) return true;
            resuming = false;
        }
        const int result = window_item_operation(id, item, uint32_t(int64_t(item) + offset));
        ++calls;
        ++w.op_row;
        if (result == item_op_confirming) {
            w.resume_item = item;
            return false;
        }
        combined &= result;
        // The value is written after an item, ready for the next one; the first value must be on
        // the command line before the walk starts.
        if (fan) {
            value += step;
            write_command_line_value(value);
        }
        return true;
    }
};

// Outputs windows run from the anchor towards the end as the operator selected it.
bool walk_directed(ConsoleWindow& w, Walk& walk) {
    const uint32_t c = std::max<uint32_t>(w.columns, 1);
    const int64_t ar = w.range_anchor / c, ac = w.range_anchor % c, er = w.range_end / c, ec = w.range_end % c;
    const int64_t dr = er >= ar ? 1 : -1, dc = ec >= ac ? 1 : -1;
    const int64_t rows = std::llabs(er - ar) + 1, cols = std::llabs(ec - ac) + 1;
    w.op_total = int32_t(rows * cols);
    const bool rows_first = (w.flags & window_flag_range_by_move) != 0;
    for (int64_t outer = 0; outer < (rows_first ? rows : cols); ++outer)
        for (int64_t inner = 0; inner < (rows_first ? cols : rows); ++inner) {
            const int64_t r = ar + dr * (rows_first ? outer : inner), col = ac + dc * (rows_first ? inner : outer);
            const int64_t item = r * c + col;
            // The last row of a table may be incomplete, so positions beyond the item count are
            // skipped.
            if (item >= w.item_count) continue;
            if (!walk.visit(w, uint32_t(item))) return false;
        }
    return true;
}

}  // namespace

// The icon SET: the file chooser in the window's own icon folder.
void open_icon_chooser(int id) {
    const char* sub = id == 5 ? "/icon21" : id == 10 ? "/icon05" : id == 9 ? "/icon06" : "";
    char folder[400];
    std::snprintf(folder, sizeof folder, "%s/icons%s", show_dir_path(), sub);
    show_message("Select icon", false);
    if (auto open = window_hooks().open_file_chooser) open(id, folder, ".mc2", sub[0] ? 512 : 4);
}

int operation_source_window() { return source_window_id; }
void set_operation_source_window(int id) { source_window_id = id; }
void set_window_operation_message(const char* text, bool error) {
    operation_message = text ? text : "";
    operation_message_error = error;
}
// The pointer is good only until the message is next set or the operation ends.
const char* window_operation_message() { return operation_message.c_str(); }

int window_include_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (w && item < w->item_count && w->callbacks.includeItem) {
        w->callbacks.includeItem(id, item);
        mark_window_dirty(id);
    }
    return 1;
}

// Mode bits are tested in a fixed order, so the first match wins if several are set, and with none
// set the item is selected. A missing callback counts as a failure, except for recording, which
// reports done and leaves a message instead.
int window_item_operation(int id, uint32_t item, uint32_t destination) {
    ConsoleWindow* w = console_window(id);
    if (!w) return item_op_failed;
    if (w->op_done != 0) w->state &= ~window_first_item;
    const int mode = int(command_mode);
    const ConsoleWindowCallbacks& cb = w->callbacks;
    int result = item_op_failed;
    if (mode & mode_rec) {
        if (cb.recordItem)
            result = cb.recordItem(id, item);
        else {
            set_window_operation_message("Recording to window not supported");
            result = item_op_done;
        }
    } else if (mode & mode_set) {
        result = cb.setItem ? cb.setItem(id, item) : item_op_failed;
    } else if (mode & mode_move) {
        result = cb.moveItem ? cb.moveItem(id, destination, item) : item_op_failed;
    } else if (mode & mode_copy) {
        result = cb.copyItem ? cb.copyItem(id, destination, item) : item_op_failed;
    } else if (mode & mode_rem) {
        result = cb.removeItem ? cb.removeItem(id, item) : item_op_failed;
    } else if (mode & mode_inc) {
        result = cb.includeItem ? cb.includeItem(id, item) : item_op_failed;
    } else if (mode & mode_8) {
        result = cb.mode8Item ? cb.mode8Item(id, destination, item) : item_op_failed;
    } else {
        result = cb.selectItem ? cb.selectItem(id, item) : item_op_failed;
    }
    // op_row is still the zero-based number of this item, as visit raises it only after the call.
    // The text therefore appears at 99 as "Done 100...", then at 199, and so on.
    if (result != item_op_failed && w->op_row % 100 == 99) {
        char text[64];
        std::snprintf(text, sizeof text, "Done %i...", w->op_row + 1);
        post_command_line_message(text, false);
    }
    set_activity_holdoff(0);
    return result;
}

// The order of the checks matters. Refusals and prompts come first and return before any item is
// touched; then the range, offset and direction are fixed; the walk runs; and only a walk that
// reached its end goes on to the clean-up at the bottom.
int apply_command_to_selection(int id, uint32_t key) {
    ConsoleWindow* w = console_window(id);
    if (!w || !(key & key_press)) return 0;
    if (w->columns == 0) return 0;
    int mode = int(command_mode);
    const bool copy_or_move = (mode & (mode_copy | mode_move)) != 0;

    // MOVE and REMOVE need an unbroken range, so a selection with gaps is refused.
    if ((mode & (mode_move | mode_rem)) && is_table(*w) && w->selection_bits && !bits_cover_range(id)) {
        error("Operation not allowed on CTRL selected items");
        return 0;
    }
    const bool typed_destination = copy_or_move && is_table(*w) && std::strchr(command_line_text, '@') != nullptr;
    if ((mode & (mode_copy | mode_move | mode_8)) && !(mode & (mode_destination_step | mode_cursor_only))) {
        if (typed_destination) {
            TypedDestination typed;
            if (!read_typed_destination(typed)) {
                error("Incorrect syntax");
                return 0;
            }
            if (id == cue_stack_window && !take_cue_id_range(*w, typed, mode)) return 0;
            source_window_id = id;
        } else {
            w->state |= window_operation_running;
            // With no range selected, the item under the cursor becomes the source. It has to be
            // kept in range_anchor because the cursor will move on to the destination.
            if (!(w->state & window_selection)) w->range_anchor = w->cursor;
            notify(id, 308);
            // Heads copied into an item need no second step: this item is the destination.
            if (!copying_heads()) {
                // First Enter ends here: the source window and the extra mode bit are what the
                // second Enter recognises.
                source_window_id = id;
                command_mode = uint16_t(mode | mode_destination_step);
                post_command_line_message("Select destination", false);
                return 1;
            }
        }
    }

    // The patch window copying heads within the patch copies them in place.
    const auto patch_copies = window_hooks().patch_copy_check;
    const bool copy_in_patch = id == patch_window && (mode & mode_copy) && patch_copies && patch_copies();
    // Putting the cursor back on the anchor makes the source's own place the destination.
    if (copy_in_patch) w->cursor = w->range_anchor;
    if (copy_or_move && !(mode & mode_8) && !copy_in_patch) {
        const int source = source_window_id ? source_window_id : id;
        if (source == id && w->range_anchor == w->cursor && !copying_heads() && id != 17 && id != 18 &&
            !is_execute_window(id) && !is_outputs_window(id)) {
            // error() clears only the command mode, so the selection and running flags are taken
            // down first.
            reset_operation(*w);
            error("Can't copy or move to same place");
            return 0;
        }
    }

    // SET with nothing typed first asks for the value, once per SET.
    if ((mode & mode_set) && command_line_text[0] == '\0' && !mark_set_prompted()) {
        if (command_state.set_icon)
            open_icon_chooser(id);
        else
            window_edit_prompt(id);
        return item_op_done;
    }

    // For mode 8 the range comes from the window of the first step, while the callbacks called are
    // those of the window where Enter was pressed.
    ConsoleWindow* source = (mode & mode_8) ? console_window(source_window_id) : w;
    if (!source) source = w;
    const bool has_selection = (source->state & window_selection) != 0;

    Walk walk{id, 0, false, false, w->resume_item};
    // A typed "a>b" spreads evenly over the selected items through the command line.
    if ((!(mode & 0xFF) || (mode & mode_set)) && has_selection && is_table(*w) && id != 2 && id != 12 &&
        std::strchr(command_line_text, '>') && command_line_is_numeric()) {
        // "10>50" over 5 items gives a step of (50 - 10) / 4 = 10, so the items get 10, 20, 30, 40
        // and 50. A count above 1 is required, as the division is by count - 1.
        const uint32_t count = selection_count(id);
        float a = 0, b = 0;
        if (count > 1 && parse_value_range_text(command_line_text, &a, &b)) {
            walk.fan = true;
            walk.value = a;
            walk.step = (b - a) / float(count - 1);
            write_command_line_value(a);
        }
    }

    // The text this SET was typed for; a window that writes the value to follow (the next universe
    // number) leaves its own text on the line.
    const std::string typed_for_set = (mode & mode_set) ? command_line_text : "";

    // One shift moves the whole rectangle so that its top left item lands on the cursor. With 4
    // columns, a range from 5 to 10 and the cursor on 21, the offset is 16: items 5, 6, 9 and 10
    // go to 21, 22, 25 and 26.
    walk.offset = int32_t(int64_t(w->cursor) - int64_t(rectangle_start(*source)));
    w->state &= ~window_confirmed_yes;
    const bool resuming = (w->state & window_confirm_pending) && w->resume_item != no_window_item;
    if (!resuming) w->state |= window_first_item;
    w->op_total = 0;

    walk.resuming = resuming;
    bool finished = true;
    const bool single = !has_selection || (mode & mode_cursor_only);
    if (single) {
        w->op_row = 0;
        // There is only one item, so a confirmed operation simply runs it again and nothing has to
        // be skipped.
        walk.resuming = false;
        uint32_t item = w->cursor;
        uint32_t destination = w->cursor;
        if ((mode & mode_8) && !(mode & mode_cursor_only))
            item = source->range_anchor;
        else if (copy_or_move && !(mode & mode_cursor_only))
            item = w->range_anchor;
        walk.offset = int32_t(int64_t(destination) - int64_t(item));
        finished = walk.visit(*w, item);
    } else {
        set_activity_holdoff(300);
        // "Done %i..." counts this operation's items, not those of the operations before it.
        if (!resuming) w->op_row = 0;
        if (w->selection_bits) {
            const uint32_t lo = std::min(w->range_anchor, w->range_end), hi = std::max(w->range_anchor, w->range_end);
            for (uint32_t i = lo; i <= hi && i < w->item_count && finished; ++i) {
                if (!selection_bit_set(*w, i)) continue;
                finished = walk.visit(*w, i);
                ++w->op_done;   // every item after the first is told it is not the first
            }
        } else if (is_outputs_window(id) && !copy_or_move) {
            finished = walk_directed(*w, walk);
        } else {
            // Copying towards higher indices in the same window runs from the last item to the
            // first. Moving items 3 to 5 to cursor 4 goes 5 to 6, 4 to 5, 3 to 4; the other way
            // round, 4 would be overwritten before it was read. Removing backwards keeps the
            // indices still to come valid if a callback closes the gap.
            walk.decreasing = (copy_or_move && (source_window_id == 0 || source_window_id == id) &&
                               w->range_anchor < w->cursor && id != cue_stack_window) ||
                              (mode & mode_rem) ||
                              (id == patch_window && (!(mode & 0xFF) || (mode & mode_set)) && w->range_end < w->range_anchor);
            const Rectangle r = range_rectangle(*source);
            const bool table = is_table(*source) && source->columns;
            const uint32_t width = table ? r.right - r.left + 1 : 1;
            const uint64_t total = uint64_t(r.bottom - r.top + 1) * width;
            w->op_total = int32_t(total);
            for (uint64_t n = 0; n < total && finished; ++n) {
                const uint64_t k = walk.decreasing ? total - 1 - n : n;
                // k counts row by row inside the rectangle. For rows 1 to 2 and columns 1 to 2 of
                // a table with 4 columns, width is 2 and k = 3 gives row 2, column 2, which is
                // item 10.
                const uint64_t item = table ? (r.top + k / width) * uint64_t(source->columns) + r.left + k % width : r.top + k;
                if (item >= source->item_count) continue;
                finished = walk.visit(*w, uint32_t(item));
                ++w->op_done;
            }
        }
        // Leaves the mode, source window, command line and running flags as they are, because the
        // next Enter needs them to resume.
        if (!finished) return item_op_confirming;
        // These modes may change which items exist or what they hold, so the selection is dropped
        // and a refill requested. SET and plain selecting keep the selection.
        if (mode & (mode_rec | mode_copy | mode_move | mode_rem)) {
            if (!(w->flags & window_flag_keep_selection)) clear_selection(id);
            w->flags |= window_flag_refill;
        }
        if ((mode & mode_8) && source != w && !(source->flags & window_flag_keep_selection))
            clear_selection(source->id);
        set_activity_holdoff(0);
    }
    if (!finished) return item_op_confirming;
    source->state &= ~window_operation_running;

    if (mode & mode_set)
        mark_window_dirty(id);
    else
        redraw_window_now(id);
    if (copy_or_move) post_window_message(id, 15);

    w->state &= ~(window_confirmed_yes | window_confirm_pending | window_first_item);
    w->resume_item = no_window_item;
    w->op_done = w->op_total = 0;

    // If every position lay beyond the item count there was no call, and combined would still be
    // its starting value.
    const int combined = walk.calls ? walk.combined : item_op_done;
    // A value typed for a SET is used once: the line is empty for whatever the operator types next.
    const bool used_up = (mode & mode_set) && (walk.fan || resuming || typed_for_set == command_line_text);
    // When a callback has put a new text on the line during a SET, that text differs from
    // typed_for_set and is left for the operator.
    if (combined == item_op_failed || used_up) clear_command_line();
    if (combined != item_op_failed) {
        if (!operation_message.empty())
            post_command_line_message(operation_message.c_str(), operation_message_error);
        else
            clear_command_line_message();
    }
    operation_message.clear();
    operation_message_error = false;
    clear_command_mode(0);
    source_window_id = 0;
    notify(id, 313);
    // Comes after clear_command_mode, so a mode entered by the quick set is not wiped again.
    if (combined == item_op_quick_set) quick_set_current_item();
    // The confirming value is reserved for an interrupted walk, so a completed one reports done if
    // its ANDed results happen to equal it.
    return combined == item_op_confirming ? item_op_done : combined;
}
