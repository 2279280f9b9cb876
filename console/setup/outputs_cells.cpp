// The cells of the OUTPUTS table views: one universe's DMX values, the HEADS sheet (a row per head,
// a column per attribute) and the CHANS sheet (every intensity channel), with their headers.
// Values come from the engine's copies (outputs_level, outputs_source_word), never the engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/head_tag_colour.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/stack_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/display_times.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/setup/outputs_window.h"
#include "console/windows/language_file.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Fills the cells and column titles of the OUTPUTS tables and acts on touches and typed levels in
// them. outputs_count_listed walks the channel order and builds the window's list, which the sheet
// cells, their titles and touches then index, so the list must be current before any of them runs.
// outputs_cell_text clears a cell and hands it to the builder for the view in use, which turns the
// item number into a row and column and writes text, colour and flags. outputs_find_head leaves
// its result in the shared window state, where callers read st.found_head right after the call.
// outputs_set_item uses the same item arithmetic as drawing, so a touch lands on the channel that
// was shown there.
constexpr uint16_t generic_dimmer_id = 1;
// Sources below 202 are treated as playback indexes. The value 255 also stands for "none" in
// selected_playback, so a channel without a source compares equal to it when no playback is
// selected.
constexpr uint32_t source_preview = 202, source_programmer = 203, source_park = 204, source_vis = 208,
                   no_source = 255;
constexpr uint16_t cell_no_channel = 0x0020, cell_line_below = 0x0080, cell_line_right = 0x2000;
constexpr uint32_t attribute_intensity = 0, attribute_virtual_dimmer = 16;

// A source word packs the source in bits 0-7, the level in bits 8-15 and a palette reference in
// the upper 16 bits. For example 0x00007FCB is source 203 (the programmer) at level 127.
uint32_t source_of(uint32_t word) { return word & 0xff; }
uint8_t level_of(uint32_t word) { return uint8_t((word >> 8) & 0xff); }

bool heads_view(uint16_t v) { return v == outputs_view_heads || v == outputs_view_heads_parked; }

// Cells are reused between draws, so whatever a builder sets conditionally has to be reset here
// first. A new flag set by a builder must be added to these masks, or it would stay on when the
// cell later shows something else. Other flag bits are left as they were.
void clear_cell(WindowCell* cell) {
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->paint_flags = uint16_t(cell->paint_flags & ~(1 | 2 | 4 | 8 | 0x20 | cell_corner_colour));
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_drawn | cell_no_channel | cell_line_below | 0x0100 | 0x0200 |
                                                     cell_line_right));
}

const char* percent_text(uint8_t level, char* buffer, size_t size) {
    // Level 127 is what a typed 50 per cent becomes (50 * 255 / 100 rounds down to 127), so it is
    // written as 50% without going through the table.
    if (level == 127) std::snprintf(buffer, size, "%s", "50%");
    else std::snprintf(buffer, size, "%d%%", dmx_percent_table[level]);
    return buffer;
}

// Decides what the CHANS sheet lists. Fine channels are refused first, so a 16-bit intensity gives
// one entry, and a virtual dimmer counts only when it is linked.
bool intensity_entry(const ChannelSlot& s) {
    if (s.patch_flags & patch_fine) return false;
    return s.attribute == attribute_intensity || (s.attribute == attribute_virtual_dimmer && s.vdim_link);
}

// With CUE IDS: the cue id of the step that sets the channel, " %2.2f" (not after a store's
// name); dim when that step is not the stack's current one.
void append_cue_id(uint32_t source, uint32_t ch, char* out, size_t size, WindowCell* cell, bool with_text) {
    // The source doubles as the index into the playback table, so it is bounded before use. The
    // low 13 bits of the engine value are the step; the bits above hold the state that
    // state_class_colour reads.
    const CueStack* stack = source < playback_count ? playback_state.stack[source] : nullptr;
    const uint16_t step = uint16_t(outputs_engine_value(ch) & 0x1fff);
    if (!stack || !stack->steps || step >= stack->step_count) return;
    const size_t used = std::strlen(out);
    if (with_text) std::snprintf(out + used, size - used, " %2.2f", double(stack->steps[step].cue_id));
    // This runs after attribute_cell has chosen a colour and overrides it, also when with_text is
    // false and no cue id was added.
    if (step != stack->current_step) cell->colour = 3;
}

// A wing playback testing a cue or a cue stack is named by what it tests.
bool store_playback(uint32_t source) {
    // Sources below 10 are left out because origin_text names those by plain number whatever they
    // test, so a cue id may still follow the number.
    const uint32_t tests = source >= 10 && source < playback_count ? playback_test_flags(uint16_t(source)) : 0;
    return (tests & (playback_tests_cue | playback_tests_stack)) != 0;
}

void origin_text(uint32_t source, char* out, size_t size) {
    switch (source) {
    case source_preview: std::snprintf(out, size, "%s", "Pre"); return;
    case source_programmer: std::snprintf(out, size, "%s", "Prog"); return;
    case source_park: std::snprintf(out, size, "%s", "Park"); return;
    case source_vis: std::snprintf(out, size, "%s", "Vis"); return;
    case no_source: std::snprintf(out, size, "%s", "-"); return;
    default: break;
    }
    // A playback testing a cue or a cue stack is named by what it tests.
    const uint32_t tests = source < playback_count ? playback_test_flags(uint16_t(source)) : 0;
    // The first ten playbacks show as 1 to 10. Later ones show as bank and position, 24 to a bank:
    // source 10 is 1-1, source 33 is 1-24 and source 34 is 2-1.
    if (source < 10) std::snprintf(out, size, "%u", unsigned(source + 1));
    else if (tests & playback_tests_cue) std::snprintf(out, size, "%s", "Cue Store");
    else if (tests & playback_tests_stack) std::snprintf(out, size, "%s", "Stack Store");
    else std::snprintf(out, size, "%u-%u", unsigned((source - 10) / 24 + 1), unsigned((source - 10) % 24 + 1));
}

// Intensity in per cent; other attributes in the "Attribute display" units, 16-bit with the
// fine channel's level when the channel has one, or as the plain level.
void numeric_text(const ChannelSlot& s, uint8_t level, char* out, size_t size) {
    if (s.attribute == attribute_intensity) {
        percent_text(level, out, size);
    } else if (setup_value(opt_attribute_display) != 0) {
        // A fine link of 0 means there is no fine channel. With one, the two levels are joined:
        // coarse 200 and fine 10 give 200 * 256 + 10 = 51210, formatted as a two-byte value.
        const bool fine = s.fine_link != 0;
        const uint32_t value = fine ? uint32_t(level) << 8 | level_of(outputs_source_word(s.fine_link)) : level;
        format_attribute_value(out, size, value, fine ? 2 : 1, s.attribute, s.channel);
    } else {
        // Padded to three digits, so level 7 reads 007.
        std::snprintf(out, size, "%03d", level);
    }
}

// The head's tag colour as the cell's corner swatch, when it has one.
void put_head_colour(uint32_t head_channel, WindowCell* cell) {
    uint32_t colour = 0;
    if (!get_head_display_colour(head_channel, &colour)) return;
    cell->media = colour;
    cell->paint_flags = uint16_t(cell->paint_flags | cell_corner_colour);
}

// An attribute cell is left empty when the window's filter rejects its channel's source or
// selection.
bool filtered_out(const OutputsWindowState& st, const ChannelSlot& s, uint32_t source) {
    // Several filters may be set together and a channel has to satisfy each one. A head is listed
    // as soon as one of its channels passes, so its row can hold other channels that fail; those
    // are blanked here.
    const uint16_t f = st.view_flags;
    return ((f & outputs_prog_only) && source != source_programmer) || ((f & outputs_parked_only) && source != source_park) ||
           ((f & outputs_selected_only) && !(s.selection_flags & SEL_SELECTED)) ||
           ((f & outputs_playback_only) && source != selected_playback) || ((f & outputs_active_only) && source == no_source);
}

void attribute_cell(const OutputsWindowState& st, const ChannelSlot& s, WindowCell* cell) {
    const uint32_t word = outputs_source_word(s.channel);
    const uint32_t source = source_of(word);
    if (filtered_out(st, s, source)) return;
    const uint8_t level = level_of(word);
    // With no source the colour stays 0 unless one of these cases applies. The last one mirrors
    // the selected playback test below, as both values are then 255.
    if (source == no_source) {
        if ((s.patch_flags & patch_curve_set) && s.curve == 16) cell->colour = 4;
        else if (s.selection_flags & SEL_NO_PARK) cell->colour = 3;
        else if (selected_playback == no_source) cell->colour = 5;
    } else {
        cell->colour = 2;
        if (s.selection_flags & SEL_NO_PARK) cell->colour = 3;
        else if (source == source_programmer) cell->colour = 1;
        else if (source == selected_playback) cell->colour = 5;
    }
    char text[40] = {};
    if (st.heads_value_mode == outputs_origin) {
        origin_text(source, text, sizeof text);
        // Sources from 202 up are not playbacks and have no cue. For a store the id text is
        // suppressed, but append_cue_id is still called because it may dim the cell.
        if (st.origin_mode == 1 && source < 202)
            append_cue_id(source, s.channel, text, sizeof text, cell, !store_playback(source));
    } else {
        // The programmer's own reference word says which palette a programmer value comes from.
        const uint16_t reference = source == source_programmer ? s.programmer_half : uint16_t(word >> 16);
        bool done = false;
        if (st.heads_value_mode == outputs_values && (reference & palette_reference_bit)) {
            cell->paint_flags = uint16_t(cell->paint_flags | 0x20);
            // The id keeps the low 15 bits of the reference, while the number shown for an unnamed
            // palette is its low 12 bits. With kind 2 and low bits of 5 the cell reads P005.
            const uint16_t id = uint16_t(reference & 0x7fff);
            const int kind = palette_type_of(id);
            const char* name = palette_name(id);
            static const char letters[5] = {0, 'I', 'P', 'C', 'B'};
            if (name && name[0]) std::snprintf(text, sizeof text, "%.30s", name);
            // Unnamed: the letter and the palette's own number.
            else if (kind >= 1 && kind <= 4) std::snprintf(text, sizeof text, "%c%03d", letters[kind], id & 0xfff);
            // Set even when neither a name nor a letter was found, so a palette reference never
            // falls through to a number.
            done = true;
        } else if (st.heads_value_mode == outputs_values) {
            int32_t range_value = 0;
            const char* range = channel_range_name(s.channel, level, &range_value, false);
            if (range && range[0]) {
                // These two range names give a drawn cell with no text.
                if (std::strcmp(range, "Hippo Vovezud") == 0 || std::strcmp(range, "Vovezud") == 0) {
                    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
                    return;
                }
                // A range name replaces the number altogether. The return here comes before the
                // suffixes below, so they are not added to it.
                std::snprintf(text, sizeof text, "%.30s", range);
                cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
                std::snprintf(cell->text2, sizeof cell->text2, "%s", text);
                return;
            }
        }
        if (!done) numeric_text(s, level, text, sizeof text);
        // strncat takes the number of characters it may append, not the buffer size, so the length
        // already used and the terminator are subtracted. A 30-character palette name plus a
        // 5-character suffix still fits in the 40 bytes.
        if (source == source_park) std::strncat(text, "(pk)", sizeof text - std::strlen(text) - 1);
        else if ((s.patch_flags & patch_curve_set) && s.curve == 16)
            std::strncat(text, "(off)", sizeof text - std::strlen(text) - 1);
    }
    std::snprintf(cell->text2, sizeof cell->text2, "%s", text);
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
}

// Columns 0 to 2 are the head's name, type and number; from column 3 on there is one attribute per
// column. The row is an index into the window's list, not a head number.
void heads_cell(int window, OutputsWindowState& st, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(window);
    const uint32_t row = item / w->columns, column = item % w->columns;
    // Marked as drawn before any test, so cells without a head or without the attribute are still
    // drawn and carry cell_no_channel.
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    if (patched_head_count) outputs_find_head(window, int32_t(row));
    if (!patched_head_count || !st.found_head) {
        cell->cell_flags = uint16_t(cell->cell_flags | cell_no_channel);
        return;
    }
    const ChannelSlot& head = *st.found_head;
    const bool selected = (head.selection_flags & SEL_SELECTED) != 0;
    // The name column follows the selection alone, while type and number also need the head not to
    // be excluded. An excluded head in the selection therefore has a highlighted name beside a
    // plain type and number.
    const bool lit = selected && !(head.selection_flags & SEL_EXCLUDED);
    switch (column) {
    case 0:
        std::snprintf(cell->text2, sizeof cell->text2, "%.31s", head.text);
        cell->colour = selected ? 1 : 3;
        put_head_colour(head.channel, cell);
        return;
    case 1:
        // A generic dimmer says little by its type, so a valid gel takes its place. The bound on
        // head.gel protects the table lookup, and a value outside the table falls back to the
        // type's short name.
        if (head.personality->id == generic_dimmer_id && head.gel < gel_count) {
            std::snprintf(cell->text2, sizeof cell->text2, "%.15s", gel_table[head.gel].name);
            cell->media = gel_table[head.gel].colour;
            cell->cell_flags = uint16_t(cell->cell_flags | 0x0100);
        } else {
            std::snprintf(cell->text2, sizeof cell->text2, "%.15s", head.personality->short_name);
        }
        cell->colour = lit ? 1 : 3;
        return;
    case 2:
        format_head_number(head.channel, cell->text2, sizeof cell->text2, true);
        cell->colour = lit ? 1 : 3;
        return;
    default: break;
    }
    uint32_t attribute = column - 3;
    const ChannelSlot* s = find_attribute_channel(&head, &attribute);
    if (!s) {
        cell->cell_flags = uint16_t(cell->cell_flags | cell_no_channel);
        return;
    }
    cell->cell_flags = uint16_t(cell->cell_flags & ~cell_drawn);
    attribute_cell(st, *s, cell);
    // attribute_cell returns early without this flag when the filter rejects the channel. Setting
    // it afterwards makes the rejected cell a drawn, empty one.
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
}

// COLOURS: how the playback holds the channel (the engine value word's bits 13-15) as a text
// colour: fading up, fading down, tracked, at its step's value, else plain.
int32_t state_class_colour(uint16_t value) {
    // The state is the top three bits: 0x6003 shifts down to 3 and gives colour 96, while its low
    // 13 bits say step 3.
    switch (value >> 13) {
    case 1: return 48;
    case 2: return 64;
    case 3: return 96;
    case 4: return 32;
    default: return 112;
    }
}

bool chans_view(uint16_t v) { return v == outputs_view_chans || v == outputs_view_chans_parked; }

// A CHANS cell's listed channel and what it shows: 0 the name, 1 the number, 2 the level.
// False when the cell lies beyond the listed channels.
bool chans_cell_of(const ConsoleWindow* w, const OutputsWindowState& st, uint32_t item, uint32_t* index,
                   uint32_t* kind) {
    const bool names = st.view_flags & outputs_names, horizontal = st.view_flags & outputs_horizontal;
    // A channel takes c neighbouring cells, except in the horizontal layout without names, where
    // its two cells stand one above the other. The divisions below need a column count above zero,
    // which the callers check first.
    const uint32_t c = names ? 3 : 2, columns = w->columns;
    const uint32_t row = item / columns, k = item % columns;
    // In the vertical layouts v is how many channels run down before the next group of columns
    // starts. It must not be 0, or the groups side by side would all show the same channels.
    const uint32_t v = w->visible_rows ? w->visible_rows : (w->rows ? w->rows : 1);
    // The page starts at the first shown row: each row scrolled on brings a row's worth of
    // channels, so scrolling reaches every channel of a sheet longer than the window.
    const uint32_t f = w->first_item, top = f / columns;
    // Rows above the page would make the unsigned row - top wrap round. On this return index and
    // kind are not written, so callers may read them only after a true result.
    if (row < top) return false;
    // With 10 columns and no scrolling, item 23 is row 2, cell 3: channel index 3 + 10 * 1 = 13,
    // kind 1, and item 33 just below is the level of the same channel. Horizontal with names and
    // 12 columns, item 17 is row 1, cell 5: index 1 + 4 = 5, kind 2. Vertical without names, 8
    // columns and 20 visible rows, item 37 is row 4, cell 5: index 4 + 2 * 20 = 44, kind 2.
    if (horizontal && !names) {
        *index = f / 2 + k + columns * ((row - top) / 2);
        *kind = (row - top) % 2 + 1;
    } else if (horizontal) {
        *index = f / 3 + k / 3 + (row - top) * (columns / 3);
        *kind = k % 3;
    } else {
        *index = f / c + (row - top) + (k / c) * v;
        *kind = names ? k % 3 : k % 2 + 1;
    }
    return *index < st.listed.size();
}

void chans_cell(int window, const OutputsWindowState& st, uint32_t item, WindowCell* cell) {
    const bool horizontal = st.view_flags & outputs_horizontal, names = st.view_flags & outputs_names;
    uint32_t index, kind;
    if (!chans_cell_of(console_window(window), st, item, &index, &kind)) return;
    const uint32_t ch = st.listed[index];
    const ChannelSlot& s = channel_slot_table[ch];
    // The head is looked up by list position, not by channel. The call writes to the same window
    // state that st refers to, so st.found_head is fresh on the next line.
    outputs_find_head(window, int32_t(index));
    if (!st.found_head) return;
    const ChannelSlot& head = *st.found_head;
    const bool selected = (head.selection_flags & SEL_SELECTED) != 0;
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    if (kind == 0) {
        std::snprintf(cell->text2, sizeof cell->text2, "%.31s", head.text);
        cell->colour = selected ? 1 : 3;
        if (head.personality && head.personality->id == generic_dimmer_id && head.gel < gel_count) {
            cell->media = gel_table[head.gel].colour;
            cell->cell_flags = uint16_t(cell->cell_flags | 0x0100);
        }
        return;
    }
    if (kind == 1) {
        format_head_number(head.channel, cell->text2, sizeof cell->text2, true);
        cell->colour = selected && !(head.selection_flags & SEL_EXCLUDED) ? 1 : 3;
        put_head_colour(head.channel, cell);
        return;
    }
    const uint32_t word = outputs_source_word(ch);
    const uint32_t source = source_of(word);
    const uint8_t level = level_of(word);
    // The first match wins, so the state colours of COLOURS give way to an off curve, SEL_NO_PARK
    // and the programmer, and take the place of the selected playback's colour. Without a source
    // the colour stays 0.
    if (source != no_source) {
        cell->colour = 2;
        if ((s.patch_flags & patch_curve_set) && s.curve == 16) cell->colour = 4;
        else if (s.selection_flags & SEL_NO_PARK) cell->colour = 3;
        else if (source == source_programmer) cell->colour = 1;
        else if (st.view_flags & outputs_colours) cell->colour = state_class_colour(outputs_engine_value(ch));
        else if (source == selected_playback) cell->colour = 5;
    }
    // Narrow text without a per cent sign. Level 127 is again forced to 50, so a typed 50 reads
    // back as 50.
    if (level == 255) std::snprintf(cell->text2, sizeof cell->text2, "%s", "FL");
    else if (level == 127) std::snprintf(cell->text2, sizeof cell->text2, "%s", "50");
    else std::snprintf(cell->text2, sizeof cell->text2, "%d", dmx_percent_table[level]);
    // The separating line goes after the level, the last cell of a channel: below it where number
    // and level are stacked, to its right in the other layouts.
    cell->cell_flags = uint16_t(cell->cell_flags | (horizontal && !names ? cell_line_below : cell_line_right));
}

void dmx_cell(int window, const OutputsWindowState& st, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(window);
    // Column 0 holds the address of the row's first channel, which leaves one column fewer for
    // levels. With 11 columns, item 25 is row 2, cell 3: the row is labelled 21 and the cell is
    // channel 23.
    const uint32_t per_row = w->columns - 1;
    const uint32_t row = item / w->columns, k = item % w->columns;
    if (k == 0) {
        std::snprintf(cell->text2, sizeof cell->text2, "%u", unsigned(row * per_row + 1));
        cell->colour = 3;
        cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
        return;
    }
    const uint32_t in_universe = row * per_row + k;
    // The last row may run past the universe. With 11 columns the row labelled 511 has two
    // channels and the rest of it stays blank.
    if (in_universe > 512) return;
    // The position in the universe counts from 1 and the universe from 0, so position 23 in
    // universe 1 is channel 535.
    const uint32_t ch = in_universe + 512u * st.universe;
    const ChannelSlot* s = slot_of(ch);
    if (!s) return;
    uint8_t statistic = 0;
    // The statistic replaces the level only once the engine's answer is for the filter this window
    // has chosen; until then the ordinary level is shown.
    const bool with_statistic = outputs_input_statistic(st, ch, &statistic);
    std::snprintf(cell->text2, sizeof cell->text2, "%.3i", int(with_statistic ? statistic : outputs_level(ch)));
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    if (!patched_head_count) {
        // Nothing patched: red marks where the statistic differs from the live input.
        const uint8_t live = outputs_engine_data().dmx_input ? outputs_engine_data().dmx_input[ch - 1] : 0;
        // Filter 2 marks a statistic above the live input, filter 3 one below it and filter 4 any
        // that is not 0. With filter 2, a statistic of 200 against a live 180 is marked.
        const bool marked = with_statistic && ((st.input_filter == 2 && statistic > live) ||
                                               (st.input_filter == 3 && statistic < live) ||
                                               (st.input_filter == 4 && statistic != 0));
        if (marked) cell->colour = 1;
        return;
    }
    if (!s->personality) return;
    // Marks the first channel of a head, so the start of each head can be told apart in the grid.
    if (s->head_offset == 0) cell->paint_flags = uint16_t(cell->paint_flags | 4);
    // The order matters, as the bits can be set together: the test for both 0x30 bits has to come
    // before the one for 0x20 alone, which would otherwise catch those channels too.
    if (s->patch_flags & patch_no_output) cell->colour = 0;
    else if ((s->patch_flags & 0xc00) || s->pair_link) cell->colour = 5;
    else if (s->patch_flags & 0x1) cell->colour = 1;
    else if ((s->patch_flags & 0x30) == 0x30) cell->colour = 4;
    else if (s->patch_flags & 0x20) cell->colour = 7;
    else cell->colour = 2;
}

// One universe of the Art-Net or sACN overview: its packets of the last second, red while more
// than one source sends it.
void network_cell(const OutputsWindowState& st, uint32_t item, WindowCell* cell) {
    // The second overview has 200 universes. Items beyond them return before cell_drawn is set, so
    // they stay blank and do not show 00.
    if (st.network_view == 2 && item >= 200) return;
    uint32_t packets = 0, conflicts = 0;
    outputs_network_counts(st.network_view, item, &packets, &conflicts);
    std::snprintf(cell->text2, sizeof cell->text2, "%.2u", unsigned(packets));
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    // A conflict outranks ordinary traffic, and a universe with neither keeps colour 0.
    if (conflicts) cell->colour = 1;
    else if (packets) cell->colour = 2;
}

}  // namespace

// Decides which channels get into the list. It is stricter than filtered_out: the programmer
// filter also drops SEL_NO_PARK channels, and SEL_VDIM_ENTRY channels are dropped with no filter
// set at all. A channel number without a slot fails.
bool outputs_channel_passes(const OutputsWindowState& st, uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s) return false;
    const uint32_t source = source_of(outputs_source_word(ch));
    const uint16_t f = st.view_flags;
    if ((f & outputs_prog_only) && (source != source_programmer || (s->selection_flags & SEL_NO_PARK))) return false;
    if ((f & outputs_parked_only) && source != source_park) return false;
    if ((f & outputs_selected_only) && !(s->selection_flags & SEL_SELECTED)) return false;
    if ((f & outputs_playback_only) && source != selected_playback) return false;
    if ((f & outputs_active_only) && source == no_source) return false;
    return !(s->selection_flags & SEL_VDIM_ENTRY);
}

// This is a reference to the live list, whose contents change at the next outputs_count_listed for
// the window.
const std::vector<uint32_t>& outputs_listed(int window) { return outputs_window_state(window).listed; }

// Rebuilds the list and returns its length. In the HEADS views the entries are the base channels
// of heads; in the others they are the intensity channels themselves, so code reading the list
// must know the view. The order is that of channel_order_list.
uint32_t outputs_count_listed(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    std::vector<uint32_t>& listed = st.listed;
    listed.clear();
    const bool heads = heads_view(st.view);
    // Channel numbers count from 1 and are used directly as the index, hence the extra element.
    std::vector<bool> seen(heads ? patch_channel_count() + 1 : 0);
    for (uint32_t pos = 0; pos < patched_channel_count && channel_order_list; ++pos) {
        const uint32_t ch = channel_order_list[pos];
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || !outputs_channel_passes(st, ch)) continue;
        if (heads) {
            // A head is listed once, at its first channel that passes.
            const uint32_t base = head_base_channel(ch);
            // If a head starts at channel 21 and only 22 and 23 pass, 22 adds 21 to the list and
            // 23 is skipped as already seen.
            if (base >= seen.size() || seen[base]) continue;
            seen[base] = true;
            listed.push_back(base);
        } else if (intensity_entry(*s)) {
            listed.push_back(ch);
        }
    }
    // A fresh list: the first listed head is the one found.
    st.find_index = 0;
    // The remembered head belongs to the old list, so position and pointer are reset together.
    st.found_list_pos = 0;
    st.found_head = st.found_head_saved = listed.empty() ? nullptr : slot_of(head_base_channel(listed[0]));
    return uint32_t(listed.size());
}

// Turns a list position into its head and leaves it in st.found_head, which is null when n lies
// outside the list, so callers must test it.
void outputs_find_head(int window, int32_t n) {
    OutputsWindowState& st = outputs_window_state(window);
    if (n >= 0 && n == st.find_index && st.found_head_saved) {
        st.found_head = st.found_head_saved;   // the row drawn last
        return;
    }
    if (n < 0 || uint32_t(n) >= st.listed.size()) {
        st.find_index = 0;
        st.found_head = nullptr;
        return;
    }
    st.find_index = n;
    st.found_list_pos = n;
    // In the CHANS views the listed channel may lie in the middle of a head, so it is taken back
    // to the head's base channel.
    st.found_head = st.found_head_saved = slot_of(head_base_channel(st.listed[size_t(n)]));
}

namespace {

constexpr size_t header_name_length = 6;

// The head's own short name for an attribute column, in the console's language, cut to fit.
bool own_header_name(const ChannelSlot* head, uint32_t column, char* out, size_t size) {
    char own[40] = {};
    // False leaves the caller's general attribute name in place.
    if (!format_attribute_short_name(own, sizeof own, head, column) || !own[0]) return false;
    std::snprintf(out, size, "%.*s", int(header_name_length), translate_text(own, 0));
    return true;
}

}  // namespace

// Titles depend on the view, its options, the selection and the scroll position, so they go stale
// when any of these changes and this has to run again.
void outputs_column_headers(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    const OutputsWindowState& st = outputs_window_state(window);
    const std::vector<uint32_t>& listed = st.listed;
    // The window may have more columns than titles, so the loop stops at the smaller count.
    const uint32_t n = w->columns < uint32_t(window_titled_columns) ? w->columns : uint32_t(window_titled_columns);
    // The first selected head names the columns, else the head of the first row in view.
    const ChannelSlot* named = selected_head_list.first ? slot_of(head_base_channel(selected_head_list.first->channel)) : nullptr;
    if (!named && heads_view(st.view)) {
        const uint32_t row = w->columns ? w->first_item / w->columns : 0;
        if (row < listed.size()) named = slot_of(listed[row]);
    }
    bool changed = false;
    for (uint32_t k = 0; k < n; ++k) {
        // Starts empty, so a view that sets no title, such as the plan, erases the titles the
        // previous view left.
        char text[40] = {};
        if (heads_view(st.view)) {
            static const char* fixed[3] = {"Hd name", "Hd type", "No"};
            if (k < 3) {
                std::snprintf(text, sizeof text, "%s", fixed[k]);
            } else if (k - 3 < 64) {
                // The general name goes in first and is replaced only if the naming head has its
                // own name for the column.
                std::snprintf(text, sizeof text, "%s", attribute_short_name(map_attribute_column(k - 3)));
                char own[40] = {};
                if (named && own_header_name(named, k - 3, own, sizeof own)) std::snprintf(text, sizeof text, "%s", own);
            }
        } else if (st.view == outputs_view_chans || st.view == outputs_view_chans_parked) {
            const bool names = st.view_flags & outputs_names;
            if (names) std::snprintf(text, sizeof text, "%s", k % 3 == 0 ? "Hd name" : k % 3 == 1 ? "No" : "Int");
            else if (st.view_flags & outputs_horizontal) std::snprintf(text, sizeof text, "%s", "Int");
            else std::snprintf(text, sizeof text, "%s", k % 2 == 0 ? "No" : "Int");
        } else if (st.view == outputs_view_dmx) {
            // The network overviews number their cells from 0, so column 0 has a title. In the DMX
            // sheet column 0 holds the row addresses and has none.
            if (st.network_view || k > 0) std::snprintf(text, sizeof text, "%u", unsigned(k));
        }
        // Compared before it is written, so that running this again without a change does not
        // cause a repaint.
        if (std::strcmp(w->column_titles[k], text) != 0) {
            std::snprintf(w->column_titles[k], sizeof w->column_titles[k], "%s", text);
            changed = true;
        }
    }
    if (changed) w->repaint_all = uint16_t(w->repaint_all | 1);
}

void outputs_cell_text(int window, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(window);
    if (!w || !cell) return;
    // Cleared before the range check, so an item past the end comes out blank and does not keep
    // its old contents.
    clear_cell(cell);
    if (item >= w->item_count || !w->columns) return;
    OutputsWindowState& st = outputs_window_state(window);
    if (st.view == outputs_view_plan) outputs_plan_cell_text(window, item, cell);
    else if (heads_view(st.view)) heads_cell(window, st, item, cell);
    else if (chans_view(st.view)) chans_cell(window, st, item, cell);
    else if (st.view == outputs_view_dmx && !st.network_view) dmx_cell(window, st, item, cell);
    else if (st.view == outputs_view_dmx) network_cell(st, item, cell);
}

namespace {

// A touched head is selected alone, or toggled when selection adds (or a drag is selecting).
int select_touched_head(int window, uint32_t ch) {
    const uint32_t head = head_base_channel(ch);
    if (head_select_is_additive() || outputs_window_state(window).head_select_from_drag) {
        toggle_head_selection(head);
    } else {
        // Clearing first makes the result the same whatever was selected: touching a head in a
        // larger selection leaves just that head.
        deselect_all_heads();
        select_head(head);
    }
    rebuild_channel_order(false);
    mark_data_windows_dirty();
    return 1;
}

// The typed text as a level: intensity in per cent, every other attribute as its DMX value.
bool typed_level(uint32_t attribute, uint8_t* level) {
    // strtol stops at the first character that is not a digit, so 50.5 is read as 50. Text that
    // does not start with a number reads as 0, and callers turn away empty text themselves.
    const long typed = std::strtol(command_line_text, nullptr, 10);
    if (typed < 0) return false;
    // Rounded down: 100 gives 255, 50 gives 127, and 101 gives 257, which the check below refuses.
    // For another attribute a typed 50 is level 50.
    const long value = attribute == attribute_intensity ? typed * 255 / 100 : typed;
    if (value > 255) return false;
    *level = uint8_t(value);
    return true;
}

int set_typed_level(const ChannelSlot& s, uint8_t level) {
    set_channel_programmer_value(s.channel, level, nullptr);
    programmer_update_pending = true;
    mark_data_windows_dirty();
    return 1;
}

}  // namespace

// Returns 1 when a touch selected a head or set a level and 0 when it did nothing; the plan view
// decides for itself.
int outputs_set_item(int window, uint32_t item) {
    const ConsoleWindow* w = console_window(window);
    if (!w || !w->columns) return 0;
    OutputsWindowState& st = outputs_window_state(window);
    if (st.view == outputs_view_plan) return outputs_plan_set_item(window, item);
    if (chans_view(st.view)) {
        uint32_t index, kind;
        if (!chans_cell_of(w, st, item, &index, &kind)) return 0;
        const uint32_t ch = st.listed[index];
        // Name and number cells select the head. Only the level cell takes the typed text.
        if (kind != 2) {
            outputs_find_head(window, int32_t(index));
            return st.found_head ? select_touched_head(window, st.found_head->channel) : 0;
        }
        uint8_t level;
        if (!command_line_text[0] || !typed_level(attribute_intensity, &level)) return 0;
        return set_typed_level(channel_slot_table[ch], level);
    }
    if (!heads_view(st.view)) return 0;
    const uint32_t row = item / w->columns;
    outputs_find_head(window, int32_t(row));
    const ChannelSlot* head = st.found_head;
    if (!head) return 0;
    if (item % w->columns < 3) return select_touched_head(window, head->channel);
    if (!command_line_text[0]) return 0;
    uint32_t attribute = item % w->columns - 3;
    const ChannelSlot* s = find_attribute_channel(head, &attribute);
    if (!s) return 0;
    // A channel the filter hides from the sheet is not set from it.
    const uint32_t source = source_of(outputs_source_word(s->channel));
    if ((st.view_flags & outputs_prog_only) && source != source_programmer) return 0;
    if ((st.view_flags & outputs_selected_only) && !(s->selection_flags & SEL_SELECTED)) return 0;
    uint8_t level;
    // The channel's attribute decides the unit, so the same typed 50 becomes 127 in an intensity
    // column and 50 in a pan column.
    if (!typed_level(s->attribute, &level)) return 0;
    return set_typed_level(*s, level);
}

// Says how the cell under the cursor is to be edited. Only kind and prompt are filled in, and a
// return of 0 means there is nothing to edit.
int outputs_edit_prompt(int window, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                        int* value, char* text) {
    (void)list, (void)count, (void)choice, (void)value, (void)text;
    const ConsoleWindow* w = console_window(window);
    if (!w || !w->columns) return 0;
    const OutputsWindowState& st = outputs_window_state(window);
    constexpr int keypad = 1, fixed = 4;
    if (w->cursor / w->columns >= patch_channel_count()) return 0;
    *kind = keypad;
    const char* asked = "Enter value";
    if (st.view == outputs_view_plan) {
        asked = "Enter head number";
    } else if (heads_view(st.view)) {
        asked = "Enter level";
        // The first three columns are touched to select, not typed into, so they get the fixed
        // kind.
        if (w->cursor % w->columns < 3) *kind = fixed;
    } else if (chans_view(st.view)) {
        uint32_t index, cell_kind;
        // A cell beyond the listed channels has nothing to edit. The call also yields the cell
        // kind, since where the level cells lie depends on the layout.
        if (!chans_cell_of(w, st, w->cursor, &index, &cell_kind)) return 0;
        asked = "Enter level";
        if (cell_kind != 2) *kind = fixed;
    }
    // The caller's prompt buffer must hold at least 200 bytes.
    std::snprintf(prompt, 200, "%s", asked);
    return 1;
}
