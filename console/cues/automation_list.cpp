/*
 * Shows the show's automations as a grid of cells and lets the user edit, copy and remove them
 * there. A cell number carries both row and column, the row being an entry's position in the
 * linked automation_list. The meaning of columns 1 to 3 depends on the entry's source and that of
 * columns 5 and 6 on its action, so drawing, prompting and storing each branch on the same two
 * values and must stay in step. A typed value arrives through command_line_text. Lookups by row
 * share a remembered position in the macro window's state, which a removal here clears.
 */
#include "console/cues/automation_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/macro_window.h"
#include "console/patch/patch_vis.h"
#include "core/files/small_show_records.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/net/item_sync.h"
#include "core/remote/automations.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/input/formatting_settings.h"
#include "core/show/page_table.h"
#include "core/programmer/time_format.h"
#include "core/show/keypad_parse.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_messages.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/exec_item_cells.h"
#include "console/cues/execute_window.h"

namespace {

// These values sit in the low four bits of Automation::trigger. Sources of the table below that
// have no parameter columns, such as Startup, get no name here and fall to the default branches.
enum Source : uint16_t {
    src_scheduled = 1, src_midi_note = 2, src_timecode = 4, src_remote = 5, src_dmx = 6, src_serial = 7,
    src_scene_setter = 11, src_osc = 12, src_tracker = 13,
};
// Names just the DMX types that change how p3 is shown or stored: as a plain level, or as the
// first level of a range.
enum DmxType : uint32_t { dmx_threshold = 1, dmx_8_ranges = 4, dmx_16_ranges = 5 };

const SelectChoice sources[14] = {
    {0, "None"},      {1, "Scheduled"},  {2, "MIDI note"},  {3, "MIDI sysex"},   {4, "Timecode"},
    {5, "Remote"},    {6, "DMX input"},  {7, "Serial port"}, {8, "Startup"},      {9, "Shutdown"},
    {10, "Power fail"}, {11, "Scene Setter"}, {12, "OSC Message"}, {13, "Tracker"},
};
// Values are neither contiguous nor in rising order (50 to 53 stand before 30), so a row must be
// found by its value and not by its index. The two blank rows at the end repeat value 0.
const SelectChoice actions[36] = {
    {0, "None"},           {1, "PB a,r,level"},    {2, "PB level"},        {3, "PB activate"},
    {4, "PB release"},     {5, "PB act full"},     {6, "PB go"},           {7, "PB pause"},
    {8, "PB ffwd"},        {9, "PB fbck"},         {10, "PB jump"},        {11, "PB tap to time"},
    {12, "PB go cue id = level"}, {20, "Stack activate"}, {21, "Stack release"}, {22, "Stack level"},
    {23, "Stack toggle"},  {24, "Stack random"},   {25, "Cue activate"},   {26, "Cue release"},
    {27, "Cue level"},     {28, "Cue toggle"},     {50, "Exec activate"},  {51, "Exec release"},
    {52, "Exec level"},    {53, "Exec toggle"},    {30, "Run macro"},      {31, "Change layout"},
    {32, "Message"},       {40, "Change page"},    {41, "Chg pge rel main"}, {42, "Chg pge rel all"},
    {43, "Shutdown PC"},   {44, "Reboot PC"},      {0, ""},                {0, ""},
};
// Leaves out the two blank rows, so that neither the choice list nor the stepping in next_value
// reaches them.
constexpr int action_count = 34;
const SelectChoice midi_note_types[3] = {{0, "Note on"}, {1, "Note off"}, {2, "Note on+off"}};
const SelectChoice remote_types[3] = {{0, "On"}, {1, "Off"}, {2, "On and off"}};
const SelectChoice dmx_types[6] = {{0, "Level"}, {1, "Threshold"}, {2, "Rising"},
                                   {3, "Falling"}, {4, "8 Ranges"}, {5, "16 Ranges"}};
const SelectChoice scene_setter_types[3] = {{0, "Pressed"}, {1, "Released"}, {2, "Press and Rel"}};
const SelectChoice tracker_types[4] = {{0, "Inside"}, {1, "Outside"}, {2, "Enter"}, {3, "Exit"}};
// The value of each choice is the first level of its range, and that level is what p3 holds, not
// the range's number.
const SelectChoice ranges_8[8] = {
    {0, "Range 1 (0..31)"},     {32, "Range 2 (32..63)"},   {64, "Range 3 (64..95)"},   {96, "Range 4 (96..127)"},
    {128, "Range 5 (128..159)"}, {160, "Range 6 (160..195)"}, {196, "Range 7 (196..223)"}, {224, "Range 8 (224..255)"},
};
const SelectChoice ranges_16[16] = {
    {0, "Range 1 (0..15)"},       {16, "Range 2 (16..31)"},     {32, "Range 3 (32..47)"},
    {48, "Range 4 (48..63)"},     {64, "Range 5 (64..79)"},     {80, "Range 6 (80..95)"},
    {96, "Range 7 (96..113)"},    {114, "Range 8 (114..127)"},  {128, "Range 9 (128..143)"},
    {144, "Range 10 (144..159)"}, {160, "Range 11 (160..175)"}, {176, "Range 12 (176..191)"},
    {192, "Range 13(192..207)"},  {208, "Range 14 (208..223)"}, {224, "Range 15 (224..239)"},
    {240, "Range 16 (240..255)"},
};

struct TypeTable {
    const SelectChoice* table;
    int count;
    const char* prompt;
};
// The choice of a source's P1, null for sources without one.
TypeTable type_table(uint16_t source) {
    switch (source) {
    case src_midi_note: return {midi_note_types, 3, "Set MIDI note type"};
    case src_remote: return {remote_types, 3, "Set remote type"};
    case src_dmx: return {dmx_types, 6, "Set DMX in type"};
    case src_scene_setter: return {scene_setter_types, 3, "Set scene setter type"};
    case src_tracker: return {tracker_types, 4, "Set Tracker type"};
    default: return {nullptr, 0, nullptr};
    }
}

const char* name_of(const SelectChoice* table, int count, int32_t value) {
    return table[find_value_table_index(table, uint16_t(count), value)].text;
}

// The value after the current one, the last wrapping to the first.
int32_t next_value(const SelectChoice* table, int count, int32_t value) {
    for (int i = 0; i < count; ++i)
        if (table[i].value == value) return table[(i + 1) % count].value;
    return table[0].value;
}

// Masks off the higher bits of trigger, so the source has to be read through here and not from the
// field itself.
uint16_t source_of(const Automation& a) { return uint16_t(a.trigger & 0xf); }

bool playback_action(uint32_t f) { return (f >= 1 && f <= 8) || (f >= 10 && f <= 12); }
bool stack_action(uint32_t f) { return f >= 20 && f <= 24; }
bool cue_action(uint32_t f) { return f >= 25 && f <= 28; }
bool page_action(uint32_t f) { return f >= 40 && f <= 42; }
bool exec_action(uint32_t f) { return f >= 50 && f <= 53; }

// The range is tested before the table is indexed, so a stored number that is 0 or too large reads
// "No Stack", as does an empty slot.
void stack_text(char* out, size_t size, uint32_t n) {
    const CueStack* s = n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr;
    if (s) std::snprintf(out, size, "CS%u %s", n, s->name);
    else std::snprintf(out, size, "CS%u No Stack", n);
}

const char* const note_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Writes nothing for a column the source doesn't use, so the caller must have emptied the buffer
// before, as automation_cell does.
void trigger_text(char* out, size_t size, const Automation& a, uint32_t column) {
    const uint16_t source = source_of(a);
    const uint32_t p1 = a.trigger_mode, p2 = a.trigger_param1, p3 = a.trigger_param2;
    const TypeTable types = type_table(source);
    if (column == 1 && types.table) {
        std::snprintf(out, size, "%s", name_of(types.table, types.count, int32_t(p1)));
        return;
    }
    // format_time_of_day gets no size, so the buffer must have the full format_text_capacity.
    char text[format_text_capacity] = "";
    // Source and column are packed into one case label. Columns here run from 1 to 3, so four
    // steps per source keep the labels apart: DMX column 3 is 6 * 4 + 3 = 27, and the next source
    // starts at 28. set_trigger and automation_prompt use the same key.
    switch (source * 4 + column) {
    case src_scheduled * 4 + 1:
        format_time_of_day(text, p1);
        std::snprintf(out, size, "%s", text);
        break;
    // The date, the serial string and the OSC method share the name field, as an entry has one
    // source at a time. At most 15 characters are shown, the same limit set_trigger stores.
    case src_scheduled * 4 + 2:
    case src_serial * 4 + 2:
    case src_osc * 4 + 1: std::snprintf(out, size, "%.15s", a.name); break;
    // Twelve notes make an octave and numbering starts at octave -1: note 60 gives 60 % 12 = 0 and
    // 60 / 12 - 1 = 4, shown as "Note 60 (C4)".
    case src_midi_note * 4 + 2: std::snprintf(out, size, "Note %u (%s%i)", p2, note_names[p2 % 12], int(p2 / 12) - 1); break;
    case src_midi_note * 4 + 3: std::snprintf(out, size, "Chan %u", p3); break;
    case src_timecode * 4 + 1:
    case src_timecode * 4 + 2:
        format_timecode(text, sizeof text, column == 1 ? p1 : p2);
        std::snprintf(out, size, "%s", text);
        break;
    case src_dmx * 4 + 2:
        // p2 counts channels from 1 through all universes of 512, with 0 for no channel. Channel
        // 512 shows as 1-512, and 513 gives 512 / 512 + 1 = 2 and 512 % 512 + 1 = 1, shown as 2-1.
        if (p2) std::snprintf(out, size, "Chan %u-%u", (p2 - 1) / 512 + 1, (p2 - 1) % 512 + 1);
        else std::snprintf(out, size, "%s", "Chan");
        break;
    case src_dmx * 4 + 3:
        // p3 holds the first level of a range: 64 with 8 ranges gives 64 / 32 + 1 = 3, shown as
        // "Range 3 (64 to 95)". With Level, Rising or Falling the cell stays blank.
        if (p1 == dmx_threshold) std::snprintf(out, size, "Level %u", p3);
        else if (p1 == dmx_8_ranges) std::snprintf(out, size, "Range %u (%u to %u)", p3 / 32 + 1, p3, p3 + 31);
        else if (p1 == dmx_16_ranges) std::snprintf(out, size, "Range %u (%u to %u)", p3 / 16 + 1, p3, p3 + 15);
        break;
    case src_serial * 4 + 1: std::snprintf(out, size, "Num chars %u", p1); break;
    case src_serial * 4 + 3: std::snprintf(out, size, "Param %u", p2); break;
    case src_scene_setter * 4 + 2:
        // Buttons are stored from 0 and shown from 1. Stored 8 to 15 also get a letter, so 8 reads
        // "Button 9 (A)" and 15 reads "Button 16 (H)".
        if (p2 >= 8 && p2 <= 15) std::snprintf(out, size, "Button %u (%c)", p2 + 1, char('A' + p2 - 8));
        else std::snprintf(out, size, "Button %u", p2 + 1);
        break;
    case src_tracker * 4 + 2: std::snprintf(out, size, "Tracker %u", p2 + 1); break;
    case src_tracker * 4 + 3:
        // An object that is gone or has no name is shown by its number instead.
        if (const LayoutItem* item = find_layout_item(p3); item && item->name[0])
            std::snprintf(out, size, "%.15s", item->name);
        else
            std::snprintf(out, size, "Object %u", p3);
        break;
    default: break;
    }
}

void function_text(char* out, size_t size, const Automation& a, uint32_t column) {
    const uint32_t f = a.action_type, f1 = a.action_params[0], f2 = a.action_params[1];
    if (column == 5) {
        if (playback_action(f)) {
            // Playbacks are stored from 0: the first ten are PB1 to PB10, then come wings of 24.
            // Stored 34 gives (34 - 10) / 24 + 1 = 2 and 24 % 24 + 1 = 1, shown as W2-1.
            if (f1 < 10) std::snprintf(out, size, "PB%u", f1 + 1);
            else std::snprintf(out, size, "W%u-%u", (f1 - 10) / 24 + 1, (f1 - 10) % 24 + 1);
        } else if (stack_action(f)) {
            stack_text(out, size, f1);
        } else if (cue_action(f)) {
            const Cue* c = f1 >= 1 && f1 <= max_cue_number ? cue_table[f1] : nullptr;
            if (c) std::snprintf(out, size, "Q%u %s", f1, c->name);
            else std::snprintf(out, size, "Q%u No Cue", f1);
        } else if (f == 30) {
            const KeyMacro* m = key_macro(f1);
            // Number 0 is tested before the looked-up macro, because it stands for stopping all
            // macros and not for a slot.
            if (f1 == 0) std::snprintf(out, size, "%s", "M0 Stop all macros");
            else if (m) std::snprintf(out, size, "M%u %s", f1, m->name);
            else std::snprintf(out, size, "M%u No Macro", f1);
        } else if (f == 31) {
            const WindowLayout* l = f1 < window_layout_slots ? window_layout_table[f1] : nullptr;
            std::snprintf(out, size, "L%u %s", f1, l ? l->name : "");
        } else if (page_action(f)) {
            std::snprintf(out, size, "P%u %s", f1, f1 <= max_page_number ? page_table[f1].name : "");
        } else if (exec_action(f)) {
            const ExecGrid* g = f1 <= max_exec_grids ? exec_grid_table[f1] : nullptr;
            if (g) std::snprintf(out, size, "EP%u %s", f1, g->name);
            else std::snprintf(out, size, "EP%u", f1);
        }
        return;
    }
    if (column != 6) return;
    if (f == 6 || f == 10) {
        // A go with cue id 0 leaves the cell blank, while a jump shows its id even when it is 0.
        if (f == 10 || a.action_value != 0) std::snprintf(out, size, "Cue id %2.2f", double(a.action_value));
    } else if (f == 12) {
        std::snprintf(out, size, "%s", f2 ? "Div 2" : "Div 1");
    } else if (f == 24) {
        stack_text(out, size, f2);
    } else if (page_action(f)) {
        // Here playbacks count from 1, unlike the f1 of a playback action, which leaves 0 free to
        // mean that none is activated.
        if (f2) std::snprintf(out, size, "Act PB%u", f2);
        else std::snprintf(out, size, "%s", "Act None");
    } else if (exec_action(f)) {
        // The item as the EXECUTE window names it, when it lies inside its page's grid.
        const ExecGrid* g = f1 <= max_exec_grids ? exec_grid_table[f1] : nullptr;
        WindowCell cell{};
        if (g && f2 < exec_grid_cells(g) && exec_item_cell(execute_window_id, f1, f2, &cell))
            std::snprintf(out, size, "E%u %.39s", f2, cell.text2);
        else
            std::snprintf(out, size, "E%u", f2);
    }
}

// Undoes the cell numbering, item = row * automation_columns + column. The column is set even when
// the row has no entry and null is returned.
Automation* row_automation(uint32_t item, uint32_t* column) {
    *column = item % automation_columns;
    return automation_at(item / automation_columns);
}

// Has to run after the fields are written, as it reports the entry by its id and has the window
// drawn again.
void changed(Automation* a) {
    automation_changed(a->id);
    mark_window_dirty(macro_window_id);
}

// The first character is passed on as the sign even when it is a digit, but it is skipped for the
// parse only when it is + or -. So "+10" parses as 10 and is combined with the old value.
uint32_t typed_timecode(uint32_t old, const char* text) {
    const char sign = text[0];
    const char* body = (sign == '+' || sign == '-') ? text + 1 : text;
    return timecode_add_sub(old, parse_time_hundredths(body, false), sign, true);
}

// p1 to p3 are references into the entry, so an assignment is the edit itself. The caller reports
// the change afterwards.
void set_trigger(Automation& a, uint32_t column, const char* text, uint32_t v) {
    const uint16_t source = source_of(a);
    uint32_t& p1 = a.trigger_mode;
    uint32_t& p2 = a.trigger_param1;
    uint32_t& p3 = a.trigger_param2;
    const TypeTable types = type_table(source);
    if (column == 1 && types.table) {
        // An empty entry steps to the next type, while a typed number is stored as it is.
        p1 = text[0] ? v : uint32_t(next_value(types.table, types.count, int32_t(p1)));
        return;
    }
    switch (source * 4 + column) {
    case src_scheduled * 4 + 1: p1 = parse_time_of_day(text); break;
    case src_scheduled * 4 + 2:
    case src_serial * 4 + 2:
    case src_osc * 4 + 1: std::snprintf(a.name, sizeof a.name, "%.15s", text); break;
    case src_midi_note * 4 + 2: p2 = v; break;
    case src_midi_note * 4 + 3: p3 = v; break;
    case src_timecode * 4 + 1: p1 = typed_timecode(p1, text); break;
    // The end point is worked out from the start point p1, not from the old end, so a signed entry
    // such as "+10" is relative to the start.
    case src_timecode * 4 + 2: p2 = typed_timecode(p1, text); break;
    case src_dmx * 4 + 2: p2 = parse_dmx_address_text(); break;
    // With ranges the typed level is cut down to the start of its range: 100 & 0xe0 = 96, which
    // trigger_text shows as "Range 4 (96 to 127)". Other types keep the number as typed.
    case src_dmx * 4 + 3: p3 = p1 == dmx_8_ranges ? (v & 0xe0) : p1 == dmx_16_ranges ? (v & 0xf0) : v; break;
    case src_serial * 4 + 1: p1 = v; break;
    case src_serial * 4 + 3: p2 = v; break;
    // Typed buttons count from 1 and are stored from 0. Typing 0 also gives the first button,
    // where the subtraction would otherwise wrap round to a huge number.
    case src_scene_setter * 4 + 2: p2 = v ? v - 1 : 0; break;
    case src_tracker * 4 + 2:
        // Trackers 1 to 10 are stored as 0 to 9, and another number leaves the old one in place.
        if (v >= 1 && v <= 10) p2 = v - 1;
        break;
    case src_tracker * 4 + 3: p3 = v; break;
    default: break;
    }
}

// A number outside the limits of its action is dropped and the old value stays. The decimal number
// comes along beside v for the cue ids.
void set_function(Automation& a, uint32_t column, double number, uint32_t v) {
    const uint32_t f = a.action_type;
    uint32_t& f1 = a.action_params[0];
    uint32_t& f2 = a.action_params[1];
    auto in = [v](uint32_t low, uint32_t high) { return v >= low && v <= high; };
    if (column == 5) {
        if (playback_action(f)) {
            // Not taken from v, because a wing playback is typed with a dash and the number read
            // from "2-1" would end at 2. The highest value, 201, is the last of wing 8: (201 - 10)
            // / 24 + 1 = 8 and 191 % 24 + 1 = 24.
            const int32_t pb = parse_playback_number_text();
            if (pb >= 0 && pb <= 201) f1 = uint32_t(pb);
        } else if (stack_action(f)) {
            if (in(1, 2000)) f1 = v;
        } else if (cue_action(f)) {
            if (in(1, 5000)) f1 = v;
        } else if (f == 30) {
            // 0 is allowed here, as it means stop all macros.
            if (in(0, 500)) f1 = v;
        } else if (f == 31) {
            if (in(1, 48)) f1 = v;
        } else if (page_action(f)) {
            if (in(1, 500)) f1 = v;
        } else if (exec_action(f)) {
            if (in(1, 100)) f1 = v;
        }
        return;
    }
    if (column != 6) return;
    // Uses the decimal number, so a cue id such as 2.5 keeps its fraction.
    if (f == 6 || f == 10) a.action_value = float(number);
    else if (f == 12) f2 = v;
    else if (f == 24 && in(1, 2000)) f2 = v;
    else if (page_action(f) && v <= 202) f2 = v;
    else if (exec_action(f)) f2 = v;
}

}  // namespace

uint32_t automation_count() {
    uint32_t n = 0;
    for (const Automation* a = automation_list; a; a = a->next) ++n;
    return n;
}

// Cells are drawn row by row: the next position steps on from the last one found. The remembered
// entry is dropped once any automation was freed (a show load, a removal from another console).
Automation* automation_at(uint32_t n) {
    MacroWindowState& st = macro_window_state();
    Automation* a = nullptr;
    // Row 0 is left out because it is simply the list's head, and a failed lookup is stored as
    // position 0 with a null entry. The change count must be compared before the entry is touched,
    // since a freed one may not be read.
    const bool cached = st.automation_cache_entry && st.automation_cache_changes == automation_list_changes && n != 0;
    if (cached && n == st.automation_cache_position) {
        a = st.automation_cache_entry;
    } else if (cached && n == uint32_t(st.automation_cache_position) + 1) {
        // Drawing the cells of row 5 keeps hitting the remembered entry, and the first cell of row
        // 6 comes here. At the last entry next is null, which empties the memory. Any other jump,
        // such as back to row 2, walks from the head.
        a = st.automation_cache_entry->next;
    } else {
        a = automation_list;
        for (uint32_t i = 0; a && i < n; ++i) a = a->next;
    }
    st.automation_cache_position = uint16_t(a ? n : 0);
    st.automation_cache_entry = a;
    st.automation_cache_changes = automation_list_changes;
    return a;
}

void automation_cell(WindowCell* cell, uint32_t item) {
    // Cells are reused, so the texts, colour and drawn flag are reset first. The early returns
    // below then leave a blank cell.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->cell_flags &= uint16_t(~cell_drawn);
    const uint32_t row = item / automation_columns, column = item % automation_columns;
    // Rows past the "End" row leave here, before automation_at could fail on them and clear the
    // remembered position. The row equal to the count goes on, to become "End".
    if (row > automation_count()) return;
    const Automation* a = automation_at(row);
    if (!a) {
        if (column == 0) {
            std::snprintf(cell->text2, sizeof cell->text2, "%s", "End");
            cell->colour = 3;
        }
        return;
    }
    cell->cell_flags |= cell_drawn;
    cell->colour = 2;
    char* out = cell->text2;
    const size_t size = sizeof cell->text2;
    switch (column) {
    case 0: std::snprintf(out, size, "%s", name_of(sources, 14, source_of(*a))); break;
    case 1:
    case 2:
    case 3: trigger_text(out, size, *a, column); break;
    case 4: std::snprintf(out, size, "%s", name_of(actions, action_count, int32_t(a->action_type))); break;
    case 5:
    case 6: function_text(out, size, *a, column); break;
    case 8: std::snprintf(out, size, "%.39s", a->text ? a->text : ""); break;
    default: break;
    }
}

// Returns 0 for a row without an entry, else 1 with kind set to 0 for text, 1 for a number or 2
// for a choice from a list. The branches must match what set_trigger and set_function accept for
// the same column.
int automation_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, uint32_t item) {
    uint32_t column = 0;
    const Automation* a = row_automation(item, &column);
    if (!a) return 0;
    const uint16_t source = source_of(*a);
    const uint32_t f = a->action_type;
    auto ask = [&](int k, const char* text) {
        *kind = k;
        // Up to 200 bytes are written, so the caller's prompt buffer must be at least that large.
        std::snprintf(prompt, 200, "%s", text);
        return 1;
    };
    // The one path that sets list, count and choice, so the caller may rely on them only when kind
    // is 2. The choice is an index into the table, not the stored value.
    auto choose = [&](const char* text, const SelectChoice* table, int n, int32_t value) {
        *list = table;
        *count = n;
        *choice = find_value_table_index(table, uint16_t(n), value);
        return ask(2, text);
    };
    const uint32_t p1 = a->trigger_mode;
    switch (column) {
    case 0: return choose("Set autom type", sources, 14, source);
    case 4: return choose("Set trigger type", actions, action_count, int32_t(f));
    case 7: return ask(1, "Enter value");
    case 8: return ask(0, "Enter description");
    default: break;
    }
    if (column <= 3) {
        const TypeTable types = type_table(source);
        if (column == 1 && types.table) return choose(types.prompt, types.table, types.count, int32_t(p1));
        switch (source * 4 + column) {
        case src_scheduled * 4 + 1: return ask(1, "Set scheduled time (hour/mins/secs)");
        case src_scheduled * 4 + 2: return ask(0, "Set scheduled date string (date/month/year)");
        case src_midi_note * 4 + 2: return ask(1, "Set midi note number");
        case src_midi_note * 4 + 3: return ask(1, "Set midi channel");
        case src_timecode * 4 + 1: return ask(1, "Set timecode start point");
        case src_timecode * 4 + 2: return ask(1, "Set timecode end point");
        case src_dmx * 4 + 2: return ask(1, "Set DMX channel (Uni-Chan)");
        case src_dmx * 4 + 3:
            if (p1 == dmx_8_ranges) return choose("Set DMX level", ranges_8, 8, int32_t(a->trigger_param2));
            if (p1 == dmx_16_ranges) return choose("Set DMX level", ranges_16, 16, int32_t(a->trigger_param2));
            return ask(1, "Set DMX level");
        case src_serial * 4 + 1: return ask(1, "Set num serial chars");
        case src_serial * 4 + 2: return ask(0, "Set trigger serial string");
        case src_serial * 4 + 3: return ask(1, "Set nth char to use for parameter");
        case src_scene_setter * 4 + 2: return ask(1, "Set scene setter button number");
        case src_osc * 4 + 1: return ask(0, "Set OSC method");
        case src_tracker * 4 + 2: return ask(1, "Set tracker id");
        case src_tracker * 4 + 3:
            // The tracked object: one of the layout's truss, pipe, wall and form objects.
            list_layout_group_items(a->trigger_param2);
            return choose("Enter value", select_choices(), select_choice_count(), int32_t(a->trigger_param2));
        default: return ask(1, "Enter value");
        }
    }
    const char* text = "Enter value";
    if (column == 5) {
        if (playback_action(f)) text = "Set playback id (Use - for wings (e.g. 1-1)";
        else if (stack_action(f)) text = "Set Cue Stack (CS) id from Stack Store";
        else if (cue_action(f)) text = "Set Cue (Q) id from Cue Store";
        else if (f == 30) text = "Set Macro (M) id";
        else if (f == 31) text = "Set Layout id";
        else if (page_action(f)) text = "Set Page (P) id";
        else if (exec_action(f)) text = "Set Exec Page id";
    } else if (f == 6 || f == 10) {
        text = "Set Cue id from Cue Stack";
    } else if (f == 12) {
        text = "Set non zero to divide by 2";
    } else if (f == 24) {
        text = "Set end Cue Stack (CS) id from Stack Store";
    } else if (page_action(f)) {
        text = "Set PB to activate";
    } else if (exec_action(f)) {
        text = "Set Exec Page item ID";
    }
    return ask(1, text);
}

// Stores the typed line in the cell. An empty line has its own meaning in some columns: it steps
// the source, type or action to the next one, and it deletes the description.
int automation_set_item(uint32_t item) {
    uint32_t column = 0;
    Automation* a = row_automation(item, &column);
    if (!a) return 0;
    const char* text = command_line_text;
    const double number = std::atof(text);
    // Casting a negative or too large double straight to uint32_t is undefined in C++, so
    // typed_whole is given the limits first.
    const uint32_t v = uint32_t(typed_whole(number, 0, UINT32_MAX));
    switch (column) {
    case 0:
        // Replaces the whole trigger field, so bits above the source are cleared. The parameters
        // keep their values and are read from now on as the new source's.
        a->trigger = uint16_t(text[0] ? (v & 0xf) : uint32_t(next_value(sources, 14, source_of(*a))));
        break;
    case 4: a->action_type = text[0] ? v : uint32_t(next_value(actions, action_count, int32_t(a->action_type))); break;
    case 8:
        // The entry owns its description, so the old one is freed before the pointer is replaced.
        // Null stands for no description.
        free_show_text(a->text);
        a->text = text[0] ? dup_show_text(text) : nullptr;
        break;
    case 1:
    case 2:
    case 3: set_trigger(*a, column, text, v); break;
    case 5:
    case 6: set_function(*a, column, number, v); break;
    default: break;
    }
    changed(a);
    return 1;
}

// Copies onto an existing entry and never adds one. In column 8 just the description is copied,
// and in the other columns the whole entry.
int automation_copy_item(uint32_t destination, uint32_t item) {
    Automation* source = automation_at(item / automation_columns);
    Automation* target = automation_at(destination / automation_columns);
    // Copying an entry onto itself must stop here, because the target's text is freed before the
    // source's text is duplicated.
    if (!source || !target || source == target) return 0;
    if (destination % automation_columns == 8) {
        // A source without a description leaves the target's own in place and still counts as
        // done.
        if (!source->text) return 1;
        free_show_text(target->text);
        target->text = dup_show_text(source->text);
    } else {
        // Link and id belong to the target's place in the list. Taking over the source's next
        // would drop entries from the list or turn it into a loop.
        Automation* next = target->next;
        const uint16_t id = target->id;
        // The target keeps its own change counter: show sync checks a slave's change against the
        // master's counter of that item and refuses one that carries another item's.
        const uint32_t counter = target->change_counter;
        free_show_text(target->text);
        *target = *source;
        target->next = next;
        target->id = id;
        target->change_counter = counter;
        // The assignment above copied the source's pointer, so the text is duplicated to give each
        // entry its own. Otherwise freeing one description would leave the other dangling.
        target->text = source->text ? dup_show_text(source->text) : nullptr;
    }
    changed(target);
    return 1;
}

int automation_remove_item(uint32_t item) {
    // An entry is removed just from its first column, so a removal aimed at another cell does
    // nothing and returns 0.
    if (item % automation_columns != 0) return 0;
    Automation* a = automation_at(item / automation_columns);
    if (!a) return 0;
    remove_automation(a);
    // The remembered entry may be the removed one, or its position may have shifted, so the next
    // lookup has to start at the head. changed() can't be used here, as it reads the id from the
    // entry.
    macro_window_state().automation_cache_position = 0;
    macro_window_state().automation_cache_entry = nullptr;
    mark_window_dirty(macro_window_id);
    return 1;
}

