#include "console/patch/patch_items.h"

#include <algorithm>
#include <cstdio>

#include "console/patch/patch_vis.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/shell_state.h"
#include "core/programmer/patch_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/dimmer_curves.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/head_moves.h"
#include "core/programmer/head_morph.h"
#include "core/show/patching.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

namespace {

// Copies made by the last COPY run carry this selection bit (the group-mark bit, free outside
// the group operations) until the next run.
constexpr uint32_t new_copy_mark = SEL_GROUP_MARK;

uint16_t current_view(const ConsoleWindow& w) { return w.view & 0xff; }

// The DMX view's address columns: column 4 takes the head's own address away (it keeps its
// number and shows "unpatched"), columns 5 to 9 remove that extra address.
int remove_dmx_address(uint32_t ch, uint32_t column) {
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    ChannelSlot* head = slot_of(first);
    if (!head) return item_op_failed;
    if (column == 4) {
        for (uint32_t k = 0; k < n; ++k)
            if (ChannelSlot* s = slot_of(first + k)) s->patch_flags |= patch_no_output;
        engine::engine_post_channel_range(first, n);
    } else {
        const uint32_t index = column - 5;
        if (head->extra_addresses[index]) unlink_extra_address(head, head->extra_addresses[index], index);
        head->extra_addresses[index] = 0;
    }
    refresh_extra_address_links(first);
    mark_window_dirty(patch_window_id);
    return item_op_done;
}

// REC while a morph is confirmed: the row's head becomes the chosen head type, with progress on
// the command line for long runs.
int morph_cell_head(ConsoleWindow& w, uint16_t view, uint32_t item) {
    const uint32_t head = patch_cell_head(view, item);
    if (!head) return item_op_failed;
    if (w.state & window_first_item) {
        post_command_line_message("Starting morph...", false);
    } else if (w.op_done % 100 == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "Morphing %i...", int(w.op_done));
        post_command_line_message(text, false);
    }
    set_window_operation_message("Done Morph");
    const int morphed = morph_head(head) ? item_op_done : item_op_failed;
    if (w.op_total == 0 || w.op_done + 1 >= w.op_total) mark_all_windows_dirty();
    return morphed;
}

// REC / REM while adding or removing virtual dimmers: one head per row (in a range, the anchor
// column's cells only), with progress on the command line for long runs.
// The cells counted in a vdim run, for its progress texts.
uint32_t vdim_run_done = 0;

int change_cell_vdim(ConsoleWindow& w, uint16_t view, uint32_t item, bool add) {
    // Each new or removed dimmer reorders the rows: the cell's head is the one its row had at the start.
    const uint32_t head = view == patch_view_channels ? head_base_channel(item / w.columns + 1) : patch_cell_head(view, item);
    if ((w.state & window_selection) && item % w.columns != w.range_anchor % w.columns) return item_op_done;
    if (vdim_run_done == 0) {
        post_command_line_message(add ? "Adding vdims..." : "Removing vdims...", false);
    } else if (vdim_run_done % 10 == 0) {
        char text[32];
        std::snprintf(text, sizeof text, add ? "Adding vdim %i..." : "Removing vdim %i...", int(vdim_run_done));
        post_command_line_message(text, false);
    }
    ++vdim_run_done;
    set_window_operation_message(add ? "Done vdim" : "Removed vdims");
    if (!head) return item_op_done;
    if (add) create_virtual_dimmer(head);
    else remove_virtual_dimmers(head);
    if (w.op_total == 0 || w.op_done + 1 >= w.op_total) mark_all_windows_dirty();
    return item_op_done;
}

// Brings the row of the head starting at ch into view, once the rows are counted again.
void show_head_row(ConsoleWindow& w, uint16_t view, uint32_t ch) {
    if (!ch) return;
    w.rows = patch_row_count(view);
    w.item_count = w.rows * w.columns;
    const int32_t row = patch_row_of_head(view, ch);
    if (row >= 0) window_scroll_to(patch_window_id, uint32_t(row) * w.columns);
}

}  // namespace

void begin_patch_vdim_run() { vdim_run_done = 0; }

int patch_record_item(uint32_t item) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return item_op_failed;
    const uint16_t view = current_view(*w);
    const uint32_t row = item / w->columns;
    if (patch_state.pending == pending_morph) return morph_cell_head(*w, view, item);
    if (patch_state.pending == pending_add_vdim) return change_cell_vdim(*w, view, item, true);
    const uint32_t start = view == patch_view_channels ? row + 1 : 0;
    const uint32_t universe = patch_shared.universe_filter ? patch_shared.filter_universe + 1u : 0u;
    const uint32_t last = patch_heads_from_text(start, universe);
    if (!last) return item_op_failed;
    // What went in is said when the operation ends; a series that ran out of room says that.
    const CommandLineMessage said = current_command_line_message();
    set_window_operation_message(said.error ? said.text.c_str() : patch_window_message, said.error);
    // The new head comes into view: its row, or in the Channels view its last channel.
    if (view == patch_view_channels) {
        if (last) window_scroll_to(patch_window_id, (last + head_channel_count(last) - 2) * w->columns);
    } else {
        show_head_row(*w, view, last);
    }
    mark_window_dirty(patch_window_id);
    return item_op_done;
}

int patch_remove_item(uint32_t item) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return item_op_failed;
    const uint16_t view = current_view(*w);
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (patch_state.pending == pending_remove_vdim) return change_cell_vdim(*w, view, item, false);
    if (view == patch_view_vis) {
        // One removal per row, from the range's first column: the rows below move up after it.
        const uint32_t first_column =
            (w->state & window_selection) ? std::min(w->range_anchor % w->columns, w->range_end % w->columns) : column;
        if (column != first_column) return item_op_done;
        LayoutItem* li = patch_vis_row_item(row);
        if (!li) return item_op_failed;
        const uint32_t id = li->id;
        const int32_t counter = li->change_counter;
        delete_layout_item(li);
        send_remove_layout_item(id, counter);
        vis_update_flags |= layout_items_changed;
        mark_window_dirty(patch_window_id);
        return item_op_done;
    }
    uint32_t ch = view == patch_view_channels ? row + 1 : patch_cell_head(view, item);
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return item_op_failed;
    if (view == patch_view_dmx && column >= 4 && column <= 9) return remove_dmx_address(ch, column);
    // Several cells of one row name the same head: only the first column removes it.
    if (view != patch_view_channels && column != 0 && w->op_total > 1) return item_op_done;
    if (!current_user_may_control_channel(ch)) {
        post_command_line_message("Not allowed for current User", true);
        return item_op_failed;
    }
    const int answer = confirm_window_action(patch_window_id, "Remove head(s).  Are you sure?");
    if (answer != 1) return answer;
    // Only a test on the head that goes ends; a test elsewhere keeps running.
    end_patch_test_at(ch);
    // The head goes from its first channel, with its virtual dimmer.
    if (const uint32_t first = head_base_channel(ch); slot_of(first) && slot_of(first)->personality) ch = first;
    end_patch_test_at(ch);
    if (head_virtual_dimmer_channel(ch)) remove_virtual_dimmers(ch);
    if (!unpatch_head(ch, true)) return item_op_failed;
    rebuild_patch_indexes();
    mark_window_dirty(patch_window_id);
    return item_op_done;
}

int patch_copy_in_place() { return patch_state.clone_mode != 0; }

int patch_copy_item(uint32_t destination, uint32_t source) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return item_op_failed;
    const uint16_t view = current_view(*w);
    if (view == patch_view_vis) {
        const LayoutItem* li = patch_vis_row_item(source / w->columns);
        if (!li || !clone_layout_item(li)) return item_op_failed;
        vis_update_flags |= layout_items_changed;
        mark_window_dirty(patch_window_id);
        return item_op_done;
    }
    // A new run of a chosen range: the marks of the last run's copies go.
    if ((w->state & window_selection) && (w->state & window_first_item))
        for (uint32_t i = 0; i < patched_channel_count; ++i)
            if (ChannelSlot* s = slot_of(patched_channel_order[i])) s->selection_flags &= ~new_copy_mark;
    const uint32_t from_row = source / w->columns, to_row = destination / w->columns;
    uint32_t copied = 0;
    if (view == patch_view_channels) {
        const uint32_t ch = from_row + 1;
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || source % w->columns != 0) return item_op_failed;
        // The head copies from its first channel's cell; its other channels come along.
        if (head_base_channel(ch) != ch) return item_op_done;
        if (!copy_head_to_address(ch, to_row + 1)) return item_op_failed;
        copied = to_row + 1;
    } else {
        // Rows resolve through the heads they held when the operation began: each clone reorders them.
        const uint32_t head = patch_cell_head(view, source);
        if (!head) return item_op_failed;
        if (patch_state.clone_mode == 1) {
            const uint32_t target = patch_cell_head(view, destination);
            if (!target) return item_op_failed;
            const int answer = confirm_window_action(patch_window_id, "Copy programming to patched heads.  Are you sure?");
            if (answer != 1) return answer;
            if (!copy_head_programming(head, target, true)) return item_op_failed;
            set_window_operation_message("Done Copy programming");
            copied = head_base_channel(target);
        } else {
            // One clone per row, into the first room from channel 1 that holds the whole head.
            if (source % w->columns != 0) return item_op_done;
            const uint32_t run = find_free_channels(head_channel_count(head), 1);
            if (!run) return item_op_failed;
            if (patch_state.clone_mode != 2) {
                const int answer = confirm_window_action(patch_window_id, "Clone heads including programming.  Are you sure?");
                if (answer != 1) return answer;
            }
            if (!copy_head_to_address(head, run)) return item_op_failed;
            // Heads put into the visualiser as they are patched take their item along.
            if (console_settings.visualiser & 1) clone_head_layout_item(head_base_channel(head), run);
            set_window_operation_message("Done Clone");
            copied = run;
        }
    }
    if (ChannelSlot* s = slot_of(copied)) s->selection_flags |= new_copy_mark;
    rebuild_patch_indexes();
    if (view != patch_view_channels && patch_state.clone_mode != 1) show_head_row(*w, view, copied);
    mark_window_dirty(patch_window_id);
    return item_op_done;
}

int patch_move_item(uint32_t destination, uint32_t source) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return item_op_failed;
    const uint16_t view = current_view(*w);
    const uint32_t from_row = source / w->columns, to_row = destination / w->columns;
    if (view == patch_view_vis) {
        // The row's item takes the destination row's place in the list.
        LayoutItem* li = patch_vis_row_item(from_row);
        LayoutItem* at = patch_vis_row_item(to_row);
        if (!li || !at) return item_op_failed;
        if (li != at && !move_layout_item_before(li, at)) return item_op_failed;
        vis_update_flags |= layout_items_changed;
        mark_window_dirty(patch_window_id);
        return item_op_done;
    }
    if (view == patch_view_channels) {
        const uint32_t ch = from_row + 1;
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) return item_op_failed;
        if (!current_user_may_control_channel(ch)) {
            post_command_line_message("Not allowed for current User", true);
            return item_op_failed;
        }
        // The head moves from its first channel's cell; its other channels come along.
        if (source % w->columns != 0) return item_op_failed;
        if (head_base_channel(ch) != ch) return item_op_done;
        suspend_patch_test();
        const int moved = move_head_to_address(ch, to_row + 1, false);
        resume_patch_test();
        if (moved == 1) rebuild_patch_indexes();
        mark_window_dirty(patch_window_id);
        return moved;
    }
    // Each move reorders the rows: the rows name the heads they held when the operation began.
    const uint32_t head = patch_cell_head(view, source), target = patch_cell_head(view, destination);
    if (!head || !target || source % w->columns != 0) return item_op_failed;
    // The first free run for the head at or after the destination head's channel.
    const uint32_t to = find_free_channels(head_channel_count(head), target);
    if (!to) return item_op_failed;
    suspend_patch_test();
    const int moved = move_head_to_address(head, to, false);
    resume_patch_test();
    if (moved == 1) rebuild_patch_indexes();
    mark_window_dirty(patch_window_id);
    return moved;
}
