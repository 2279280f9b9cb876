/*
 * Turns cue stacks, pages and the current page choice into text records and back. The readers take
 * fields strictly in the order the writers print them and branch on show_file_version where older
 * records lack a field or hold it differently, so a changed writer needs a matching version branch
 * in its reader. Stacks name cues and pages name stacks by number, and both are looked up while
 * reading, so cues have to be loaded before stacks and stacks before pages. Importing uses the
 * same field reader with a remap that translates the file's numbers.
 */
#include "core/files/stack_records.h"

#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/engine/time_conversions.h"
#include "core/input/console_log.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/step_timing.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Fixes the file order of the ten times, five fades and then five delays, for both reader and
// writer. Reordering the list would make existing files load their times into the wrong fields.
uint16_t* stack_times(CueStack* s, int i) {
    uint16_t* order[10] = {&s->int_in_fade, &s->int_out_fade, &s->beam_fade,    &s->colour_fade,    &s->pos_fade,
                           &s->int_in_delay, &s->int_out_delay, &s->beam_delay, &s->colour_delay, &s->pos_delay};
    return order[i];
}

bool any_text_pair(const CueStack* s, bool audio_media) {
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const CueStep& st = s->steps[i];
        const char* a = audio_media ? st.audio_text : st.macro_text;
        const char* b = audio_media ? st.media_text : st.comment_text;
        if ((a && a[0]) || (b && b[0])) return true;
    }
    return false;
}

// A leading flag says whether any text follows, so a stack without texts costs one field instead
// of two empty strings per step. Once one step has a text, every step writes its pair, because the
// reader matches pairs to steps by position alone.
void write_text_pairs(RecordWriter& w, const CueStack* s, bool audio_media) {
    bool any = any_text_pair(s, audio_media);
    show_record_printf(w, "%04x,\n", any ? 1 : 0);
    if (!any) return;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const CueStep& st = s->steps[i];
        const char* a = audio_media ? st.audio_text : st.macro_text;
        const char* b = audio_media ? st.media_text : st.comment_text;
        show_record_printf(w, "\"%s\",", show_record_text(w, a ? a : ""));
        show_record_printf(w, "\"%s\",\n", show_record_text(w, b ? b : ""));
    }
}

// A text field as an owned text, none when empty.
char* read_owned_text(RecordReader& r) {
    char text[record_field_capacity];
    show_record_read_text(r, text, sizeof text);
    return text[0] ? dup_show_text(text) : nullptr;
}

// Needs the steps allocated already, as it reads one pair for each of them. With audio_media it
// fills the audio and media texts, otherwise the macro and comment texts. A flag other than 1
// means no pairs follow, and the steps keep the texts they have.
void read_text_pairs(RecordReader& r, CueStack* s, bool audio_media) {
    if (show_record_read_hex(r) != 1) return;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        CueStep& st = s->steps[i];
        // References to the step's own pointers, so the assignments below change the step. The old
        // text is freed first, as the pointer is the step's hold on it.
        char*& a = audio_media ? st.audio_text : st.macro_text;
        char*& b = audio_media ? st.media_text : st.comment_text;
        free_show_text(a);
        a = read_owned_text(r);
        free_show_text(b);
        b = read_owned_text(r);
    }
}

// Frees what the stack owns but keeps the stack itself, so pages that point at it stay valid while
// it is reloaded. The steps are freed before step_count is cleared, because freeing them needs the
// count. The pointers are nulled so that a read which fails early leaves nothing dangling.
void empty_stack(CueStack* s) {
    free_cue_steps(s->steps, s->step_count);
    free_override_list(s->override_list);
    s->steps = nullptr;
    s->override_list = nullptr;
    s->step_count = 0;
}

// Pages hold plain pointers to stacks, so the stack is taken off them before its memory goes.
void release_stack(CueStack* s) {
    remove_stack_from_pages(s);
    empty_stack(s);
    free_cue_stack(s);
}

// An imported stack keeps bit 4 as its file has it.
uint32_t stack_flags_for_version(uint32_t flags, uint16_t v, bool importing) {
    // Bit 4 is forced on for versions up to 18, except on import. Up to 15 the low half also keeps
    // only the 0xBC00 bits, so 0x0001FFFF loads as 0x0001BC10. From 16 to 37 bits 8 and 9 are
    // cleared, and from 38 the flags are taken as stored.
    const uint32_t set = importing ? 0 : 0x10;
    if (v <= 15) return (flags & 0xFFFF0000u) | (flags & 0xBC00u) | set;
    if (v <= 18) return (flags & ~0x300u) | set;
    if (v <= 37) return flags & ~0x300u;
    return flags;
}

}  // namespace

// Expects a stack without steps or overrides, since new arrays simply replace the pointers;
// load_stack_record empties an existing one first. A null remap means the numbers already belong
// to this show. False means a failed record, a count that does not fit or no memory; the stack may
// then be partly filled, and the caller has to deal with it.
bool read_stack_record_fields(RecordReader& r, CueStack* s, const StackImportRemap* remap) {
    const uint16_t v = r.show_file_version;
    show_record_read_text(r, s->name, sizeof s->name);
    uint16_t override_flag = show_record_read_hex(r);
    uint16_t steps = show_record_read_hex(r);
    s->stack_flags = stack_flags_for_version(show_record_read_hex32(r), v, remap != nullptr);
    // From version 66 the time is in milliseconds and the field after it, the same time in ticks,
    // is read and dropped. Older records hold a fraction and then whole ticks.
    if (v >= 66) {
        s->chase_step_ms = show_record_read_hex32(r);
        show_record_read_hex(r);
    } else {
        uint16_t fraction = show_record_read_hex(r) & 0xF;
        uint16_t whole = show_record_read_hex(r);
        // The fraction counts sixteenths of a tick from version 35 and quarters before that. A
        // whole of 2 with a fraction of 3 gives 35 sixteenths in the newer form and 44 in the
        // older.
        uint32_t sixteenths = (v >= 35 ? fraction : uint32_t(fraction) * 4) + 16u * whole;
        s->chase_step_ms = engine_sixteenth_ticks_to_ms(sixteenths);
    }
    for (int i = 0; i < 10; ++i) *stack_times(s, i) = show_record_read_hex(r);
    // Held to 256 at most, so a stored 0x1FF becomes 256.
    s->chase_crossfade = std::min<uint16_t>(show_record_read_hex(r), 256);
    for (auto& word : s->chase_words) word = show_record_read_hex(r);
    adopt_loaded_chase_timing(s);
    s->default_dword = show_record_read_hex32(r);
    // Seven is the number of fields each step takes in the loop below. The count is checked before
    // memory is taken for it, so a new field per step has to raise this number too.
    if (r.record_failed || !record_count_fits(r, steps, 7, 0xFFFF)) return false;
    if (steps) {
        s->steps = new_cue_steps(steps);
        if (!s->steps) return false;
        // Set as soon as the steps exist, so that a later failure can still free them with the
        // right count.
        s->step_count = steps;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        CueStep& st = s->steps[i];
        st.next_step = show_record_read_hex(r);
        uint16_t second = show_record_read_hex(r);
        if (st.next_step >= steps) st.next_step = 0;
        st.second_step = second;
        if (second >= steps) st.next_step = uint16_t(steps - 1);
        st.cue_number = show_record_read_hex(r);
        // An import translates the number through the remap, and the range test keeps the lookup
        // inside its table. Otherwise the cue must exist in cue_table at this moment; a step whose
        // cue is not there gets 0.
        if (remap)
            st.cue_number = st.cue_number <= max_cue_number ? remap->cues[st.cue_number] : 0;
        else if (st.cue_number > max_cue_number || !cue_table[st.cue_number])
            st.cue_number = 0;
        st.wait = show_record_read_hex(r);
        st.step_flags = show_record_read_hex32(r);
        st.cue_id = show_record_read_float(r);
        show_record_read_text(r, st.text, sizeof st.text);
    }
    // The list is present in the record only when the flag is 1; reading it without the flag would
    // eat the fields that follow.
    if (override_flag == 1) {
        uint32_t n = show_record_read_hex32(r);
        if (!record_count_fits(r, n, 2, ~uint64_t(0))) return false;
        if (n) {
            s->override_list = new_override_list(n);
            if (!s->override_list) return false;
            // Entries on channels this console does not have are dropped.
            uint32_t kept = 0;
            const uint32_t channels = patch_channel_count();
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t channel = show_record_read_hex32(r);
                uint32_t word = show_record_read_hex32(r);
                // A channel beyond the remap table, or one mapped to 0, ends up as 0 and is
                // dropped by the next line.
                if (remap) channel = channel < remap->channel_count ? remap->channels[channel] : 0;
                if (channel == 0 || channel > channels) continue;
                // The low byte is the level and the 16 bits above it the reference, so 01237f
                // gives level 0x7f and reference 0x0123. Writing at kept rather than i closes the
                // gaps left by dropped entries.
                s->override_list->entries[kept++] = {channel, uint8_t(word), 0, uint16_t(word >> 8)};
            }
            // Shrinks the list to what was stored: of 5 entries with 2 on unknown channels, 3
            // remain. The space allocated for n stays.
            s->override_list->count = kept;
        }
    }
    if (v >= 15) read_text_pairs(r, s, false);
    if (v >= 17) {
        s->option_word_1 = show_record_read_hex32(r);
        for (auto& word : s->option_words_2_5) word = show_record_read_hex(r);
        // One time per step, without a count of its own; the number read has to be the step count
        // from the start of the record.
        for (uint32_t i = 0; i < steps; ++i) s->steps[i].trigger_time = show_record_read_hex32(r);
    }
    if (v >= 18) s->option_word_6 = show_record_read_hex(r);
    s->option_word_7 = v >= 20 ? show_record_read_hex32(r) : 0;
    if (v >= 33) {
        s->scale_1 = show_record_read_hex(r);
        s->scale_2 = show_record_read_hex(r);
        s->option_word_8 = show_record_read_hex32(r);
    } else {
        // Records before version 33 have no scales and get 256 for both.
        s->scale_1 = s->scale_2 = 256;
        s->option_word_8 = 0;
    }
    s->change_count = v >= 36 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    if (v >= 38) {
        s->option_word_9 = show_record_read_hex32(r);
        s->option_word_10 = show_record_read_hex(r);
        // For versions 38 to 82, a word with none of the four bits in 0xF00 set gets all four; if
        // even one is set, the word stays as stored. Imports keep the file's value.
        if (!remap && v <= 82 && (s->option_word_9 & 0xF00) == 0) s->option_word_9 |= 0xF00;
    } else {
        // 3840 is 0xF00, the same four bits that the branch above fills in.
        s->option_word_9 = remap ? 0 : 3840;
        s->option_word_10 = 0;
    }
    if (v >= 62) read_text_pairs(r, s, true);
    s->option_word_11 = v >= 62 ? show_record_read_hex(r) : 0;
    s->option_word_12 = v >= 64 ? show_record_read_hex(r) : 0;
    if (v >= 15) {
        uint16_t n = show_record_read_hex(r);
        // Words past the tenth are read and dropped, so the reader stays in step with the record:
        // a count of 12 stores 10. A shorter list leaves the remaining places as they were. The
        // end-of-text test stops a large count from looping on after the text has run out.
        for (uint32_t i = 0; i < n && !r.end_of_text; ++i) {
            uint16_t word = show_record_read_hex(r);
            if (remap) word = word < remap->key_macro_count ? remap->key_macros[word] : 0;
            if (i < 10) s->option_list[i] = word;
        }
    }
    return !r.record_failed;
}

// Loads a stack into its numbered slot. Without replacing, a taken slot is an error and its stack
// is left untouched. With it, the existing object is emptied and refilled in place, so the
// pointers pages hold remain good; its old contents are gone even if the read then fails.
int load_stack_record(RecordReader& r, bool replacing) {
    uint16_t number = show_record_read_hex(r);
    if (number == 0 || number > max_cue_stack_number) {
        show_record_parse_error(r, "Stack id out of range");
        return 0;
    }
    CueStack* existing = cue_stack_table[number];
    if (existing && !replacing) {
        show_record_parse_error(r, "Stack already allocated");
        return 0;
    }
    CueStack* s = existing;
    if (s) {
        empty_stack(s);
    } else {
        s = new_cue_stack(number);
        if (!s) return 0;
    }
    if (!read_stack_record_fields(r, s, nullptr)) {
        // Replacing keeps the emptied stack in its slot; a new one is not entered.
        if (s != existing) release_stack(s);
        return 0;
    }
    // The trigger flags and the steps' start ticks follow from the steps, whatever the file says.
    recalc_stack_flags(s);
    recalc_stack_step_times(s);
    // Entered only after a complete read, so a new stack that failed never shows up in the table.
    cue_stack_table[number] = s;
    return 1;
}

// Records before version 2 are passed over unread, and that counts as success.
int load_stack_record_for_sync(RecordReader& r, bool replacing) {
    if (r.show_file_version < 2) return 1;
    return load_stack_record(r, replacing);
}

int write_stack_record(RecordWriter& w, const CueStack* s) {
    if (!s) return 0;
    // An override list that exists but is empty is written as no list, so the flag and the block
    // further down always agree.
    bool has_overrides = s->override_list && s->override_list->count;
    // The chase time goes out twice, in milliseconds and in ticks, the second cut to 16 bits. The
    // reader relies on the milliseconds and only steps over the ticks.
    show_record_printf(w, "C,%04x,\"%s\",%04x,%04x,%08x,%08x,%04x,\n", s->number, show_record_text(w, s->name, 15),
                       has_overrides ? 1 : 0, s->step_count, s->stack_flags, s->chase_step_ms,
                       uint16_t(engine_ms_to_ticks(s->chase_step_ms)));
    // The cast is there because stack_times hands out writable pointers; nothing is changed
    // through them here.
    for (int i = 0; i < 10; ++i) show_record_printf(w, "%04x,", *stack_times(const_cast<CueStack*>(s), i));
    show_record_printf(w, "%04x,", s->chase_crossfade);
    for (uint16_t word : s->chase_words) show_record_printf(w, "%04x,", word);
    show_record_printf(w, "%08x,\n", s->default_dword);
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const CueStep& st = s->steps[i];
        show_record_printf(w, "%04x,%04x,%04x,%04x,%08x,%08f,\"%s\",\n", st.next_step, st.second_step, st.cue_number,
                           uint16_t(st.wait), st.step_flags, double(st.cue_id), show_record_text(w, st.text, 15));
    }
    if (has_overrides) {
        const OverrideList* list = s->override_list;
        show_record_printf(w, "%x,", list->count);
        for (uint32_t i = 0; i < list->count; ++i) {
            const CueEntry& e = list->entries[i];
            show_record_printf(w, "%x,%06x,", e.channel, uint32_t(e.reference) << 8 | e.level);
            if (i % 16 == 15) show_record_write_text(w, "\n");
        }
        show_record_write_text(w, "\n");
    }
    write_text_pairs(w, s, false);
    show_record_printf(w, "%08x,", s->option_word_1);
    for (uint16_t word : s->option_words_2_5) show_record_printf(w, "%04x,", word);
    show_record_write_text(w, "\n");
    for (uint32_t i = 0; i < s->step_count; ++i) show_record_printf(w, "%08x,\n", s->steps[i].trigger_time);
    show_record_printf(w, "%04x,%08x,%04x,%04x,%08x,\n%08x,\n%08x,%04x,\n", s->option_word_6, s->option_word_7,
                       s->scale_1, s->scale_2, s->option_word_8, s->change_count, s->option_word_9, s->option_word_10);
    write_text_pairs(w, s, true);
    // The constant 000a is the count of option_list words printed next, ten in hex. It has to
    // match the length of that array.
    show_record_printf(w, "%04x,%04x,000a,\n", s->option_word_11, s->option_word_12);
    for (uint16_t word : s->option_list) show_record_printf(w, "%04x,", word);
    show_record_write_text(w, "\n;\n\n");
    return 1;
}

// Writes at most n stacks and returns the number to go on from, so a caller can save in portions.
// With stacks 1, 4 and 5, a first of 1 and n of 2, it writes 1 and 4 and returns 5. Reaching the
// end of the table gives max_cue_stack_number + 1.
uint32_t write_stack_records(RecordWriter& w, uint32_t first, uint32_t n) {
    uint32_t written = 0;
    uint32_t number = first;
    for (; number <= max_cue_stack_number && written < n; ++number) {
        const CueStack* s = cue_stack_table[number];
        if (!s || s->number != number) continue;
        write_stack_record(w, s);
        ++written;
    }
    return number;
}

// Leaves the page's stack pointers alone and reports stack numbers through stack_numbers, which
// needs room for playback_count entries; places the record does not reach are not written. On
// false the page may already hold part of the record.
bool read_page_record_fields(RecordReader& r, Page& page, uint16_t* stack_numbers) {
    const uint16_t v = r.show_file_version;
    uint16_t n = show_record_read_hex(r);
    if (v >= 2) page.flags = show_record_read_hex(r);
    uint16_t m = 0;
    if (v >= 5) {
        // Version 5 added this second count. Older records without playbacks end here, while newer
        // ones go on to the page's other fields even when both counts are 0.
        m = show_record_read_hex(r);
    } else if (n == 0) {
        page.change_count = 1;
        return true;
    }
    if (!record_count_fits(r, n, 2, 0xFFFF) || !record_count_fits(r, m, 5, 0xFFFF)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t stack = show_record_read_hex(r);
        // The whole word is kept; it is written with eight digits.
        uint32_t word = show_record_read_hex32(r);
        // The pair has already been read by now, so skipping it keeps the place in the record.
        // Version 1 pairs and playbacks beyond this console's count are dropped.
        if (v < 2 || i >= playback_count) continue;
        stack_numbers[i] = stack;
        page.playback_words[i] = word;
    }
    // Each of the m groups holds five words that the page has no use for; they are read to reach
    // first_word. write_page_record writes a count of 0 here.
    for (uint32_t i = 0; i < uint32_t(m) * 5; ++i) show_record_read_hex32(r);
    if (v >= 20) page.first_word = show_record_read_hex32(r);
    page.change_count = v >= 36 ? loaded_change_count(show_record_read_hex32(r)) : 1;
    if (v >= 57)
        for (uint32_t i = 0; i < n; ++i) {
            uint16_t level = show_record_read_hex(r);
            if (i < playback_count) page.fader_levels[i] = level;
        }
    return !r.record_failed;
}

// Reads straight into the page table, so a record that fails partway still leaves its name and the
// fields read so far in the page. Page 0 is a valid number here.
int load_page_record(RecordReader& r) {
    uint16_t number = show_record_read_hex(r);
    if (number > max_page_number) {
        show_record_parse_error(r, "Bank out of range");
        return 0;
    }
    Page& page = page_table[number];
    show_record_read_text(r, page.name, sizeof page.name);
    // Playbacks the record does not name keep what they hold.
    constexpr uint16_t unnamed = 0xFFFF;
    uint16_t stacks[playback_count];
    std::fill(std::begin(stacks), std::end(stacks), unnamed);
    const bool ok = read_page_record_fields(r, page, stacks);
    // Runs even when the read failed, so the playbacks named up to then are linked. A number of 0,
    // one out of range or one whose stack is not loaded yet clears the playback.
    for (int i = 0; i < playback_count; ++i)
        if (stacks[i] != unnamed)
            page.stacks[i] = stacks[i] >= 1 && stacks[i] <= max_cue_stack_number ? cue_stack_table[stacks[i]] : nullptr;
    return ok ? 1 : 0;
}

// Writes every playback, empty ones as stack 0, so loading the record also clears playbacks that
// were empty when it was saved.
void write_page_record(RecordWriter& w, uint16_t number, const Page& page) {
    show_record_printf(w, "B,%04x,\"%s\",%04x,%04x,0000,\n", number, show_record_text(w, page.name, 15), playback_count,
                       page.flags);
    for (uint32_t i = 0; i < playback_count; ++i) {
        show_record_printf(w, "%04x,%08x,", page.stacks[i] ? page.stacks[i]->number : 0, page.playback_words[i]);
        if (break_after_item(i)) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "\n%08x,\n%08x,\n", page.first_word, page.change_count);
    for (uint32_t i = 0; i < playback_count; ++i) {
        show_record_printf(w, "%x,", page.fader_levels[i]);
        if (break_after_item(i)) show_record_write_text(w, "\n");
    }
    show_record_write_text(w, "\n;\n\n");
}

void write_page_records(RecordWriter& w) {
    for (uint16_t p = 0; p <= max_page_number; ++p)
        if (page_is_programmed(page_table[p])) write_page_record(w, p, page_table[p]);
}

// Current pages beyond the console's count, and numbers outside 1 to max_page_number, are read but
// leave the present page in place. Page 0 is refused here although it can be loaded as a page.
int load_current_pages_record(RecordReader& r) {
    uint16_t n = show_record_read_hex(r);
    for (uint32_t i = 0; i < n && record_has_more(r); ++i) {
        uint16_t page = show_record_read_hex(r);
        if (i < current_page_count && page >= 1 && page <= max_page_number) {
            current_pages[i] = page;
            log_trace(17, i, page, 0);
        }
    }
    uint16_t mode = show_record_read_hex(r);
    // Modes run from 0 to 8; anything higher falls back to 0.
    extra_button_mode = mode >= 9 ? 0 : mode;
    uint16_t m = show_record_read_hex(r);
    for (uint32_t i = 0; i < m && record_has_more(r); ++i) {
        uint16_t page = show_record_read_hex(r);
        // Keeps nine pages, the number the writer prints, and reads past any more. These are
        // stored without a range check.
        if (i < 9) extra_button_pages[i] = page;
    }
    return 1;
}

// Without the extra buttons the record ends right after the current pages, with no mode and no
// second count.
void write_current_pages_record(RecordWriter& w, bool with_extra_buttons) {
    show_record_printf(w, "Q,%04x,", current_page_count);
    for (uint16_t page : current_pages) show_record_printf(w, "%04x,", page);
    if (!with_extra_buttons) {
        show_record_write_text(w, ";\n\n");
        return;
    }
    show_record_printf(w, "\n%04x,%04x,", extra_button_mode, 9);
    for (uint16_t page : extra_button_pages) show_record_printf(w, "%04x,", page);
    show_record_write_text(w, ";\n\n");
}
