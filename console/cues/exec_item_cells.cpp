/*
 * Turns one item of an EXECUTE page into what its cell shows: name, state or colour, picture and
 * border bits. The window callback and the windowless variants prepare the cell and then share
 * exec_item_cell_state, which picks the state by the item's kind. Colour travels as 1 for lit and
 * 2 for unlit until the last step may replace it with a colour word whose top bit is set, so
 * anything that tests or swaps the state has to run before that step. Grid, playback, programmer
 * and engine state are only read here; the one thing remembered between calls is the tick of the
 * last Global Tap query.
 */
#include "console/cues/exec_item_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/engine/engine_clock.h"
#include "core/show/display_times.h"
#include "core/files/small_show_records.h"
#include "core/input/setup_options.h"
#include "core/programmer/time_format.h"
#include "core/remote/midi_input.h"
#include "core/remote/scheduled_automations.h"
#include "core/services/file_access.h"
#include "core/services/file_lookup.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/programmer.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/services/data_paths.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QString>

#include "console/cues/exec_busking.h"
#include "console/cues/exec_item_actions.h"
#include "console/cues/execute_window.h"
#include "console/windows/window_records.h"
#include "core/platform/clock.h"

namespace {

// Entry 0 only fills the place: exec_item_colour answers index 0 with the type's colour before it
// reads the table.
constexpr uint32_t index_colours[10] = {0, 0xff0000, 0x008000, 0x000080, 0x008080, 0x800080,
                                        0xffa500, 0xcbc0ff, 0x0040ff, 0xffff00};

uint32_t type_colour(uint16_t type) {
    switch (type) {
    case 1: return 0x008080;
    case 2: return 0x0040ff;
    case 3: return 0xcbc0ff;
    case 4: return 0xffff00;
    case 5: return 0xff0000;
    case 6: return 0x008000;
    case 7: return 0x000080;
    case 8: return 0x800080;
    case 11: return 0xff0000;
    case 15: return 0xffa500;
    case 16: case 17: case 18: return 0xff0000;
    case 19: case 20: return 0x000000;
    default: return 0x008080;
    }
}

// Null means the type has no label, and the design view then leaves text1 empty. Each format takes
// exactly one int, the result of label_number.
const char* label_format(uint16_t type) {
    switch (type) {
    case 1: return "M%i";
    case 2: return "CS%i";
    case 3: return "Q%i";
    case 4: return "F%i";
    case 5: return "G%i";
    case 6: return "C%i";
    case 7: return "B%i";
    case 8: return "P%i";
    case 11: return "SP%i";
    case 13: return "ST%i";
    case 14: return "Enc%i";
    case 15: return "I%i";
    default: return nullptr;
    }
}

// Stored objects are referenced from 0 but labelled from 1, so a cue item with reference 4 reads
// Q5. Setup options and encoders show their code unchanged.
int label_number(const ExecGridItem& i) {
    if (i.kind == exec_setup_option || i.kind == exec_encoder) return int(i.reference);
    return int(i.reference + 1);
}

// The first matching flag wins: an item with both the fader and the link style shows F alone.
const char* style_letters(uint32_t flags) {
    if (flags & exec_style_fader) return "F";
    if (flags & exec_style_flash) return "FL";
    if (flags & exec_style_solo) return "SO";
    if (flags & exec_style_encoder) return "E";
    if (flags & exec_style_link) return "S";
    return "";
}

bool is_fader_stack_or_cue(const ExecGridItem* i) {
    return i && (i->kind == exec_cue_stack || i->kind == exec_cue) && (i->flags & exec_style_fader);
}

// Answers false outside the grid as well, so faders and clocks that test it do not grow over the
// edge.
bool empty_at(const ExecGrid* g, uint32_t row, uint32_t column) {
    return row < g->rows && column < g->columns && !g->cells[row * g->columns + column];
}

// The store window's own cell of the item's object, made in a scratch cell.
void store_cell(const ExecGridItem& i, WindowCell* out) {
    // The callback writes into a scratch cell so that the name and flags already in the real cell
    // survive; colour, value and picture alone are taken over. Without a window or callback the
    // scratch cell stays zeroed and the item's colour becomes 0.
    const int store = exec_store_window_of(i.kind);
    ConsoleWindow* w = console_window(store);
    WindowCell scratch{};
    if (w && w->callbacks.itemText) w->callbacks.itemText(store, i.reference, &scratch);
    out->colour = scratch.colour;
    out->value = scratch.value;
    // A picture from the store window goes before the item's own word, which is used only when the
    // window gave none.
    if (scratch.cell_flags & cell_picture) {
        out->media = scratch.media;
        out->cell_flags |= cell_picture;
    } else if (i.word) {
        out->media = i.word;
        out->cell_flags |= cell_picture;
    }
}

// Global Tap cells blink on for a second after their state was last computed.
uint32_t global_tap_tick = 0;

// Calls each(slot) for every channel of the group's member heads until it answers true.
template <typename Each>
bool any_group_channel(uint32_t group, Each each) {
    // A member is the slot number of a head's first channel, and the head's other channels follow
    // it directly, so member + k reaches channel k. A missing group ends the loop at once and
    // answers false.
    const Group* g = group_at(group);
    for (uint32_t m = 0; g && m < g->member_count; ++m) {
        const ChannelSlot* head = slot_of(g->members[m]);
        if (!head || !head->personality) continue;
        for (uint32_t k = 0; k < head->personality->channel_count; ++k)
            if (const ChannelSlot* s = slot_of(g->members[m] + k); s && each(*s)) return true;
    }
    return false;
}

// Clear is lit while there is something to clear: the linked group's heads, else any head.
bool clear_state(uint32_t page, uint32_t cell) {
    if (const uint32_t group = exec_linked_group(page, cell))
        return any_group_channel(group, [](const ChannelSlot& s) { return (s.selection_flags & prog_in_programmer) != 0; });
    return programmer_channel_count > 0;
}

// Answers 1 for lit and 2 for unlit, chosen by the special's code; codes without a state of their
// own stay unlit.
int32_t special_state(int id, uint32_t page, uint32_t cell, const ExecGridItem& i) {
    const ExecWindowState& st = execute_window_state(id);
    switch (i.reference) {
    case 3: return clear_state(page, cell) ? 1 : 2;
    // Codes 5 to 8 stand for the hook's indices 0 to 3, so code 7 asks for index 2.
    case 5: case 6: case 7: case 8:
        return playback_hooks().zone_universes_state(int(i.reference) - 5, i.parameter) ? 1 : 2;
    case 4: return blind_mode ? 1 : 2;
    case 9:
        // A page the current user may not use stays unlit even while the window is showing it.
        if (!current_user_may_use_exec_grid(i.parameter)) return 2;
        return exec_window_page(id) == i.parameter ? 1 : 2;
    case 10: return st.key_lock ? 1 : 2;
    case 19: return st.preload_counter ? 1 : 2;
    // The query itself changes the state, so the comparison must come before the new tick is
    // stored; the other way round the difference would be 0 and the cell would be lit every time.
    case 21: {
        const uint32_t now = engine::engine_tick;
        const bool on = float(now - global_tap_tick) < engine_ticks_per_second;
        global_tap_tick = now;
        return on ? 1 : 2;
    }
    case 28: return current_user == i.parameter ? 1 : 2;
    default: return 2;
    }
}

// The palette an item names: colour, beam, position or intensity palette of its target.
const Palette* item_palette(const ExecGridItem& i) {
    // Types 1 to 4 select one of the four palette tables, which are indexed from 0; other kinds
    // give 0 and no palette. The result can also be null for an empty palette slot.
    const int type = i.kind == exec_intensity_palette ? 1 : i.kind == exec_position_palette ? 2
                   : i.kind == exec_colour_palette    ? 3 : i.kind == exec_beam_palette     ? 4 : 0;
    if (!type || i.reference >= uint32_t(palette_slots)) return nullptr;
    return palette_tables[type - 1][i.reference];
}

// A palette beside a group in its link block is lit while one of the group's heads holds that
// palette in the programmer.
bool group_palette_on(uint32_t group, const Palette& p) {
    // Walks the palette's own entries instead of the group's channels, so a head the palette has
    // no entry for cannot light it. One matching channel of one member head is enough.
    const Group* g = group_at(group);
    const uint16_t reference = palette_reference(p.id);
    for (uint32_t k = 0; g && k < p.entry_count; ++k) {
        const ChannelSlot* s = slot_of(p.entries[k].channel);
        if (s && s->personality && (s->selection_flags & prog_in_programmer) && s->programmer_half == reference &&
            group_has_member(g, s->head_start))
            return true;
    }
    return false;
}

// An attribute encoder shows the first selected head's programmed value of its attribute.
void attribute_encoder_value(const ExecGridItem& i, WindowCell* out) {
    // With no head selected, or none that has the attribute, the function returns early and the
    // cell keeps its plain name.
    uint32_t value = 0;
    int bytes = 0;
    if (!count_selected_heads() || !get_selected_attribute_value16(i.parameter, &value, &bytes) || bytes <= 0) return;
    char text[40] = "";
    format_attribute_value(text, sizeof text, value, bytes, i.parameter, find_selected_attribute_channel(i.parameter));
    // The value is appended to the name the caller has already put into text2.
    const size_t n = std::strlen(out->text2);
    std::snprintf(out->text2 + n, sizeof out->text2 - n, " %s", text);
    // The level keeps only the highest byte of a wider value: a two-byte 0x8040 gives 0x80.
    out->value = uint16_t(bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value & 0xff);
}

// Draws a border on each side where the block ends, so neighbours with the same link number read
// as one frame. Of two linked cells side by side, the left one gets left, top and bottom and the
// right one gets right, top and bottom.
void link_borders(const ExecGrid* g, uint32_t cell, const ExecGridItem& i, WindowCell* out) {
    if (!i.link) return;
    const uint32_t row = cell / g->columns, column = cell % g->columns;
    auto other = [&](uint32_t r, uint32_t c) {
        const ExecGridItem* n = g->cells[r * g->columns + c];
        return !n || n->link != i.link;
    };
    // The edge test must stand before the neighbour test, because the lambda indexes the grid
    // without checking its range.
    if (column == 0 || other(row, column - 1)) out->paint_flags |= exec_border_left;
    if (column + 1 >= g->columns || other(row, column + 1)) out->paint_flags |= exec_border_right;
    if (row == 0 || other(row - 1, column)) out->paint_flags |= exec_border_top;
    if (row + 1 >= g->rows || other(row + 1, column)) out->paint_flags |= exec_border_bottom;
}

// Checks the path one part at a time, so "buttons/go.png" is tested as "buttons" and then
// "go.png". One refused part refuses the whole name.
bool plain_path_parts(const char* stored) {
    if (!stored || !stored[0] || stored[0] == '/' || std::strchr(stored, '\\') || std::strchr(stored, ':')) return false;
    char part[160];
    const char* p = stored;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        // A part of 160 bytes or more is refused because it would leave no room for the
        // terminating zero.
        if (n >= sizeof part) return false;
        std::memcpy(part, p, n);
        part[n] = 0;
        if (!is_plain_file_name(part)) return false;
        if (!end) break;
        p = end + 1;
    }
    return true;
}

// The picture of an EXECUTE-view cell: the item's bitmap or the page's default face.
void cell_picture_text(const ExecGrid* g, const ExecGridItem& i, WindowCell* out) {
    const bool lit = out->colour == 1 || (out->colour & int32_t(0x80000000));
    char name[160] = "";
    bool button = !(i.flags & (exec_style_fader | exec_style_encoder));
    if (i.bitmap[0]) {
        std::snprintf(name, sizeof name, "%s", i.bitmap);
        // The pressed face has the same name with "dn." for the first "up.", for example goup.png
        // and godn.png. Both strings are three bytes long, so the name can be patched in place; a
        // bitmap without "up." keeps one face.
        if (button && lit)
            if (char* up = std::strstr(name, "up.")) std::memcpy(up, "dn.", 3);
    } else if (g->flags & exec_grid_images) {
        std::snprintf(name, sizeof name, "%s",
                      (i.flags & exec_style_fader)     ? ":/gfx/execfadertrck.png"
                      : (i.flags & exec_style_encoder) ? ":/gfx/execencbase.png"
                      : lit                            ? ":/gfx/execbuttondn.png"
                                                       : ":/gfx/execbuttonup.png");
    } else {
        // Without a bitmap or the page's image flag the cell keeps whatever picture the state step
        // gave it.
        return;
    }
    // Names starting with a colon are built-in resources and are looked up as they are; other
    // names must pass the path check of exec_data_file_exists.
    const bool resource = name[0] == ':';
    if (resource ? file_or_resource_exists(QString::fromUtf8(name)) : exec_data_file_exists(name)) {
        std::snprintf(out->text3, sizeof out->text3, "%.39s", name);
        out->cell_flags |= cell_picture;
        out->media = cell_media_file_marker;
    } else {
        out->text3[0] = 0;
    }
}

// A clock of code 0, 1, 6 or 7 grows over the empty cells right of and below it.
void clock_size(const ExecGrid* g, uint32_t cell, const ExecGridItem& i, WindowCell* out) {
    if (i.kind != exec_clock || !(i.reference <= 1 || i.reference == 6 || i.reference == 7)) return;
    const uint32_t r = cell / g->columns, c = cell % g->columns;
    // Tests an n by n square whose top left corner is the clock, leaving out the clock's own cell.
    // Cells beyond the grid count as occupied, so a clock in the last column or row keeps its
    // single size.
    auto square_empty = [&](uint32_t n) {
        for (uint32_t dr = 0; dr < n; ++dr)
            for (uint32_t dc = 0; dc < n; ++dc)
                if ((dr || dc) && !empty_at(g, r + dr, c + dc)) return false;
        return true;
    };
    // The square of 3 contains the square of 2, so a clock that fails the smaller test needs no
    // further one.
    if (!square_empty(2)) return;
    out->paint_flags |= square_empty(3) ? exec_border_triple : exec_border_double;
}

}  // namespace

// The item's flags carry a colour index: 0 means the type's colour, 1 to 9 the table's, and higher
// values a fixed fallback.
uint32_t exec_item_colour(const ExecGridItem& item) {
    const uint32_t index = item.flags & exec_colour_mask;
    if (index == 0) return type_colour(item.kind);
    return index < 10 ? index_colours[index] : 0x008000;
}

// An empty string is the refusal, which exec_data_file_exists reads as a missing file.
std::string exec_data_file_path(const char* stored) {
    if (!plain_path_parts(stored)) return {};
    return data_path_utf8(stored);
}

bool exec_data_file_exists(const char* stored) {
    const std::string path = exec_data_file_path(stored);
    return !path.empty() && file_or_resource_exists(QString::fromStdString(path));
}

// Expects the caller to have put the name into text2, because encoders append to it and clocks
// replace it. Returns 0 for an empty cell and leaves the output alone. Flags are only added, so
// the cell must come in without old ones.
int exec_item_cell_state(int id, uint32_t page, uint32_t cell, WindowCell* out, bool coloured) {
    const ExecGrid* g = exec_grid(page);
    const ExecGridItem* item = exec_cell_item(g, cell);
    if (!item) return 0;
    const ExecGridItem& i = *item;
    switch (i.kind) {
    case exec_macro: case exec_cue_stack: case exec_cue: case exec_fx: case exec_group:
    case exec_colour_palette: case exec_beam_palette: case exec_position_palette: case exec_intensity_palette: {
        const Palette* p = item_palette(i);
        // A palette linked with a group shows whether that group's heads hold it; without such a
        // group it borrows the look of its store window, like the other kinds of this case.
        const uint32_t group = p ? exec_linked_group(page, cell) : 0;
        if (group) {
            out->colour = group_palette_on(group, *p) ? 1 : 2;
            if (p->icon_id) out->media = p->icon_id, out->cell_flags |= cell_picture;
        } else {
            store_cell(i, out);
        }
        // Here the item's own run state replaces the colour chosen above, whichever branch set it.
        if (i.kind >= exec_colour_palette && i.kind != exec_group &&
            ((i.flags & exec_style_link) || exec_has_linked_palette_button(page, cell)))
            out->colour = (i.run_state & exec_run_on) ? 1 : 2;
        break;
    }
    case exec_special:
        if (i.word) out->media = i.word, out->cell_flags |= cell_picture;
        out->colour = special_state(id, page, cell, i);
        // A page key the user may not use loses its name as well as its light.
        if (i.reference == 9 && !current_user_may_use_exec_grid(i.parameter)) out->text2[0] = 0;
        break;
    case exec_encoder:
        out->colour = 2;
        if (i.reference == 1) attribute_encoder_value(i, out);
        if (i.reference == 0) {
            int p = 0;
            const ExecGridItem* stack = exec_rate_encoder_stack(page, cell);
            // Stack items count from 0 while the playback lookup takes numbers from 1. An encoder
            // whose stack is not under test shows only its name.
            if (stack && get_stack_test_playback(stack->reference + 1, &p)) {
                const size_t n = std::strlen(out->text2);
                // A speed rate of 256 is 100%, so 192 reads 192 * 100 / 256 = 75%.
                std::snprintf(out->text2 + n, sizeof out->text2 - n, " %i%%", int(playback_state.speed_rate[p]) * 100 / 256);
                out->value = uint16_t(playback_state.speed_rate[p] & 0xff);
            }
        }
        break;
    case exec_timing: case exec_busking_fx: case exec_fx_param:
        out->colour = (i.run_state & exec_run_on) ? 1 : 2;
        break;
    case exec_setup_option: out->colour = setup_option_equals(i.reference, i.parameter) ? 1 : 2; break;
    case exec_clock: {
        // The timecode simulation's two bits: on, and running.
        const uint16_t clock = engine::timecode_state.load();
        const bool sim = (clock & 0x4) != 0, running = (clock & 0x8) != 0;
        out->colour = 2;
        // A negative timecode is shown as zero, because the formatter is given an unsigned value.
        if (i.reference == 0)
            format_timecode(out->text2, int(sizeof out->text2), uint32_t(std::max(0, int(engine::current_timecode_published.load()))));
        else if (i.reference == 2) out->colour = sim ? 1 : 2;
        else if (i.reference == 3) out->colour = sim && running ? 1 : 2;
        else if (i.reference == 4) out->colour = sim && !running ? 1 : 2;
        if (i.reference == 1) format_timecode_status(out->text2, sizeof out->text2);
        // When no timed event is to come, the item's name stays in the cell.
        if (i.reference == 8 || i.reference == 9) {
            int h = 0, m = 0, s = 0;
            if (const Automation* a = next_timed_event(&h, &m, &s)) {
                if (i.reference == 8) std::snprintf(out->text2, sizeof out->text2, "%02i:%02i:%02i", h, m, s);
                else std::snprintf(out->text2, sizeof out->text2, "%.40s", a->text && a->text[0] ? a->text : "Unamed event");
            }
        }
        if (i.reference == 6 || i.reference == 7) {
            const std::time_t now = std::time_t(platform::wall_time_s());
            std::tm local{};
            localtime_r(&now, &local);
            // Code 6 shows the 24-hour form and code 7 the 12-hour form: five past three in the
            // afternoon is 15:05:00 or 03:05:00.
            std::strftime(out->text2, sizeof out->text2, i.reference == 6 ? "%H:%M:%S" : "%I:%M:%S", &local);
        }
        break;
    }
    default: out->colour = 2; break;
    }
    // A queued item shows the opposite of its real state: lit turns unlit, and any other colour
    // turns lit. This must precede the colouring below, after which the value is no longer 1 or 2.
    if ((i.run_state & exec_run_preloaded) &&
        ((i.kind >= exec_macro && i.kind <= exec_position_palette) || i.kind == exec_intensity_palette))
        out->colour = out->colour == 1 ? 2 : 1;
    // Colouring needs both the caller's request and the flag set for a coloured page; a colour
    // that already has its top bit set, such as one taken from a store window, is kept.
    if (coloured && (out->cell_flags & exec_cell_colour) && !(out->colour & int32_t(0x80000000))) {
        const uint32_t c = exec_item_colour(i);
        // Unlit cells get the colour at half strength. The mask removes the bit that each byte
        // shifts into the one below it: 0xffa500 shifts to 0x7fd280 and becomes 0x7f5200.
        const uint32_t half = (c >> 1) & 0x7f7f7f;
        out->colour = int32_t(0x80000000u | (out->colour == 1 ? c : half));
    }
    link_borders(g, cell, i, out);
    return 1;
}

void execute_item_text(int id, uint32_t item, WindowCell* cell) {
    // The cell still holds its last drawing, so old bits have to go first. The second mask clears
    // exactly the eight exec_border bits, 0x138f together; the first clears both exec_cell bits
    // among others.
    cell->cell_flags &= 0x3b2e;
    cell->paint_flags &= 0xec70;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->media = 0;
    const uint16_t page = exec_window_page(id);
    const ExecGrid* g = exec_grid(page);
    const uint16_t view = execute_window_state(id).view;
    // On a page of another user, each cell shows the owner's name and nothing of its item.
    if (g && !current_user_may_use_exec_grid(page)) {
        std::snprintf(cell->text2, sizeof cell->text2, "User %.15s only", user_table[g->owner_user].name);
        cell->cell_flags |= cell_drawn;
        return;
    }
    // This range check has to come before the cell lookup and the divisions by the column count.
    // Only cell 0 carries the message, so it appears once.
    if (!g || item >= exec_grid_cells(g)) {
        if (item == 0) {
            std::snprintf(cell->text2, sizeof cell->text2, "%s", "No grid size defined");
            cell->cell_flags |= cell_drawn;
        }
        return;
    }
    const ExecGridItem* i = g->cells[item];
    const uint32_t row = item / g->columns, column = item % g->columns;
    if (view != exec_view_design) {
        cell->cell_flags |= exec_cell_execute;
        if (!i) {
            // An empty cell under a fader is marked as the fader's lower half, and this goes
            // before the CLOSE test, so such a cell does not become the CLOSE key.
            if (row > 0 && is_fader_stack_or_cue(g->cells[item - g->columns])) {
                cell->paint_flags |= exec_border_fader_below;
            } else if (view == exec_view_max && !exec_grid_has_page_keys()) {
                // CLOSE goes to the last empty cell: if only 17 and 19 are empty in a grid of 20,
                // cell 17 finds a later empty one and stays blank, while 19 gets the text.
                bool last = true;
                for (uint32_t c = item + 1; c < exec_grid_cells(g); ++c)
                    if (!g->cells[c]) last = false;
                if (last) {
                    std::snprintf(cell->text2, sizeof cell->text2, "%s", "CLOSE");
                    cell->cell_flags |= exec_cell_execute | cell_drawn;
                }
            }
            return;
        }
    } else {
        cell->colour = 0;
        cell->cell_flags |= cell_drawn;
        if (!i) return;
    }
    // An occupied cell gives up the flag set above for the run views, which remains only on empty
    // cells.
    cell->cell_flags &= uint16_t(~exec_cell_execute);
    cell->cell_flags |= cell_drawn;
    cell->colour = 2;
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", i->name);
    if (view == exec_view_design) {
        if (const char* f = label_format(i->kind)) std::snprintf(cell->text1, sizeof cell->text1, f, label_number(*i));
        const char* letters = style_letters(i->flags);
        // Link number and style share the corner text: link 3 with fader style reads 3-F, link 3
        // without a style reads 3.
        if (i->link && letters[0]) std::snprintf(cell->text3, sizeof cell->text3, "%i-%s", int(i->link), letters);
        else if (i->link) std::snprintf(cell->text3, sizeof cell->text3, "%i", int(i->link));
        else std::snprintf(cell->text3, sizeof cell->text3, "%s", letters);
    } else {
        if (g->flags & exec_grid_coloured) cell->cell_flags |= exec_cell_colour | cell_drawn;
        if (is_fader_stack_or_cue(i)) {
            cell->cell_flags |= cell_fader;
            // A fader takes double height only when the cell below is inside the grid and empty.
            if (empty_at(g, row + 1, column)) cell->paint_flags |= exec_border_double;
        }
        if (i->kind == exec_encoder && (i->flags & exec_style_encoder)) cell->paint_flags |= exec_border_encoder;
        clock_size(g, item, *i, cell);
    }
    exec_item_cell_state(id, page, item, cell, true);
    if (i->kind == exec_group && i->link) {
        cell->cell_flags &= uint16_t(~exec_cell_colour);
        if (cell->colour == 1) cell->colour = 2;
    }
    // The picture comes after the state step because its button face depends on the colour left
    // there.
    if (view != exec_view_design) cell_picture_text(g, *i, cell);
}

// Returns 0 only when the page has no grid; a cell number past the end gives 1 with the output
// unchanged. Flags are added and not cleared, so the caller hands in a fresh cell.
int exec_item_cell(int id, uint32_t page, uint32_t cell, WindowCell* out) {
    const ExecGrid* g = exec_grid(page);
    if (!g) return 0;
    if (cell >= exec_grid_cells(g)) return 1;
    const ExecGridItem* i = g->cells[cell];
    const uint32_t row = cell / g->columns, column = cell % g->columns;
    if (!i) {
        out->cell_flags |= exec_cell_execute;
        if (row > 0 && is_fader_stack_or_cue(g->cells[cell - g->columns])) out->paint_flags |= exec_border_fader_below;
        return 1;
    }
    out->cell_flags |= cell_drawn;
    out->colour = 2;
    std::snprintf(out->text2, sizeof out->text2, "%.15s", i->name);
    if (g->flags & exec_grid_coloured) out->cell_flags |= exec_cell_colour | cell_drawn;
    if (is_fader_stack_or_cue(i)) {
        out->cell_flags |= cell_fader;
        if (empty_at(g, row + 1, column)) out->paint_flags |= exec_border_double;
    }
    if (i->kind == exec_encoder && (i->flags & exec_style_encoder)) out->paint_flags |= exec_border_encoder;
    // Colour stays a state here even on a coloured page; the colour flag set above only says that
    // the page is coloured.
    exec_item_cell_state(id, page, cell, out, false);
    return 1;
}

// The name goes into the separate buffer and not into text2, so text2 must already be a terminated
// string: encoder items append their value to it.
int exec_item_cell_with_name(int id, uint32_t page, uint32_t cell, WindowCell* out, char* name, size_t size) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i) return 0;
    out->colour = 2;
    exec_item_cell_state(id, page, cell, out, false);
    std::snprintf(name, size, "%.15s", i->name);
    return 1;
}
