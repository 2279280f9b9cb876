/*
 * Runs the soft buttons (200-219) and encoders (400-419) of the patch window: it draws their faces
 * and legends and carries out presses and turns. A press goes through patch_item_command and a
 * turn through patch_encoder_turned; both change the shared patch state, then refresh the legends
 * or mark the window for redrawing where needed. The Vis view hands most of its work to the
 * patch_vis functions, and simple console mode has a button layout of its own. The list filter
 * lives in two flags, selected_only and universe_filter, which the code here never sets together.
 */
#include "console/patch/patch_buttons.h"

#include <cstdio>
#include <cstdlib>

#include "console/patch/patch_commands.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "console/patch/patch_view.h"
#include "console/media/capture_link.h"
#include "core/files/settings_record.h"
#include "core/net/item_sync.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/programmer/patch_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/icon_assignment.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/select_dialog.h"
#include "console/windows/item_operations.h"

namespace {

// The style number goes to set_soft_button as it stands, except where update_patch_soft_buttons
// lights the button of the current view.
struct ButtonLabel {
    const char* line1;
    const char* line2;
    int style;
};

// Buttons 200-211: Channels view, then the Heads and DMX views (the lit state is chosen below).
const ButtonLabel channel_labels[12] = {
    {"VIEW", "HEADS", 2},    {"VIEW", "CHANS", 3},     {"VIEW", "DMX", 2},     {"VIEW", "VIS", 258},
    {"CHOOSE", "HEAD", 514}, {"CHOOSE", "DIM/MEDIA", 258}, {"PATCH", "IT", 770}, {"EDIT", "HEAD", 258},
    {"CURVE", "EDITOR", 770}, {"IMPORT", "USITT", 514}, {"IMPORT", "HEADS", 2}, {"EXPORT", "HEADS", 2},
};
// Serves both the Heads and the DMX view. The position in the table is the button number, entry k
// being button 200 + k, so the order must agree with the cases in patch_item_command: entry 8,
// AUTO GROUPS, is case 208.
const ButtonLabel head_labels[12] = {
    {"VIEW", "HEADS", 2},    {"VIEW", "CHANS", 2},     {"VIEW", "DMX", 2},     {"VIEW", "VIS", 258},
    {"CHOOSE", "HEAD", 514}, {"CHOOSE", "DIM/MEDIA", 258}, {"PATCH", "IT", 770}, {"EDIT", "HEAD", 770},
    {"AUTO", "GROUPS", 770}, {"CLONE", "HEAD", 514},   {"MORPH", "HEAD", 258}, {"SORT", "", 514},
};

constexpr int curve_editor_window = 41;

// The view number is the low byte of the record's view field. Without a window the result is 0, so
// callers need no null check of their own.
uint16_t current_patch_view() {
    const ConsoleWindow* w = console_window(patch_window_id);
    return w ? (w->view & 0xff) : 0;
}

// Decides which faces are drawn. patch_item_command makes the same two tests one by one, because
// each refusal has its own message.
bool changes_refused() { return !not_following_master() || !recording_allowed(); }

// Counts whole universes only: 1300 channels give 2.
uint16_t universe_count() { return uint16_t(patch_channel_count() / 512); }

// Encoder button 400: the next (SHIFT: previous) universe, or the universe typed with SET.
int step_universe(uint16_t view, bool shift) {
    ConsoleWindow* w = console_window(patch_window_id);
    // columns is a divisor below, so a window that has not been laid out yet is turned away here.
    if (!w || w->columns == 0) return 0;
    const uint16_t count = universe_count();
    // The Channels view takes a typed universe number as it is; the lists want it after SET.
    const bool channels = view == patch_view_channels;
    // strtol gives 0 when no number is typed, which fails the range test below and leads to a
    // plain step. In the lists a number typed without SET is also treated as 0, so it cannot
    // change the universe by accident.
    const long typed =
        (channels || (command_mode & mode_set)) ? std::strtol(command_line_text, nullptr, 10) : 0;
    // A reference, so each assignment below changes the shared filter universe directly. It counts
    // from 0, while typed and displayed numbers count from 1.
    uint16_t& u = patch_shared.filter_universe;
    // The Channels view steps from where the cursor is, not from the last universe stepped to.
    if (channels) u = uint16_t(w->cursor / w->columns / 512);
    // Typing 3 with at least 3 universes stores 2. A number out of range is not reported: the
    // press goes on to the branches below, and the typed text and SET mode stay.
    if (typed >= 1 && typed <= count) {
        u = uint16_t(typed - 1);
        if (!channels) patch_shared.universe_filter = true, patch_state.selected_only = false;
        if (command_mode & mode_set) clear_command_mode(1);
        if (channels) set_command_line_text("");
    } else if (channels || patch_shared.universe_filter) {
        // Stops at both ends instead of wrapping round.
        if (shift) u = u > 0 ? uint16_t(u - 1) : 0;
        else if (u + 1 < count) ++u;
    } else {
        const uint32_t head = patch_row_head(view, w->cursor / w->columns);
        u = head ? uint16_t((head - 1) / 512) : u;
        // With the filter off, this press only switches it on, whether or not SHIFT is held;
        // stepping begins with the next press. selected_only is cleared with it, since the two
        // filters exclude each other.
        patch_shared.universe_filter = true;
        patch_state.selected_only = false;
    }
    // Items are numbered across the columns, so the channel index is multiplied by them: universe
    // index 2 with 4 columns scrolls to item 2 * 512 * 4 = 4096.
    if (view == patch_view_channels) window_scroll_to(patch_window_id, uint32_t(u) * 512 * w->columns);
    update_patch_encoder_legends();
    mark_window_dirty(patch_window_id);
    return 1;
}

// Encoder button 402: starts the test on the cursor's channel (Channels view) or head (Heads and
// DMX views); pressed again on the same kind of test, it stops it.
int toggle_patch_test(uint16_t view) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return 0;
    const uint32_t row = w->cursor / w->columns;
    // Copied before the stop below, so that the branches decide by what was running when the
    // button was pressed. Read afterwards, the flags could no longer tell a second press from a
    // first.
    const bool channel_was_tested = patch_test_state.channel_test, head_was_tested = patch_test_state.head_test;
    // Stops a test of either kind. A press in the Channels view during a head test therefore ends
    // that test and starts a channel test.
    stop_patch_test();
    if (view == patch_view_channels) {
        if (!channel_was_tested) start_channel_test(row + 1);
    } else if (!head_was_tested) {
        // A row without a head gives 0 and starts nothing.
        if (const uint32_t head = patch_row_head(view, row)) start_head_test(head);
    }
    mark_window_dirty(patch_window_id);
    return 1;
}

// Simple console mode labels four buttons and the encoder buttons it uses.
void simple_mode_soft_buttons() {
    // Everything is blanked first, so faces left by the full layout do not remain on buttons this
    // mode does not use; the calls that follow fill in the few that it does.
    for (int id = 200; id < 220; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    set_soft_button(205, "CHOOSE", "HEAD", "", patch_window_id, 205, 514);
    set_soft_button(206, head_labels[6].line1, head_labels[6].line2, "", patch_window_id, 206, head_labels[6].style);
    // As in the Heads view: CREATE TEST SHOW only while the patch is next to empty.
    if (patched_head_count < 2) set_soft_button_shifted(206, "CREATE", "TEST SHOW", "", patch_window_id, 206, 2);
    else set_soft_button_shifted(206, "", "", "", patch_window_id, 206, 0);
    set_soft_button(207, "EDIT", "HEAD", "", patch_window_id, 207, 770);
    set_soft_button_shifted(207, "EDIT", "CUR HEAD", "", patch_window_id, 207, 770);
    set_soft_button(211, "SORT", "", "", patch_window_id, 211, 514);
    set_soft_button_shifted(211, "REMOVE", "VDIM", "", patch_window_id, 211, 2);
    for (int id = 400; id < 420; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    // Stepping the universe is offered here only while the universe filter is on, unlike the full
    // layout, which always shows it.
    if (patch_shared.universe_filter) {
        set_soft_button(400, "Next Uni", "", "", patch_window_id, 400, 2);
        set_soft_button_shifted(400, "Prev Uni", "", "", patch_window_id, 400, 2);
    }
    set_soft_button(402, "On / Off", "", "", patch_window_id, 402, 2);
    for (int id : {405, 406, 407}) set_soft_button(id, "+/-1", "", "", patch_window_id, id, 2);
    for (int id = 400; id < 420; ++id) attach_encoder(id, patch_window_id, id);
    update_patch_encoder_legends();
    soft_button_owner_window = patch_window_id;
}

}  // namespace

// Chooses one of three layouts. The Vis view is tested before simple mode, so it keeps its own
// buttons in that mode too. The other two layouts end by refreshing the legends and making this
// window the owner of the soft buttons.
void update_patch_soft_buttons() {
    const uint16_t view = current_patch_view();
    if (view == patch_view_vis) return update_patch_vis_buttons();
    if (patch_simple_mode()) return simple_mode_soft_buttons();
    const ButtonLabel* labels = view == patch_view_channels ? channel_labels : head_labels;
    for (int k = 0; k < 12; ++k) {
        const int id = 200 + k;
        // With changes refused, 203-210 go blank, while 200-202 and 211 keep their faces.
        if (changes_refused() && id >= 203 && id <= 210) {
            set_soft_button(id, "", "", "", patch_window_id, id, 0);
            continue;
        }
        int style = labels[k].style;
        // Lights the button of the view being shown. The Channels view needs no case here, because
        // its own table already has style 3 on button 201.
        if ((id == 200 && view == patch_view_heads) || (id == 202 && view == patch_view_dmx)) style = 3;
        set_soft_button(id, labels[k].line1, labels[k].line2, "", patch_window_id, id, style);
    }
    if (!changes_refused()) {
        set_soft_button_shifted(205, "CHOOSE", "DIMMER", "", patch_window_id, 205, 258);
        set_soft_button_shifted(207, "EDIT", "CUR HEAD", "", patch_window_id, 207, labels[7].style);
    }
    if (view == patch_view_channels) {
        set_soft_button_shifted(209, "CHECK", "PATCH", "", patch_window_id, 209, 514);
        set_soft_button_shifted(211, "EXPORT", "CVTRACK", "", patch_window_id, 211, 2);
    } else {
        if (!changes_refused()) {
            set_soft_button_shifted(204, "CHOOSE", "CUR HEAD", "", patch_window_id, 204, 514);
            // CREATE TEST SHOW only while the patch is next to empty.
            if (patched_head_count < 2) set_soft_button_shifted(206, "CREATE", "TEST SHOW", "", patch_window_id, 206, 2);
            else set_soft_button_shifted(206, "", "", "", patch_window_id, 206, 0);
            set_soft_button_shifted(208, "RENUM", "HEAD NOS", "", patch_window_id, 208, 770);
            set_soft_button_shifted(209, "COPY", "HEAD PRG", "", patch_window_id, 209, 770);
            set_soft_button_shifted(210, "ADD", "VDIM", "", patch_window_id, 210, 514);
        }
        set_soft_button_shifted(211, "REMOVE", "VDIM", "", patch_window_id, 211, 2);
    }
    for (int id = 212; id < 220; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    set_soft_button(400, "Next Uni", "", "", patch_window_id, 400, 2);
    set_soft_button_shifted(400, "Prev Uni", "", "", patch_window_id, 400, 2);
    set_soft_button(401, view == patch_view_channels ? "" : "All/Sel/Uni", "", "", patch_window_id, 401,
                    view == patch_view_channels ? 0 : 2);
    for (int id : {402, 406, 407}) set_soft_button(id, "On / Off", "", "", patch_window_id, id, 2);
    for (int id : {403, 404, 405}) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    for (int id = 400; id < 420; ++id) attach_encoder(id, patch_window_id, id);
    update_patch_encoder_legends();
    soft_button_owner_window = patch_window_id;
}

// Writes the text beside the encoders from the current state and changes none of it, so it can be
// called after any change. Code that alters the filter, test level, Vis patch mode or auto
// palettes has to call it, or the old text stays.
void update_patch_encoder_legends() {
    const uint16_t view = current_patch_view();
    if (view == patch_view_vis) return update_patch_vis_legends();
    // Simple console mode: 404-407 are the Vis view's, over the head items.
    if (patch_simple_mode()) update_patch_vis_legends();
    const bool channels = view == patch_view_channels;
    char universe[16];
    // Shown counting from 1, so a stored 0 reads "1".
    std::snprintf(universe, sizeof universe, "%i", patch_shared.filter_universe + 1);
    const uint16_t u = patch_shared.filter_universe;
    // The index is checked before the name table is read; a universe beyond the table simply has
    // no name.
    const char* universe_name = u < max_universes ? settings_record_state.universe_names[u] : "";
    // The Channels view always names its universe, since it has no filter. The lists name it only
    // when filtering by it, show nothing for Selected, and otherwise say All.
    if (channels || patch_shared.universe_filter)
        set_encoder_legend(400, "Universe", universe, universe_name, patch_window_id, 400, 2, 0);
    else if (patch_state.selected_only)
        set_encoder_legend(400, "", "", "", patch_window_id, 400, 2, 0);
    else
        set_encoder_legend(400, "Universe", "All", "", patch_window_id, 400, 2, 0);
    const char* filter = patch_state.selected_only ? "Selected" : patch_shared.universe_filter ? "Universe" : "All";
    set_encoder_legend(401, channels ? "" : "View", channels ? "" : filter, "", patch_window_id, 401, 2, 0);
    char level[16];
    // The level runs from 0 to 255 and the division rounds down: 128 shows as 50%, 254 as 99%, and
    // only 255 as 100%.
    std::snprintf(level, sizeof level, "%i%%", patch_test_level * 100 / 255);
    const bool testing = channels ? patch_test_state.channel_test : patch_test_state.head_test;
    set_encoder_legend(402, channels ? "Chan Test" : "Head Test", testing ? "On" : "Off", level,
                       patch_window_id, 402, 2, 0);
    set_encoder_legend(403, "Test", "Cursor", channels ? "Chan" : "Head", patch_window_id, 403, 2, 0);
    // Returns before 405-407 are written, so the Vis legends set at the top remain on them.
    if (patch_simple_mode()) return;
    set_encoder_legend(405, "Scroll", "Window", "", patch_window_id, 405, 2, 0);
    const char* link = vis_patch_mode == 1 ? "Cap Sel" : vis_patch_mode == 2 ? "Wyg norep" : vis_patch_mode == 4 ? "Cap Patch" : "Off";
    set_encoder_legend(406, "Vis", "Patch", link, patch_window_id, 406, 2, 0);
    const uint16_t autos = patch_window_options.auto_palettes;
    // Bit 1 stands for all palettes and wins over the others. Group and Pos together are 2 + 8 =
    // 10, which has no bit 1 and reads "User".
    set_encoder_legend(407, "Auto", "Palette", autos == 0 ? "Off" : (autos & 1) ? "All" : "User", patch_window_id,
                       407, 2, 0);
}

// Carries out a button press. The refusals come first, ahead of the Vis view's share, so they hold
// for 204-210 in that view as well. The result is 0 for a refused or unknown button.
int patch_item_command(int button) {
    const uint16_t view = current_patch_view();
    const bool shift = shift_held();
    // Leaves 205-207 and 211, the four buttons that the simple layout labels.
    if (patch_simple_mode() && ((button >= 200 && button <= 204) || (button >= 208 && button <= 210))) {
        post_command_line_message("Button disabled.  Check Setup, View Settings, Advanced Settings", true);
        return 0;
    }
    // The slave rule of the title and the labels: only a slave that follows a master refuses.
    if (button >= 204 && button <= 210 && !not_following_master()) {
        post_command_line_message("Change of patch data not allowed in slave mode", true);
        return 0;
    }
    if (button >= 204 && button <= 210 && !recording_allowed()) {
        post_command_line_message("Change of patch data not allowed - recording disabled", true);
        return 0;
    }
    // 200-203 are left out, so the buttons that change the view still reach the switch below and
    // the Vis view can be left.
    if (view == patch_view_vis && ((button >= 204 && button <= 211) || (button >= 400 && button <= 407)))
        return patch_vis_command(button, shift);
    switch (button) {
    case 200: set_patch_view(patch_view_heads, false); return 1;
    case 201: set_patch_view(patch_view_channels, false); return 1;
    case 202:
        // SHIFT adds the icon assignment to the press but does not replace it: the DMX view opens
        // either way.
        if (shift && auto_assign_all_icons()) post_command_line_message("Auto generated icons", false);
        set_patch_view(patch_view_dmx, false);
        return 1;
    case 203: set_patch_view(patch_view_vis, false); return 1;
    case 204: return shift ? patch_rechoose_cursor_head() : patch_choose_head_type();
    case 205: return patch_choose_head_kind(shift);
    case 207: return patch_edit_head(shift);
    // The same limit as for the CREATE TEST SHOW face. With two or more heads patched, SHIFT makes
    // no difference and the press patches as usual.
    case 206: return shift && patched_head_count < 2 ? patch_test_show() : patch_it();
    case 208:
        if (view == patch_view_channels) {
            post_window_message(curve_editor_window, message_command, command_open, 0);
            return 1;
        }
        return shift ? patch_choose_renumbering() : patch_choose_auto_groups();
    case 209:
        if (view != patch_view_channels) return patch_clone_heads(shift);
        return shift ? check_patch() : patch_import_heads(true);
    case 210:
        if (view == patch_view_channels) return patch_import_heads(false);
        return shift ? patch_change_vdims(true) : patch_morph_heads();
    case 211:
        if (view == patch_view_channels) return shift ? patch_export_tracking() : patch_export_heads();
        return shift ? patch_change_vdims(false) : patch_choose_sort();
    case 400: return step_universe(view, shift);
    case 401:
        if (view == patch_view_channels) return 0;
        // All, then Selected, then Universe, then All again.
        if (patch_state.selected_only) {
            patch_state.selected_only = false;
            patch_shared.universe_filter = true;
        } else if (patch_shared.universe_filter) {
            patch_shared.universe_filter = false;
        } else {
            patch_state.selected_only = true;
        }
        update_patch_encoder_legends();
        mark_window_dirty(patch_window_id);
        return 1;
    case 402: return toggle_patch_test(view);
    case 403:
        // SET on the chosen cells with the typed text.
        command_mode |= mode_set;
        // Stands in for the Enter key, using the same press flag and code 13 that windowProc looks
        // for, with SET mode on for the length of this call.
        apply_command_to_selection(patch_window_id, window_key_press | 13);
        // Takes away the SET bit alone, so the next command does not start in SET mode and other
        // mode bits are kept.
        command_mode &= uint16_t(~mode_set);
        mark_window_dirty(patch_window_id);
        return 1;
    case 405: window_move_rows(patch_window_id, 0); return 1;
    case 406: {
        static const SelectChoice choices[] = {{0, "Vis Patch Off"}, {1, "Capture Sel"}, {4, "Capture Patch"},
                                               {2, "Wyg Patch norep"}};
        // Notes which question the dialog asks. The choice numbers are the vis_patch_mode values
        // that the legend of encoder 406 reads, which is why they are not in counting order.
        patch_state.pending = pending_vis_patch;
        open_select_dialog(patch_window_id, "Select Vis patch/select", choices, 4, 0, nullptr, nullptr);
        return 1;
    }
    case 407: {
        // The automatic palettes that new heads get, one bit each.
        static const SelectChoice choices[] = {{1, "All"},    {2, "Group"},  {4, "Int"},     {8, "Pos"},
                                               {16, "Col"},   {32, "Gobo"},  {64, "Rot"},    {128, "Shut"},
                                               {256, "Iris"}, {512, "Zoom"}};
        patch_state.pending = pending_auto_palettes;
        // The dialog gets a working copy, so the options are not altered directly while choices
        // are made. The copy is in patch_state because a local variable would be gone once this
        // function returns.
        patch_state.auto_palette_bits = patch_window_options.auto_palettes;
        open_select_dialog(patch_window_id, "Select auto palettes", choices, 10, 0, &patch_state.auto_palette_bits, nullptr);
        return 1;
    }
    default: return 0;
    }
}

// Handles a turn, with steps negative for one direction and positive for the other. Without a
// window or without movement nothing happens and the result is 0.
int patch_encoder_turned(int encoder) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, patch_window_id);
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || steps == 0) return 0;
    if ((w->view & 0xff) == patch_view_vis) return patch_vis_encoder_turned(encoder, steps, shift_held());
    // Simple console mode moves the head items with 404-407 as the Vis view does.
    if (encoder >= 404 && encoder <= 407 && patch_simple_mode()) {
        // The legends are refreshed and the window redrawn whatever the Vis handler returns; its
        // result is then passed on.
        const int moved = patch_vis_encoder_turned(encoder, steps, shift_held());
        update_patch_encoder_legends();
        mark_window_dirty(patch_window_id);
        return moved;
    }
    switch (encoder) {
    case 400: {
        // Channels view: one universe up or down per turn, the cursor on its first channel.
        if ((w->view & 0xff) != patch_view_channels || w->columns == 0) return 0;
        const int32_t universes = int32_t(patch_channel_count() / 512);
        // Only the direction counts: a quick turn of 5 steps from universe index 2 goes to 3, not
        // 7. The start is the cursor's universe, as in step_universe.
        int32_t u = int32_t(w->cursor / w->columns / 512) + (steps > 0 ? 1 : -1);
        // Kept within the patch: with 8 universes, 8 becomes 7 and -1 becomes 0.
        u = u < 0 ? 0 : u >= universes ? universes - 1 : u;
        if (u < 0) return 0;
        patch_shared.filter_universe = uint16_t(u);
        window_scroll_to(patch_window_id, uint32_t(u) * 512 * w->columns);
        update_patch_encoder_legends();
        mark_window_dirty(patch_window_id);
        return 1;
    }
    case 402: {
        // Worked out as a signed number, because the stored level is unsigned and would wrap below
        // zero. Level 3 turned by -5 gives -2, which is stored as 0.
        const int32_t level = int32_t(patch_test_level) + steps;
        patch_test_level = uint16_t(level < 0 ? 0 : level > 255 ? 255 : level);
        // Must follow the assignment, so that the refresh works with the new level.
        refresh_channel_test_levels();
        update_patch_encoder_legends();
        return 1;
    }
    case 405: {
        // Scrolls by whole rows and uses a signed 64-bit value so that going above the top can be
        // seen. With 4 columns, first item 40 is row 10; a turn of -12 gives -2 and so row 0. The
        // lower end is left to keep_scroll_in_range.
        const int64_t first = int64_t(w->first_item / (w->columns ? w->columns : 1)) + steps;
        w->first_item = uint32_t(first < 0 ? 0 : first) * w->columns;
        keep_scroll_in_range(patch_window_id);
        mark_window_dirty(patch_window_id);
        return 1;
    }
    case 406:
        // Channels view: up steps off, capture selection, Wyg patch; down steps back, and from off
        // to the capture patch, which the visualiser link then exchanges.
        if ((w->view & 0xff) != patch_view_channels) return 0;
        // Up goes 0, 1, 2 and back to 0; from 4, the capture patch, it also goes to 0.
        if (steps > 0) vis_patch_mode = vis_patch_mode == 0 ? 1 : vis_patch_mode == 1 ? 2 : 0;
        else {
            vis_patch_mode = vis_patch_mode == 0 || vis_patch_mode > 4 ? 4 : uint16_t(vis_patch_mode - 1);
            // The patch is requested only when a downward turn arrives at mode 4.
            if (vis_patch_mode == 4) capture_request_patch();
        }
        update_patch_encoder_legends();
        return 1;
    case 407:
        // Channels view: any turn switches the auto palettes between off and all.
        if ((w->view & 0xff) != patch_view_channels) return 0;
        // A choice of single palettes counts as on and is not remembered: 10 becomes 0, and the
        // next turn gives 1, which is All.
        patch_window_options.auto_palettes = patch_window_options.auto_palettes ? 0 : 1;
        update_patch_encoder_legends();
        return 1;
    default: return 0;
    }
}
