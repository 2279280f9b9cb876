/*
 * Writes typed text and encoder turns into the cue stack the TIMELINE window shows, and reads back
 * the value under the cursor. timeline_set_item splits an item number into row and column by the
 * window's column count; header rows change a step, while sheet cells change a level in that
 * step's cue. An encoder turn takes the same path: timeline_encoder_edit puts the turned steps in
 * the command line text and raises encoder_edit, which makes times and levels read that text as an
 * offset. Steps and channels are looked up in timeline_state and timeline_rows as the last draw
 * left them, so a draw has to come before an edit.
 */
#include "console/cues/timeline_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/cues/timeline_rows.h"
#include "console/cues/timeline_state.h"
#include "console/cues/step_edits.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/engine_push.h"
#include "core/engine/engine_stack_copy.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/display_times.h"
#include "core/show/keypad_parse.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {


// Row 1: the step's wait or trigger time; during an encoder edit the text is the turned steps.
void set_step_time(CueStack& s, CueStep& step, const char* text, bool first) {
    TimelineState& ts = timeline_state;
    set_step_wait(s, step, text, ts.encoder_edit, first, &ts.first_item_was_timecode);
    timeline_push_stack();
    recalc_stack_step_times(&s);
}

// Column 0 holds the row titles and a column past the last step is blank; both return 1 with
// nothing changed, while a missing or empty stack or an item outside the window returns 0. With
// first_step 4, column 3 edits step index 6.
int set_header(int id, ConsoleWindow& w, uint32_t row, uint32_t column, const char* text) {
    TimelineState& ts = timeline_state;
    CueStack* s = ts.shown;
    if (!s || !s->step_count || row * w.columns + column >= w.item_count) return 0;
    const uint32_t index = uint32_t(ts.first_step) + column - 1;
    if (column == 0 || index >= s->step_count) return 1;
    CueStep& step = s->steps[index];
    switch (row) {
    case 0:
        set_step_text(step, text);
        mark_window_dirty(id);
        cue_stack_changed(s->number);
        break;
    case 1: set_step_time(*s, step, text, (w.state & window_first_item) != 0); break;
    case 2:
        set_step_tracking(step, text);
        timeline_push_stack();
        break;
    default: break;
    }
    return 1;
}

// The sheet has steps as rows, and column k is entry k - 1 of timeline_rows. The level is written
// into the step's cue, so other steps that use the same cue number change with it.
int set_channel(int id, ConsoleWindow& w, uint32_t row, uint32_t column, double v) {
    TimelineState& ts = timeline_state;
    CueStack* s = ts.shown;
    if (column == 0 || !s || row >= s->step_count || column - 1 >= timeline_rows.rows.size()) return 0;
    const uint32_t ch = timeline_rows.rows[column - 1].channel;
    if (!valid_channel(ch)) return 0;
    Cue* c = cue_by_number(s->steps[row].cue_number);
    if (!c) return 1;
    CueEntry* e = nullptr;
    for (uint32_t k = 0; k < c->entry_count && !e; ++k)
        if (c->entries[k].channel == ch && c->entries[k].reference != cue_entry_removed) e = &c->entries[k];
    if (!e) return 1;   // a channel the cue does not hold is not added here
    // A typed intensity is a percentage, so 100 becomes 255. An encoder edit arrives as the cell's
    // 0-255 level plus the turned steps and must not be scaled again.
    if (channel_slot_table[ch].attribute == 0 && !ts.encoder_edit) v = v * 255 / 100;
    e->level = uint8_t(typed_whole(v, 0, 255));
    // Dropping the reference unlinks the value from its palette; otherwise the cell would go on
    // showing the palette's name instead of the new level.
    e->reference = 0;
    c->flags |= cue_flag_changed;
    refresh_playback_stacks();
    if (w.op_total <= 1 || w.op_done + 1 >= w.op_total) note_cue_changed(c);
    mark_window_dirty(id);
    return 1;
}

}  // namespace

void timeline_push_stack() {
    CueStack* s = timeline_state.shown;
    if (!s) return;
    // The playbacks take the changed stack on their next refresh.
    s->stack_flags |= stack_changed_flag;
    refresh_playback_stacks();
    cue_stack_changed(s->number);
    // The selected playback takes the new step times and letters at once.
    if (selected_playback < playback_count && playback_state.stack[selected_playback] == s)
        engine::engine_post_stack_update(selected_playback, s, engine::engine_stack_options(*s), 0);
}

int timeline_set_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    TimelineState& ts = timeline_state;
    if (!w || !w->columns) return 0;
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return 0;
    }
    const char* text = command_line_text;
    // FL stands for 100, which set_channel turns into 255. Text that does not start with a number
    // gives 0.
    double v = strcasecmp(text, "FL") == 0 ? 100 : std::strtod(text, nullptr);
    const uint32_t row = item / w->columns, column = item % w->columns;
    const bool sheet = timeline_sheet_view(ts.view);
    if (ts.encoder_edit) {
        // The offset is added to the cell's present value: level 120 turned by -5 sets 115. The
        // time row is left out because set_step_time hands the turned steps on as text, together
        // with the encoder flag.
        TimelineCellValue value{};
        const bool time_row = !sheet && row == 1;
        if (!time_row && timeline_cell_value(id, item, &value)) v += value.value;
    }
    if (!sheet && row < ts.header_rows) return set_header(id, *w, row, column, text);
    if (!sheet) return 0;
    return set_channel(id, *w, row, column, v);
}

int timeline_encoder_edit(int id, int32_t steps) {
    TimelineState& ts = timeline_state;
    // The flag has to stay up for the whole loop and come down afterwards, or the next typed SET
    // would be taken as an offset.
    ts.encoder_edit = true;
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    uint32_t item = 0;
    ConsoleWindow* w = console_window(id);
    for (uint32_t n = 0; w && window_item_range(id, &item, n); ++n) {
        // The mark tells set_step_time that a new run of items begins; it is taken off again for
        // the items that follow and after the loop.
        if (n == 0) w->state |= window_first_item;
        else w->state &= ~window_first_item;
        timeline_set_item(id, item);
    }
    if (w) w->state &= ~window_first_item;
    ts.encoder_edit = false;
    set_command_line_text("");
    clear_command_line_message();
    timeline_push_stack();
    mark_window_dirty(id);
    mark_window_dirty(12);
    return 1;
}

bool timeline_cell_value(int id, uint32_t item, TimelineCellValue* out) {
    ConsoleWindow* w = console_window(id);
    const TimelineState& ts = timeline_state;
    const CueStack* s = ts.shown;
    if (!w || !w->columns || !s || !out) return false;
    *out = TimelineCellValue{};
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (!timeline_sheet_view(ts.view)) {
        // Outside the sheet views a value exists just for the time row of a timecode step. Column
        // 0 is tested before index is used, since index wraps there when first_step is 0.
        const uint32_t index = uint32_t(ts.first_step) + column - 1;
        if (row != 1 || column == 0 || index >= s->step_count || !(s->steps[index].step_flags & step_timecode))
            return false;
        std::snprintf(out->label, sizeof out->label, "%s", "TC");
        format_timecode(out->text, sizeof out->text, s->steps[index].trigger_time);
        out->value = float(s->steps[index].trigger_time);
        return true;
    }
    if (column == 0 || row >= s->step_count || column - 1 >= timeline_rows.rows.size()) return false;
    const uint32_t ch = timeline_rows.rows[column - 1].channel;
    const Cue* c = cue_by_number(s->steps[row].cue_number);
    for (uint32_t k = 0; c && valid_channel(ch) && k < c->entry_count; ++k) {
        const CueEntry& e = c->entries[k];
        if (e.channel != ch || e.reference == cue_entry_removed) continue;
        const ChannelSlot& slot = channel_slot_table[ch];
        const char* name = slot.personality && slot.head_offset < slot.personality->channel_count
                               ? slot.personality->channels[slot.head_offset].name
                               : "";
        std::snprintf(out->text, sizeof out->text, "%.15s", name);
        // Level 127 reads 50% whatever the percent table gives. The value field below keeps the
        // raw level, because the encoder adds its steps to that and not to the percentage.
        if (slot.attribute != 0) std::snprintf(out->value_text, sizeof out->value_text, "%03d", int(e.level));
        else std::snprintf(out->value_text, sizeof out->value_text, "%d%%", e.level == 127 ? 50 : int(dmx_percent_table[e.level]));
        out->value = float(e.level);
        return true;
    }
    return false;
}
