/*
 * Decides which cue the cue window shows and turns it into rows, columns, headings and a title,
 * with everything held in one shared CueWindowState. A redraw runs through cue_window_draw_title:
 * it looks the stored cue and stack up again by number, picks the cue, lays out the rows of the
 * current view, then fills in counts, headings and the title. A locked window keeps one cue;
 * otherwise it follows the current step of the selected playback's stack. The row tables hold
 * indexes and pointers into the shown cue, so seeking a row makes sense only after a layout of
 * that cue.
 */
#include "console/patch/cue_window.h"

#include <cstdio>

#include "core/input/setup_options.h"
#include "core/heads/attributes.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/cue_tracking.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t hide_cue_ids_option = 64;   // "Hide Cue Store ids (Qids)"
// Attribute columns of every head row, before the element columns of multi-element heads.
constexpr uint32_t attribute_columns = 64;
constexpr uint32_t no_entry = 0xFFFFFFFF;

// One state serves the window. Its shown pointer usually borrows a cue from cue_table, but in the
// tracking view it equals tracked, a copy that this state owns and that free_tracked_copy must
// release.
CueWindowState state;

// The FX view's columns: narrower ones for times, choices and names, wider for spread and the
// add and group modes; ADV adds head type and number.
void lay_out_fx_columns(ConsoleWindow& w) {
    const bool adv = state.adv != 0;
    const uint32_t n = adv ? 20 : 18;
    // Every column starts at 45, so the ranges below name just the exceptions.
    for (int k = 0; k < window_max_columns; ++k) w.column_widths[k] = w.column_min_widths[k] = 45;
    const auto width = [&w](uint32_t first, uint32_t last, uint16_t px) {
        for (uint32_t k = first; k <= last; ++k) w.column_widths[k] = w.column_min_widths[k] = px;
    };
    if (adv) {
        width(0, 1, 80), width(2, 2, 40), width(3, 3, 50), width(6, 8, 40), width(10, 10, 65), width(11, 11, 35);
        width(15, 15, 75), width(16, 16, 65), width(17, 19, 55);
    } else {
        // Without ADV the columns from 1 on stand two places lower than their headings. Spread is
        // heading 10 but column 8 here, so column 8 gets the 65 that column 10 gets above.
        width(0, 0, 80), width(1, 1, 50), width(2, 2, 40), width(4, 6, 40), width(8, 8, 65), width(9, 9, 35);
        width(13, 13, 75), width(14, 14, 65), width(15, 17, 55);
    }
    w.row_height_nominal = w.row_height = 19;
    w.columns = n;
    // The FX view keeps its empty columns on screen. The head row views set this flag again in
    // cue_window_set_view.
    w.flags &= uint16_t(~window_flag_hide_empty_columns);
}

// Indexed by the result of cue_window_fx_column, so the order here must stay in step with that
// mapping. Without ADV the entries 1 and 2 are skipped.
const char fx_headers[20][16] = {"Head name", "Head type", "Hd No", "Attrib", "Spd type", "Xfade", "Size",
                                 "Stop", "0 Size", "Dir", "Spread", "Parts", "Segment", "Add", "Width",
                                 "Group Spread", "Init Offset", "Fade in", "Fade out", "Delay Type"};


// The views laid out with one row per head.
bool head_rows_view(uint16_t view) { return view == cue_view_levels || view == cue_view_advanced_times; }

// Button 206 back to choosing when this window set it last.
void restore_choose_button() {
    if (soft_button_owner(206, cue_window_id) == cue_window_id)
        set_soft_button(206, "CHOOSE", "CUE", "", cue_window_id, 206, 514);
}

// Clears shown first when it points at the copy, since it would otherwise point at freed memory. A
// shown cue from the table stays as it is.
void free_tracked_copy() {
    if (state.shown == state.tracked) state.shown = nullptr;
    free_cue(state.tracked);
    state.tracked = nullptr;
}

void choose_recorded_cue();

// Null when no valid playback is selected or when the playback has no stack, so callers must test
// it before reading steps.
CueStack* selected_stack() {
    return selected_playback < playback_count ? playback_state.stack[selected_playback] : nullptr;
}
// The step the window follows: the stack's current one, the first past its end.
uint16_t stack_step(const CueStack& s) { return s.current_step < s.step_count ? s.current_step : 0; }

// Takes the shown cue: the locked one while it exists, else the current step of the selected
// playback's stack; in the tracking view the stack's state at that step in its place, built anew
// on every redraw.
void choose_cue() {
    // The copy of the last redraw goes before a new cue is picked; choose_recorded_cue then sets
    // shown afresh.
    free_tracked_copy();
    choose_recorded_cue();
    CueWindowState& st = state;
    if (!st.shown || !st.tracking || !st.stack) return;
    // If no copy can be built, shown keeps the recorded cue and the window shows that instead of
    // nothing.
    if (Cue* copy = build_tracked_cue_state(st.stack, st.step_index, 0)) st.shown = st.tracked = copy;
}

// Sets shown to a cue of the table, or to null when there is none to show. It also records the
// playback, stack, step and cue number used, which later lookups and the title rely on. A locked
// cue leaves the stack and step as they were when it was locked.
void choose_recorded_cue() {
    CueWindowState& st = state;
    if (st.locked) {
        // Number 0 means no cue, and the upper bound is tested before the table is read.
        Cue* c = st.cue_number && st.cue_number <= max_cue_number ? cue_table[st.cue_number] : nullptr;
        if (c) {
            st.shown = c;
            st.shown_number = st.cue_number;
            return;
        }
        // The locked cue went: the window follows the console again.
        st.locked = 0;
        restore_choose_button();
        st.shown = nullptr;
    }
    st.shown = nullptr;
    st.playback = selected_playback;
    CueStack* s = selected_stack();
    st.stack = s;
    st.stack_id = s ? s->number : 0;
    if (!s || !s->step_count || !s->steps) return;
    st.step_index = stack_step(*s);
    // The number is stored in shown_number even when the table has no cue under it, so
    // cue_window_refresh_cue can find the cue if it appears later.
    const uint16_t n = s->steps[st.step_index].cue_number;
    st.shown = n && n <= max_cue_number ? cue_table[n] : nullptr;
    st.shown_number = n;
}

// One row per head with entries in the cue, in the console's head order: the first channel of
// each head in that order that has an entry gives the row's entry (the channels' scratch words
// hold their entry index meanwhile).
void lay_out_head_rows(ConsoleWindow& w) {
    CueWindowState& st = state;
    st.row_starts.clear();
    const Cue& c = *st.shown;
    const uint32_t* order = patched_channel_order;
    const uint32_t listed = order ? patched_channel_count : 0;
    // The scratch words may hold anything left by their last user, so each listed channel is first
    // marked as having no entry.
    for (uint32_t i = 0; i < listed; ++i)
        if (ChannelSlot* s = slot_of(order[i])) s->scratch_index = no_entry;
    // Running from the last entry to the first lets the lowest index overwrite the others. If
    // entries 2 and 5 share a channel, 5 is written first and 2 replaces it.
    for (uint32_t i = c.entry_count; i-- > 0;)
        if (ChannelSlot* s = slot_of(c.entries[i].channel)) s->scratch_index = i;   // the first entry wins
    uint32_t elements = 0;
    // Adds a row and also keeps the largest element column count met, because all rows share one
    // set of columns and the widest head decides how many there are.
    const auto take_head = [&](const ChannelSlot* s, uint32_t entry) {
        st.row_starts.push_back(entry);
        if (const ChannelSlot* head = slot_of(s->head_start); head && head->personality) {
            const uint32_t n = count_head_element_columns(head);
            if (n > elements) elements = n;
        }
    };
    const ChannelSlot* previous = nullptr;
    if (order) {
        for (uint32_t i = 0; i < listed; ++i) {
            const ChannelSlot* s = slot_of(order[i]);
            // Channels without an entry are passed over before previous is touched, so a head
            // whose first channels are not in the cue still gets its row from a later channel.
            if (!s || s->scratch_index == no_entry || s->scratch_index >= c.entry_count) continue;
            if (previous && previous->head_start == s->head_start) continue;
            previous = s;   // the order keeps a head's channels together
            take_head(s, s->scratch_index);
        }
    } else {
        // Without the head order the rows follow the cue's entries, a row per run of one head.
        for (uint32_t i = 0; i < c.entry_count; ++i) {
            // Only the head just before is compared here. Entries of heads A, A, B, A therefore
            // give three rows, the last one for A again.
            const ChannelSlot* s = slot_of(c.entries[i].channel);
            if (!s || (previous && previous->head_start == s->head_start)) continue;
            previous = s;
            take_head(s, i);
        }
    }
    // The fixed head columns come first, then the 64 attribute columns, then the element columns
    // of the widest head. Heads with fewer elements have nothing to show in the last ones.
    w.columns = cue_head_columns + attribute_columns + elements;
    w.rows = uint32_t(st.row_starts.size());
}

// The head used for the short attribute names: the first selected, else the cue's first entry's.
const ChannelSlot* title_head() {
    // The result is null with no selection and an empty cue; write_column_titles then falls back
    // to the long attribute names.
    if (selected_head_list.first) return selected_head_list.first;
    const Cue* c = state.shown;
    return c && c->entry_count ? slot_of(c->entries[0].channel) : nullptr;
}

void write_column_titles(ConsoleWindow& w) {
    for (int k = 0; k < window_titled_columns; ++k) w.column_titles[k][0] = 0;
    if (state.view == cue_view_simple_times) {
        const char* names[4] = {"Attrib", "Delay", "Fade", "Type"};
        for (int k = 0; k < 4; ++k) std::snprintf(w.column_titles[k], 40, "%s", names[k]);
        return;
    }
    if (state.view == cue_view_fx) {
        // Without ADV there are 18 columns, so k ends at 17, which cue_window_fx_column maps to
        // heading 19, the last one in the table.
        for (uint32_t k = 0; k < w.columns && k < 20; ++k)
            std::snprintf(w.column_titles[k], 40, "%s", fx_headers[cue_window_fx_column(k)]);
        return;
    }
    if (!head_rows_view(state.view)) return;
    std::snprintf(w.column_titles[0], 40, "%s", "Head name");
    std::snprintf(w.column_titles[1], 40, "%s", "Head type");
    std::snprintf(w.column_titles[2], 40, "%s", "No");
    const ChannelSlot* head = title_head();
    // The title array holds window_titled_columns entries, so columns beyond that number get no
    // heading even when the layout has them.
    for (uint32_t k = cue_head_columns; k < w.columns && k < uint32_t(window_titled_columns); ++k) {
        // Values of n from 64 up are element columns. They have no long name to fall back on and
        // stay empty when no short name can be formed.
        const uint32_t n = k - cue_head_columns;
        char text[40] = "";
        if (!head || !format_attribute_short_name(text, sizeof text, head, n))
            std::snprintf(text, sizeof text, "%.15s", n < attribute_columns ? attribute_long_name(map_attribute_column(n)) : "");
        std::snprintf(w.column_titles[k], 40, "%s", text);
    }
}

// Builds the title from what is known: the cue's own number and name, the stack's step, or both.
// Stack 4 at cue id 1.5 with the step text Go reads "CUE (CS4 Cue id 1.50 Go)" when cue numbers
// are hidden.
void format_title(char* out, unsigned size) {
    const CueWindowState& st = state;
    const Cue& c = *st.shown;
    const CueStack* s = st.stack;
    // The step index may come from an earlier redraw or from the caller of cue_window_show_cue,
    // and the stack may have become shorter since, so it is checked again before steps is read.
    const bool valid_step = s && s->step_count && st.step_index < s->step_count;
    // A cue the table no longer holds under its own number: only the stack's step names it.
    const bool own = st.shown == st.tracked || (c.number && c.number <= max_cue_number && cue_table[c.number] == st.shown);
    if (!own) {
        if (!valid_step) {
            std::snprintf(out, size, "%s", "CUE");
            return;
        }
        const CueStep& step = s->steps[st.step_index];
        if (step.text[0]) std::snprintf(out, size, "CUE (CS%i Cue id %2.2f %s)", int(st.stack_id), step.cue_id, step.text);
        else std::snprintf(out, size, "CUE (CS%i Cue id %2.2f)", int(st.stack_id), step.cue_id);
        return;
    }
    if (!valid_step) {
        std::snprintf(out, size, "CUE (Q%i: %s)", int(c.number), c.name);
        return;
    }
    const CueStep& step = s->steps[st.step_index];
    // With this option set the cue number is left out, and the cue's name appears only when the
    // step has no text of its own.
    if (setup_value(hide_cue_ids_option)) {
        if (step.text[0]) std::snprintf(out, size, "CUE (CS%i Cue id %2.2f %s)", int(st.stack_id), step.cue_id, step.text);
        else std::snprintf(out, size, "CUE (CS%i Cue id %2.2f %s)", int(st.stack_id), step.cue_id, c.name);
    } else if (step.text[0]) {
        std::snprintf(out, size, "CUE (Q%i: %s used in CS%i Cue id %2.2f %s)", int(c.number), c.name,
                      int(st.stack_id), step.cue_id, step.text);
    } else {
        std::snprintf(out, size, "CUE (Q%i: %s used in CS%i Cue id %2.2f)", int(c.number), c.name, int(st.stack_id),
                      step.cue_id);
    }
}

}  // namespace

// Indexed by view number. The view_count of 4 given in cue_window_init must match this table.
const char cue_window_view_names[4][16] = {"Levels", "Simple Times", "FX", "Advanced Times"};

CueWindowState& cue_window_state() { return state; }

// Turns a column on screen into a heading index. With ADV both are equal; without it column 0
// stays, column 1 becomes 3 (Attrib) and column 17 becomes 19 (Delay Type).
uint32_t cue_window_fx_column(uint32_t column) { return state.adv || column == 0 ? column : column + 2; }

// Looks the cue and the stack up again by number, since either may have been deleted or replaced
// after the pointers were stored. A tracked copy is left alone because it belongs to the window
// and is not in the table.
void cue_window_refresh_cue() {
    CueWindowState& st = state;
    if (st.shown && !st.tracked) {
        const uint16_t n = st.shown_number;
        st.shown = n && n <= max_cue_number ? cue_table[n] : nullptr;
    }
    st.stack = st.stack_id && st.stack_id <= max_cue_stack_number ? cue_stack_table[st.stack_id] : nullptr;
}

// Points the state's iterator at a row. A row out of range, or a window without a cue, leaves
// seek_entry at -1 and seek_fx null, which callers read as no row. The pointer in seek_fx goes
// into fx_rows, so it lasts only until those rows are rebuilt.
void cue_window_seek_row(uint32_t row) {
    CueWindowState& st = state;
    st.seek_row = row;
    st.seek_entry = -1;
    st.seek_fx = nullptr;
    if (!st.shown) return;
    if (st.view == cue_view_fx) {
        if (row < st.fx_rows.size()) st.seek_fx = &st.fx_rows[row];
    } else if (head_rows_view(st.view) && row < st.row_starts.size() && st.shown->entry_count) {
        // If the cue has shrunk since the layout, the stored index may lie past its end; entry 0
        // is taken then, which exists because entry_count was tested above.
        st.seek_entry = st.row_starts[row] < st.shown->entry_count ? int32_t(st.row_starts[row]) : 0;
    }
}

const FxViewRow* cue_window_fx_row(uint32_t row) {
    cue_window_seek_row(row);
    return state.seek_fx;
}

// Gives the FX under the cursor, or null when the cue has fewer than two FX or the cursor is on
// the row standing for all of them. Items count row by row, so with 18 columns a cursor of 40 is
// in row 2. It moves the seek position as a side effect.
FxInstance* cue_window_cursor_fx(int id) {
    const ConsoleWindow* w = console_window(id);
    const Cue* c = state.shown;
    if (!w || !c || c->fx_count < 2 || state.view != cue_view_fx || !w->columns) return nullptr;
    const FxViewRow* r = cue_window_fx_row(w->cursor / w->columns);
    return r && r->kind != fx_row_all ? r->fx : nullptr;
}

void cue_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "CUE");
    w->kind = 1;
    w->title_height = 20;
    w->view_names = cue_window_view_names;
    w->view_count = 4;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &cue_window_draw_title;
    c.itemText = &cue_window_item_text;
    c.windowProc = &cue_window_proc;
    c.setItem = &cue_window_set_item;
    c.removeItem = &cue_window_remove_item;
    c.includeItem = &cue_window_include_item;
    c.editPrompt = &cue_window_edit_prompt;
    c.setView = &cue_window_set_view;
    // This has to come before the state is reset, as the reset would drop the only pointer to the
    // copy and leak it.
    free_tracked_copy();
    state = CueWindowState{};
    w->view = 0;
    cue_window_set_view(id, cue_view_levels, 1);
}

void cue_window_set_view(int id, uint16_t view, int quiet) {
    cue_window_refresh_cue();
    ConsoleWindow* w = console_window(id);
    if (!w || view > cue_view_advanced_times) return;
    // The low byte of the window's view word is the view number and bit 8 is the ADV setting. View
    // 1 with ADV is stored as 0x101, so the byte must be masked out before comparing.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    state.view = view;
    w->view = uint16_t(view | (state.adv ? 0x100 : 0));
    if (view == cue_view_fx) {
        lay_out_fx_columns(*w);
    } else {
        const uint16_t width = view == cue_view_advanced_times ? 60 : state.adv ? 30 : 50;
        for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = width;
        for (int k = 0; k < 2; ++k) w->column_widths[k] = w->column_min_widths[k] = 80;
        w->column_widths[2] = w->column_min_widths[2] = 50;
        w->row_height_nominal = w->row_height = 18;
        // A provisional count. lay_out_head_rows adds the element columns once the cue's heads are
        // known.
        w->columns = cue_head_columns + attribute_columns;
        w->flags |= window_flag_hide_empty_columns;
    }
    // Overrides the widths and the flag set just above, since this view has four wide columns and
    // no head columns.
    if (view == cue_view_simple_times) {
        w->columns = 4;
        for (int k = 0; k < 4; ++k) w->column_widths[k] = w->column_min_widths[k] = 120;
        w->flags &= uint16_t(~window_flag_hide_empty_columns);
    }
    w->flags |= window_flag_column_headings | window_flag_size_to_text;
    // No rows exist until the next cue_window_draw_title, so code that needs item positions
    // straight away must call that first.
    w->item_count = w->rows = 0;
    w->repaint_all = 1;
    // Quiet callers set up the soft buttons and mark the window dirty themselves where they need
    // it, as cue_window_show_cue does.
    if (quiet) return;
    cue_window_soft_buttons();
    mark_window_dirty(id);
}

// Rebuilds the window's contents for the current view. The order matters: pointers are refreshed
// first, the cue is chosen next, the rows follow from the cue, and the headings and title come
// last because they read the finished layout.
void cue_window_draw_title(int id) {
    cue_window_refresh_cue();
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    state.summary = CueTimeSummary{};
    // The layout below rebuilds the tables the iterator stands in.
    cue_window_seek_row(0xffffffffu);
    choose_cue();
    CueWindowState& st = state;
    if (!st.shown) {
        st.row_starts.clear();
        st.fx_rows.clear();
        // With no cue the cursor and the first item also return to 0, so no position from an
        // earlier cue survives.
        w->rows = w->item_count = w->cursor = w->first_item = 0;
        std::snprintf(w->message, sizeof w->message, "%s", "No cue.");
        w->flags |= window_flag_message_band;
        return;
    }
    st.fx_rows.clear();
    if (st.view == cue_view_simple_times) {
        st.row_starts.clear();
        w->columns = 4;
        w->rows = cue_window_times_rows(*st.shown);
        cue_window_time_summary();
    } else if (st.view == cue_view_fx) {
        st.row_starts.clear();
        w->columns = st.adv ? 20 : 18;
        collect_fx_view_rows(st.shown->fx_list, st.shown->fx_count, st.adv != 0, st.fx_rows);
        w->rows = uint32_t(st.fx_rows.size());
    } else {
        lay_out_head_rows(*w);
    }
    w->item_count = w->rows * w->columns;
    // Both go back to the start when either lies past the new item count. With no rows the count
    // is 0 and the test is always true.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    expire_tap_tempo(st.taps);
    write_column_titles(*w);
    // The empty message shows in the band where the rows would be.
    if (w->rows) {
        w->message[0] = 0;
        w->flags &= uint16_t(~window_flag_message_band);
    } else {
        std::snprintf(w->message, sizeof w->message, "%s",
                      st.view == cue_view_levels ? "No levels in the cue."
                      : st.view == cue_view_fx   ? "No FX in the cue."
                                                 : "No levels or times in the cue.");
        w->flags |= window_flag_message_band;
    }
    char title[200];
    format_title(title, sizeof title);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
    cue_window_encoder_legends(id);
}

// Does the lookup of choose_recorded_cue without building a tracked copy or releasing a lock whose
// cue is gone. It returns 0 when there is no stack, no step, or no cue in the table under the
// step's number, and it updates shown on the way.
uint16_t cue_window_cue_number() {
    CueWindowState& st = state;
    if (st.locked) {
        const uint16_t n = st.cue_number;
        Cue* c = n && n <= max_cue_number ? cue_table[n] : nullptr;
        st.shown = c;
        st.shown_number = n;
        return c ? n : 0;
    }
    CueStack* s = selected_stack();
    st.playback = selected_playback;
    st.stack = s;
    st.stack_id = s ? s->number : 0;
    if (!s || !s->step_count || !s->steps) {
        st.shown = nullptr;
        return 0;
    }
    st.step_index = stack_step(*s);
    const uint16_t n = s->steps[st.step_index].cue_number;
    Cue* c = n && n <= max_cue_number ? cue_table[n] : nullptr;
    st.shown = c;
    st.shown_number = n;
    return c ? n : 0;
}

// Locks the window on a cue. An unknown number returns 0 and changes nothing; the stack may be
// null, which gives a title without a step.
int cue_window_show_cue(uint16_t cue, CueStack* stack, uint16_t step_index, int times_view) {
    if (cue == 0 || cue > max_cue_number || !cue_table[cue]) return 0;
    CueWindowState& st = state;
    st.locked = 1;
    st.cue_number = cue;
    st.shown = cue_table[cue];
    st.shown_number = cue;
    st.stack = stack;
    st.stack_id = stack ? stack->number : 0;
    st.step_index = step_index;
    mark_window_dirty(cue_window_id);
    // Setting the view begins by looking the cue and stack up by number, so shown_number and
    // stack_id must already be stored here.
    cue_window_set_view(cue_window_id, times_view ? cue_view_simple_times : cue_view_levels, 1);
    cue_window_soft_buttons();
    return 1;
}

void cue_window_show_group_time(uint32_t key) {
    constexpr uint32_t first_key = 193, last_key = 196;   // INTENSITY, POSITION, COLOUR, BEAM
    if (key < first_key || key > last_key) return;
    // Rows of the Simple Times view: Int, Pos, Colour, Beam of the individual times, and
    // Int In, Pos, Colour, Beam of the general times.
    constexpr uint32_t individual_rows[4] = {10, 11, 12, 13}, general_rows[4] = {1, 3, 4, 5};
    constexpr uint32_t fade_column = 2;
    cue_window_set_view(cue_window_id, cue_view_simple_times, 0);
    // The view change has just set the item count to 0. Drawing now creates the rows that the
    // check and the cursor below need.
    cue_window_draw_title(cue_window_id);
    ConsoleWindow* w = console_window(cue_window_id);
    if (!w || !w->columns) return;
    const uint32_t k = key - first_key;
    // Key 194 gives k = 1. With heads selected that is row 11, so item 11 * 4 + 2 = 46; without a
    // selection it is row 3, so item 14.
    const uint32_t item = (selected_head_list.first ? individual_rows[k] : general_rows[k]) * w->columns + fade_column;
    if (item >= w->item_count) return;
    // The cursor goes there even while the window, just opened, has no rows on screen to scroll.
    w->cursor = item;
    window_item_visible(cue_window_id, item);
}

void cue_window_stack_changed(uint16_t playback) {
    const CueWindowState& st = state;
    // A locked window does not follow playbacks, so a moving stack leaves it alone; otherwise only
    // the stack now shown asks for a redraw.
    if (st.locked || playback >= playback_count || !st.stack || playback_state.stack[playback] != st.stack) return;
    mark_window_dirty(cue_window_id);
}

// Lets the window follow the selected playback again. A tracked copy stays in place until the next
// redraw frees it in choose_cue.
void cue_window_end_choose() {
    state.locked = 0;
    state.tracking = 0;
    restore_choose_button();
    mark_window_dirty(cue_window_id);
}

// Finds the cue entry behind attribute column n of a row, or -1 when the row, the head or the
// value is absent. The index is valid only while the cue's entries stay unchanged.
int cue_window_row_entry(uint32_t row, uint32_t n) {
    const CueWindowState& st = state;
    cue_window_seek_row(row);
    if (st.seek_entry < 0) return -1;
    const Cue& c = *st.shown;
    // The order of entries can differ from the head order. If a head has entries 4 to 6 and the
    // row stands on 6, the walk back ends at 4 and the search then covers all three.
    uint32_t start = uint32_t(st.seek_entry);
    const ChannelSlot* first = slot_of(c.entries[start].channel);
    if (!first || !first->personality) return -1;
    // The row's entry is the head's first channel in head order; the head's run of entries may
    // begin before it.
    while (start > 0 && slot_of(c.entries[start - 1].channel) &&
           slot_of(c.entries[start - 1].channel)->head_start == first->head_start)
        --start;
    uint32_t column = n;
    const ChannelSlot* target = find_attribute_channel(first, &column);
    if (!target) return -1;
    // The channel found may belong to another head when the attribute is linked. The short scan of
    // one run works only inside the row's own head, so the other case searches the whole cue.
    if (target->head_start == first->head_start) {
        // Inside the head: its consecutive entries.
        for (uint32_t i = start; i < c.entry_count; ++i) {
            const ChannelSlot* s = slot_of(c.entries[i].channel);
            if (!s || s->head_start != first->head_start) break;
            if (c.entries[i].channel == target->channel) return int(i);
        }
        return -1;
    }
    // A linked or virtual channel lies elsewhere in the cue.
    for (uint32_t i = 0; i < c.entry_count; ++i)
        if (c.entries[i].channel == target->channel) return int(i);
    return -1;
}
