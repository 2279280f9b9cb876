/*
 * Lays out the TIMELINE window and fills its cells, either with channels as rows and steps as
 * columns or, in the tracksheet, the other way round. Both draws have timeline_build_rows pick the
 * channels in use and group them by head, then walk the steps in order while previous carries each
 * followed channel's last level, so that changes and tracked values can be shown. The finished
 * cells stay in drawn, and timeline_item_text copies them out later, so a draw has to run before
 * item text is asked for. The header rows are the exception: their text is made on request from
 * the step itself. timeline_rows, drawn, previous, step_levels and the tracked start cue are
 * shared and overwritten by the next draw.
 */
#include "console/cues/timeline_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cues/timeline_state.h"
#include "core/engine/engine_clock.h"
#include "core/engine/time_conversions.h"
#include "core/show/attribute_ranges.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/cue_tracking.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

// row_of is indexed by channel number and gives the row index, or -1 for a channel without a row.
// Several channels may lead to one row, so code that wants the channel a row shows also compares
// rows[r].channel.
TimelineRowData timeline_rows;

namespace {

constexpr uint32_t step_mark_cue = 0x8000, step_remote = step_trigger_c, step_clock = step_trigger_b;
constexpr uint32_t patch_htp = 0x1, patch_snaps = 0x8000;
// These bits go into byte 2 of a bar cell through a cast to char, so a new one has to fit in the
// low eight bits.
constexpr uint16_t graph_fill = 1, graph_highlight = 2, graph_print_end = 4, graph_position = 8, graph_duration = 0x10;
constexpr uint16_t cell_head_boundary = 0x80;
constexpr int colour_below = 64, colour_above = 48, colour_equal = 32, colour_tracked = 96;

// The shaded rows of view 0: every second head, counted from the first row.
std::vector<uint8_t> row_shaded;

// The cells on screen: a rectangle of rows and columns of the item grid.
struct DrawnCells {
    uint32_t first_row = 0, rows = 0, first_column = 0, columns = 0;
    std::vector<WindowCell> cells;
    // Takes grid coordinates, not positions in the vector, and returns null off screen so that
    // callers can skip the cell. With first_row 4, first_column 0 and 5 columns, row 6 column 2 is
    // cells[12]. The pointer is good until the next reset.
    WindowCell* at(uint32_t row, uint32_t column) {
        if (row < first_row || row >= first_row + rows || column < first_column || column >= first_column + columns)
            return nullptr;
        return &cells[(row - first_row) * columns + (column - first_column)];
    }
    void reset(uint32_t row0, uint32_t n_rows, uint32_t column0, uint32_t n_columns) {
        first_row = row0, rows = n_rows, first_column = column0, columns = n_columns;
        cells.assign(size_t(n_rows) * n_columns, WindowCell{});
    }
};
DrawnCells drawn;

// The previous value of each row on screen (rows lo to hi - 1) while the steps are walked in order;
// only those rows are ever shown, so the others are not followed.
struct Previous {
    uint32_t lo = 0, hi = 0;
    std::vector<int16_t> value;   // -1: none
    std::vector<uint8_t> got;     // the row has a value in the step being walked
    void reset(uint32_t first, uint32_t end) {
        // Keeping hi at or above lo stops the unsigned difference below from wrapping into a huge
        // size.
        lo = first, hi = std::max(first, end);
        value.assign(hi - lo, -1);
        got.assign(hi - lo, 0);
    }
    bool in(uint32_t r) const { return r >= lo && r < hi; }
    // There is no bounds check here, so r has to pass in() or come from a loop from lo to hi.
    int16_t& operator[](uint32_t r) { return value[r - lo]; }
};
Previous previous;

// A channel can be both a cue entry and part of an effect, so f may be called more than once for
// it and must not count its calls.
template <class F>
void for_each_cue_channel(const Cue* c, F&& f) {
    if (!c) return;
    for (uint32_t i = 0; i < c->entry_count; ++i)
        if (c->entries[i].reference != cue_entry_removed) f(c->entries[i].channel);
    for (const FxInstance* fx = c->fx_list; fx; fx = fx->next) {
        if (fx->layout_flags & 0x2000) continue;   // group numbers, not channels
        for (uint32_t i = 0; i < fx->channel_count; ++i)
            if (!(fx->channels[i].options & 0x20)) f(fx->channels[i].channel);
    }
}

bool head_counts(uint32_t ch) {
    if (!timeline_state.selected_heads_only) return true;
    const ChannelSlot* head = slot_of(head_base_channel(ch));
    // Both bits are masked and compared, so a head that is selected but also excluded does not
    // count.
    return head && (head->selection_flags & (SEL_SELECTED | SEL_EXCLUDED)) == SEL_SELECTED;
}

// Categories I, P, C, B, B1, B2 by attribute; -1 when the filter takes the attribute nowhere.
int category_of(uint32_t a, uint16_t filter) {
    const bool in_i = a <= 1;
    const bool in_p = a == 4 || a == 5 || (a >= 46 && a <= 51);
    const bool in_c = a == 6 || a == 7 || (a >= 16 && a <= 19) || (a >= 24 && a <= 27) || (a >= 60 && a <= 62);
    // Beam is what the other three leave below 64, attributes 8 and 9 included. The tests that
    // follow run in order and the first match wins: with both the beam and beam_1 filters on,
    // attribute 8 lands in category 3, and category 4 gets it just when the beam filter is off.
    const bool in_b = !in_i && !in_p && !in_c && a < 64;
    if (in_i && (filter & filter_intensity)) return 0;
    if (in_p && (filter & filter_position)) return 1;
    if (in_c && (filter & filter_colour)) return 2;
    if (in_b && (filter & filter_beam)) return 3;
    if (a == 8 && (filter & filter_beam_1)) return 4;
    if (a == 9 && (filter & filter_beam_2)) return 5;
    return -1;
}

struct Found {
    uint32_t channel, attribute;
};

// One row can stand for several channels. The members all point to it through row_of, but the
// row's level comes from channel alone; the others can at most add a marker.
void add_row(uint32_t channel, uint32_t head, const Found* members, int n) {
    const int32_t row = int32_t(timeline_rows.rows.size());
    timeline_rows.rows.push_back({channel, head});
    for (int i = 0; i < n; ++i) timeline_rows.row_of[members[i].channel] = row;
}

// Needs n to be at least 1, because found[0] or found[n - 1] is read without a test;
// timeline_build_rows calls it just for heads with a channel in use.
void add_head_rows(uint32_t head, const Found* found, int n) {
    const uint16_t filter = timeline_state.channel_filter;
    if (filter & filter_all_channels) {
        for (int i = 0; i < n; ++i) add_row(found[i].channel, head, &found[i], 1);
        return;
    }
    if (filter == filter_all_heads || filter == filter_groups) {
        // With one row a head, the groups filter shows the last channel found. The all-heads
        // filter shows the intensity if the head has one in use, else the first found.
        uint32_t channel = filter == filter_groups ? found[n - 1].channel : found[0].channel;
        if (filter == filter_all_heads)
            for (int i = 0; i < n; ++i)
                if (found[i].attribute == 0) channel = found[i].channel;
        add_row(channel, head, found, n);
        return;
    }
    for (int category = 0; category < 6; ++category) {
        Found members[64];
        int m = 0;
        for (int i = 0; i < n; ++i)
            if (category_of(found[i].attribute, filter) == category) members[m++] = found[i];
        if (m == 0) continue;
        uint32_t channel = category >= 4 ? members[m - 1].channel : members[0].channel;
        // The attribute that should represent the category: 0 for intensity, 16 for colour, 8 for
        // beam. 64 matches nothing, as attributes from 64 up are not collected, so those
        // categories keep the default above. A head using attributes 6 and 16 shows 16 in its
        // colour row; one using 17 and 18 shows whichever came first.
        const uint32_t preferred = category == 0 ? 0 : category == 2 ? 16 : category == 3 ? 8 : 64;
        for (int i = 0; i < m; ++i)
            if (members[i].attribute == preferred) channel = members[i].channel;
        add_row(channel, head, members, m);
    }
}

// A set bit ends tracking at this step, which is why the Tracking header leaves out the letter for
// a set bit. HTP channels go by track_h and the others by track_l.
bool letter_stops(const CueStep& step, const ChannelSlot& slot) {
    return (slot.patch_flags & patch_htp) ? (step.step_flags & track_h) != 0 : (step.step_flags & track_l) != 0;
}

// Fade positions are fractions of the step's length from 0 to 255, not ticks. Kind 2 is an
// intensity, 1 another attribute and 0 the duration bar of the header. Byte 3 is left alone for
// the playback position, and the markers start at byte 8. Because the bar lives in text2, a bar
// cell that also needs text has to carry it in text1.
void set_graph(WindowCell& c, int kind, uint16_t options, uint8_t start, uint8_t end, uint8_t fade_start,
               uint8_t fade_end) {
    // The timeline bar reads its fields from the bytes of the second line.
    c.paint_flags |= cell_timeline_bar;
    c.text2[1] = char(kind);
    c.text2[2] = char(options);
    c.text2[4] = char(start);
    c.text2[5] = char(end);
    c.text2[6] = char(fade_start);
    c.text2[7] = char(fade_end);
}

void put(WindowCell& c, const char* text) { std::snprintf(c.text2, sizeof c.text2, "%.39s", text); }

// Marker k (0-2) of a bar cell: a picture word (icon) at a position along the cell, or a dot in
// the colour the cell's picture word holds.
void set_marker(WindowCell& c, int k, uint32_t picture, uint8_t position, bool dot) {
    // Each marker takes eight bytes, so marker 2 fills bytes 24 to 31. The picture number is
    // copied with memcpy because a char array promises no alignment for a 32-bit write.
    char* e = c.text2 + 8 + 8 * k;
    std::memcpy(e, &picture, 4);
    e[4] = char(position);
    e[6] = char(dot ? 1 : 0);
}

// Reads back what set_graph stored, so the bar has to be set before a marker is placed by it. The
// cast undoes the sign of char: 255 would otherwise read as -1.
uint8_t fade_end_of(const WindowCell& c) { return uint8_t(c.text2[7]); }

// The levels of the step being drawn, by channel (-1: not in its cue): the pictures of ranges that
// depend on another channel of the head read them.
std::vector<int16_t> step_levels;

// Called with true before a step is drawn and with false after it. Clearing just the cue's own
// entries puts the table back to -1 without refilling it for each step.
void take_step_levels(const Cue* c, bool set) {
    for (uint32_t k = 0; c && k < c->entry_count; ++k) {
        const CueEntry& e = c->entries[k];
        if (e.reference == cue_entry_removed || e.channel >= step_levels.size()) continue;
        step_levels[e.channel] = set ? int16_t(e.level) : int16_t(-1);
    }
}

int step_level(uint32_t ch) { return ch < step_levels.size() ? step_levels[ch] : -1; }

// Bits 12 to 14 hold the palette type and the low twelve bits a zero-based index. 0x9002 is type
// 1, index 2, which a cell without a palette name shows as I003. Types 0 and 5 to 7 give letter 0
// and null; callers also have to expect null for an empty slot.
const Palette* referenced_palette(uint16_t reference, char* letter) {
    const uint32_t type = (reference >> 12) & 7, index = reference & 0xfff;
    *letter = type >= 1 && type <= 4 ? " IPCB"[type] : 0;
    return *letter && index < uint32_t(palette_slots) ? palette_tables[type - 1][index] : nullptr;
}

// The picture of a value: its palette's icon, else its range's, the range taken with the head's
// other values of this step.
uint32_t value_picture(const ChannelSlot& slot, const CueEntry& e) {
    // The top bit marks a palette reference. Its icon is used even when that is 0; the level's own
    // range is not consulted in that case.
    if (e.reference & 0x8000) {
        char letter = 0;
        const Palette* p = referenced_palette(e.reference, &letter);
        return p ? p->icon_id : 0;
    }
    const Personality* type = slot.personality;
    if (!type) return 0;
    const uint32_t first = slot.channel - slot.head_offset;
    // The values are indexed by offset within the head, so the head's first channel is worked out
    // from this channel's offset. Channels the cue does not hold count as 0 instead of the -1 kept
    // in step_levels.
    std::vector<uint16_t> values(type->channel_count, 0);
    for (uint32_t k = 0; k < type->channel_count; ++k) values[k] = uint16_t(std::max(step_level(first + k), 0));
    int32_t picture = 0;
    int dependent = 0;
    channel_range_name_with_values(slot.channel, e.level, &picture, values.data(), &dependent);
    return uint32_t(picture);
}

// A head counts as mixing just when attributes 16, 17 and 18 are all present; mix_colour relies on
// this when it uses their offsets unchecked.
bool has_colour_mix(const Personality* p) {
    return p && p->coarse_channel_of[16] != no_channel_index && p->coarse_channel_of[17] != no_channel_index &&
           p->coarse_channel_of[18] != no_channel_index;
}

// The colour the head's red, green and blue channels mix in this step, as the dot paints it; a
// subtractive mix shows what its filters leave.
uint32_t mix_colour(const ChannelSlot& slot) {
    const Personality* p = slot.personality;
    if (!has_colour_mix(p)) return 0;
    const uint32_t first = slot.channel - slot.head_offset;
    const bool additive = (p->options & person_rgb_mixing) != 0;
    uint32_t rgb = 0;
    for (uint32_t a = 16; a <= 18; ++a) {
        const int level = std::max(step_level(first + p->coarse_channel_of[a]), 0);
        // Attribute 16 ends up in the top byte and 18 in the lowest. Levels 255, 0, 0 give
        // 0xff0000 when the head mixes additively and 0x00ffff when it does not.
        rgb = rgb << 8 | uint32_t(additive ? level : 255 - level);
    }
    return rgb;
}

// Delay and fade of a channel in a step, in ticks.
void timeline_channel_times(const CueStack& s, const CueStep& step, const Cue& c, uint32_t entry, const ChannelSlot& slot,
                   bool rising, uint32_t& delay, uint32_t& fade) {
    // A step that follows the chase takes its times from the stack, the others from their cue.
    // Both are read as a run of 16-bit fields starting at int_in_delay, so the order of those
    // fields has to stay the same in the two structs.
    const bool by_stack = (step.step_flags & step_follows_chase) != 0;
    const uint16_t* block = by_stack ? &s.int_in_delay : &c.int_in_delay;
    // in delay, in fade, out delay, out fade, pos delay, pos fade, colour..., beam...
    int pair = 0;
    switch (slot.patch_flags & patch_group_mask) {
    case 0x00: pair = rising ? 0 : 1; break;
    case 0x10: pair = 4; break;
    case 0x20: pair = 3; break;
    default: pair = 2; break;
    }
    delay = block[pair * 2];
    fade = block[pair * 2 + 1];
    // A channel's own times are matched to the cue entry by index, and count when bit 0 of their
    // flags is set.
    const CueTimeEntry* own = c.channel_times && entry < c.channel_time_count && (c.channel_times[entry].flags & 1)
                                  ? &c.channel_times[entry]
                                  : nullptr;
    const bool snaps = (slot.patch_flags & patch_snaps) != 0;
    if (!own) {
        if (snaps) fade = 0;
        return;
    }
    if (by_stack) {
        if (snaps) fade = 0;
        // Own times are scaled to the chase fade. With a chase fade of 100, own delay 50, own fade
        // 100 and longest_total 200, the delay grows by 25 and the fade becomes 50. The delay must
        // be worked out first, since it uses the fade before it is replaced. A longest_total of 0
        // leaves the chase times as they are.
        if (c.longest_total) {
            delay += fade * own->delay / c.longest_total;
            fade = own->fade * fade / c.longest_total;
        }
    } else {
        delay = own->delay, fade = own->fade;
    }
    // The mode decides how the value moves: 0x20000 jumps when the delay ends, 0x30000 jumps where
    // the fade would have ended, and 0 leaves it to the channel's snap flag. Delay 20 and fade 80
    // under 0x30000 become delay 100 and fade 0.
    const uint32_t mode = own->flags & 0xf0000;
    if (mode == 0x20000) fade = 0;
    else if (mode == 0x30000) delay += fade, fade = 0;
    else if (mode == 0 && snaps) fade = 0;
}

// The length that bar positions are measured against: the chase step time, or the longest total of
// the cue. A negative chase time counts as the longest 16-bit length. The result can be 0, which
// callers have to handle before dividing.
uint32_t step_duration(const CueStack& s, const CueStep& step, const Cue* c) {
    if (step.step_flags & step_follows_chase) {
        const int32_t t = engine_ms_to_ticks(s.chase_step_ms);
        return t < 0 ? 65535 : uint32_t(t);
    }
    return c ? c->longest_total : 0;
}

// The fade of a channel in a step as the graph of view 0: from the previous level to the value
// over the channel's delay and fade, with the value's picture where the fade ends.
void timeline_fade_graph(WindowCell& cell, const CueStack& s, const CueStep& step, const Cue& c, uint32_t entry,
                         const ChannelSlot& slot, int prev) {
    const CueEntry& e = c.entries[entry];
    // Without a previous value an HTP channel is taken to rise from 0, while another channel
    // starts at its own level and so draws as a flat line.
    const int before = prev >= 0 ? prev : (slot.patch_flags & patch_htp) ? 0 : e.level;
    uint32_t delay = 0, fade = 0;
    timeline_channel_times(s, step, c, entry, slot, e.level >= before, delay, fade);
    uint32_t duration = step_duration(s, step, &c);
    // Avoids a division by zero below; with the length at 1, a delay or fade above 0 is capped to
    // the cell's right edge.
    if (duration == 0) duration = 1;
    const int kind = slot.attribute != 0 ? 1 : 2;
    // The end level is printed only where no picture shows the value.
    const uint32_t picture = value_picture(slot, e);
    uint16_t options = picture ? 0 : graph_print_end;
    if (kind == 1 && prev < 0) options |= graph_fill;
    // Delay 50 and fade 100 in a step of 200 ticks put the fade from 63 to 191. The cap matters
    // because a fade may run longer than a chase step, and the cast to a byte would wrap it back
    // to the left.
    set_graph(cell, kind, options, uint8_t(before), e.level, uint8_t(std::min<uint32_t>(delay * 255 / duration, 255)),
              uint8_t(std::min<uint32_t>((delay + fade) * 255 / duration, 255)));
    // The value's picture where the fade ends; a mixing channel without one shows the head's mix.
    if (picture) {
        set_marker(cell, 0, picture, fade_end_of(cell), false);
    } else if (slot.attribute >= 16 && slot.attribute <= 18 && has_colour_mix(slot.personality)) {
        cell.media = mix_colour(slot);
        set_marker(cell, 0, 0, fade_end_of(cell), true);
    }
}


// The value cell of a channel in a step; prev is the channel's previous value, -1 for none.
void timeline_value_cell(WindowCell& cell, uint16_t view, const CueStack& s, const CueStep& step, const Cue& c, uint32_t entry,
                const ChannelSlot& slot, int prev) {
    const CueEntry& e = c.entries[entry];
    cell.cell_flags |= cell_drawn;
    char text[48] = "";
    const bool raw = timeline_raw_view(view);
    // A reference shows the palette's name, or its letter and number counted from 1 when there is
    // no name. The raw view skips both this and the range names and shows the level.
    if ((e.reference & 0x8000) && !raw) {
        const uint32_t index = e.reference & 0xfff;
        char letter = 0;
        const Palette* p = referenced_palette(e.reference, &letter);
        if (p && p->name[0]) std::snprintf(text, sizeof text, "%.15s", p->name);
        else if (letter) std::snprintf(text, sizeof text, "%c%03u", letter, index + 1);
    } else if (!raw) {
        int32_t range_value = 0;
        const char* name = channel_range_name(slot.channel, e.level, &range_value, false);
        if (name && name[0]) std::snprintf(text, sizeof text, "%.39s", name);
    }
    const int before = prev >= 0 ? prev : (slot.patch_flags & patch_htp) ? 0 : e.level;
    // Rising and falling colours are kept for cells that show a level. A palette or range name
    // gets the neutral colour even when the level under it changed.
    if (!text[0]) {
        timeline_level_text(text, sizeof text, slot.attribute, e.level);
        cell.colour = e.level < before ? colour_below : e.level > before ? colour_above : colour_equal;
    } else {
        cell.colour = colour_equal;
    }
    // In the graph view the text serves just to settle the colour. It is not stored, because the
    // bar uses the same text2 bytes.
    if (view != timeline_view_graph) {
        put(cell, text);
        return;
    }
    timeline_fade_graph(cell, s, step, c, entry, slot, prev);
}

// A channel of the row's head other than the one the row shows (one row a head): its value's
// picture as a marker of the row's cell, position 1, colour 2, beam 3.
void other_channel_marker(WindowCell& cell, const ChannelSlot& slot, const CueEntry& e) {
    // Needs a cell that timeline_value_cell has already made into a bar, so a head whose shown
    // channel has no value in the step gets no markers. They sit at the shown channel's fade end,
    // not at their own. Attributes 6 and 7 count as colour just for heads without a full mix, and
    // a beam channel at level 0 is left out.
    constexpr uint32_t patch_no_marker = 0x8;
    if (!(cell.paint_flags & cell_timeline_bar) || (slot.patch_flags & patch_no_marker)) return;
    const uint32_t a = slot.attribute;
    int marker = -1;
    if (a == 4 || a == 5) marker = 0;
    else if ((a >= 16 && a <= 18) || ((a == 6 || a == 7) && !has_colour_mix(slot.personality))) marker = 1;
    else if ((a == 8 || a == 9) && e.level != 0) marker = 2;
    if (marker < 0) return;
    if (const uint32_t picture = value_picture(slot, e)) set_marker(cell, marker, picture, fade_end_of(cell), false);
}

// prev has to be 0 or more, since it is cast to a byte. In the graph the start and end levels are
// equal, which gives a flat line with no fade.
void tracked_cell(WindowCell& cell, uint16_t view, const ChannelSlot& slot, int prev) {
    cell.cell_flags |= cell_drawn;
    cell.colour = colour_tracked;
    if (view == timeline_view_graph) {
        set_graph(cell, slot.attribute != 0 ? 1 : 2, graph_print_end, uint8_t(prev), uint8_t(prev), 0, 0);
        return;
    }
    char text[48];
    timeline_level_text(text, sizeof text, slot.attribute, uint8_t(prev));
    put(cell, text);
}

// What tracking carries into the first step shown: the earlier steps walked for the rows on screen.
void seed_previous(const CueStack& s, uint32_t upto, uint32_t first_row, uint32_t rows) {
    const uint32_t end = std::min<uint32_t>(first_row + rows, uint32_t(timeline_rows.rows.size()));
    previous.reset(std::min(first_row, end), end);
    // With tracking off the rows keep their -1, so the first step shown has nothing to compare
    // with.
    if (!timeline_state.tracking) return;
    for (uint32_t i = 0; i < upto && i < s.step_count; ++i) {
        const CueStep& step = s.steps[i];
        const Cue* c = cue_by_number(step.cue_number);
        // Stops are applied before the step's own values, so a value set in the stopping step
        // still carries on from there. Say step 1 sets 200, step 2 stops tracking without a value
        // and step 3 sets 80: the row goes 200, none, 80.
        for (uint32_t r = previous.lo; r < previous.hi; ++r)
            if (previous[r] >= 0 && letter_stops(step, channel_slot_table[timeline_rows.rows[r].channel])) previous[r] = -1;
        for (uint32_t k = 0; c && k < c->entry_count; ++k) {
            const CueEntry& e = c->entries[k];
            if (e.reference == cue_entry_removed || e.channel >= timeline_rows.row_of.size()) continue;
            // row_of also leads here for channels that merely share the row; comparing the channel
            // keeps their levels from replacing that of the channel shown.
            const int32_t r = timeline_rows.row_of[e.channel];
            if (r >= 0 && previous.in(uint32_t(r)) && timeline_rows.rows[r].channel == e.channel) previous[r] = e.level;
        }
    }
}

// The tracksheet's first row starts from the stack's tracked state there.
void seed_from_tracked_cue(uint32_t first_row, uint32_t rows) {
    // Rows here are those of timeline_rows, which the tracksheet shows as columns. The tracked cue
    // is made by timeline_build_rows, so this has to run after it; without one, the rows start
    // with no value.
    const uint32_t end = std::min<uint32_t>(first_row + rows, uint32_t(timeline_rows.rows.size()));
    previous.reset(std::min(first_row, end), end);
    const Cue* c = timeline_state.tracking ? timeline_state.tracked_start_cue : nullptr;
    for (uint32_t k = 0; c && k < c->entry_count; ++k) {
        const CueEntry& e = c->entries[k];
        if (e.reference == cue_entry_removed || e.channel >= timeline_rows.row_of.size()) continue;
        const int32_t r = timeline_rows.row_of[e.channel];
        if (r >= 0 && previous.in(uint32_t(r)) && timeline_rows.rows[r].channel == e.channel) previous[r] = e.level;
    }
}

// Gives 0 instead of a wrapped difference when the title is taller than the window. The draws take
// 0 to mean that the height is unknown and treat all rows as visible.
uint32_t cell_area_height(const ConsoleWindow& w) { return w.client_height > w.title_height ? w.client_height - w.title_height : 0; }

void set_column_width(ConsoleWindow& w, uint32_t k, uint16_t width) {
    if (k < uint32_t(window_max_columns)) w.column_widths[k] = w.column_min_widths[k] = width;
}

// A rebuilt grid may be smaller than the one the cursor was set in, so a cursor or scroll position
// outside it sends both back to the first item.
void clamp_cursor(ConsoleWindow& w) {
    if (w.cursor >= w.item_count || w.first_item >= w.item_count) w.cursor = w.first_item = 0;
}

}  // namespace

// Attributes other than 0 are written as three digits, so 5 reads 005. An intensity goes through
// the percent table, with FL for 255.
void timeline_level_text(char* out, uint32_t size, uint32_t attribute, uint8_t value) {
    if (attribute != 0) std::snprintf(out, size, "%03d", int(value));
    else if (value == 255) std::snprintf(out, size, "%s", "FL");
    else std::snprintf(out, size, "%d", int(dmx_percent_table[value]));
}

// Collects the channels used in steps first to last, both included, and returns the number of
// rows. A range with last below first visits no step and so leaves no rows. tracked_step is the
// step whose tracked state is built for the draw.
uint32_t timeline_build_rows(int id, uint32_t first, uint32_t last, uint32_t tracked_step) {
    TimelineState& ts = timeline_state;
    const CueStack* s = ts.shown;
    if (ConsoleWindow* w = console_window(id); w && w->type_buffer)
        std::memset(w->type_buffer, 0, sizeof(uint32_t) * console_channel_count());
    const uint32_t count = patch_channel_count();
    TimelineRowData& d = timeline_rows;
    // Channel numbers start at 1, so the table needs count + 1 places to be indexed by channel
    // directly.
    d.row_of.assign(size_t(count) + 1, -1);
    d.rows.clear();
    d.intensities_only = true;
    // Tracking carries the earlier steps' values into the first step shown.
    if (ts.tracking) {
        // timeline_state owns this cue until the next build, so the old one is freed before its
        // pointer is replaced. Step 0 has nothing before it to track and gets null.
        free_cue(ts.tracked_start_cue);
        ts.tracked_start_cue = tracked_step > 0 ? build_tracked_cue_state(s, tracked_step, 0) : nullptr;
    }
    static std::vector<uint8_t> used;
    used.assign(size_t(count) + 1, 0);
    for (uint32_t i = first; s && i <= last && i < s->step_count; ++i) {
        // When the range begins at tracked_step, the tracked state stands in for that step's cue,
        // so that a channel whose value comes from an earlier step gets a row too.
        const Cue* c = i == first && i == tracked_step && ts.tracking && ts.tracked_start_cue ? ts.tracked_start_cue
                                                                               : cue_by_number(s->steps[i].cue_number);
        for_each_cue_channel(c, [&](uint32_t ch) {
            if (ch >= 1 && ch <= count && head_counts(ch)) used[ch] = 1;
        });
    }
    // Rows are added head by head, which keeps a head's rows next to each other. The shading, the
    // head names and the boundary marks compare neighbouring rows and depend on that.
    for (uint32_t i = 0; head_start_order && i < patched_head_count; ++i) {
        const uint32_t head = head_start_order[i];
        const ChannelSlot* h = slot_of(head);
        const Personality* p = h ? h->personality : nullptr;
        if (!p) continue;
        Found found[64];
        int n = 0;
        for (uint32_t position = 0; position < 64; ++position) {
            // Going through the column map puts a head's rows in the order of the attribute
            // columns, not of its channels. Positions mapped to 64 or above are skipped; they
            // would read past the use of coarse_channel_of and category_of.
            const uint32_t a = map_attribute_column(position);
            if (a >= 64) continue;
            const uint16_t offset = p->coarse_channel_of[a];
            if (offset == no_channel_index || offset >= p->channel_count) continue;
            const uint32_t ch = head + offset;
            if (ch > count || !used[ch]) continue;
            found[n++] = {ch, a};
            // One attribute other than 0 is enough to clear this; the tracksheet then uses its
            // wider columns.
            if (a != 0) d.intensities_only = false;
        }
        if (n) add_head_rows(head, found, n);
    }
    row_shaded.assign(d.rows.size(), 0);
    bool shaded = false;
    for (size_t r = 0; r < d.rows.size(); ++r) {
        // The shade flips where the head changes, so rows of heads A, A, B, C get 0, 0, 1, 0.
        if (r > 0 && d.rows[r].head != d.rows[r - 1].head) shaded = !shaded;
        row_shaded[r] = shaded;
    }
    return uint32_t(d.rows.size());
}

uint32_t timeline_draw(int id) {
    ConsoleWindow* w = console_window(id);
    TimelineState& ts = timeline_state;
    CueStack* s = ts.shown;
    if (!w || !s) return 0;
    const uint32_t count = s->step_count, per_screen = ts.steps_per_screen ? ts.steps_per_screen : 1;
    // Scrolling stops where the last step reaches the right edge: with 20 steps, 8 a screen and
    // first_step 15, the view moves back to 12.
    if (count <= per_screen) ts.first_step = 0;
    else if (count - ts.first_step < per_screen) ts.first_step = uint16_t(count - per_screen);
    recalc_stack_step_times(s);
    const uint32_t first = ts.first_step;
    // Taking the smaller of first and count keeps the subtraction from wrapping. With no step to
    // show, the build below gets the empty range 1 to 0, which still clears the old rows.
    const uint32_t m = std::min(count - std::min(first, count), per_screen);
    const uint32_t n_rows = m ? timeline_build_rows(id, first, first + m - 1, first) : timeline_build_rows(id, 1, 0, 0);
    // Channel row r sits at grid row r + 4 from here on. timeline_set_item reads header_rows to
    // tell step edits from the cells below.
    ts.header_rows = 4;
    w->columns = std::min<uint32_t>(m + 1, window_max_columns);
    w->rows = n_rows + 4;
    w->item_count = w->rows * w->columns;
    set_column_width(*w, 0, 110);
    const int32_t room = int32_t(w->client_width) - 112;
    // The graph view shares the room among the steps present: 800 pixels and 4 steps give 200
    // each. The other view divides by the screen's step count less one, whatever the number of
    // steps. A divisor below 1 gives one column the whole room.
    const int32_t divisor = ts.view == timeline_view_graph ? int32_t(m) : int32_t(per_screen) - 1;
    const int32_t width = divisor < 1 ? room : room / divisor;
    // The floor of 1 matters in a window narrower than the name column, where a negative width
    // would turn into a huge one in the 16-bit cast.
    for (uint32_t k = 1; k < w->columns; ++k) set_column_width(*w, k, uint16_t(std::max(width, 1)));
    const uint32_t area = cell_area_height(*w);
    uint32_t height = ts.view == timeline_view_graph ? ts.row_height : 16;
    if (ts.view == timeline_view_graph && w->rows && area / height >= w->rows) height = area / w->rows;
    height = std::min<uint32_t>(height, 30);
    if (height == 0) height = 16;
    w->row_height = w->row_height_nominal = uint16_t(height);
    const uint32_t visible = area ? std::min(area / height, w->rows) : w->rows;
    // Has to follow the new item_count and come before first_item is turned into a row, or a stale
    // scroll position could point past the grid.
    clamp_cursor(*w);

    // The cells on screen: all step columns of the visible rows.
    const uint32_t first_row = w->columns ? w->first_item / w->columns : 0;
    // One row more than fits is kept, for the row cut off at the bottom edge.
    drawn.reset(first_row, visible + 1, 0, w->columns);
    // Grid rows are turned into channel rows by taking off the four header rows: a window scrolled
    // to grid row 6 starts at channel row 2. Steps before first are walked here, so the first
    // column can compare with them.
    seed_previous(*s, first, first_row >= 4 ? first_row - 4 : 0, visible + 1);
    const uint32_t row0 = previous.lo, row_end = previous.hi;
    step_levels.assign(size_t(patch_channel_count()) + 1, -1);
    const bool one_row_a_head = ts.channel_filter == filter_all_heads || ts.channel_filter == filter_groups;
    // The steps must be walked from left to right, because previous passes from one column to the
    // next.
    for (uint32_t j = 1; j <= m; ++j) {
        const uint32_t step_index = first + j - 1;
        const CueStep& step = s->steps[step_index];
        const Cue* c = cue_by_number(step.cue_number);
        std::fill(previous.got.begin(), previous.got.end(), 0);
        take_step_levels(c, true);
        for (uint32_t k = 0; c && k < c->entry_count; ++k) {
            const CueEntry& e = c->entries[k];
            if (e.reference == cue_entry_removed || e.channel >= timeline_rows.row_of.size()) continue;
            const int32_t r = timeline_rows.row_of[e.channel];
            if (r < 0 || !previous.in(uint32_t(r)) || timeline_rows.rows[r].channel != e.channel) continue;
            previous.got[r - previous.lo] = 1;
            if (WindowCell* cell = drawn.at(uint32_t(r) + 4, j))
                timeline_value_cell(*cell, ts.view, *s, step, *c, k, channel_slot_table[e.channel], previous[r]);
            // Updated after the cell is made, which needs the old level, and also when the cell is
            // off screen.
            previous[r] = e.level;
        }
        // A second pass, since markers can be placed just on cells the first pass has made into
        // bars, and the cue's entries may come in another order.
        if (ts.view == timeline_view_graph && one_row_a_head)
            for (uint32_t k = 0; c && k < c->entry_count; ++k) {
                const CueEntry& e = c->entries[k];
                if (e.reference == cue_entry_removed || e.channel >= timeline_rows.row_of.size()) continue;
                const int32_t r = timeline_rows.row_of[e.channel];
                if (r < 0 || !previous.in(uint32_t(r)) || timeline_rows.rows[r].channel == e.channel) continue;
                if (WindowCell* cell = drawn.at(uint32_t(r) + 4, j)) other_channel_marker(*cell, channel_slot_table[e.channel], e);
            }
        take_step_levels(c, false);
        // What is left are rows the cue gives no value. With tracking on, they repeat the carried
        // level until a step's letters stop it; from there the row stays blank until a cue sets it
        // again.
        for (uint32_t r = previous.lo; r < previous.hi; ++r) {
            if (previous.got[r - previous.lo]) continue;
            const ChannelSlot& slot = channel_slot_table[timeline_rows.rows[r].channel];
            if (!ts.tracking || previous[r] < 0) continue;
            if (letter_stops(step, slot)) {
                previous[r] = -1;
                continue;
            }
            if (WindowCell* cell = drawn.at(r + 4, j)) tracked_cell(*cell, ts.view, slot, previous[r]);
        }
    }
    // Column 0 names the heads; view 0 shades every second head.
    const bool all_channels = (ts.channel_filter & filter_all_channels) != 0;
    for (uint32_t r = row0; r < row_end && r < timeline_rows.rows.size(); ++r) {
        WindowCell* cell = drawn.at(r + 4, 0);
        if (!cell) continue;
        const TimelineRow& row = timeline_rows.rows[r];
        const ChannelSlot& slot = channel_slot_table[row.channel];
        const ChannelSlot& head = channel_slot_table[row.head];
        const bool first_of_head = r == 0 || timeline_rows.rows[r - 1].head != row.head;
        const char* channel_name =
            slot.personality && slot.head_offset < slot.personality->channel_count ? slot.personality->channels[slot.head_offset].name : "";
        char text[96] = "";
        if (all_channels && first_of_head) std::snprintf(text, sizeof text, "%.15s %u %.15s", head.text, head.head_number, channel_name);
        else if (all_channels) std::snprintf(text, sizeof text, "%.15s", channel_name);
        else if (first_of_head) std::snprintf(text, sizeof text, "%.15s %u", head.text, head.head_number);
        put(*cell, text);
        cell->cell_flags |= cell_drawn;
        cell->colour = 3;
        // Marks the last row of a head, looking at the next row even if that one is off screen.
        if (r + 1 >= timeline_rows.rows.size() || timeline_rows.rows[r + 1].head != row.head)
            cell->cell_flags |= cell_head_boundary;
        // View 0 draws every step cell as a bar, so the playback position runs down the whole column.
        if (ts.view == timeline_view_graph)
            for (uint32_t j = 1; j <= m; ++j)
                if (WindowCell* step_cell = drawn.at(r + 4, j)) {
                    step_cell->paint_flags |= cell_timeline_bar;
                    // The bit is added after the cells are filled, because set_graph writes the
                    // whole options byte and would wipe it. Cells with no value are shaded as
                    // well.
                    if (row_shaded[r]) step_cell->text2[2] = char(uint8_t(step_cell->text2[2]) | graph_highlight);
                }
    }
    // The position belongs to the current step's column alone and is added to the options already
    // there. progress runs from 0 to 255, so it fits the byte.
    if (ts.view == timeline_view_graph && s->current_step >= first && s->current_step < first + m) {
        const uint32_t j = s->current_step - first + 1;
        const int32_t progress = timeline_step_progress();
        for (uint32_t r = row0; r < row_end && r < timeline_rows.rows.size(); ++r)
            if (WindowCell* cell = drawn.at(r + 4, j)) {
                cell->text2[2] = char(uint8_t(cell->text2[2]) | graph_position);
                cell->text2[3] = char(progress);
            }
    }
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    std::snprintf(w->column_titles[0], 40, "%s", "Heads");
    // Narrow columns leave out titles so that they do not run into each other: at a width of 6
    // each third column has one, which gives columns 1, 4 and 7.
    const uint32_t every = width > 0 && width <= 20 ? uint32_t(20 / width) : 1;
    for (uint32_t k = 1; k <= m && k < uint32_t(window_titled_columns); ++k)
        if ((k - 1) % every == 0) std::snprintf(w->column_titles[k], 40, "%2.2f", double(s->steps[first + k - 1].cue_id));
    // A stack no longer under its number is chosen again at the next draw.
    const uint16_t number = ts.stack_number;
    // The number is checked against its range before it is used as an index. timeline_item_text
    // and the edits then find no stack until shown is set again.
    if (number < 1 || number > max_cue_stack_number || cue_stack_table[number] != s) ts.shown = nullptr;
    return n_rows;
}

uint32_t tracksheet_draw(int id) {
    ConsoleWindow* w = console_window(id);
    TimelineState& ts = timeline_state;
    CueStack* s = ts.shown;
    if (!w || !s) return 0;
    const uint32_t count = s->step_count;
    // Unlike the timeline view, the sheet lets the last step be the first one shown; an empty
    // stack gives 0.
    if (ts.first_step >= count) ts.first_step = uint16_t(count ? count - 1 : 0);
    ts.header_rows = 0;
    const uint32_t area = cell_area_height(*w);
    const uint32_t visible = area ? std::min(count, area / 16) : count;
    w->row_height = w->row_height_nominal = 16;
    // The scroll position is kept as a row, because the number of columns can change with the
    // rebuild below. With 10 columns, item 30 is row 3; if 8 columns come out of the build,
    // first_item becomes 24. The division has to use the old column count, and it runs just when
    // first_item has changed since the last draw.
    if (w->first_item != ts.cached_first_visible_item) {
        ts.first_sheet_row = w->columns ? w->first_item / w->columns : 0;
        ts.cached_first_visible_item = w->first_item;
    }
    if (ts.first_sheet_row >= count) ts.first_sheet_row = 0;
    const uint32_t first_row = ts.first_sheet_row;
    // With hide_unused the columns follow the steps on screen and can change while scrolling;
    // otherwise they cover the whole stack. For an empty stack count - 1 wraps, which does no harm
    // as the build also stops at step_count.
    const uint32_t n_rows = ts.hide_unused ? timeline_build_rows(id, first_row, first_row + visible, first_row)
                                           : timeline_build_rows(id, 0, count - 1, first_row);
    w->rows = count;
    w->columns = std::min<uint32_t>(n_rows + 1, window_max_columns);
    w->item_count = w->rows * w->columns;
    w->first_item = first_row * w->columns;
    ts.cached_first_visible_item = w->first_item;
    clamp_cursor(*w);
    set_column_width(*w, 0, 110);
    // Level-only sheets can use narrow columns. The wider ones make room for palette and range
    // names.
    const uint16_t width = ts.view == timeline_view_sheet_raw || timeline_rows.intensities_only ? 25 : 40;
    for (uint32_t k = 1; k < w->columns; ++k) set_column_width(*w, k, width);

    const uint32_t first_column = std::min<uint32_t>(w->first_column, w->columns);
    // 25 is the narrowest channel column, so this count is enough for either width, and the 2
    // covers columns cut off at the edges.
    const uint32_t shown_columns = std::min<uint32_t>(w->columns - first_column, w->client_width / 25 + 2);
    drawn.reset(first_row, visible + 1, first_column, shown_columns);
    // The channel columns on screen are the rows followed.
    const uint32_t first_channel = first_column ? first_column - 1 : 0;
    // Here previous follows the channel columns while the steps go down the rows. Column 0 holds
    // the cue names, so sheet column 5 is channel row 4.
    seed_from_tracked_cue(first_channel, shown_columns + 1);
    for (uint32_t r = first_row; r < first_row + visible + 1 && r < count; ++r) {
        const CueStep& step = s->steps[r];
        const Cue* c = cue_by_number(step.cue_number);
        if (WindowCell* cell = drawn.at(r, 0)) {
            char text[64];
            if (step.text[0]) std::snprintf(text, sizeof text, "%2.2f %.15s", double(step.cue_id), step.text);
            else std::snprintf(text, sizeof text, "%2.2f", double(step.cue_id));
            put(*cell, text);
            cell->cell_flags |= cell_drawn;
            cell->colour = r == s->current_step ? 5 : 3;
        }
        std::fill(previous.got.begin(), previous.got.end(), 0);
        for (uint32_t k = 0; c && k < c->entry_count; ++k) {
            const CueEntry& e = c->entries[k];
            if (e.reference == cue_entry_removed || e.channel >= timeline_rows.row_of.size()) continue;
            const int32_t row = timeline_rows.row_of[e.channel];
            if (row < 0 || !previous.in(uint32_t(row)) || timeline_rows.rows[row].channel != e.channel) continue;
            previous.got[row - previous.lo] = 1;
            if (WindowCell* cell = drawn.at(r, uint32_t(row) + 1)) {
                cell->colour = colour_equal;
                timeline_value_cell(*cell, ts.view, *s, step, *c, k, channel_slot_table[e.channel], previous[row]);
            }
            previous[row] = e.level;
        }
        for (uint32_t row = previous.lo; row < previous.hi; ++row) {
            if (previous.got[row - previous.lo] || previous[row] < 0) continue;
            const ChannelSlot& slot = channel_slot_table[timeline_rows.rows[row].channel];
            // With tracking off a carried level is dropped at the first step without a value, so
            // the next value set is treated as having no previous one.
            if (!ts.tracking || letter_stops(step, slot)) {
                previous[row] = -1;
                continue;
            }
            if (WindowCell* cell = drawn.at(r, row + 1)) tracked_cell(*cell, ts.view, slot, previous[row]);
        }
    }
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    std::snprintf(w->column_titles[0], 40, "%s", "Cue");
    const bool all_channels = (ts.channel_filter & filter_all_channels) != 0;
    for (uint32_t k = 1; k < w->columns && k < uint32_t(window_titled_columns); ++k) {
        const TimelineRow& row = timeline_rows.rows[k - 1];
        const ChannelSlot& slot = channel_slot_table[row.channel];
        // Column k shows row k - 1, so the column to its left is row k - 2; k == 1 is tested first
        // to keep that index from wrapping.
        const bool first_of_head = k == 1 || timeline_rows.rows[k - 2].head != row.head;
        const char* name =
            slot.personality && slot.head_offset < slot.personality->channel_count ? slot.personality->channels[slot.head_offset].name : "";
        const uint32_t number = channel_slot_table[row.head].head_number;
        const uint32_t a = slot.attribute;
        // Used when the filter gives a head several columns: the first carries the head number and
        // the following ones a category letter, or nothing for other attributes.
        const char* letter = a == 0 ? "I" : a == 4 ? "P" : a == 6 || a == 16 ? "C" : a == 8 ? "B" : "";
        if (all_channels && first_of_head) std::snprintf(w->column_titles[k], 40, "%u %.15s", number, name);
        else if (all_channels) std::snprintf(w->column_titles[k], 40, "%.15s", name);
        else if (first_of_head) std::snprintf(w->column_titles[k], 40, "%u", number);
        else std::snprintf(w->column_titles[k], 40, "%s", letter);
    }
    return n_rows;
}

void timeline_item_text(int id, uint32_t item, WindowCell* cell) {
    ConsoleWindow* w = console_window(id);
    const TimelineState& ts = timeline_state;
    if (!w || !w->columns || !cell) return;
    const uint32_t row = item / w->columns, column = item % w->columns;
    // The header rows are made here from the step and not by the draw, so they show the step as it
    // is now, while the cells below show the state of the last draw.
    if (!timeline_sheet_view(ts.view) && row < 4) {
        cell->cell_flags |= cell_drawn;
        if (column == 0) {
            static const char* const titles[4] = {"Name", "Time", "Tracking", ""};
            put(*cell, titles[row]);
            cell->colour = 3;
            return;
        }
        cell->colour = 2;
        const CueStack* s = ts.shown;
        const uint32_t index = uint32_t(ts.first_step) + column - 1;
        if (!s || index >= s->step_count) return;
        const CueStep& step = s->steps[index];
        char text[64] = "", time[48] = "";
        const bool timecode = (step.step_flags & step_timecode) != 0;
        if (timecode) format_timecode(time, sizeof time, step.trigger_time);
        switch (row) {
        case 0: std::snprintf(text, sizeof text, "%.15s", step.text); break;
        case 1:
            // The order of the tests decides what a step with several flags shows: timecode, then
            // remote, then clock, then halt, and the wait time if none is set.
            if (timecode) std::snprintf(text, sizeof text, "TC:%s", time);
            else if (step.step_flags & step_remote) std::snprintf(text, sizeof text, "%s", "Rem");
            else if (step.step_flags & step_clock) {
                // The same time-of-day word the clock trigger reads: hundredths, wildcards, sun times.
                char day_time[64];   // the formatter writes up to 48
                format_time_of_day(day_time, step.trigger_time);
                std::snprintf(text, sizeof text, "SC:%s", day_time);
            } else if (step.step_flags & step_wait_for_go) std::snprintf(text, sizeof text, "%s", "Halt");
            else std::snprintf(text, sizeof text, "%.2fs", ticks_to_seconds(step.wait));
            break;
        case 2:
            if (step.step_flags & step_mark_cue) std::snprintf(text, sizeof text, "%s", "Mark");
            else
                std::snprintf(text, sizeof text, "%s%s%s", (step.step_flags & track_h) ? "" : "H",
                              (step.step_flags & track_l) ? "" : "L", (step.step_flags & track_f) ? "" : "F");
            break;
        default: {
            if (timecode) std::snprintf(text, sizeof text, "%s", time);
            else std::snprintf(text, sizeof text, "%.2f", ticks_to_seconds(step.wait));
            // The length goes into the two level bytes of the bar, high byte first: 300 ticks
            // become 1 and 44. The limit keeps it within those 16 bits.
            const uint32_t duration = std::min<uint32_t>(step_duration(*s, step, cue_by_number(step.cue_number)), 0xffff);
            // The time goes into text1, since the bar takes over text2.
            std::snprintf(cell->text1, sizeof cell->text1, "%s", text);
            set_graph(*cell, 0, graph_duration, uint8_t(duration >> 8), uint8_t(duration & 0xff), 0, 0);
            if (index == s->current_step) {
                cell->text2[2] = char(uint8_t(cell->text2[2]) | graph_position);
                cell->text2[3] = char(timeline_step_progress());
            }
            return;
        }
        }
        put(*cell, text);
        return;
    }
    if (const WindowCell* made = drawn.at(row, column)) {
        // The copy replaces the whole cell, so the window's snapshot key and a pending repaint
        // request are saved first and put back. A cell outside the drawn rectangle is left as it
        // came.
        const uint16_t key = cell->snapshot_key, repaint = cell->paint_flags & cell_repaint;
        *cell = *made;
        cell->snapshot_key = key;
        cell->paint_flags |= repaint;
    }
}

// Gives how far the shown stack's current step has run, from 0 to 255, and stores it with the step
// it belongs to. It is 0 unless the followed playback holds this very stack.
int32_t timeline_step_progress() {
    TimelineState& ts = timeline_state;
    const CueStack* s = ts.shown;
    const uint16_t pb = ts.followed_playback;
    int32_t position = 0;
    if (s && pb < playback_count && playback_state.stack[pb] == s && s->current_step < s->step_count) {
        const CueStep& step = s->steps[s->current_step];
        const bool running = playback_state.step_running[pb] != 0;
        // A held step keeps the time it had reached in its stored time.
        const uint32_t elapsed = running ? engine::engine_tick - step.start_tick : step.trigger_time;
        if (step.runtime_flags & 1) {
            const uint32_t total = step_duration(*s, step, cue_by_number(step.cue_number));
            // The product is taken in 64 bits because elapsed times 255 passes 32 bits at about
            // 16.8 million ticks. 50 of 200 ticks give 63. A step without length counts as
            // finished while it runs, which also avoids dividing by zero.
            position = total ? int32_t(std::min<uint64_t>(uint64_t(elapsed) * 255 / total, 255)) : running ? 255 : 0;
        } else if (playback_state.active[pb]) {
            const bool timecode_start = s->current_step == 0 && (step.step_flags & step_timecode);
            // Without runtime flag 1 there is no partial position, just full or none. On a first
            // step started by timecode, trigger_time is the start time and not time already run,
            // so it does not count as progress.
            position = running || (step.trigger_time && !timecode_start) ? 255 : 0;
        }
        ts.progress_step = s->current_step;
    }
    ts.progress = position;
    return position;
}
