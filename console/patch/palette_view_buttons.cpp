/*
 * Turns the window's keys, soft buttons, encoder turns and timer ticks into work on the palette
 * that palette_id names in the shared PaletteViewState. palette_view_window_proc sorts the
 * messages and hands them to the button, encoder, Enter and capture functions. capture_state joins
 * steps that arrive as separate messages: loading goes from the options dialog to the file
 * chooser, perhaps on to a head list, and then to run_import, while a capture waits for timer
 * ticks. Answers and values travel in the command line, so a step that needs the text must read it
 * before clearing it.
 */
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/files/show_import.h"
#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QFileInfo>

#include "core/services/data_paths.h"
#include "console/patch/palette_view.h"
#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int enter_key = 13;
// Set in Palette::flags for a tracking palette; bits 12 to 15 then hold the tracker number less
// one.
constexpr uint16_t tracker_flag = 0x2;
constexpr uint32_t attr_pan = 4, attr_tilt = 5;
constexpr int capture_timer_ms = 10;
// The output has settled once it stayed unchanged this long (a third of a second).
constexpr double settle_ticks = 11.1111;
// Bits of load_options tested by name; they must match the Merge and Sel heads entries of
// load_choices.
constexpr uint32_t load_merge = 0x1, load_selected_heads = 0x8000;
// The ticks the load dialog opens with: 0x4000 + 0x1000 + 0x80 + 0x40 + 0x20 + 0x1, so All heads,
// Expand Head Type, Beam, Colour, Pos and Merge. Int (0x10) starts unticked.
constexpr uint32_t load_preset = 0x50E1;

PaletteViewState& st() { return palette_view_state(); }

// The address of the table's pointer, which the functions that change entries take. There are two
// kinds of null: no slot for the id, and a slot holding null, which is an empty palette.
Palette** current_slot() { return palette_slot(st().palette_id); }
Palette* current_palette() {
    Palette** s = current_slot();
    return s ? *s : nullptr;
}

void button(int window, int id, const char* line1, const char* line2, int style) {
    set_soft_button(id, line1, line2, "", window, id, style);
}

// The number is the bit a choice has in load_options. run_import reads 0x1 and the four type bits
// 0x10 to 0x80, chosen_file reads 0x8000. load_groups has one number per entry in this order, so
// the two tables must be changed together.
const SelectChoice load_choices[19] = {
    {0x1, "Merge"},   {0x2, "Add"},       {0x4, ""},           {0x8, "Group"},     {0x10, "Int"},
    {0x20, "Pos"},    {0x40, "Colour"},   {0x80, "Beam"},      {0x100, ""},        {0x200, ""},
    {0x400, "Match All"}, {0x800, "Match Hd No"}, {0x1000, "Expand Head Type"}, {0x2000, ""},
    {0x4000, "All heads"}, {0x8000, "Sel heads"}, {0, ""}, {0, ""}, {0, ""}};
// The ticks of the "Select heads to import" dialog, one bit per listed head type.
std::vector<uint32_t> import_head_bits;

// Related choices share a number: Merge and Add have 1, the two Match entries and Expand Head Type
// 5, All heads and Sel heads 6. Entries without a text have 0.
const int8_t load_groups[19] = {1, 1, 0, 2, 3, 4, 7, 8, 0, 0, 5, 5, 5, 0, 6, 6, 0, 0, 0};

uint64_t type_mask() { return palette_type_attributes(palette_type_of(st().palette_id)); }

// Grabs the output of the palette type's attributes and records the palette.
void grab_and_record() {
    // The same mask goes to both calls, so what is recorded is limited to the attributes that were
    // grabbed.
    grab_output_into_programmer(type_mask(), 0);
    record_palette_entry(palette_reference(st().palette_id), type_mask(), selected_head_list.first == nullptr);
}

// Timer and state go together: with the state alone reset, the timer would go on ticking for
// nothing.
void stop_capture(int window) {
    stop_window_timer(window);
    st().capture_state = capture_idle;
}

void capture_message(const char* prefix) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %i", prefix, int(st().palette_id & 0xfff));
    set_command_line_text(text);
}

// Runs on the first timer tick after CAPTURE and stops the timer at once, so one press gives one
// recording. Whether the palette is empty is tested here again, because it may have been filled,
// or PREV or NEXT pressed, since the button was handled.
int single_capture(int window) {
    stop_capture(window);
    if (current_palette()) {
        show_message("Palette not empty", true);
        return 1;
    }
    capture_message("Cap");
    grab_and_record();
    set_command_line_text("");
    mark_window_dirty(window);
    if (palette_record_message[0]) show_message(palette_record_message, false);
    return 1;
}

// Each tick grabs the output, and a grab that reports a change restarts the wait. With the last
// change at tick 1000 the test still fails at 1011 and holds at 1012, when the palette is
// recorded. A last_change_tick of 0 means that nothing waits to be recorded.
int auto_capture_tick(int window) {
    PaletteViewState& s = st();
    if (grab_output_into_programmer(type_mask(), 0)) s.last_change_tick = int32_t(engine::engine_tick.load());
    if (s.last_change_tick && double(engine::engine_tick.load()) > s.last_change_tick + settle_ticks) {
        if (current_palette()) {
            // The search works on a copy, so palette_id stays as it was when no number is free.
            uint16_t id = s.palette_id;
            if (!find_free_palette_slot(id)) {
                stop_capture(window);
                show_message("No free palettes", true);
                return 0;
            }
            s.palette_id = id;
        }
        capture_message("Cap");
        record_palette_entry(palette_reference(s.palette_id), type_mask(), selected_head_list.first == nullptr);
        set_command_line_text("");
        // Without this the same settled output would be recorded again on the next tick, into
        // another free palette.
        s.last_change_tick = 0;
        mark_data_windows_dirty();
        if (palette_record_message[0]) show_message(palette_record_message, false);
    }
    return 1;
}

// Works as a toggle: a tracking palette is cleared without a look at the command line, any other
// takes the typed number. Typing 3 stores 2 in bits 12 to 15 and sets the flag, which adds 0x2002
// to the lower flag bits; clearing removes both parts.
void set_tracker(int window) {
    Palette* p = current_palette();
    if (!p) return;
    if (p->flags & tracker_flag) {
        p->flags = uint16_t(p->flags & ~(tracker_flag | 0xf000));
        show_message("Cleared Tracker option", false);
    } else {
        const int n = palette_tracker_number(command_line_text);
        p->flags = uint16_t((p->flags & 0x0fff) | uint16_t((n - 1) << 12) | tracker_flag);
        char text[40];
        std::snprintf(text, sizeof text, "Set palette to Tracker %i", n);
        show_message(text, false);
    }
    palette_changed(st().palette_id);
    // The engine learns which palettes now track.
    post_palette_list_to_engine();
    mark_window_dirty(window);
}

// A row is flipped once, and only when its first cell is among the chosen cells; cells of other
// columns are passed over. The levels change while each entry's reference is handed back as it
// was.
void flip_rows(int window) {
    Palette** slot = current_slot();
    if (!slot || !*slot) return;
    uint32_t item = 0;
    for (uint32_t n = 0; window_item_range(window, &item, n); ++n) {
        if (item % palette_view_state().columns != 0) continue;
        const uint32_t head = palette_view_seek_row(item / palette_view_state().columns);
        if (!head || !*slot) continue;
        // coarse_channel_of gives an offset from the head's first channel, or no_channel_index
        // when the type lacks the attribute. For a head at 101 and an offset of 2, the channel is
        // 103.
        const Personality* p = channel_slot_table[head].personality;
        if (p->coarse_channel_of[attr_pan] != no_channel_index) {
            const uint32_t pan = head + p->coarse_channel_of[attr_pan];
            if (const PaletteEntry* e = find_palette_entry(*slot, pan))
                set_palette_entry(pan, palette_flipped_pan(e->level, p->pan_range), e->reference, slot);
        }
        if (p->coarse_channel_of[attr_tilt] != no_channel_index) {
            // Tilt is mirrored about the middle of its range, 100 becoming 155. Together with half
            // a turn of pan, the head points the same way from the other side.
            const uint32_t tilt = head + p->coarse_channel_of[attr_tilt];
            if (const PaletteEntry* e = find_palette_entry(*slot, tilt))
                set_palette_entry(tilt, uint8_t(255 - e->level), e->reference, slot);
        }
        update_palette_references(*slot, st().palette_id);
        palette_changed(st().palette_id);
        mark_window_dirty(window);
    }
}

// The palette's entries lose their references; announced when it had any.
void unlink_palette(uint16_t id) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return;
    // Has to be found out before the references are cleared; afterwards a linked palette looks
    // like an unlinked one.
    bool linked = false;
    for (uint32_t i = 0; i < (*slot)->entry_count && !linked; ++i) linked = (*slot)->entries[i].reference != 0;
    clear_references_in_palette(id);
    if (linked) palette_changed(id);
}

// The import takes its settings from globals, so they are filled in before the call. The mask 0xf0
// keeps the Int, Pos, Colour and Beam bits: the preset 0x50E1 leaves 0xE0, the types without Int.
// load_options is cleared whether or not the import succeeded.
void run_import(const char* path, uint32_t extra_options) {
    PaletteViewState& s = st();
    import_options = import_palettes | import_merge_heads | ((s.load_options & load_merge) ? import_merge_palettes : 0) |
                     extra_options;
    palette_load_options = s.load_options & 0xf0;
    if (import_show_items(data_path_utf8(path))) show_message("Loaded palettes from show", false);
    s.load_options = 0;
    mark_all_windows_dirty();
}

void chosen_file(int window) {
    PaletteViewState& s = st();
    s.capture_state = capture_idle;
    // A copy, because the next line clears the text the path stands in.
    const std::string chosen = command_line_text;
    set_command_line_text("");
    if (!take_palette_import_path(chosen.c_str())) {
        s.load_options = 0;
        return;
    }
    // Sel heads needs one more step: the show file's heads are listed in a dialog and the import
    // waits in capture_choosing_heads for the next Enter. Otherwise it runs at once.
    if (s.load_options & load_selected_heads) {
        if (check_show_universe_count(data_path_utf8(s.import_path), true) && !show_file_head_list.empty()) {
            begin_select_choices();
            for (size_t i = 0; i < show_file_head_list.size(); ++i)
                add_select_choice(show_file_head_list[i].text, uint32_t(i), 0);
            for (ImportHeadEntry& e : show_file_head_list) e.flags = 0;
            // One bit per head, rounded up to whole words: 33 heads take 2. The dialog gets a
            // pointer into this vector and outlasts this function, so the vector must not be
            // resized before the answer has come.
            import_head_bits.assign((show_file_head_list.size() + 31) / 32, 0);
            s.capture_state = capture_choosing_heads;
            open_select_dialog_current(window, "Select heads to import", import_head_bits.data());
        } else {
            show_message("No heads from current show in import show file", true);
        }
        return;
    }
    run_import(s.import_path, 0);
}

// What Enter does depends on capture_state: when idle it applies the command to the chosen cells,
// otherwise it takes the open load or capture a step further. During an auto capture it does
// nothing.
int palette_view_enter(int window, int parameter) {
    PaletteViewState& s = st();
    switch (s.capture_state) {
    case capture_idle:
        // A bare Enter counts as SET; a command mode that is already active is kept.
        if (!command_mode_active()) command_mode |= mode_set;
        apply_command_to_selection(window, uint32_t(parameter));
        mark_window_dirty(window);
        return 1;
    case capture_load_options:
        close_select_dialog();
        // Y in upper or lower case goes on to the file chooser, anything else ends the load. The
        // state changes before the chooser opens, because the chosen path comes back through this
        // function.
        if (strcasecmp(command_line_text, "Y") != 0) {
            s.capture_state = capture_idle;
            clear_message();
            return 1;
        }
        s.capture_state = capture_choosing_file;
        clear_message();
        set_command_line_text("");
        if (auto open = window_hooks().open_file_chooser) open(window, show_dir_path(), ".s", 16);
        return 1;
    case capture_choosing_file: chosen_file(window); return 1;
    case capture_choosing_heads:
        s.capture_state = capture_idle;
        set_command_line_text("");
        // The heads left unticked stay out of the import.
        for (size_t i = 0; i < show_file_head_list.size(); ++i)
            if (i / 32 < import_head_bits.size() && (import_head_bits[i / 32] >> (i % 32)) & 1)
                show_file_head_list[i].flags |= 1;
        run_import(s.import_path, import_selected_heads);
        return 1;
    case capture_single:
        s.capture_state = capture_idle;
        if (strcasecmp(command_line_text, "Y") != 0) return 1;
        if (current_palette()) {
            show_message("Palette not empty", true);
            return 1;
        }
        set_command_line_text("");
        grab_and_record();
        mark_window_dirty(window);
        return 1;
    default: return 1;
    }
}

}  // namespace

// strtol stops at the first character that does not fit a number, so "7x" gives 7. "0", "12",
// "abc" and a null pointer give 1.
int palette_tracker_number(const char* typed) {
    char* end = nullptr;
    const long n = typed ? std::strtol(typed, &end, 10) : 0;
    return n >= 1 && n <= 10 ? int(n) : 1;
}

// 45900 is 180 * 255, so step is half a turn in value steps. For 540 degrees it is 85: 100 becomes
// 185 and 200 becomes 115. Values up to 128 go up and higher ones down, which keeps the result
// within a byte for ranges of 360 degrees or more.
uint8_t palette_flipped_pan(uint8_t value, uint16_t pan_range) {
    const int step = 45900 / (pan_range ? pan_range : 540);
    return uint8_t((value <= 128 ? value + step : value - step) & 0xff);
}

bool take_palette_import_path(const char* chosen) {
    PaletteViewState& s = st();
    // Emptied first, so that a refused path does not leave the previous one behind.
    s.import_path[0] = 0;
    // The terminating zero needs a place too: of the 160 bytes, 159 are left for the path.
    if (!chosen || std::strlen(chosen) >= sizeof s.import_path) {
        show_message("Show file path too long", true);
        return false;
    }
    // Only a file that lies in the data folder, as the chooser offers them.
    const QString root = QFileInfo(data_path(QString())).canonicalFilePath();
    const QFileInfo file(QString::fromUtf8(data_path_from_utf8(QByteArray(chosen))));
    const QString real = file.canonicalFilePath();
    // canonicalFilePath resolves links and ".." and is empty for a file that does not exist, so
    // real locations are compared. The slash after the root keeps out a neighbouring folder such
    // as data2 beside data.
    if (root.isEmpty() || real.isEmpty() || !file.isFile() || !real.startsWith(root + QLatin1Char('/'))) {
        show_message("Show file must be in the data folder", true);
        return false;
    }
    // Kept as it was chosen and not in canonical form, because data_path_utf8 is applied to it
    // before each use.
    std::memcpy(s.import_path, chosen, std::strlen(chosen) + 1);
    return true;
}

// The faces have to match what palette_view_button does for the same ids, so change both together.
// Style 3 marks the view in use.
void palette_view_soft_buttons(int window) {
    const PaletteViewState& s = st();
    const bool has = current_palette() != nullptr;
    button(window, 200, "VIEW", "VALS", s.view == palette_view_values ? 3 : 2);
    button(window, 201, "VIEW", "RAW", s.view == palette_view_raw ? 3 : 2);
    button(window, 202, "VIEW", "USED", s.view == palette_view_used ? 3 : 2);
    button(window, 203, "", "", 0);
    button(window, 204, "LOAD", "PALETTES", 2);
    button(window, 205, "UNLINK", "PALETTE", has ? 2 : 0);
    set_soft_button_shifted(205, "UNLINK", "ALL PALETTE", "", window, 205, 2);
    // The same order of tests as case 206 of palette_view_button: a running auto capture, then an
    // existing palette, then an empty one.
    if (s.capture_state == capture_auto) {
        button(window, 206, "STOP", "CAPTURE", 2);
    } else if (has) {
        button(window, 206, (current_palette()->flags & tracker_flag) ? "UNSET" : "SET", "TRACKER", 2);
    } else {
        button(window, 206, "CAPTURE", "PALETTE", 2);
        set_soft_button_shifted(206, "AUTO", "CAPTURE", "", window, 206, 2);
    }
    button(window, 207, "PREV", "PALETTE", 0x202);
    button(window, 208, "NEXT", "PALETTE", 0x102);
    button(window, 209, "CLOSE", "WINDOW", 0x302);
    button(window, 210, "EXPAND", "PALETTE", has ? 2 : 0);
    set_soft_button_shifted(210, "EXPAND", "ALL PALETTE", "", window, 210, 2);
    // The face follows palette_view_remove_item: in the three head columns the whole head goes,
    // elsewhere one attribute.
    if (soft_button_in_window(211, window)) {
        const ConsoleWindow* w = console_window(window);
        const bool head_column = w && (w->cursor % palette_view_state().columns) < palette_view_head_columns;
        if (s.view == palette_view_values) button(window, 211, "REMOVE", head_column ? "HEAD" : "ATTR", has ? 0x202 : 0x200);
        else button(window, 211, "", "", has ? 0x202 : 0x200);
    }
    for (int id = 212; id < 220; ++id) button(window, id, "", "", 0);
    // All 20 encoders are set, so no legend of another window lingers. Encoder 404 is attached
    // before its legend is drawn, since palette_view_encoder_legend returns early when another
    // window owns it.
    for (int id = encoder_first_id; id < encoder_first_id + 20; ++id) {
        if (id == 403) {
            set_encoder_legend(id, "FLIP", "", "", window, id, 2, 0);
            set_soft_button(id, "Flip", "", "", window, id, 2);
            attach_encoder(id, window, id);
        } else if (id == 404) {
            attach_encoder(id, window, id);
            palette_view_encoder_legend(window);
        } else {
            set_soft_button(id, "", "", "", window, id, 0);
            set_encoder_legend(id, "", "", "", window, id, 0, 0);
        }
    }
    soft_button_owner_window = window;
}

// Cases that break go on to the redraw of the window and the button faces at the end; those that
// return skip it.
int palette_view_button(int window, int id) {
    PaletteViewState& s = st();
    const bool shift = shift_held();
    switch (id) {
    case 200:
    case 201:
    case 202:
        palette_view_set_view(window, id == 200 ? palette_view_values : id == 201 ? palette_view_raw : palette_view_used);
        break;
    case 204:
        // Set before the dialog opens, so that its answer reaches the matching case of
        // palette_view_enter. The dialog is given the address of load_options, which therefore has
        // to hold the preset by then.
        s.capture_state = capture_load_options;
        s.load_options = load_preset;
        open_select_dialog(window, "Load palettes", load_choices, 19, 0, &s.load_options, load_groups);
        return 1;
    case 205:
        if (shift) {
            const int type = palette_type_of(s.palette_id);
            for (uint16_t n = 1; n <= palette_last_number; ++n) unlink_palette(palette_id(type, n));
        } else {
            unlink_palette(s.palette_id);
        }
        mark_data_windows_dirty();
        break;
    case 206:
        if (s.capture_state == capture_auto) {
            stop_capture(window);
            show_message("Stopped auto palette capture", false);
            break;
        }
        if (current_palette()) {
            set_tracker(window);
            break;
        }
        if (shift) {
            s.capture_state = capture_auto;
            show_message("Started auto palette capture", false);
        } else {
            s.capture_state = capture_single;
        }
        // Nothing is captured here: a tick finds capture_state set and runs the matching capture
        // function.
        start_window_timer(window, capture_timer_ms);
        break;
    case 207:
        // The low 12 bits stay between 1 and palette_last_number, so stepping cannot reach the
        // type bits above them: PREV leaves 0x3001 as it is.
        if ((s.palette_id & 0xfff) > 1) --s.palette_id;
        break;
    case 208:
        if ((s.palette_id & 0xfff) < palette_last_number) ++s.palette_id;
        break;
    case 209: post_window_message(window, message_close); return 1;
    case 210:
        if (shift) {
            expand_all_palettes();
            show_message("Expanded all palettes in all Cues", false);
        } else if (current_palette()) {
            expand_palette_into_all_cues(palette_reference(s.palette_id));
            show_message("Expanded palette in all Cues", false);
        }
        mark_all_windows_dirty();
        break;
    case 211:
        // The mode must be set before the command is applied, as it decides what happens to the
        // chosen cells.
        command_mode |= mode_remove;
        apply_command_to_selection(window, uint32_t(window_key_press));
        break;
    case 403: flip_rows(window); return 1;
    default: return 1;
    }
    mark_window_dirty(window);
    palette_view_soft_buttons(window);
    return 1;
}

// Borrows the command line to hand the steps to palette_view_set_item. With relative set the text
// is added to a cell's level, so 3 steps turn 100 into 103. Both are reset afterwards, or the next
// typed value would count as a step.
void palette_view_encoder(int window, int encoder) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, window);
    if (encoder != 404 || !steps) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    PaletteViewState& s = st();
    s.relative = 1;
    uint32_t item = 0;
    for (uint32_t n = 0; window_item_range(window, &item, n); ++n) palette_view_set_item(window, item);
    s.relative = 0;
    set_command_line_text("");
    clear_message();
    mark_window_dirty(window);
}

int palette_view_window_proc(int window, int message, uint16_t code, int parameter) {
    PaletteViewState& s = st();
    if (message == message_focus) {
        palette_view_soft_buttons(window);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The parameter carries the key in its low 16 bits along with a press flag, so key
        // releases do nothing.
        if ((parameter & window_key_press) && (parameter & 0xffff) == enter_key) palette_view_enter(window, parameter);
        break;
    case command_soft_button: palette_view_button(window, parameter); break;
    case command_encoder: palette_view_encoder(window, parameter); break;
    case command_cursor_moved: palette_view_encoder_legend(window); break;
    case command_cancel:
        // Clearing last_change_tick drops a change that was still waiting to settle.
        if (s.capture_state == capture_auto) {
            stop_capture(window);
            s.last_change_tick = 0;
            mark_data_windows_dirty();
        }
        break;
    // One timer serves both captures and capture_state tells them apart. The 0 that
    // auto_capture_tick gives when no palette is free is passed on as the result.
    case command_window_timer:
        if (s.capture_state == capture_auto) return auto_capture_tick(window);
        if (s.capture_state == capture_single) return single_capture(window);
        break;
    default: break;
    }
    return 1;
}
