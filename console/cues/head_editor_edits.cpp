// Editing a head type in the HEAD EDITOR's CHANS and RANGES views: the prompt and SET of every
// column, and REM, COPY, MOVE and INSERT of channels and ranges.
#include <cstdio>
#include <cstring>

#include "console/cues/head_editor_parts.h"
#include "console/cues/selectable_attributes.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/text_helpers.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QString>

#include "core/files/icon_files.h"
#include "console/windows/window_records.h"
#include "console/windows/select_dialog.h"

namespace {

// Indexed by attribute number, 0 to 63, so the order is fixed: attribute 4 is "Pan".
// set_channel_column copies an entry into a channel that still has a blank name when an attribute
// is typed.
const char* const default_names[64] = {
    "Int",    "Int mode", "Shutter", "Iris",    "Pan",     "Tilt",    "Col1",    "Col2",      "Gobo1",  "Gobo2",
    "Rotate1", "Rotate2", "Focus",   "Zoom",    "FX1-Prism", "FX2",   "Cyan",    "Magenta",   "Yellow", "White",
    "Cont1",  "Cont2",    "Macro1",  "Macro2",  "CTC",     "CTO",     "Col Speed", "Amber",   "Gobo3",  "Gobo4",
    "Rotate3", "Prism Rot", "Frost1", "Frost2", "FX3",     "FX4",     "FX5",     "FX6",       "FX7",    "FX8",
    "Cont3",  "Cont4",    "Cont5",   "Cont6",   "Cont7",   "Cont8",   "Pos1",    "Pos2",      "Pos3",   "Pos4",
    "Pos5",   "Pos6",     "Frame1",  "Frame2",  "Frame3",  "Frame4",  "Frame5",  "Frame6",    "Frame7", "Frame8",
    "Lime UV", "Col5",    "Col6",    "Reserved"};

const ValueNameEntry channel_types[] = {{0, "HTP"}, {1, "LTP"}};
// The ids must stay in step with the order table in set_channel_column: typing 1 stores
// channel_fine, 2 channel_coarse, 3 channel_24bit_high, and 0 leaves no size bit set.
const ValueNameEntry sizes[] = {{0, "8 Bit"}, {1, "16 Bit Lo"}, {2, "16 Bit Hi"}, {3, "24 Bit"}};
const ValueNameEntry yes_no[] = {{0, "No"}, {1, "Yes"}};
// Yes is 0 here, the reverse of yes_no, because the stored bit is channel_not_selectable: a clear
// bit means the channel is selected with the head.
const ValueNameEntry select_with_head[] = {{0, "Yes"}, {1, "No"}};

// Mask of the bits that together hold the size. They are cleared as a group before one is set, so
// a channel has one size at a time.
constexpr uint32_t size_bits = channel_coarse | channel_fine | channel_24bit_high;

// The 72 encoder positions: per wheel A-F, X, Y.
const ValueNameEntry* encoder_choices() {
    static ValueNameEntry table[72];
    // The name of the last entry marks the table as built. Entry 71 is filled last, so later calls
    // return at once.
    if (table[71].name[0]) return table;
    // Base codes lie at least 8 apart, so the eight offsets of one wheel do not run into the next:
    // C1 covers 0x80 to 0x87 and C2 starts at 0x88.
    static const uint8_t wheels[9] = {0x00, 0x40, 0x80, 0x88, 0xc0, 0xc8, 0xd0, 0xd8, 0xe0};
    static const char* const wheel_names[9] = {"I1", "P1", "C1", "C2", "B1", "B2", "B3", "B4", "B5"};
    static const char letters[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'X', 'Y'};
    // X and Y are swapped against their place in the list: X is offset 7 and Y is 6, so P1X is
    // 0x47 and P1Y is 0x46.
    static const uint8_t offsets[8] = {0, 1, 2, 3, 4, 5, 7, 6};
    for (int w = 0; w < 9; ++w)
        for (int k = 0; k < 8; ++k) {
            table[w * 8 + k].id = wheels[w] + offsets[k];
            std::snprintf(table[w * 8 + k].name, sizeof table[0].name, "%s%c", wheel_names[w], letters[k]);
        }
    return table;
}

// The three-character code an attribute is typed by; "" for 60-63.
void attribute_code(int attribute, char* out, size_t size) {
    out[0] = 0;
    if (attribute >= 60) return;
    // Attributes 24 to 26 are typed by fixed codes, tested before the general rule that uses the
    // name of the default encoder position.
    if (attribute == 24) return void(std::snprintf(out, size, "%s", "C2X"));
    if (attribute == 25) return void(std::snprintf(out, size, "%s", "C2Y"));
    if (attribute == 26) return void(std::snprintf(out, size, "%s", "C1F"));
    format_value_table_name(out, size, encoder_choices(), 72, default_encoder_position[attribute]);
}

// Tells a typed code from a typed number. Clearing bit 0x20 turns a lower-case letter into upper
// case, and no digit can become one of the four letters. Only the first character is tested, so
// the rest may still match nothing.
bool starts_with_wheel_letter(const char* text) {
    const char c = char(text[0] & ~0x20);
    return c == 'P' || c == 'I' || c == 'B' || c == 'C';
}

// Compares codes without regard to case by setting bit 0x20 on both sides; digits already have
// that bit. The last test needs both strings to end together, so "P1" does not match "P1A".
bool same_folded(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

// Maps columns 9 to 12 to the stored level; other columns would also land on lowlight, so callers
// must pass just these four. A level is 0x100 plus 0 to 255 when defined, and 0 when undefined,
// which keeps a defined zero (0x100) distinct.
uint16_t* level_field(PersonalityChannel& c, uint32_t column) {
    switch (column) {
    case 9: return &c.locate;
    case 10: return &c.default_level;
    case 11: return &c.highlight;
    default: return &c.lowlight;
    }
}

// Pan, Tilt and Pos1 to Pos6, numbered as in default_names. A first locate value is not copied to
// highlight for these.
bool position_attribute(int a) { return a == 4 || a == 5 || (a >= 46 && a <= 51); }

// Acts on the slot that starts each head, so a head with many channels is refreshed once instead
// of once per channel.
void refresh_patched_heads(const Personality* p) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality == p && s->channel == s->head_start) refresh_head_attribute_info(s->channel);
}

}  // namespace

// Unlike attribute_code, this ignores the fixed codes for 24 to 26 and also names 60 to 63. The
// mask keeps the index within 0 to 63.
void default_encoder_name(int attribute, char* out, size_t size) {
    format_value_table_name(out, size, encoder_choices(), 72, default_encoder_position[attribute & 63]);
}

bool head_type_patched(const Personality* p) { return p && p->usage_count > 0; }

// Reads the channel under the editor cursor, so the cursor must already be on a channel, with
// cursor_owner set. Returns 0 for an unknown column. The list, count and choice outputs are
// written just for select prompts, and the prompt text just for select and keypad ones, into a
// buffer of at least 200 bytes.
int channel_prompt(uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice) {
    const HeadEditorState& st = head_editor_state();
    const PersonalityChannel& c = st.cursor_owner->channels[st.cursor_channel];
    auto select = [&](const char* text, const ValueNameEntry* table, int rows, int current) {
        std::snprintf(prompt, 200, "%s", text);
        *kind = prompt_select;
        *list = offered_choices(table, rows);
        *count = rows;
        *choice = current;
    };
    auto keypad = [&](const char* text) {
        std::snprintf(prompt, 200, "%s", text);
        *kind = prompt_keypad;
    };
    switch (column) {
    case 0: *kind = prompt_fixed; break;
    case 1: *kind = prompt_keyboard; break;
    case 2: select("Set channel type", channel_types, 2, (c.type & channel_htp) ? 0 : 1); break;
    // The choice is a row in the list, not the attribute number, so the current attribute has to
    // be looked up.
    case 3: select("Set Attribute", selectable_attribute_list, selectable_attribute_count,
                   find_value_table_index(selectable_attribute_list, selectable_attribute_count, c.attribute)); break;
    case 4:
        select("Set encoder wheel", encoder_choices(), 72, find_value_table_index(encoder_choices(), 72, int32_t(c.type2 & 0xff)));
        break;
    case 5: {
        const uint32_t s = c.type & size_bits;
        // Turns the size bits into a row of the sizes table. No bit, or a mixture of bits, shows
        // as 8 Bit.
        select("Set attribute size", sizes, 4, s == channel_fine ? 1 : s == channel_coarse ? 2 : s == channel_24bit_high ? 3 : 0);
        break;
    }
    case 6: select("Set instant attribute (no fade)", yes_no, 2, (c.type & channel_instant) != 0); break;
    case 7: select("Set slow encoder", yes_no, 2, (c.type & channel_slow_encoder) != 0); break;
    case 8: select("Set invert", yes_no, 2, (c.type & channel_invert) != 0); break;
    case 9: keypad("Set Locate val (0 to 255)"); break;
    case 10: keypad("Set default val (0 to 255)"); break;
    case 11: keypad("Set highlight val (0 to 255)"); break;
    case 12: keypad("Set lowlight val (0 to 255)"); break;
    case 13: keypad("Set element num (0 for main, 1..x for repeated"); break;
    case 14: select("Set independent element", yes_no, 2, (c.type & channel_independent_element) != 0); break;
    case 15: select("Select when selecting whole head", select_with_head, 2, (c.type & channel_not_selectable) != 0); break;
    default: return 0;
    }
    return 1;
}

// Applies typed input to the cursor channel, taken as an index into p. In most columns an empty
// entry toggles or steps to the next choice. Returns 0 just when the index is past the last
// channel; input that matches nothing still returns 1.
int set_channel_column(Personality* p, uint32_t column, const TypedValue& t) {
    HeadEditorState& st = head_editor_state();
    const int index = st.cursor_channel;
    if (index >= p->channel_count) return 0;
    PersonalityChannel& c = p->channels[index];
    auto flag = [&](uint32_t mask, const char* letters) {
        c.type = typed_flag(t, letters, c.type & mask) ? c.type | mask : c.type & ~mask;
    };
    switch (column) {
    case 1: std::snprintf(c.name, sizeof c.name, "%.15s", t.text); break;
    case 2: {
        const char ch = t.text[0];
        // Empty input swaps HTP and LTP. "0" counts as HTP because that is its id in
        // channel_types; other text gives LTP.
        const bool htp = t.empty ? !(c.type & channel_htp) : ch == 'H' || ch == 'h' || ch == '0';
        // Both bits are cleared first, so one of the two is set afterwards and never both.
        c.type = (c.type & ~(channel_htp | channel_ltp)) | (htp ? channel_htp : channel_ltp);
        break;
    }
    case 3: {
        if (t.empty) {
            // Steps to the next attribute, with 63 wrapping to 0. The channel name is left alone
            // on this path.
            c.attribute = (c.attribute + 1) % 64;
        } else {
            // Stays at -1 when neither a code nor a number from 0 to 63 matches, and the attribute
            // is then kept.
            int attribute = -1;
            if (starts_with_wheel_letter(t.text)) {
                char code[8];
                for (int a = 0; a < 64 && attribute < 0; ++a) {
                    attribute_code(a, code, sizeof code);
                    // The code[0] test passes over attributes 60 to 63, which have no code and can
                    // be chosen by number.
                    if (code[0] && same_folded(code, t.text)) attribute = a;
                }
            } else if (t.value >= 0 && t.value <= 63) {
                attribute = t.value;
            }
            if (attribute >= 0) c.attribute = attribute;
            if (!c.name[0]) std::snprintf(c.name, sizeof c.name, "%s", default_names[c.attribute & 63]);
        }
        // The low byte of type2 is the encoder position and the other bits are kept. This replaces
        // a position set earlier in column 4, so a custom wheel has to be set after the attribute.
        c.type2 = (c.type2 & ~0xffu) | default_encoder_position[c.attribute & 63];
        break;
    }
    case 4: {
        const ValueNameEntry* enc = encoder_choices();
        if (t.empty) {
            const int at = find_value_table_index(enc, 72, int32_t(c.type2 & 0xff));
            // Steps by table row, not by code: from I1F (5) the next is I1X (7), then I1Y (6). The
            // last row wraps to the first.
            c.type2 = (c.type2 & ~0xffu) | uint32_t(enc[(at + 1) % 72].id);
        } else if (starts_with_wheel_letter(t.text)) {
            for (int k = 0; k < 72; ++k)
                if (same_folded(enc[k].name, t.text)) c.type2 = (c.type2 & ~0xffu) | uint32_t(enc[k].id);
        } else {
            // A number is stored just when it is the id of a table entry, so the position stays
            // one that encoder_choices can name.
            for (int k = 0; k < 72; ++k)
                if (enc[k].id == t.value) c.type2 = (c.type2 & ~0xffu) | uint32_t(t.value);
        }
        break;
    }
    case 5: {
        // Empty input walks this order and wraps: 8 bit, fine, coarse, 24 bit, then 8 bit again. A
        // typed 1 to 3 indexes it directly, and other numbers give 8 bit.
        static const uint32_t order[4] = {0, channel_fine, channel_coarse, channel_24bit_high};
        uint32_t next = 0;
        if (t.empty) {
            int at = 0;
            for (int k = 0; k < 4; ++k)
                if ((c.type & size_bits) == order[k]) at = k;
            next = order[(at + 1) % 4];
        } else if (t.value >= 1 && t.value <= 3) {
            next = order[t.value];
        }
        c.type = (c.type & ~size_bits) | next;
        break;
    }
    case 6: flag(channel_instant, "IY"); break;
    case 7: flag(channel_slow_encoder, "SY"); break;
    case 8:
        flag(channel_invert, "IY");
        // Raised for Pan and Tilt each time this column is set, even if the bit ends up the same.
        if (c.attribute == 4 || c.attribute == 5) st.invert_changed = true;
        break;
    case 9: case 10: case 11: case 12: {
        uint16_t* level = level_field(c, column);
        // Must be read before the store below, because in column 9 the level pointer is c.locate
        // itself.
        const bool was_undefined = !(c.locate & 0x100);
        // Empty or out-of-range input makes the level undefined instead of leaving the old one.
        if (t.empty || t.value < 0 || t.value > 255) {
            *level = 0;
        } else {
            *level = uint16_t(0x100 | t.value);
            // The first locate value also seeds other levels, replacing what they held. Typing 128
            // for Col1 makes locate, default and highlight all 0x180. For attribute 0 or 1 the
            // default becomes 0x100, a defined zero, and for Pan highlight is untouched. Later
            // locate edits change locate alone.
            if (column == 9 && was_undefined) {
                const bool intensity = c.attribute == 0 || c.attribute == 1;
                c.default_level = uint16_t(0x100 | (intensity ? 0 : t.value));
                if (!position_attribute(c.attribute)) c.highlight = uint16_t(0x100 | t.value);
            }
        }
        refresh_patched_heads(p);
        // An undefined level is not sent to the heads; a defined one goes out without its 0x100
        // mark.
        if (*level & 0x100) test_head_type_channel(p, uint16_t(index), uint8_t(*level & 0xff));
        break;
    }
    case 13:
        if (!t.empty) {
            // A typed element number is stored as given, without a check against the other
            // channels.
            c.element = uint16_t(t.value);
        } else if (p->options & person_duplicate) {
            // Numbers a repeated channel after the earlier ones with the same attribute and size.
            // If those have elements 0 and 1, this gets 2; with none before it, it gets 0.
            // Comparing the size lets coarse and fine channels count separately.
            int highest = 0;
            bool found = false;
            for (int k = 0; k < index; ++k) {
                const PersonalityChannel& o = p->channels[k];
                if (o.attribute != c.attribute || (o.type & size_bits) != (c.type & size_bits)) continue;
                found = true;
                if (o.element > highest) highest = o.element;
            }
            c.element = uint16_t(found ? highest + 1 : 0);
        } else {
            c.element = 0;
        }
        break;
    case 14:
        flag(channel_independent_element, "IY");
        // Element 0 is the main part of the head, so the independent bit is dropped there whatever
        // was typed.
        if (!c.element) c.type &= ~channel_independent_element;
        break;
    case 15:
        // Elements 0 and 1 stay selectable whatever is typed; the choice exists from element 2 up.
        if (c.element <= 1) {
            c.type &= ~channel_not_selectable;
        } else {
            const char ch = t.text[0];
            // Empty input toggles. "0" means selected, matching the reversed ids in
            // select_with_head.
            const bool selected = t.empty ? (c.type & channel_not_selectable) != 0
                                          : ch == 'S' || ch == 's' || ch == 'Y' || ch == 'y' || ch == '0';
            c.type = selected ? c.type & ~channel_not_selectable : c.type | channel_not_selectable;
        }
        break;
    default: break;
    }
    return 1;
}

// Describes the range under the editor cursor, so cursor_range must be set before the call.
// Returns 0 for a column it does not know.
int range_prompt(const Personality* p, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                 int* choice) {
    const AttributeRange& r = *head_editor_state().cursor_range;
    auto keypad = [&](const char* text) {
        std::snprintf(prompt, 200, "%s", text);
        *kind = prompt_keypad;
    };
    switch (column) {
    case 0: case 7: {
        std::snprintf(prompt, 200, "%s", column == 0 ? "Set channel" : "Set dependency channel");
        *kind = prompt_select;
        *count = build_head_channel_choices();
        *list = select_choices();
        *choice = column == 0 ? r.channel : r.dep_channel;
        break;
    }
    case 1: {
        // The types on offer depend on the attribute of the range's channel. With a channel past
        // the end there is no attribute to look up, so a plain keyboard prompt is used.
        if (r.channel >= p->channel_count) {
            *kind = prompt_keyboard;
            break;
        }
        // Static because the caller receives a pointer to it through list. The next call for this
        // column overwrites it, and at most 32 types are shown.
        static SelectChoice types[32];
        int rows = 0;
        const RangeTypeRow* table = range_type_table(uint32_t(p->channels[r.channel].attribute), &rows);
        int n = 0, at = 0;
        for (; n < rows && n < 32; ++n) {
            types[n].value = table[n].code;
            std::snprintf(types[n].text, sizeof types[n].text, "%s", table[n].name);
            // The type is the top four bits of the word. If no row matches, the first one is
            // preselected.
            if (table[n].code == (range_type_word(r) & 0xf000)) at = n;
        }
        std::snprintf(prompt, 200, "%s", "Set range type");
        *kind = prompt_select;
        *list = types;
        *count = n;
        *choice = at;
        break;
    }
    case 2: *kind = prompt_keyboard; break;
    case 3: keypad("Set range minimum val (0 to 255)"); break;
    case 4: keypad("Set range maximum val (0 to 255)"); break;
    case 5: keypad("Set number of auto palette entries"); break;
    case 6: *kind = prompt_icon; break;
    case 8: keypad("Set dependency channel level (0 to 255)"); break;
    default: return 0;
    }
    return 1;
}

// The caller must pass a row below range_count; it is not checked here. Columns 3, 4 and 8 also
// send the new level to the heads for testing.
int set_range_column(Personality* p, uint32_t row, uint32_t column, const TypedValue& t) {
    AttributeRange& r = p->ranges[row];
    const bool in_range = t.value >= 0 && t.value <= 255;
    switch (column) {
    case 0:
        if (t.empty) {
            r.channel = uint16_t(r.channel + 1 < p->channel_count ? r.channel + 1 : 0);
        } else if (t.value >= 1 && t.value <= p->channel_count) {
            // Typed channels count from 1 and stored ones from 0, so typing 3 stores 2.
            r.channel = uint16_t(t.value - 1);
        } else {
            post_command_line_message("Chan out of range", true);
            return 0;
        }
        // Needed because the range has moved from one channel to another.
        recount_channel_ranges(p);
        break;
    case 1: {
        if (r.channel >= p->channel_count) return 1;
        const uint32_t attribute = uint32_t(p->channels[r.channel].attribute);
        uint16_t code = 0;
        if (t.empty) code = next_range_type(attribute, range_type_word(r) & 0xf000);
        else code = uint16_t(t.value < 16 ? t.value << 12 : t.value & 0xf000);
        // The type fills the upper half of range_flags, so 0x3000 is stored as 0x30. The lower
        // half is kept because it holds the 0x02 dependency bit.
        r.range_flags = uint8_t((r.range_flags & 0x0f) | (code >> 8));
        const char* name = nullptr;
        // The type's name is used just to fill a blank name, so a name the user gave survives a
        // change of type.
        if (code && !r.name[0] && range_type_name(attribute, code, &name) && name && name[0])
            std::snprintf(r.name, sizeof r.name, "%.15s", name);
        break;
    }
    case 2:
        if (!t.empty) std::snprintf(r.name, sizeof r.name, "%.15s", t.text);
        break;
    case 3:
        if (!t.empty && in_range) r.low = uint8_t(t.value);
        else r.low = uint8_t((row > 0 ? p->ranges[row - 1].high : r.high) + 1);
        test_head_type_channel(p, r.channel, r.low);
        break;
    case 4:
        if (!t.empty && in_range) {
            r.high = uint8_t(t.value);
        } else if (row + 1 < p->range_count) {
            const AttributeRange& next = p->ranges[row + 1];
            // Without a usable value, the range ends just below the next one on the same channel:
            // a next low of 128 gives 127. The last row runs up to 255.
            r.high = uint8_t(next.channel == r.channel ? next.low - 1 : r.low + 1);
        } else {
            r.high = 255;
        }
        test_head_type_channel(p, r.channel, r.high);
        break;
    case 5: r.auto_palette = uint8_t(t.empty ? 0 : t.value & 0xff); break;
    case 6:
        // The order matters: a nonzero extra value wins while encoder_set is on, then text
        // containing "icon" is read as an icon file name, and otherwise the typed number is
        // stored.
        if (head_editor_state().encoder_set && t.extra) r.value = int32_t(t.extra);
        else if (std::strstr(t.text, "icon")) r.value = int32_t(icon_id_from_file_name(QString::fromUtf8(t.text)));
        else r.value = t.value;
        break;
    case 7:
        if (t.empty) {
            // Empty input cycles through no dependency, each channel in turn, and back to none.
            // With three channels that is off, 0, 1, 2, off.
            if (range_is_dependent(r)) {
                if (r.dep_channel + 1 < p->channel_count) {
                    ++r.dep_channel;
                } else {
                    r.range_flags &= uint8_t(~0x02);
                    r.dep_channel = r.dep_value = 0;
                }
            } else {
                r.range_flags |= 0x02;
                r.dep_channel = 0;
            }
        } else if (t.value >= 1 && t.value <= p->channel_count) {
            r.range_flags |= 0x02;
            r.dep_channel = uint8_t(t.value - 1);
        } else {
            // Input outside the channel numbers, such as 0, removes the dependency. Channel and
            // level are cleared along with the bit so that no old values remain.
            r.range_flags &= uint8_t(~0x02);
            r.dep_channel = r.dep_value = 0;
        }
        break;
    case 8:
        // A dependency level has no meaning until column 7 has set a channel, so this is refused.
        if (!range_is_dependent(r)) return 0;
        r.dep_value = t.empty ? uint8_t(personality_next_range_midpoint(p, r.dep_channel, r.dep_value))
                              : uint8_t(t.value & 0xff);
        test_head_type_channel(p, r.dep_channel, r.dep_value);
        break;
    default: return 0;
    }
    return 1;
}

// The source is a row of the view. head_editor_find_item must run first, since it places the
// cursor that gives the owning head type and channel; that owner can differ from p.
int channel_item_operation(Personality* p, char op, uint32_t destination, uint32_t source) {
    HeadEditorState& st = head_editor_state();
    if (!head_editor_find_item(int(source)) || !st.cursor_owner) return 0;
    Personality* owner = st.cursor_owner;
    const uint16_t from = uint16_t(st.cursor_channel);
    static const char* const refusals[3] = {"Can't remove chans when chans patched", "Can't copy chans when chans patched",
                                            "Can't move chans when chans patched"};
    // Doubles as the index into refusals; -1 rejects an unknown operation before the array is
    // used.
    const int which = op == 'R' ? 0 : op == 'C' ? 1 : op == 'M' ? 2 : -1;
    if (which < 0) return 0;
    // COPY and MOVE work within p alone, and the destination must be one of its existing channels.
    // REM may act on another owner.
    if (which > 0 && (owner != p || destination >= p->channel_count)) return 0;
    if (head_type_patched(owner)) {
        post_command_line_message(refusals[which], true);
        return 0;
    }
    int done = 0;
    if (op == 'R') done = delete_personality_channel(owner, from);
    else if (op == 'C') done = copy_personality_channel(p, from, uint16_t(destination));
    else done = move_personality_channel(p, from, uint16_t(destination));
    if (done && op != 'R') refresh_patched_heads(p);
    return done;
}

// Source and destination are plain indexes into p's ranges, with no cursor lookup and no check for
// patched heads. Operations other than R and C return 0.
int range_item_operation(Personality* p, char op, uint32_t destination, uint32_t source) {
    if (source >= p->range_count) return 0;
    if (op == 'R') return delete_attribute_range(p, uint16_t(source));
    if (op == 'C') return destination < p->range_count ? copy_attribute_range(p, uint16_t(source), uint16_t(destination)) : 0;
    return 0;
}

int insert_channel_or_range(int id, Personality* p, uint32_t row) {
    HeadEditorState& st = head_editor_state();
    if (st.view == head_view_chans) {
        Personality* owner = p;
        uint16_t at = uint16_t(row);
        // A row that shows an existing channel inserts at that channel in the head type owning it.
        // Otherwise the row number is used in p itself, and the limit below turns a row past the
        // end into an append.
        if (head_editor_find_item(int(row)) && st.cursor_owner) {
            owner = st.cursor_owner;
            at = uint16_t(st.cursor_channel);
        }
        if (head_type_patched(owner)) {
            post_command_line_message("Can't insert chans when chans patched", true);
            return 0;
        }
        const int done = insert_personality_channel(owner, at > owner->channel_count ? owner->channel_count : at);
        // The soft buttons and the stale mark are updated whether or not the insert succeeded.
        head_editor_soft_buttons(id);
        head_index_stale = true;
        return done;
    }
    // Every view other than CHANS ends up here. A row past the end appends.
    const uint16_t at = uint16_t(row > p->range_count ? p->range_count : row);
    if (!insert_attribute_range(p, at)) return 0;
    recount_channel_ranges(p);
    return 1;
}

// Returns the start channel of the first selected head of this type, or 0 if there is none or p is
// null. Types are compared by id, not by pointer, so another record with the same id also counts.
uint32_t first_selected_head_of(const Personality* p) {
    for (ChannelSlot* s = selected_head_list.first; p && s; s = s->next_selected)
        if (!(s->selection_flags & SEL_EXCLUDED) && s->channel == s->head_start && s->personality &&
            s->personality->id == p->id)
            return s->channel;
    return 0;
}

// Copies live output values of a selected head into the cursor range or palette. Returns 0 if the
// window, view or row offers nothing to write to.
int capture_range_or_palette(int id, Personality* p) {
    const ConsoleWindow* w = console_window(id);
    HeadEditorState& st = head_editor_state();
    // Also guards the divisions below against a zero column count.
    if (!w || !w->columns) return 0;
    // The cursor is one running cell number: with 8 columns, cell 19 is row 2, column 3.
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    const uint32_t head = first_selected_head_of(p);
    // Channels are offsets from the head's first channel. With no matching head selected, or no
    // slot there, the value is 0, and that 0 is what gets stored.
    auto value_of = [&](uint32_t channel) -> uint8_t {
        const ChannelSlot* s = head ? slot_of(head + channel) : nullptr;
        return s ? s->value : 0;
    };
    if (st.view == head_view_ranges) {
        if (!p->range_count || !head_editor_find_item(int(row))) return 0;
        AttributeRange& r = *st.cursor_range;
        // Just the minimum and maximum columns take a value; elsewhere the range is unchanged, yet
        // the call still returns 1.
        if (column == 3) r.low = value_of(r.channel);
        else if (column == 4) r.high = value_of(r.channel);
        return 1;
    }
    if (st.view == head_view_palettes) {
        if (!p->preset_count || !head_editor_find_item(int(row))) return 0;
        PersonalityPreset& pr = *st.cursor_palette;
        // Each entry reads its own channel, so one call captures the whole palette, whichever
        // column the cursor is in.
        for (uint16_t e = 0; pr.entries && e < pr.entry_count; ++e) pr.entries[e].value = value_of(pr.entries[e].channel);
        return 1;
    }
    return 0;
}
