// The cues, cue stacks, pages, FX and palettes of another show merged into the current one: an
// item whose number is taken moves to a free one, and every number inside it is translated
// through what the import made of the items read before.
#include "core/files/show_import.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/palette_records.h"
#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/stack_records.h"
#include "core/programmer/cue_ops.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"

namespace {

// Merges playback records one at a time into the current show's tables. Each importer reads the
// file's number, builds a separate object, settles which number it gets, and only then enters it
// in the show and notes old to new number in the shared import tables. Later records translate
// through those notes, so cues have to come before the stacks that play them, and stacks before
// the pages that hold them. A note of 0 means nothing was imported under that number.
ShowImportTables& tables() { return show_import_tables; }

bool options(uint32_t bits) { return (import_options & bits) == bits; }

// A palette reference of the file as the palette the import made of it; kept when that palette
// was not imported (it then names the current show's palette of the number).
uint16_t translated_reference(uint16_t reference) {
    // The type sits in bits 12 to 14 and the number in the low 12 bits. If palette 5 of type 2
    // became 9, the low 15 bits go from 0x2005 to 0x2009. The range checks keep the lookup inside
    // the table, as 12 bits could reach 4095.
    if (!(reference & palette_reference_bit)) return reference;
    const int type = (reference >> 12) & 7;
    const uint16_t number = reference & 0xfff;
    if (type < 1 || type > palette_type_count || number > 1024) return reference;
    const uint16_t to = tables().palettes[type - 1][number];
    return to ? uint16_t(palette_reference_bit | type << 12 | to) : reference;
}

// Adds up the channels of the cue's FX list, stopping at the count or at the end of the list,
// whichever comes first. A cue without levels still has something to play when this is above 0.
uint32_t fx_channel_total(const Cue* cue) {
    uint32_t n = 0;
    const FxInstance* fx = cue->fx_list;
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next) n += fx->channel_count;
    return n;
}

// For a stack not yet entered in cue_stack_table. The steps and overrides go first because their
// pointers live in the stack itself.
void release_stack(CueStack* s) {
    free_cue_steps(s->steps, s->step_count);
    free_override_list(s->override_list);
    free_cue_stack(s);
}

// A step counts when its cue number is not 0, is in range and has a cue in the current table,
// whether that cue came from this import or was there before.
bool stack_plays_an_imported_cue(const CueStack* s) {
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const uint16_t cue = s->steps[i].cue_number;
        if (cue && cue <= max_cue_number && cue_table[cue]) return true;
    }
    return false;
}

// The first free playback of the page from `from` to the last, then from the first; -1 when full.
int free_playback_from(const Page& page, int from) {
    for (int i = from; i < playback_count; ++i)
        if (!page.stacks[i]) return i;
    for (int i = 0; i < from; ++i)
        if (!page.stacks[i]) return i;
    return -1;
}

}  // namespace

namespace {

// Reads the cue completely before looking at the current one of its number, so a failed read
// changes nothing in the show. Until the cue is merged or handed to replace_cue it belongs to this
// function, and each early exit frees it.
int import_cue(RecordReader& r, bool reduced) {
    ShowImportTables& t = tables();
    const uint16_t n = show_record_read_hex(r);
    if (n == 0 || n > max_cue_number) {
        show_record_parse_error(r, "Scene id out of range");
        return 0;
    }
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const CueImportRemap remap{t.channels.data(), uint32_t(t.channels.size()), t.groups, uint32_t(std::size(t.groups))};
    Cue* cue = reduced ? load_reduced_cue_record(r, true, t.waves, false, true, &remap)
                       : load_cue_record(r, true, t.waves, false, &remap);
    if (!cue) return 0;
    std::memcpy(cue->name, name, sizeof name);
    // A cue without a marked counterpart is skipped and still counts as done, while a marked one
    // with another name is an error.
    if (import_options & import_marked_cues_only) {
        const Cue* current = cue_table[n];
        if (!current || !(current->flags & written_mark)) {
            free_cue(cue);
            return 1;
        }
        if (strncasecmp(current->name, name, sizeof name) != 0) {
            free_cue(cue);
            show_record_parse_error(r, "Cue name mismatch");
            return 0;
        }
    }
    // Done before any merging, so that entries reach the current show with its own palette
    // numbers.
    for (uint32_t i = 0; i < cue->entry_count; ++i) cue->entries[i].reference = translated_reference(cue->entries[i].reference);
    if (cue->entry_count == 0 && fx_channel_total(cue) == 0 && import_drops_empty_items()) {
        free_cue(cue);
        return 0;
    }

    uint16_t number = n;
    // The cases are tried in order: overwrite, same cue, merge, number already used by this
    // import, and last a free number. An earlier option therefore wins over a later one.
    if (Cue* current = cue_table[n]) {
        const bool same_name = current->name[0] && strcasecmp(current->name, name) == 0;
        if (import_options & import_overwrite_cues) {
            // the imported cue takes the number; replace_cue frees the current one
        } else if (options(import_merge_heads | import_merge_cues) && same_name &&
                   current->entry_count == cue->entry_count && current->fx_count == cue->fx_count) {
            // The same cue: the current one stays, and what refers to the file's cue plays it.
            free_cue(cue);
            // The number is noted although nothing new was stored, so stack steps naming this cue
            // still find it.
            t.cues[n] = n;
            return 1;
        } else if ((import_options & import_merge_cues) && same_name) {
            // The current cue keeps its levels; the imported one adds the channels it lacks.
            Cue* merged = merge_cue_records(current, cue);
            // The merge may hand back a different object than the current cue, so the table takes
            // the result.
            cue_table[n] = merged;
            t.cues[n] = n;
            return merged != current;   // out of memory: the current cue stays as it was
        } else if (t.cues[n]) {
            // A nonzero note means an earlier record of the file already used this number; a
            // second one would redirect what refers to the first.
            free_cue(cue);
            show_record_parse_error(r, "Scene already allocated");
            return 0;
        } else {
            // The search begins at 1, not at the file's number. If cue 12 is taken and 4 is the
            // lowest free, the cue becomes 4 and the note for 12 reads 4.
            number = uint16_t(find_free_cue_number(1));
            if (number == 0) {
                free_cue(cue);
                show_record_parse_error(r, "No free scenes");
                return 0;
            }
        }
    }
    cue->number = number;
    replace_cue(number, cue);
    t.cues[n] = number;
    return 1;
}

}  // namespace

int import_cue_record(RecordReader& r) { return import_cue(r, false); }
int import_reduced_cue_record(RecordReader& r) { return import_cue(r, true); }

// The stack is built outside the table under number 0 and gets its real number only at the end, so
// every failure before that just releases it.
int import_stack_record(RecordReader& r) {
    ShowImportTables& t = tables();
    const uint16_t n = show_record_read_hex(r);
    if (n == 0 || n > max_cue_stack_number) {
        show_record_parse_error(r, "Stack id out of range");
        return 0;
    }
    CueStack* s = new_cue_stack(0);
    if (!s) return 0;
    const StackImportRemap remap{t.cues, t.channels.data(), uint32_t(t.channels.size()), t.key_macros,
                                 uint32_t(std::size(t.key_macros))};
    if (!read_stack_record_fields(r, s, &remap)) {
        release_stack(s);
        return 0;
    }
    uint16_t number = n;
    if (const CueStack* current = cue_stack_table[n]) {
        // Name without regard to case, step count and flags decide whether it is the same stack.
        // The current one then stays and takes over the file's number.
        if ((import_options & import_merge_cues) && strcasecmp(current->name, s->name) == 0 &&
            current->step_count == s->step_count && current->stack_flags == s->stack_flags) {
            release_stack(s);
            t.stacks[n] = n;
            return 1;
        }
        if (t.stacks[n]) {
            release_stack(s);
            show_record_parse_error(r, "Stack already allocated");
            return 0;
        }
        number = uint16_t(find_free_cue_stack_number(1));
        if (number == 0) {
            release_stack(s);
            show_record_parse_error(r, "Out of space for Stacks");
            return 0;
        }
    }
    // Tested before anything is stored, so a dropped stack uses up no number and its note stays 0,
    // which leaves its playbacks without a stack on imported pages.
    if (!stack_plays_an_imported_cue(s) && import_drops_empty_items()) {
        release_stack(s);
        return 0;
    }
    s->number = number;
    recalc_stack_flags(s);
    recalc_stack_step_times(s);
    cue_stack_table[number] = s;
    t.stacks[n] = number;
    return 1;
}

int import_page_record(RecordReader& r) {
    ShowImportTables& t = tables();
    // Page 0 passes here, unlike the other importers, which refuse number 0.
    const uint16_t n = show_record_read_hex(r);
    if (n > max_page_number) {
        show_record_parse_error(r, "Bank out of range");
        return 0;
    }
    char name[16];
    show_record_read_text(r, name, sizeof name);
    Page incoming{};
    uint16_t stacks[playback_count] = {};
    if (!read_page_record_fields(r, incoming, stacks)) return 0;

    const bool keep_number = import_options & import_merge_pages;
    uint16_t number = n;
    // Without page merging the content goes to a free page found from the file's number; with it,
    // it joins the page of the same number.
    if (!keep_number) {
        number = uint16_t(find_free_page(n));
        if (number == 0) {
            show_record_parse_error(r, "Out of free pages");
            return 0;
        }
    }
    Page& page = page_table[number];
    if (!keep_number || !page.name[0]) std::memcpy(page.name, name, sizeof name);
    if (!keep_number) page.flags = incoming.flags;
    const bool keep_same = options(import_merge_heads | import_merge_cues);
    for (int i = 0; i < playback_count; ++i) {
        // Stack numbers that are out of range or were not imported end up as null.
        const uint16_t to = stacks[i] <= max_cue_stack_number ? t.stacks[stacks[i]] : 0;
        CueStack* stack = to ? cue_stack_table[to] : nullptr;
        // The same stack is already on this playback, so it is not added a second time and keeps
        // its current playback word.
        if (keep_same && stack && page.stacks[i] == stack) continue;
        if (keep_number) {
            if (!stack) continue;
            // Merging leaves occupied playbacks alone. With 3 taken and 4 free, the file's
            // playback 3 lands on 4, and its own playback 4 then has to look further on.
            const int at = free_playback_from(page, i);
            if (at < 0) continue;   // a full page drops it
            page.stacks[at] = stack;
            // The word is read at the file's position and written at the new one, so it stays with
            // its stack.
            page.playback_words[at] = incoming.playback_words[i];
        } else {
            // A page of its own takes every playback as the file has it, including the empty ones.
            page.stacks[i] = stack;
            page.playback_words[i] = incoming.playback_words[i];
        }
    }
    page.first_word = incoming.first_word;
    page.change_count = incoming.change_count;
    return 1;
}

int import_fx_record(RecordReader& r) {
    ShowImportTables& t = tables();
    const uint16_t n = show_record_read_hex(r);
    if (n == 0 || n > max_fx_number) return 0;
    uint16_t id = n;
    if (fx_table[n]) {
        // Searches from the file's own number, where cues and stacks search from 1.
        id = uint16_t(find_free_fx_number(n));
        if (id == 0) {
            show_record_parse_error(r, "No free FX");
            return 0;
        }
    }
    Fx* fx = nullptr;
    const int ok = read_fx_record_fields(r, id, t.waves, t.cues, &fx);
    // The reader can finish without producing an FX; its result is passed on and neither table
    // changes.
    if (!fx) return ok;
    fx_table[id] = fx;
    t.fx[n] = id;
    return 1;
}

namespace {

// "Expand Head Type" with "Merge Heads": the file's values of its head types replace the old ones
// of those types and reach every head of them.
bool expanding_head_types() {
    return (import_options & import_merge_heads) && (palette_load_options & palette_expand_head_type);
}

// Compares the id of the head patched at the channel with the ids the file's head types were given
// here. A channel with no slot or no head type does not match.
bool of_imported_head_type(uint32_t channel, const ShowImportTables& t) {
    const ChannelSlot* s = slot_of(channel);
    if (!s || !s->personality) return false;
    return std::find(std::begin(t.personalities), std::end(t.personalities), s->personality->id) !=
           std::end(t.personalities);
}

int import_palette(RecordReader& r, bool reduced) {
    ShowImportTables& t = tables();
    const uint16_t id = show_record_read_hex(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint32_t count = show_record_read_hex32(r);
    const int type = (id >> 12) & 7;
    const uint16_t number = id & 0xfff;
    // Bits 4 to 7 stand for types 1 to 4, so 0x40 lets only type 3 through. With none of them set,
    // all types pass.
    const uint32_t filter = palette_load_options & 0xf0;
    if (type < 1 || type > palette_type_count || (filter && !(filter & (0x10u << (type - 1))))) return 0;
    if (number == 0 || number > 1023) return 1;   // not a palette of this console
    const uint32_t* map = t.channels.data();
    const uint32_t map_size = uint32_t(t.channels.size());
    Palette* incoming = reduced ? read_reduced_palette_fields(r, id, name, count, map, map_size)
                                : read_palette_record_fields(r, id, name, count, map, map_size);
    if (!incoming) return 0;
    for (uint32_t i = 0; i < incoming->entry_count; ++i)
        incoming->entries[i].reference = translated_reference(incoming->entries[i].reference);

    Palette** slot = palette_slot(id);
    const Palette* current = *slot;
    // Merging needs a name on the current palette; an unnamed one is treated as a taken number.
    if (current && current->name[0] && (import_options & import_merge_palettes) && strcasecmp(current->name, name) == 0) {
        const bool expand = expanding_head_types();
        if (expand) {
            // The channels are collected first because removing them alters the palette being
            // walked.
            std::vector<uint32_t> replaced;
            for (uint32_t i = 0; i < current->entry_count; ++i)
                if (of_imported_head_type(current->entries[i].channel, t)) replaced.push_back(current->entries[i].channel);
            for (uint32_t ch : replaced) remove_channel_from_palette(ch, slot);
        }
        // The calls get the address of the slot and may change what it holds, so it is checked
        // again on each pass.
        for (uint32_t i = 0; i < incoming->entry_count && *slot; ++i) {
            const PaletteEntry& e = incoming->entries[i];
            set_palette_entry(e.channel, e.level, e.reference, slot);
        }
        free_palette(incoming);
        if (!*slot) return 0;
        update_palette_attribute_mask(*slot);
        t.palettes[type - 1][number] = number;
        // Expansion comes before the references are updated, so that they also pick up the values
        // it spreads to other heads.
        if (expand) expand_palette_to_same_head_type(id, ~uint64_t(0));
        // Cues and palettes that refer to this one take its new values.
        update_palette_references(*slot, id);
        return 1;
    }
    if (incoming->entry_count == 0 && import_drops_empty_items()) {
        free_palette(incoming);
        return 0;
    }
    if (current) {
        uint16_t new_id = id;
        // The search also updates new_id. If 0x1005 is taken and it settles on 0x1009, the palette
        // gets that id and the note for 5 becomes 9.
        slot = find_free_palette_slot(new_id);
        if (!slot) {
            free_palette(incoming);
            return 0;
        }
        incoming->id = new_id;
    }
    *slot = incoming;
    t.palettes[type - 1][number] = incoming->id & 0xfff;
    // The expansion finds the palette by its id, so it has to be in its slot by now.
    if (expanding_head_types()) expand_palette_to_same_head_type(incoming->id, ~uint64_t(0));
    return 1;
}

}  // namespace

int import_palette_record(RecordReader& r) { return import_palette(r, false); }
int import_reduced_palette_record(RecordReader& r) { return import_palette(r, true); }
