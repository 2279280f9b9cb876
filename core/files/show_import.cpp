/*
 * Merges chosen kinds of records from another show file into the current show. import_show_items
 * clears the translation tables, walks the file once and hands each record to its reader. Head
 * types and channels come first in that chain: their readers note which number of the show each
 * number of the file became, and later records are translated through these tables. The options
 * and tables are globals shared with the readers, so a caller sets the options beforehand and only
 * one import can run at a time.
 */
#include "core/files/show_import.h"

#include "core/files/settings_record.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/services/file_access.h"
#include "core/files/fx_records.h"
#include "core/files/layout_records.h"
#include "core/show/layout_items.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/show_load.h"
#include "core/files/structure_records.h"
#include "core/files/show_record_table.h"
#include "core/files/small_show_records.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/programmer/engine_push.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"
#include "core/programmer/free_numbers.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/object_store.h"

uint32_t import_options = 0;
uint32_t palette_load_options = 0;
ShowImportTables show_import_tables;
// Where the search for free channels begins. Placing a head moves it to that head's first channel,
// and an import does not set it back.
uint32_t import_placement_start = 1;

namespace {

// With any of these chosen the file's head types are read, since the records concerned refer to
// channels or head types by the file's own numbers.
constexpr uint32_t patch_dependent = import_patch | import_palettes | import_fx_library | import_cues |
                                     import_cue_stacks | import_grids;

void import_error(RecordReader& r, const char* format, uint32_t channel) {
    char text[80];
    // Channels are shown as universe and channel, both from 1: 512 is 1-512 and 513 is 2-1. The
    // channel must not be 0, and the format needs exactly two %i.
    std::snprintf(text, sizeof text, format, int((channel - 1) / 512 + 1), int((channel - 1) % 512 + 1));
    show_record_parse_error(r, text);
}

bool channels_free(uint32_t from, uint32_t n) {
    // The sum is made in 64 bits so that it cannot wrap, and the range is tested before the loop
    // indexes the table. With 2048 channels, 4 channels from 2046 would end at 2049 and are
    // refused.
    if (from < 1 || uint64_t(from) + n - 1 > patch_channel_count()) return false;
    for (uint32_t ch = from; ch < from + n; ++ch)
        if (channel_slot_table[ch].personality) return false;
    return true;
}


}  // namespace

bool read_import_version_record(RecordReader& r, uint16_t* highest_universe) {
    r.show_file_version = show_record_read_hex(r);
    char product[record_field_capacity];
    show_record_read_text(r, product, sizeof product);
    show_record_read_hex32(r);
    *highest_universe = show_record_read_hex(r);
    r.show_file_flags = show_record_read_hex(r);
    // Universes count from 0 here: with a console of 64 universes, 63 is accepted and 64 is not.
    return *highest_universe < console_universe_count;
}

// False only when the patch is not imported and the show has no patched channel. No file channel
// could be matched then, so a group is kept even though it has lost its members.
bool import_drops_empty_items() {
    if (import_options & import_patch) return true;
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        if (channel_slot_table[ch].personality) return true;
    return false;
}

// Finds or makes the show's channel for one channel of the file and notes it in tables.channels.
// Merging heads only looks for a patched channel that fits; otherwise the head is placed on free
// channels. When the record is refused the entry stays 0, which the translation of group members
// takes as no channel.
int import_patch_channel_record(RecordReader& r) {
    ShowImportTables& tables = show_import_tables;
    const uint32_t c = show_record_read_hex32(r);
    if (c == 0) {
        show_record_parse_error(r, "Channel invalid ignored");
        return 0;
    }
    // The second test matters outside an import, when tables.channels is empty.
    if (c > patch_channel_count() || c >= tables.channels.size()) {
        show_record_parse_error(r, "Channel out of range");
        return 0;
    }
    const PatchRecordHeader h = read_patch_record_header(r);
    const char* text = h.text;
    const uint32_t flags = h.flags, file_id = h.id, offset = h.offset;
    const uint16_t id = file_id <= 100 ? tables.personalities[file_id] : 0;
    const bool selected_only = import_options & import_selected_heads;
    if (id == 0) {
        // Counts as success, so a head type that was not taken over does not turn the result of
        // the whole import to 0.
        if (selected_only) return 1;
        show_record_parse_error(r, "Referenced personality id not found");
        return 0;
    }
    Personality* p = find_personality_by_id(id);
    if (!p) {
        show_record_parse_error(r, "Referenced personality not found");
        return 0;
    }
    // Counts heads by the show's type id, at their first channel only. It has to happen before the
    // merge below, which uses the count as the number k of the head being read.
    if (offset == 0 && id <= 100) ++tables.head_counts[id];

    if (import_options & import_merge_heads) {
        // "Expand Head Type": the file's k-th head of a type is the show's k-th head of it.
        if (palette_load_options & palette_expand_head_type) {
            uint32_t seen = 0;
            for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
                // seen goes up only at first channels of this type, as the tests before it stop
                // the others. With a count of 3 the first two heads are passed and the third is
                // taken; the later channels of the file's head find the same one, because the
                // count has not moved.
                if (s->personality != p || s->head_offset != 0 || ++seen < tables.head_counts[id]) continue;
                const ChannelSlot* at = slot_of(s->channel + offset);
                if (!at || !at->personality || at->head_offset != offset) return 0;
                tables.channels[c] = s->channel + offset;
                return 1;
            }
            return 0;
        }
        // "Match Hd No": the show's head of that type with the file's head number.
        if (palette_load_options & palette_match_head_number) {
            // These values stand before the head number and are read only to get past them; a
            // version 2 record has both blocks. Up to version 4 the head number is taken as 1.
            if (r.show_file_version >= 2)
                for (int i = 0; i < 4; ++i) show_record_read_hex32(r);
            if (r.show_file_version <= 2)
                for (int i = 0; i < 24; ++i) show_record_read_hex(r);
            const uint32_t number = r.show_file_version > 4 ? show_record_read_hex32(r) : 1;
            for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
                if (s->personality == p && s->head_offset == offset && s->head_number == number) {
                    tables.channels[c] = s->channel;
                    return 1;
                }
            return 0;
        }
        // Without either palette option a channel matches only itself: the show must have the same
        // head type at the same channel and offset.
        const ChannelSlot& here = channel_slot_table[c];
        if (here.personality == p && here.head_offset == offset) {
            tables.channels[c] = c;
            return 1;
        }
        if (here.personality) {
            if (selected_only) return 0;
            import_error(r, here.head_offset == offset ? "Channel %i-%i personality mismatch in Import show file"
                                                       : "Channel %i-%i mismatch in Import show file", c);
            return 0;
        }
        // An unpatched channel is refused in any case; the message is left out when only selected
        // heads are imported or the show has nothing patched to compare with.
        if (selected_only || !import_drops_empty_items()) return 0;
        import_error(r, "Channel %i-%i not patched in Import show file", c);
        return 0;
    }

    // Protects the read of p->channels[offset] further down.
    if (!p->channels || offset >= p->channel_count) {
        show_record_parse_error(r, "Invalid channel index in lamp");
        return 0;
    }
    uint32_t t = c;
    if (offset == 0) {
        const uint32_t n = personality_channel_count(p);
        // A head keeps its channel from the file when its whole range is free. A head of 10
        // channels filed at 101 moves to another free run as soon as one of 101 to 110 is taken.
        if (n > 0 && !channels_free(c, n)) t = find_free_channel_run(import_placement_start, n);
        if (t == 0) {
            show_record_parse_error(r, "Out of space for channels");
            return 0;
        }
        import_placement_start = t;
    } else {
        // The channels of a head must follow each other in the file. After a first channel placed
        // at 201, offset 1 should get 202, and 202 - 1 leads back to 201. If offset 2 came next
        // instead, 202 - 2 gives 200, which is not this head's first channel, and the record is
        // refused. The test offset < t keeps the subtraction from wrapping or reaching slot 0.
        t = find_free_channel_run(import_placement_start, 1);
        if (t == 0) {
            show_record_parse_error(r, "Out of space for channels");
            return 0;
        }
        // A later channel of a head lands only where its first channel was placed.
        const ChannelSlot* first = offset < t ? &channel_slot_table[t - offset] : nullptr;
        if (!first || first->personality != p || first->head_offset != 0) {
            show_record_parse_error(r, "Index for unknown lamp");
            return 0;
        }
    }
    ChannelSlot& slot = channel_slot_table[t];
    // Still needed for a first channel whose type counts 0 channels, because t is then c without a
    // test that it is free.
    if (slot.personality) {
        show_record_parse_error(r, "Channel already in use");
        return 0;
    }
    const PersonalityChannel& ch = p->channels[offset];
    slot.personality = p;
    slot.head_offset = uint16_t(offset);
    slot.head_start = t - offset;
    // The head type's levels go in before read_patch_slot_fields runs, so that they cannot
    // overwrite what it sets from the record.
    slot.locate_value = ch.locate;
    slot.default_value = ch.default_level;
    slot.high_light = ch.highlight;
    slot.low_light = ch.lowlight;
    slot.value = 0;
    slot.programmer_word = 0;
    // Once per head, not per channel.
    if (offset == 0) ++p->usage_count;
    read_patch_slot_fields(r, slot, p, text, flags, true);
    tables.channels[c] = t;
    link_head_into_patched_list(t);
    return 1;
}

// Adds one group of the file to the show, with its members translated to the show's channels.
// nullptr stands for a group left out on purpose as well as for a broken record, and the import
// loop treats both as not done.
Group* import_group_record(RecordReader& r) {
    ShowImportTables& tables = show_import_tables;
    const uint32_t n = show_record_read_hex32(r);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint32_t count = show_record_read_hex32(r) & 0xffff;
    if (n == 0 || n > max_groups) {
        show_record_parse_error(r, "Group id out of range");
        return nullptr;
    }
    // Loading palettes from another show brings its groups only when "Group" is chosen.
    if (palette_load_options && !(palette_load_options & palette_load_groups)) return nullptr;
    // 0 means that the file's channel has no counterpart in the show; the loops below skip such
    // members.
    auto translated = [&](uint32_t ch) { return ch < tables.channels.size() ? tables.channels[ch] : 0u; };
    uint32_t number = n;
    if (Group* existing = group_table[n]) {
        // A group with the same number and the same name, case ignored, is extended: its own
        // members stay and the file's are added.
        if (existing->name[0] && (import_options & import_merge_palettes) && strcasecmp(existing->name, name) == 0) {
            for (uint32_t i = 0; i < count && record_has_more(r); ++i)
                if (const uint32_t ch = translated(show_record_read_hex32(r))) add_head_to_group(ch, n);
            tables.groups[n] = uint16_t(n);
            return group_table[n];
        }
        // The number belongs to a group that is not merged, so the new one moves. If file group 5
        // becomes 9, tables.groups[5] is 9 and references to 5 can be translated.
        number = find_free_group_number(1);
        if (!number) return nullptr;
    }
    // The count comes from the file, so it is checked before new_group is asked for that many
    // members.
    if (!record_count_fits(r, count, 1, patch_channel_count())) return nullptr;
    Group* g = new_group(uint16_t(number), count);
    if (!g) return nullptr;
    std::snprintf(g->name, sizeof g->name, "%s", name);
    uint32_t kept = 0;
    // Members close up as they are read: of 1, 2 and 3 with 2 untranslated, two remain. kept
    // cannot pass count, since each step reads one number and stores at most one.
    for (uint32_t i = 0; i < count && record_has_more(r); ++i)
        if (const uint32_t ch = translated(show_record_read_hex32(r))) g->members[kept++] = ch;
    g->member_count = kept;
    if (kept == 0 && import_drops_empty_items()) {
        free_group(g);
        return nullptr;
    }
    read_group_record_tail(r, g);
    // Only a group whose tail was read without failure is entered in the tables below.
    if (r.record_failed) {
        free_group(g);
        return nullptr;
    }
    tables.groups[n] = uint16_t(number);
    group_table[number] = g;
    return g;
}

// Returns 1 only when no record was refused. A refused record does not stop the import, so after 0
// the show may still have received the others; too many universes is the one case that ends the
// reading early.
int import_show_items(const char* path) {
    if (!(import_options & 0x3ff)) {
        show_message("Show not merged", false);
        return 0;
    }
    // The order of these two lines matters: without cues the stacks go, and without stacks the
    // playbacks go too, so playbacks chosen alone import nothing of their own.
    if (!(import_options & import_cues)) import_options &= ~import_cue_stacks;
    if (!(import_options & import_cue_stacks)) import_options &= ~import_playbacks;
    if (import_options & import_settings) show_load_state.settings_load_mask = 0x20;
    FILE* file = path ? fopen_utf8(path, "rb") : nullptr;
    if (!file) {
        show_message("Can't open show file", true);
        return 0;
    }
    ShowImportTables& tables = show_import_tables;
    // One entry for each channel and an unused entry 0. All tables start at zero, so no number
    // from an earlier import can pass for a translation.
    tables.channels.assign(patch_channel_count() + 1, 0);
    std::memset(tables.personalities, 0, sizeof tables.personalities);
    std::memset(tables.head_counts, 0, sizeof tables.head_counts);
    std::memset(tables.groups, 0, sizeof tables.groups);
    std::memset(tables.cues, 0, sizeof tables.cues);
    std::memset(tables.stacks, 0, sizeof tables.stacks);
    std::memset(tables.waves, 0, sizeof tables.waves);
    std::memset(tables.fx, 0, sizeof tables.fx);
    std::memset(tables.key_macros, 0, sizeof tables.key_macros);
    std::memset(tables.exec_grids, 0, sizeof tables.exec_grids);
    std::memset(tables.palettes, 0, sizeof tables.palettes);
    show_load_state.generic_dimmer_file_id = 0;

    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_file(*r, file);
    show_record_clear_last_error(*r);
    show_record_begin(*r);
    bool ok = true;
    char letters[record_field_capacity];
    // Records are handled in file order and translated with what has been read so far, so a head
    // type has to stand before the channels that use it, and the channels before the groups.
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        // Stays true for a record whose kind was not chosen, so passing it over is no failure.
        bool done = true;
        switch (letters[0]) {
            case 'V':
                if (uint16_t highest = 0; !read_import_version_record(*r, &highest)) {
                    show_record_parse_error(*r, "Show file contains too many universes");
                    ok = false;
                    // Ends the loop after this record; the file is still closed and the tables
                    // rebuilt below.
                    r->end_of_text = true;
                }
                break;
            case 'P':
                if (import_options & patch_dependent) {
                    uint16_t file_id = 0;
                    Personality* p = read_personality_record_for_import(*r, &file_id);
                    if (p && file_id <= 100) tables.personalities[file_id] = p->id;
                    // A missing head type is a failure only when the record itself was broken.
                    if (!p && r->record_failed) done = false;
                }
                break;
            case 'L':
                if (import_options & (patch_dependent | import_vis)) done = import_patch_channel_record(*r) != 0;
                break;
            case 'G':
            case 'g':
                // A g followed by a second letter is another kind of record and is passed over.
                if ((import_options & import_palettes) && !(letters[0] == 'g' && letters[1]))
                    done = import_group_record(*r) != nullptr;
                break;
            case 'W':
                if (import_options & import_cues) {
                    uint16_t file_id = 0;
                    const FxWave* wave = load_wave_record(*r, false, &file_id, false, false);
                    // Waves come with the cues, and their new ids are noted by file id up to 200.
                    if (wave && file_id <= 200) tables.waves[file_id] = wave->id;
                    done = wave != nullptr;
                }
                break;
            case 'S':
                if (import_options & import_cues) done = import_cue_record(*r) != 0;
                break;
            case 's':
                if (import_options & import_cues) done = import_reduced_cue_record(*r) != 0;
                break;
            case 'f':
                if (import_options & import_palettes) done = import_reduced_palette_record(*r) != 0;
                break;
            case 'C':
                // Stacks from before version 2 are passed over without a failure, whereas palettes
                // from before version 3 turn the result to 0.
                if ((import_options & import_cue_stacks) && r->show_file_version >= 2)
                    done = import_stack_record(*r) != 0;
                break;
            case 'B':
                if (import_options & import_playbacks) done = import_page_record(*r) != 0;
                break;
            case 'X':
                if (import_options & import_fx_library) done = import_fx_record(*r) != 0;
                break;
            case 'F':
                // Palettes of files before version 3 have another layout.
                if (import_options & import_palettes)
                    done = r->show_file_version >= 3 && import_palette_record(*r) != 0;
                break;
            case 'T':
                // The settings, while a load mask is set (Import Settings sets its own). The file's
                // media servers go into the free entries unless the heads are merged, so an import
                // never drops a server the console controls.
                if (show_load_state.settings_load_mask && !letters[1])
                    load_settings_record(*r, nullptr, show_load_state.settings_load_mask, SettingsSource::show_file,
                                         false, !(import_options & import_merge_heads));
                break;
            case 'Y':
                if ((import_options & import_settings) && !letters[1])
                    if (ShowRecordLoader loader = show_record_loader('Y')) done = loader(*r, letters) != 0;
                break;
            case 'Z':
                // A view of a number the show already has stays.
                if ((import_options & import_settings) && !letters[1]) done = read_view_record(*r, false) != 0;
                break;
            case 'D':
                if ((import_options & import_settings) && !letters[1])
                    done = read_automation_record(*r, false, false) != nullptr;
                break;
            case 'U':
                if ((import_options & import_curves) && !letters[1]) done = read_curve_record(*r) != 0;
                break;
            case 'A':
                if ((import_options & import_playbacks) && !letters[1]) done = read_text_record(*r) != 0;
                break;
            case 'H':
                if ((import_options & import_vis) && !letters[1]) done = import_layout_item_record(*r) != 0;
                break;
            case 'R':
                if ((import_options & import_grids) && !letters[1]) done = import_grid_record(*r) != nullptr;
                break;
            case 'M':
                if ((import_options & import_playbacks) && !letters[1]) done = import_exec_grid_record(*r) != nullptr;
                break;
            case 'N':
                if ((import_options & import_playbacks) && !letters[1])
                    done = import_exec_grid_item_record(*r) != nullptr;
                break;
            case 'K':
                if ((import_options & import_settings) && !letters[1]) done = import_key_macro_record(*r) != 0;
                break;
            default: break;  // the kinds an import does not take are passed over
        }
        if (!done) ok = false;
        // A reader may stop in the middle of its record; without this the next pass would begin in
        // the fields left over.
        if (!r->record_ended) show_record_skip_record(*r);
    }
    std::fclose(file);
    // Ends the channel translation: a channel record read after this is refused as out of range.
    tables.channels.clear();
    // Done even after refused records, because those accepted before and after them are already in
    // the show.
    rebuild_after_show_load(true);
    vis_update_flags |= layout_new_show;
    return ok ? 1 : 0;
}
