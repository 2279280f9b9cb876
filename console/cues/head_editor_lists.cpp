// Editing a head type's palettes, macros, multi-part slots and elements in the HEAD EDITOR.
#include <cstdio>
#include <cstring>

#include "console/cues/head_editor_parts.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/head_macros.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QString>

#include "core/files/icon_files.h"
#include "console/windows/window_records.h"

// The shared select choices (select_dialog.h, whose Qt keywords clash with the head type's slots).
const SelectChoice* select_choices();

namespace {

// The ids are indexes into palette_type_bits, so both tables must keep the same order. The digits
// '0' to '3' that set_palette accepts follow it too.
const SelectChoice palette_types[] = {{0, "Intensity"}, {1, "Position"}, {2, "Colour"}, {3, "Beam"}};

// Palette type bits by choice: intensity, position, colour, beam.
constexpr uint16_t palette_type_bits[4] = {0x00, 0x30, 0x20, 0x10};

// Masks out bits 4 and 5 and looks them up: flags 0x25 give 0x20, which is choice 2, Colour. The
// table holds all four values the mask can leave, so the final return is only a formal fallback.
int palette_choice(uint16_t flags) {
    for (int k = 0; k < 4; ++k)
        if ((flags & 0x30) == palette_type_bits[k]) return k;
    return 0;
}

// Macros do not change under a head that plays one.
bool macro_running(const Personality* p) {
    if (!running_head_macro(p)) return false;
    post_command_line_message("Can't change macro when running it", true);
    return true;
}

// An icon can arrive in three ways, tried in order: the id carried by an encoder step, a file name
// containing "icon" in lower case, or a plain number. An extra of 0 counts as no id and falls
// through to the text.
uint32_t typed_icon(const TypedValue& t) {
    if (head_editor_state().encoder_set && t.extra) return t.extra;
    if (std::strstr(t.text, "icon")) return icon_id_from_file_name(QString::fromUtf8(t.text));
    return uint32_t(t.value);
}

// Works on the palette under the cursor, so head_editor_find_item must have run for the row.
// Columns 0 to 3 are type, name, channel count and icon; after that each entry takes two columns,
// the even one its channel and the odd one its level. Column 9 gives entry (9 - 4) / 2 = 2, and
// being odd it is the third entry's level.
int set_palette(Personality* p, uint32_t column, const TypedValue& t) {
    HeadEditorState& st = head_editor_state();
    PersonalityPreset* pr = st.cursor_palette;
    if (!pr) return 0;
    switch (column) {
    case 0: {
        uint16_t bits = pr->preset_flags & 0x30;
        if (t.empty) {
            // intensity -> colour -> beam -> position -> intensity
            bits = bits == 0x00 ? 0x20 : bits == 0x20 ? 0x10 : bits == 0x10 ? 0x30 : 0x00;
        } else {
            // Clearing bit 0x20 turns a lower-case letter into upper case. It would also alter
            // digits, so those are compared with the unmodified text. A character that matches
            // nothing keeps the current type.
            const char c = char(t.text[0] & ~0x20);
            if (t.text[0] == '0' || c == 'I') bits = 0x00;
            else if (t.text[0] == '2' || c == 'C') bits = 0x20;
            else if (t.text[0] == '3' || c == 'B') bits = 0x10;
            else if (t.text[0] == '1' || c == 'P') bits = 0x30;
        }
        // Only the two type bits are replaced; the other flags survive. For example, 0x85 set to
        // colour becomes 0xA5.
        pr->preset_flags = uint16_t((pr->preset_flags & ~0x30) | bits);
        return 1;
    }
    case 1: std::snprintf(pr->name, sizeof pr->name, "%.15s", t.text); return 1;
    case 2:
        // A count outside 0 to 40 leaves the palette as it was but still returns 1.
        if (t.value < 0 || t.value > 40) return 1;
        // The resized palette may be a different record, so the cursor must follow the returned
        // pointer. On null the cursor keeps the old one.
        if (PersonalityPreset* resized = resize_personality_preset(p, pr, uint16_t(t.value))) st.cursor_palette = resized;
        return 1;
    case 3: pr->icon = typed_icon(t); return 1;
    default: break;
    }
    // 40 entries of two columns starting at column 4 end at column 83.
    if (column >= 84) return 0;
    const uint32_t entry = (column - 4) / 2;
    if (entry >= pr->entry_count || !pr->entries) {
        post_command_line_message("Expand num of chans first", true);
        return 0;
    }
    PresetEntry& e = pr->entries[entry];
    if (column % 2 == 0) {
        // An empty text steps to the next channel and wraps to the first after the last. Typed
        // channels count from 1 but are stored from 0, so 12 is stored as 11.
        if (t.empty) {
            e.channel = e.channel + 1 < p->channel_count ? e.channel + 1 : 0;
        } else if (t.value >= 1 && t.value <= p->channel_count) {
            e.channel = uint32_t(t.value - 1);
        } else {
            post_command_line_message("Chan out of range", true);
            return 0;
        }
        return 1;
    }
    e.value = uint32_t(t.value);
    // The new level is also put out on the patched heads at once, using its low byte.
    test_head_type_channel(p, uint16_t(e.channel), uint8_t(e.value & 0xff));
    return 1;
}

// Columns are 0 for the name, 1 for the channel count, 2 to 11 for the channels, 12 for the step
// count and 13 onwards for the steps. The data holds n channel bytes, then for each step one
// leading byte in tenths followed by n levels, so a step takes n + 1 bytes.
int set_macro(Personality* p, uint32_t column, const TypedValue& t) {
    PersonalityMacro* m = head_editor_state().cursor_macro;
    if (!m) return 0;
    const uint32_t n = m->channel_count, steps = m->step_count;
    switch (column) {
    case 0: std::snprintf(m->name, sizeof m->name, "%.15s", t.text); return 1;
    case 1:
        // Channels times steps may not exceed 40: a macro with 8 steps takes at most 5 channels. A
        // count beyond the limits changes nothing and still returns 1.
        if (t.value >= 0 && t.value <= 10 && uint32_t(t.value) * steps <= 40)
            set_macro_channel_count(p, m, uint16_t(t.value));
        return 1;
    case 12:
        if (t.value >= 0 && t.value <= 10 && n * uint32_t(t.value) <= 40) set_macro_step_count(p, m, uint16_t(t.value));
        return 1;
    default: break;
    }
    if (column >= 2 && column <= 11) {
        // Columns beyond the macro's channel count are accepted without writing, because the bytes
        // there already belong to the steps.
        if (column - 2 >= n) return 1;
        if (t.empty || t.value < 1 || t.value > p->channel_count) {
            post_command_line_message("Chan out of range", true);
            return 0;
        }
        m->data[column - 2] = uint8_t(t.value - 1);
        return 1;
    }
    // With 3 channels, column 18 gives d = 5; 5 % 4 = 1, so it is the first level of the second
    // step, stored in data[8].
    const uint32_t d = column - 13;
    if (!m->data || d >= steps * (n + 1)) return 1;
    // The leading byte is kept in tenths, so 2.5 is stored as 25. The small addition stops a
    // product that lands just under a whole number from being truncated to the tenth below.
    if (d % (n + 1) == 0) m->data[n + d] = uint8_t(int(t.number * 10 + 1e-4f));
    else m->data[n + d] = uint8_t(t.value & 0xff);
    return 1;
}

// Writes to the slot under the cursor. Texts are cut to 49 bytes and then to the size of their
// field, and numbers to 16 bits. A column without a case, such as 0, changes nothing but returns
// 1.
int set_slot(uint32_t column, const TypedValue& t) {
    MultiPatchSlot* s = head_editor_state().cursor_slot;
    if (!s) return 0;
    char text[50];
    std::snprintf(text, sizeof text, "%.49s", t.text);
    switch (column) {
    case 1: std::snprintf(s->manufacturer, sizeof s->manufacturer, "%s", text); break;
    case 2: std::snprintf(s->short_name, sizeof s->short_name, "%.15s", text); break;
    case 3: std::snprintf(s->mode, sizeof s->mode, "%s", text); break;
    case 4: s->head_number_index = uint16_t(t.value); break;
    case 5: s->head_count = uint16_t(t.value); break;
    case 6: s->dmx_offset = uint16_t(t.value); break;
    case 7: s->head_number_offset = uint16_t(t.value); break;
    default: break;
    }
    return 1;
}

int set_element(Personality* p, uint32_t row, uint32_t column, const TypedValue& t) {
    if (!p->element_entries || row >= p->element_entry_count) return 0;
    PersonalityElement& e = p->element_entries[row];
    // The null first place lets the column number index the table directly; the range check below
    // keeps it from being dereferenced.
    float* fields[10] = {nullptr, &e.x, &e.y, &e.z, &e.x_rotation, &e.y_rotation, &e.z_rotation, &e.radius, &e.width, &e.scale};
    if (column >= 1 && column <= 9) *fields[column] = t.number;
    return 1;
}

}  // namespace

// A null head type, a missing slot array and a negative n give null as well.
MultiPatchSlot* multi_patch_slot_at(Personality* p, int n) {
    return p && p->slots && n >= 0 && n < p->slot_count ? &p->slots[n] : nullptr;
}

// Returns 0 when the cell has no prompt. Each branch writes only the outputs it needs, so the
// caller must preset the rest: the text columns of a slot, for instance, leave *kind alone, and a
// palette's name column leaves prompt alone. The prompt and text buffers must hold 200 bytes.
int list_prompt(const Personality* p, uint16_t view, uint32_t row, uint32_t column, int* kind, char* prompt,
                const SelectChoice** list, int* count, int* choice, char* text) {
    HeadEditorState& st = head_editor_state();
    auto keypad = [&](const char* t) {
        std::snprintf(prompt, 200, "%s", t);
        *kind = prompt_keypad;
    };
    // Elements are addressed by row, so they are handled before the cursor lookup.
    if (view == head_view_elements) {
        if (!p->element_entry_count) return 0;
        static const char* const prompts[10] = {"",          "Set X pos", "Set Y pos",       "Set Z pos",      "Set X dir",
                                                "Set Y dir", "Set Z dir", "Set lens radius", "Set ring width", "Set scale"};
        if (column > 9) return 0;
        if (column == 0) *kind = prompt_keyboard;
        else keypad(prompts[column]);
        return 1;
    }
    // This sets the cursor references that the branches below dereference without a check, so it
    // must come first.
    if (!head_editor_find_item(int(row))) return 0;
    if (view == head_view_palettes) {
        const PersonalityPreset& pr = *st.cursor_palette;
        if (column == 0) {
            std::snprintf(prompt, 200, "%s", "Set channel type");
            *kind = prompt_select;
            *list = palette_types;
            *count = 4;
            *choice = palette_choice(pr.preset_flags);
        } else if (column == 1) {
            *kind = prompt_keyboard;
        } else if (column == 2) {
            keypad("Set number of channels");
        } else if (column == 3) {
            *kind = prompt_icon;
        } else if (column % 2 == 0) {
            // Uses the same column pairing as set_palette. An entry beyond the palette's count
            // preselects the first choice.
            const uint32_t entry = (column - 4) / 2;
            std::snprintf(prompt, 200, "%s", "Select channel");
            *kind = prompt_select;
            *count = build_head_channel_choices();
            *list = select_choices();
            *choice = entry < pr.entry_count && pr.entries ? int(pr.entries[entry].channel) : 0;
        } else {
            keypad("Set level (0 to 255)");
        }
        return 1;
    }
    // Every macro column, numbers included, is typed on the keyboard, and no prompt text is set.
    if (view == head_view_macros) {
        *kind = prompt_keyboard;
        return 1;
    }
    if (view == head_view_multi) {
        const MultiPatchSlot& s = *st.cursor_slot;
        switch (column) {
        case 1: std::snprintf(prompt, 200, "%s", "Set manufacturer"); std::snprintf(text, 200, "%s", s.manufacturer); break;
        case 2: std::snprintf(prompt, 200, "%s", "Set short name"); std::snprintf(text, 200, "%s", s.short_name); break;
        case 3: std::snprintf(prompt, 200, "%s", "Set mode"); std::snprintf(text, 200, "%s", s.mode); break;
        case 4: keypad("Set head no index"); break;
        case 5: keypad("Set number of heads"); break;
        case 6: keypad("Set DMX offset between heads"); break;
        case 7: keypad("Set head number offset between heads"); break;
        default: return 0;
        }
        return 1;
    }
    return 0;
}

int set_list_column(Personality* p, uint16_t view, uint32_t row, uint32_t column, const TypedValue& t) {
    if (view == head_view_elements) return set_element(p, row, column, t);
    // Points the cursor at this row's item. The three setters below receive no row and read the
    // cursor instead.
    if (!head_editor_find_item(int(row))) return 0;
    switch (view) {
    case head_view_palettes: return set_palette(p, column, t);
    case head_view_macros: return set_macro(p, column, t);
    case head_view_multi: return set_slot(column, t);
    default: return 0;
    }
}

// 'R' deletes the source item and ignores the destination; 'C' overwrites the destination with the
// source; any other letter returns 0. Indexes are compared with the counts before being cut to 16
// bits, otherwise 65536 would wrap round to item 0.
int list_item_operation(Personality* p, uint16_t view, char op, uint32_t destination, uint32_t source) {
    switch (view) {
    case head_view_palettes: {
        PersonalityPreset* from = source < p->preset_count ? personality_preset_at(p, uint16_t(source)) : nullptr;
        if (!from) return 0;
        if (op == 'R') return delete_personality_preset(p, from);
        if (op != 'C' || destination >= p->preset_count) return 0;
        return replace_personality_preset(p, from, personality_preset_at(p, uint16_t(destination)));
    }
    case head_view_macros: {
        // Comes before the index checks, so both deleting and copying are refused with a message
        // while a macro runs.
        if (macro_running(p)) return 0;
        PersonalityMacro* from = source < p->macro_count ? personality_macro_at(p, uint16_t(source)) : nullptr;
        if (!from) return 0;
        if (op == 'R') return delete_personality_macro(p, from);
        if (op != 'C' || destination >= p->macro_count) return 0;
        return replace_personality_macro(p, from, personality_macro_at(p, uint16_t(destination)));
    }
    case head_view_multi:
        if (source >= p->slot_count) return 0;
        if (op == 'R') return delete_multi_patch_slot(p, uint16_t(source));
        if (op == 'C' && destination < p->slot_count)
            return copy_multi_patch_slot(p, uint16_t(source), uint16_t(destination));
        return 0;
    // Elements can be copied over each other but not deleted here.
    case head_view_elements:
        if (op == 'C' && source < p->element_entry_count && destination < p->element_entry_count)
            return copy_personality_element(p, uint16_t(source), uint16_t(destination));
        return 0;
    default: return 0;
    }
}

// A row past the end is clamped to the count, so inserting there appends. Views without a branch,
// such as the elements, return 0.
int insert_list_item(Personality* p, uint16_t view, uint32_t row) {
    if (view == head_view_palettes)
        return add_personality_preset(p, uint16_t(row > p->preset_count ? p->preset_count : row)) != nullptr;
    if (view == head_view_macros) {
        if (macro_running(p)) return 0;
        // There is no macro before row 0 to copy, so the new one starts with one step and one
        // channel.
        if (row == 0) return insert_personality_macro(p, nullptr, 1, 1) != nullptr;
        // The macro before the row serves as the template: with 3 macros, row 5 is clamped to 3
        // and uses index 2, the last one.
        const uint16_t before = uint16_t(row > p->macro_count ? p->macro_count : row) - 1;
        PersonalityMacro* source = personality_macro_at(p, before);
        if (!source) return 0;
        PersonalityMacro* m = insert_personality_macro(p, source, source->step_count, source->channel_count);
        if (!m) return 0;
        // This is the channel bytes plus all steps, n + steps * (n + 1), in shorter form: 3
        // channels and 2 steps give 4 * 3 - 1 = 11 bytes. The new macro was requested with the
        // same two counts, so the size fits both blocks.
        const size_t bytes = size_t(source->channel_count + 1) * (source->step_count + 1) - 1;
        if (m->data && source->data) std::memcpy(m->data, source->data, bytes);
        // The contents are taken over from the template, but the new macro starts without a name.
        m->name[0] = 0;
        return 1;
    }
    if (view == head_view_multi) {
        const uint16_t at = uint16_t(row > p->slot_count ? p->slot_count : row);
        return insert_multi_patch_slot(p, at);
    }
    return 0;
}
