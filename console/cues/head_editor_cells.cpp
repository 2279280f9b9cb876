// What the HEAD EDITOR's CHANS, RANGES, PALETTES, MACROS, MULTI and ELEMENTS cells show, and the
// value an encoder turn starts from.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "console/cues/head_editor_parts.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

// The three flags together form the channel's size field. Zero means 8 bit, which is why size_text
// and comparable test the masked value and not single flags.
constexpr uint32_t size_bits = channel_coarse | channel_fine | channel_24bit_high;

// With just one of the three flags set the size is named. Two or three set at once match no case
// and read "Invalid".
const char* size_text(uint32_t type) {
    switch (type & size_bits) {
    case 0: return "8 bit";
    case channel_fine: return "16 bit lo";
    case channel_coarse: return "16 bit hi";
    case channel_24bit_high: return "24 bit hi";
    default: return "Invalid";
    }
}

// The code packs two fields: bits 3 to 7 pick the wheel prefix and bits 0 to 2 the letter, where 6
// is Y and 7 is X. So 0x41 gives "P1B" and 0x46 gives "P1Y". A wheel value outside the listed ones
// leaves the bare letter.
void encoder_text(uint32_t code, char* out, size_t size) {
    const uint32_t wheel = code & 0xf8;
    const char* prefix = wheel == 0 ? "I1" : wheel == 0x40 ? "P1" : wheel == 0x80 ? "C1" : wheel == 0x88 ? "C2" : "";
    char beam[4] = "";
    if (wheel >= 0xc0 && wheel <= 0xe0) {
        // The beam wheels step by 8 from 0xc0, so 0xc8 becomes (0xc8 - 0xc0) / 8 + 1 = 2, "B2".
        // The upper bound 0xe0 gives "B5", so two characters and the terminator fit the buffer.
        std::snprintf(beam, sizeof beam, "B%i", int((wheel - 0xc0) / 8 + 1));
        prefix = beam;
    }
    static const char letters[] = "ABCDEFYX";
    std::snprintf(out, size, "%s%c", prefix, letters[code & 7]);
}

// Bit 0x100 says that a level is set and the low byte holds it. 0x17f reads "127" and 0x100 reads
// "000", while 0x07f reads "no level", so a set level of zero stays distinct from none.
void level_text(uint16_t level, char* out, size_t size) {
    if (level & 0x100) std::snprintf(out, size, "%03d", level & 0xff);
    else std::snprintf(out, size, "%s", "no level");
}

// Two channels can collide when they belong to the same element and have the same size, or when
// either is 8 bit. The coarse and fine halves of one 16 bit attribute are therefore not a clash,
// but an 8 bit channel beside either half is.
bool comparable(const PersonalityChannel& a, const PersonalityChannel& b) {
    const uint32_t sa = a.type & size_bits, sb = b.type & size_bits;
    return a.element == b.element && (sa == sb || sa == 0 || sb == 0);
}

// " !" for a clash, " DUP" for a repeated channel of a Duplicate head type, "" otherwise.
const char* attribute_marker(const Personality* owner, int index) {
    const PersonalityChannel& c = owner->channels[index];
    if (c.attribute == no_attribute) return "";
    const bool duplicate = (owner->options & person_duplicate) != 0;
    bool clash = false;
    for (int k = 0; k < owner->channel_count; ++k) {
        const PersonalityChannel& o = owner->channels[k];
        if (k == index || o.attribute != c.attribute || !comparable(c, o)) continue;
        if (duplicate && strcasecmp(o.name, c.name) == 0) {
            // An earlier channel of the same name makes this one the repeat, and that answer wins
            // over a clash already noted in the loop. A later one is skipped, so with channels 2
            // and 10 alike, 2 stays unmarked by the pair and 10 reads " DUP".
            if (k < index) return " DUP";
            continue;
        }
        clash = true;
    }
    return clash ? " !" : "";
}

// Follows the comparison rules of attribute_marker, but on the encoder code in the low byte of
// type2. Same-named repeats in a Duplicate head type are passed over without a mark of their own.
// Code 0 is exempt, so channels left at it do not flag each other.
bool encoder_clash(const Personality* owner, int index) {
    const PersonalityChannel& c = owner->channels[index];
    const uint32_t code = c.type2 & 0xff;
    if (!code) return false;
    const bool duplicate = (owner->options & person_duplicate) != 0;
    for (int k = 0; k < owner->channel_count; ++k) {
        const PersonalityChannel& o = owner->channels[k];
        if (k == index || (o.type2 & 0xff) != code || !comparable(c, o)) continue;
        if (duplicate && strcasecmp(o.name, c.name) == 0) continue;
        return true;
    }
    return false;
}

const char* palette_type_text(uint16_t flags) {
    // The type is a two bit field in bits 4 and 5. Both bits clear is Intensity, so a preset
    // without type bits still gets a name.
    switch (flags & 0x30) {
    case 0x10: return "Beam";
    case 0x20: return "Colour";
    case 0x30: return "Position";
    default: return "Intensity";
    }
}

// An icon of 0 means none: the picture flag then stays as it was and the cell gets no media.
void put_icon(WindowCell* cell, uint32_t icon) {
    if (!icon) return;
    cell->media = icon;
    cell->cell_flags |= cell_picture;
}

// Each step holds one time byte and one byte per channel. The channel list at the start of the
// data is not counted: 3 channels and 4 steps give 4 * (3 + 1) = 16 bytes, which begin at offset
// 3.
int macro_data_bytes(const PersonalityMacro* m) { return m->step_count * (m->channel_count + 1); }

}  // namespace

void channel_cell_text(const Personality* p, uint32_t row, uint32_t column, WindowCell* cell) {
    // head_editor_find_item places the shared cursor on this row, and the cursor_owner and
    // cursor_channel read below come from that call. It must run first; a row it cannot resolve is
    // marked as not drawn.
    if (!head_editor_find_item(int(row))) return void(cell->cell_flags &= uint16_t(~cell_drawn));
    const HeadEditorState& st = head_editor_state();
    const Personality* owner = st.cursor_owner;
    if (!owner || !owner->channel_count || st.cursor_channel >= owner->channel_count)
        return void(cell->cell_flags &= uint16_t(~cell_drawn));
    const int index = st.cursor_channel;
    const PersonalityChannel& c = owner->channels[index];
    // A row can show a channel of another head type, or in a repeating head type one of its own
    // channels again at a later row. Both get 3 in place of 2 in head_cell_put, which sets them
    // apart from the rows that hold the channel itself.
    const bool other = owner != p || ((p->options & person_repeat) && int(row) != index);
    const int32_t s = other ? 3 : 2;
    char text[40];
    switch (column) {
    // The number comes from the row, not from the channel index, so repeated rows keep counting up
    // while the other columns show the channel they repeat.
    case 0: head_cell_put(cell, 3, "%03d", int(row + 1)); break;
    case 1: head_cell_put(cell, s, "%.15s", c.name); break;
    case 2: head_cell_put(cell, s, "%s", (c.type & channel_htp) ? "HTP" : "LTP"); break;
    case 3:
        head_cell_put(cell, s, "%.15s (%i)%s", attribute_long_name(uint32_t(c.attribute)), int(c.attribute),
                      attribute_marker(owner, index));
        break;
    case 4:
        encoder_text(c.type2 & 0xff, text, sizeof text);
        head_cell_put(cell, s, "%s%s", text, encoder_clash(owner, index) ? " !" : "");
        break;
    case 5: head_cell_put(cell, s, "%s", size_text(c.type)); break;
    case 6: head_cell_put(cell, s, "%s", (c.type & channel_instant) ? "yes" : "no"); break;
    case 7: head_cell_put(cell, s, "%s", (c.type & channel_slow_encoder) ? "yes" : "no"); break;
    case 8: head_cell_put(cell, s, "%s", (c.type & channel_invert) ? "yes" : "no"); break;
    case 9: case 10: case 11: case 12: {
        // The order must match columns 9 to 12, since the column minus 9 indexes this array.
        // channel_cell_value and test_cursor_attribute use the same order.
        const uint16_t levels[4] = {c.locate, c.default_level, c.highlight, c.lowlight};
        level_text(levels[column - 9], text, sizeof text);
        head_cell_put(cell, s, "%s", text);
        break;
    }
    case 13:
        if (!c.element) head_cell_put(cell, s, "%s", "Main");
        else head_cell_put(cell, s, (c.type & channel_independent_element) ? "Ind %i" : "Dup %i", int(c.element));
        break;
    case 14:
        // Columns 14 and 15 get text from element 2 upwards; for the main part and element 1 they
        // are left without any.
        if (c.element >= 2) head_cell_put(cell, s, "%s", (c.type & channel_independent_element) ? "yes" : "no");
        break;
    case 15:
        // The flag is stored in the negative, so the answer is turned round here: the flag set
        // reads "no". Elements that are not independent get no text in this column.
        if (c.element >= 2 && (c.type & channel_independent_element))
            head_cell_put(cell, s, "%s", (c.type & channel_not_selectable) ? "no" : "yes");
        break;
    default: break;
    }
}

// There is no row argument: the value is taken from the channel the shared cursor stands on, so
// head_editor_find_item must have placed it before. A return of 0 means the column has no value
// for an encoder to start from.
int channel_cell_value(uint32_t column, CellValue& out) {
    const HeadEditorState& st = head_editor_state();
    const Personality* owner = st.cursor_owner;
    if (!owner || st.cursor_channel >= owner->channel_count) return 0;
    const PersonalityChannel& c = owner->channels[st.cursor_channel];
    if (column == 3) {
        std::snprintf(out.lines[0], 40, "%.15s", attribute_long_name(uint32_t(c.attribute)));
        default_encoder_name(c.attribute, out.lines[1], 40);
        std::snprintf(out.lines[2], 40, "%i", int(c.attribute));
        out.number = float(c.attribute);
        return 1;
    }
    if (column >= 9 && column <= 12) {
        const uint16_t levels[4] = {c.locate, c.default_level, c.highlight, c.lowlight};
        level_text(levels[column - 9], out.lines[0], 40);
        // The mark in bit 0x100 is dropped from the number, so 0x17f starts a turn at 127. A level
        // that is not set reads "no level" but still hands over its low byte.
        out.number = float(levels[column - 9] & 0xff);
        return 1;
    }
    if (column == 13) {
        std::snprintf(out.lines[0], 40, "%i", int(c.element));
        out.number = float(c.element);
        return 1;
    }
    return 0;
}

void range_cell_text(const Personality* p, uint32_t row, uint32_t column, WindowCell* cell) {
    if (!head_editor_find_item(int(row))) return void(cell->cell_flags &= uint16_t(~cell_drawn));
    const AttributeRange& r = p->ranges[row];
    // A range may name a channel beyond the head type's count. The flag keeps column 1 from
    // indexing the channel array with it.
    const bool valid = r.channel < p->channel_count;
    const bool dependent = range_is_dependent(r);
    char text[40];
    switch (column) {
    case 0:
        head_channel_label(p, r.channel, text, sizeof text);
        head_cell_put(cell, 2, "%s", text);
        break;
    case 1: {
        if (!valid) break;
        int rows = 0;
        const RangeTypeRow* table = range_type_table(uint32_t(p->channels[r.channel].attribute), &rows);
        // The type sits in the top four bits of the word. When no row of the table has that code
        // the first row's name stands, and an empty table gives an empty name.
        const uint16_t code = range_type_word(r) & 0xf000;
        const char* name = rows ? table[0].name : "";
        for (int k = 0; k < rows; ++k)
            if (table[k].code == code) name = table[k].name;
        head_cell_put(cell, 2, "%s", name);
        break;
    }
    case 2: head_cell_put(cell, 2, "%.15s", r.name); break;
    case 3: {
        // A range is compared with just the row before it, so overlaps show up reliably when the
        // ranges are in sorted order. The bounds are inclusive: 0 to 100 followed by 100 to 150 on
        // the same channel marks the second low as "100 !". Dependent ranges are not marked.
        const bool overlap = row > 0 && !dependent && p->ranges[row - 1].channel == r.channel &&
                             p->ranges[row - 1].high >= r.low;
        head_cell_put(cell, 2, overlap ? "%03d !" : "%03d", int(r.low));
        break;
    }
    // A high below the low is marked here, in the column of the high. Equal bounds are a valid
    // range of one value.
    case 4: head_cell_put(cell, 2, r.high < r.low ? "%03d !" : "%03d", int(r.high)); break;
    case 5: head_cell_put(cell, 2, "%i", int(r.auto_palette)); break;
    case 6: cell->colour = 2; put_icon(cell, uint32_t(r.value)); break;
    case 7:
        if (!dependent) break;
        head_channel_label(p, r.dep_channel, text, sizeof text);
        head_cell_put(cell, 2, "%s", text);
        break;
    case 8:
        if (!dependent) break;
        // The dependency's channel is checked before its value is looked up by name. The two
        // fallback texts keep a bad channel apart from a value that no named range covers.
        if (r.dep_channel >= p->channel_count) {
            head_cell_put(cell, 2, "%s", "INVALID");
            break;
        }
        {
            const char* name = personality_range_name(p, r.dep_channel, r.dep_value, nullptr);
            if (!name || !name[0]) head_cell_put(cell, 2, "%s", "UNKNOWN");
            else head_cell_put(cell, 2, "%.15s (%03d)", name, int(r.dep_value));
        }
        break;
    default: break;
    }
}

// Works from cursor_range, so the cursor must already stand on the row. In the dependent columns 7
// and 8 a plain range returns 1 with the output untouched, while a column without a value returns
// 0.
int range_cell_value(const Personality* p, uint32_t column, CellValue& out) {
    const AttributeRange* r = head_editor_state().cursor_range;
    if (!r) return 0;
    const bool dependent = range_is_dependent(*r);
    switch (column) {
    case 0:
        // A channel out of range still hands over its number, counted from 1, so a turn can start
        // there. What is left out is the name, which would be read past the end of the channels.
        if (r->channel >= p->channel_count) {
            std::snprintf(out.lines[0], 40, "%03d (INVALID)", int(r->channel + 1));
        } else {
            std::snprintf(out.lines[0], 40, "%03d", int(r->channel + 1));
            std::snprintf(out.lines[1], 40, "%.15s", p->channels[r->channel].name);
        }
        out.number = float(r->channel + 1);
        return 1;
    case 3: case 4:
        std::snprintf(out.lines[0], 40, "%03d", int(column == 3 ? r->low : r->high));
        out.number = float(column == 3 ? r->low : r->high);
        return 1;
    case 5:
        std::snprintf(out.lines[0], 40, "%i", int(r->auto_palette));
        out.number = float(r->auto_palette);
        return 1;
    case 6:
        if (r->value) std::snprintf(out.lines[0], 40, "%8x", unsigned(r->value));
        // The icon travels in extra, not in number; the encoder legend in
        // head_editor_encoder_button takes its image from there.
        out.extra = uint32_t(r->value);
        return 1;
    case 7:
        if (dependent) {
            std::snprintf(out.lines[0], 40, "%03d", int(r->dep_channel + 1));
            if (r->dep_channel < p->channel_count) std::snprintf(out.lines[1], 40, "%.15s", p->channels[r->dep_channel].name);
            out.number = float(r->dep_channel + 1);
        }
        return 1;
    case 8:
        if (dependent) {
            std::snprintf(out.lines[0], 40, "%.15s", personality_range_name(p, r->dep_channel, r->dep_value, nullptr));
            out.number = float(r->dep_value);
        }
        return 1;
    default: return 0;
    }
}

void list_cell_text(const Personality* p, uint16_t view, uint32_t row, uint32_t column, WindowCell* cell) {
    char text[40];
    if (view == head_view_elements) {
        // The elements view indexes its array directly and does not move the shared cursor, so the
        // bounds and the null pointer are checked here instead.
        if (row >= p->element_entry_count || !p->element_entries) return void(cell->cell_flags &= uint16_t(~cell_drawn));
        const PersonalityElement& e = p->element_entries[row];
        const float values[9] = {e.x, e.y, e.z, e.x_rotation, e.y_rotation, e.z_rotation, e.radius, e.width, e.scale};
        if (column == 0) head_cell_put(cell, 3, "%i", int(row + 1));
        else if (column <= 9) head_cell_put(cell, 2, "%2.2f", double(values[column - 1]));
        return;
    }
    if (!head_editor_find_item(int(row))) return void(cell->cell_flags &= uint16_t(~cell_drawn));
    const HeadEditorState& st = head_editor_state();
    if (view == head_view_palettes) {
        const PersonalityPreset& pr = *st.cursor_palette;
        if (column == 0) head_cell_put(cell, 2, "%s", palette_type_text(pr.preset_flags));
        else if (column == 1) head_cell_put(cell, 2, "%.15s", pr.name);
        else if (column == 2) head_cell_put(cell, 2, "%i", int(pr.entry_count));
        else if (column == 3) cell->colour = 2, put_icon(cell, pr.icon);
        else if (column < 84) {
            // Columns 4 to 83 are pairs, channel then level, which makes room for 40 entries.
            // Columns 6 and 7 both give (column - 4) / 2 = 1; the even one shows the channel and
            // the odd one the level. Pairs past the preset's entries stay without text.
            const uint32_t entry = (column - 4) / 2;
            if (entry >= pr.entry_count || !pr.entries) return;
            if (column % 2 == 0) {
                head_channel_label(p, pr.entries[entry].channel, text, sizeof text);
                head_cell_put(cell, 2, "%s", text);
            } else {
                head_cell_put(cell, 2, "%03d", int(pr.entries[entry].value & 0xff));
            }
        }
        return;
    }
    if (view == head_view_macros) {
        const PersonalityMacro& m = *st.cursor_macro;
        const uint32_t n = m.channel_count;
        if (column == 0) head_cell_put(cell, 2, "%.15s", m.name);
        else if (column == 1) head_cell_put(cell, 2, "%i", int(n));
        else if (column <= 11) {
            // Macro data opens with the list of channels, one byte each and counted from 0, hence
            // the + 1 for display. Columns 2 to 11 have room for ten of them.
            if (column - 2 < n && m.data) head_cell_put(cell, 2, "%03d", int(m.data[column - 2] + 1));
        } else if (column == 12) head_cell_put(cell, 2, "%i", int(m.step_count));
        else {
            const uint32_t d = column - 13;
            if (d >= uint32_t(macro_data_bytes(&m)) || !m.data) return;
            // The step bytes follow the n channel numbers. With n = 3, d = 0 is the time of the
            // first step, d = 1 to 3 its levels, and d = 4 the time of the second. Times are in
            // tenths of a second, so 25 reads "2.5s".
            const uint8_t byte = m.data[n + d];
            if (d % (n + 1) == 0) head_cell_put(cell, 2, "%0.1fs", byte / 10.0);
            else head_cell_put(cell, 2, "%03d", int(byte));
        }
        return;
    }
    if (view == head_view_multi) {
        const MultiPatchSlot& s = *st.cursor_slot;
        switch (column) {
        case 0: head_cell_put(cell, 3, "%i", int(row + 1)); break;
        case 1: head_cell_put(cell, 2, "%s", s.manufacturer); break;
        case 2: head_cell_put(cell, 2, "%s", s.short_name); break;
        case 3: head_cell_put(cell, 2, "%s", s.mode); break;
        case 4: head_cell_put(cell, 2, "%i", int(s.head_number_index)); break;
        case 5: head_cell_put(cell, 2, "%i", int(s.head_count)); break;
        case 6: head_cell_put(cell, 2, "%i", int(s.dmx_offset)); break;
        case 7: head_cell_put(cell, 2, "%i", int(s.head_number_offset)); break;
        default: break;
        }
    }
}

int list_cell_value(const Personality* p, uint16_t view, uint32_t row, uint32_t column, CellValue& out) {
    if (view == head_view_elements) {
        if (row >= p->element_entry_count || !p->element_entries) return 0;
        const PersonalityElement& e = p->element_entries[row];
        // The leading 0 stands for the row number column, so the column indexes this array
        // directly; list_cell_text has no such entry and subtracts 1.
        const float values[10] = {0, e.x, e.y, e.z, e.x_rotation, e.y_rotation, e.z_rotation, e.radius, e.width, e.scale};
        if (column > 9) return 0;
        std::snprintf(out.lines[0], 40, "%2.2f", double(values[column]));
        out.number = values[column];
        return 1;
    }
    if (!head_editor_find_item(int(row))) return 0;
    const HeadEditorState& st = head_editor_state();
    if (view == head_view_palettes) {
        const PersonalityPreset& pr = *st.cursor_palette;
        if (column == 0) {
            std::snprintf(out.lines[0], 40, "%s", palette_type_text(pr.preset_flags));
        } else if (column == 2) {
            std::snprintf(out.lines[0], 40, "%i", int(pr.entry_count));
            out.number = float(pr.entry_count);
        } else if (column == 3) {
            out.extra = pr.icon;
        } else if (column >= 4 && column < 84) {
            const uint32_t entry = (column - 4) / 2;
            // An empty pair returns 1 with nothing filled in, unlike the 0 that means there is no
            // such row or view.
            if (entry >= pr.entry_count || !pr.entries) return 1;
            if (column % 2 == 0) {
                const uint32_t ch = pr.entries[entry].channel;
                std::snprintf(out.lines[0], 40, "%03d", int(ch + 1));
                if (ch < p->channel_count) std::snprintf(out.lines[1], 40, "%.15s", p->channels[ch].name);
                out.number = float(ch + 1);
            } else {
                std::snprintf(out.lines[0], 40, "%03d", int(pr.entries[entry].value & 0xff));
                out.number = float(pr.entries[entry].value & 0xff);
            }
        }
        return 1;
    }
    if (view == head_view_macros) {
        const PersonalityMacro& m = *st.cursor_macro;
        const uint32_t n = m.channel_count;
        if (column == 1 || column == 12) {
            const int v = column == 1 ? int(n) : int(m.step_count);
            std::snprintf(out.lines[0], 40, "%i", v);
            out.number = float(v);
        } else if (column >= 2 && column <= 11) {
            if (column - 2 < n && m.data) {
                std::snprintf(out.lines[0], 40, "%03d", int(m.data[column - 2] + 1));
                out.number = float(m.data[column - 2] + 1);
            }
        } else if (column >= 13) {
            const uint32_t d = column - 13;
            if (d < uint32_t(macro_data_bytes(&m)) && m.data) {
                const uint8_t byte = m.data[n + d];
                if (d % (n + 1) == 0) std::snprintf(out.lines[0], 40, "%0.1fs", byte / 10.0);
                else std::snprintf(out.lines[0], 40, "%03d", int(byte));
                // The number is the raw byte for times as well: 25 is shown as "2.5s" but the turn
                // starts from 25, so one unit is a tenth of a second.
                out.number = float(byte);
            }
        }
        return 1;
    }
    return 0;
}
