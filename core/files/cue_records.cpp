/*
 * Reads and writes the text record of a cue: header, channel entries, FX and channel times.
 * load_cue_record parses the sections in the order write_cue_record emits them, some of them only
 * from a certain file version on, so the two must change together. Values that are not kept are
 * still read, to hold the position in the record. Entry channels that cannot be used are first set
 * to 0 and removed at the end by finish_loaded_cue, because channel times are matched to entries
 * by index. Only a fully read cue is put into cue_table.
 */
#include "core/files/cue_records.h"

#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/engine/time_conversions.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/input/engine_tick_source.h"
#include "core/files/show_save.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t no_table_limit = ~uint64_t(0);

uint16_t ms_to_ticks(uint32_t ms) { return uint16_t(engine_ms_to_ticks(ms)); }   // -1 reads 65535
// At least one tick: 10 ms truncates to 0, and with 0 parts permille_to_fraction would turn every
// offset into 0, 0.
uint16_t period_ticks(uint32_t period_ms) {
    uint16_t p = ms_to_ticks(period_ms);
    return p ? p : 1;
}
// The clamp keeps the unsigned 1000 - permille in remaining_permille_to_span from wrapping. The
// result counts from the other end: xfade 250 of a 40-tick period is written as 30.
uint16_t xfade_ticks(uint16_t xfade, uint16_t period) {
    return remaining_permille_to_span(std::min<uint16_t>(xfade, 1000), period);
}

void spread_to_fixed(uint32_t spread, uint16_t& whole, uint16_t& part) {
    if (spread <= 0xFFFF) {
        thousandths_to_fixed(&whole, &part, uint16_t(spread));
        return;
    }
    // thousandths_to_fixed takes 16 bits, so larger spreads are split here in integers: 70500
    // gives whole 70 and part 500 * 256 / 1000 = 128.
    whole = uint16_t(spread / 1000);
    part = uint16_t((spread % 1000) * 256 / 1000);
}

// Gives the ten times by index in the order the record stores them, fades before delays; i must be
// 0 to 9. Reordering the table changes the file format for both reading and writing.
uint16_t* time_fields(Cue* c, int i) {
    uint16_t* order[10] = {&c->int_in_fade, &c->int_out_fade, &c->beam_fade,    &c->colour_fade,    &c->pos_fade,
                           &c->int_in_delay, &c->int_out_delay, &c->beam_delay, &c->colour_delay, &c->pos_delay};
    return order[i];
}
uint16_t time_field(const Cue* c, int i) { return *time_fields(const_cast<Cue*>(c), i); }

// The instances to write: those with a wave, at most fx_count.
int written_instances(const Cue* cue, const FxInstance** out) {
    int n = 0;
    const FxInstance* fx = cue->fx_list;
    // out needs room for fx_count pointers. The cap matches the loader, which keeps the FX count
    // in 16 bits; the walk also ends early when the list is shorter than fx_count.
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next)
        if (fx->wave && n < 0xFFFF) out[n++] = fx;
    return n;
}

void write_fx_sub_record(RecordWriter& w, const FxInstance* fx) {
    uint16_t steps = fx->wave->steps;
    uint16_t p = period_ticks(fx->period_ms);
    uint16_t whole, part;
    spread_to_fixed(fx->spread, whole, part);
    uint16_t off_steps, off_rem;
    // The per-mille offset becomes a wave step and a remainder in p parts: 300 with 8 steps and p
    // 40 gives step 2, remainder 16.
    permille_to_fraction(&off_steps, &off_rem, steps, p, fx->init_offset);
    show_record_printf(w, "%04x,%x,%04x,%04x,%04x,\n", fx->wave->id, fx->channel_count, fx->options, fx->fade_in,
                       fx->fade_out);
    show_record_printf(w, "%04x,%04x,%04x,%04x,%04x,\n", p, xfade_ticks(fx->xfade, p), fx->size, whole, part);
    show_record_printf(w, "%04x,%04x,\n", off_steps, off_rem);
    for (uint32_t i = 0; i < fx->channel_count; ++i) {
        const FxChannelEntry& c = fx->channels[i];
        uint16_t cp = period_ticks(uint32_t(std::max(c.period_ms, 0)));
        uint16_t cs, cr;
        permille_to_fraction(&cs, &cr, steps, cp, c.offset);
        show_record_printf(w, "%x,%x,%x,%x,%x,%x,%x,\n", c.channel, cp, xfade_ticks(c.xfade, cp), uint16_t(c.size), cs,
                           cr, c.options);
    }
}

// One FX sub-record into the cue's list; false fails the record.
bool read_fx_sub_record(RecordReader& r, Cue* cue, FxInstance**& tail, const uint16_t* wave_remap, int& skipped) {
    uint16_t id = show_record_read_hex(r);
    uint32_t count = show_record_read_hex32(r);
    // Id 0 is an empty sub-record of five fields: id, count and three more. It adds no instance to
    // the list.
    if (id == 0) {
        for (int i = 0; i < 3; ++i) show_record_read_hex(r);
        ++skipped;
        return true;
    }
    FxInstance* fx = begin_cue_fx_record(r, cue, tail, id, count, 7, wave_remap);
    if (!fx) return false;
    const FxWave* wave = fx->wave;
    fx->options = show_record_read_hex(r);
    fx->fade_in = show_record_read_hex(r);
    fx->fade_out = show_record_read_hex(r);
    uint16_t p = show_record_read_hex(r);
    uint16_t xt = show_record_read_hex(r);
    fx->size = show_record_read_hex(r);
    uint16_t whole = show_record_read_hex(r);
    uint16_t part = show_record_read_hex(r);
    fx->period_ms = engine_ticks_to_ms(p);
    fx->xfade = span_to_remaining_permille(xt, p);
    fx->spread = fixed_to_thousandths(whole, part);
    if (r.show_file_version >= 12) {
        uint16_t s = show_record_read_hex(r);
        uint16_t rem = show_record_read_hex(r);
        fx->init_offset = fraction_to_permille(s, rem, wave->steps, p);
    }
    uint32_t kept = count;
    bool any_run = false;
    for (uint32_t i = 0; i < count; ++i) {
        FxChannelEntry& c = fx->channels[i];
        c.channel = show_record_read_hex32(r);
        uint16_t cp = show_record_read_hex(r);
        uint16_t cx = show_record_read_hex(r);
        c.size = int16_t(show_record_read_hex(r));
        uint16_t cs = show_record_read_hex(r);
        uint16_t cr = show_record_read_hex(r);
        c.options = show_record_read_hex(r);
        c.period_ms = int32_t(engine_ticks_to_ms(cp));
        c.xfade = span_to_remaining_permille(cx, cp);
        c.offset = fraction_to_permille(cs, cr, wave->steps, cp);
        // The first channel 0 ends the list: later entries are still read to keep the position,
        // but channel_count leaves them out.
        if (c.channel == 0 && kept == count) kept = i;
        if (i < kept && (c.options & 2)) any_run = true;
    }
    fx->channel_count = kept;
    if ((fx->options & 2) && !any_run)
        for (uint32_t i = 0; i < kept; ++i) fx->channels[i].options |= 2;
    return true;
}

std::vector<FxInstance*> instance_list(Cue* cue) {
    std::vector<FxInstance*> list;
    FxInstance* fx = cue->fx_list;
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next) list.push_back(fx);
    return list;
}

// Removes entries with channel 0 in place, keeping the order and moving each channel time with its
// entry. Channels 5, 0, 7, 9 with three times become 5, 7, 9 with two, because the removed entry's
// time goes too. out never passes i, so nothing unread is overwritten.
void compact_entries(Cue* cue) {
    uint32_t out = 0;
    uint32_t times = std::min(cue->channel_time_count, cue->entry_count);
    uint32_t times_out = 0;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        if (cue->entries[i].channel == 0) continue;
        cue->entries[out] = cue->entries[i];
        if (i < times) {
            cue->channel_times[out] = cue->channel_times[i];
            times_out = out + 1;
        }
        ++out;
    }
    cue->entry_count = out;
    cue->channel_time_count = times ? times_out : 0;
}

void check_fx_channels(Cue* cue, bool body_only) {
    for (FxInstance* fx : instance_list(cue)) {
        bool groups = fx->layout_flags & 0x2000;
        uint32_t out = 0;
        for (uint32_t i = 0; i < fx->channel_count; ++i) {
            uint32_t ch = fx->channels[i].channel;
            bool keep = ch != 0 && (groups ? ch <= 5000 : (body_only || channel_is_patched(ch)));
            if (keep) fx->channels[out++] = fx->channels[i];
        }
        fx->channel_count = out;
        // Without wave flag 0x8000 the channels left must number at least attribs: with attribs 3
        // and two left, the list is emptied, though the instance stays in the cue.
        if (!groups && !(fx->wave->flags & 0x8000) && out >= 1 && out < fx->wave->attribs) fx->channel_count = 0;
    }
}

}  // namespace

void finish_loaded_cue(Cue* cue, bool body_only) {
    compact_entries(cue);
    check_fx_channels(cue, body_only);
}

bool read_cue_number_and_name(RecordReader& r, bool replacing, uint16_t& number, char (&name)[16]) {
    number = show_record_read_hex(r);
    if (number == 0 || number > max_cue_number) {
        show_record_parse_error(r, "Scene id out of range");
        return false;
    }
    if (replacing) {
        // The old cue is freed before the rest of the record is parsed, so its slot is cleared at
        // once and stays empty if the load fails later.
        free_cue(cue_table[number]);
        cue_table[number] = nullptr;
    } else if (cue_table[number]) {
        show_record_parse_error(r, "Scene already allocated");
        return false;
    }
    show_record_read_text(r, name, sizeof name);
    return true;
}

// On failure it returns null and no new cue enters cue_table. With body_only the record has no
// number or name, and the returned cue is left to the caller instead of the table. remap
// translates the file's channels and groups, wave_remap its wave ids.
Cue* load_cue_record(RecordReader& r, bool body_only, const uint16_t* wave_remap, bool replacing,
                     const CueImportRemap* remap) {
    uint16_t number = 0;
    char name[16] = "";
    if (!body_only && !read_cue_number_and_name(r, replacing, number, name)) return nullptr;
    const uint16_t v = r.show_file_version;
    uint32_t entries = 0, time_count = 0;
    uint16_t fx_declared = 0;
    uint16_t times[10] = {};
    // Version 0 has one value for int_in_fade and the beam, colour and position fades, and one for
    // int_out_fade; version 1 has all ten times. Both put them before a 16-bit entry count and
    // carry no FX or channel times.
    if (v < 2) {
        if (v == 0) {
            uint16_t in = show_record_read_hex(r), out = show_record_read_hex(r);
            times[0] = times[2] = times[3] = times[4] = in;
            times[1] = out;
        } else {
            for (auto& t : times) t = show_record_read_hex(r);
        }
        entries = show_record_read_hex(r);
    } else {
        entries = show_record_read_hex32(r);
        fx_declared = show_record_read_hex(r);
        time_count = show_record_read_hex32(r);
        for (auto& t : times) t = show_record_read_hex(r);
    }
    if (r.record_failed) return nullptr;
    // The counts are checked before new_cue allocates by them. The multipliers are the fewest
    // fields an item takes: 2 per entry, 5 for an empty FX sub-record, 3 per channel time.
    if (!record_count_fits(r, entries, 2, no_table_limit) || !record_count_fits(r, fx_declared, 5, 0xFFFF) ||
        !record_count_fits(r, time_count, 3, no_table_limit))
        return nullptr;
    Cue* cue = new_cue(number, entries, time_count ? entries : 0);
    if (!cue) return nullptr;
    auto failed = [&]() -> Cue* {
        free_cue(cue);
        return nullptr;
    };
    for (int i = 0; i < 10; ++i) *time_fields(cue, i) = times[i];
    std::memcpy(cue->name, name, sizeof name);
    recalc_cue_max_times(cue);

    const uint32_t channels = patch_channel_count();
    uint32_t previous = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t ch = show_record_read_hex32(r);
        uint32_t word = show_record_read_hex32(r);
        // The low byte is the level and the 16 bits above it the reference: 0x1003FF gives level
        // 0xFF and reference 0x1003. A reference with none of the 0x7000 bits is cleared.
        uint16_t reference = uint16_t(word >> 8);
        if (reference && !(reference & 0x7000)) reference = 0;
        if (remap) {
            // The file's own numbering decides the run; the patch check is the import's.
            if (v >= 69 && ch == 0 && previous) ch = previous + 1;
            previous = ch;
            ch = ch < remap->channel_count ? remap->channels[ch] : 0;
        } else if (v >= 69 && ch == 0) {
            // From version 69 a 0 means the channel after the previous one: 12, 0, 0 reads as 12,
            // 13, 14 if all are patched. If 13 is not, it becomes 0 and previous with it, so the
            // run stays broken until an explicit number.
            ch = (previous && previous < channels && channel_is_patched(previous + 1)) ? previous + 1 : 0;
        } else if (!channel_is_patched(ch)) {
            ch = 0;
        } else if (v <= 59 && later_element_channel(ch)) {
            ch = 0;
        }
        if (!remap) previous = ch;
        cue->entries[i] = {ch, uint8_t(word), 0, reference};
    }

    FxInstance** tail = &cue->fx_list;
    int skipped = 0;
    for (uint32_t i = 0; i < fx_declared; ++i)
        if (!read_fx_sub_record(r, cue, tail, wave_remap, skipped)) return failed();
    std::vector<FxInstance*> fx = instance_list(cue);

    // new_cue was asked for one time per entry, so surplus times in the file are read but not
    // stored.
    cue->channel_time_count = std::min(time_count, entries);
    for (uint32_t i = 0; i < time_count; ++i) {
        uint16_t delay = show_record_read_hex(r);
        uint16_t fade = show_record_read_hex(r);
        uint32_t flags = show_record_read_hex32(r);
        if (v <= 24 && (flags & 1)) flags |= 0x10000;
        if (i < cue->channel_time_count) cue->channel_times[i] = {delay, fade, flags};
    }

    cue->change_count = 1;
    if (v >= 20) cue->icon_id = show_record_read_hex32(r);
    if (v >= 26) {
        for (uint32_t i = 0; i < fx_declared; ++i) {
            uint16_t segments = show_record_read_hex(r);
            uint16_t layout = show_record_read_hex(r);
            uint32_t link = show_record_read_hex32(r);
            if (i < fx.size()) fx[i]->segments = segments, fx[i]->layout_flags = layout, fx[i]->link_word = link;
        }
    }
    if (v >= 27) cue->cue_options = show_record_read_hex32(r);
    if (v >= 36) cue->change_count = loaded_change_count(show_record_read_hex32(r));
    if (v >= 41) {
        cue->fx_in_delay = show_record_read_hex(r);
        cue->fx_out_delay = show_record_read_hex(r);
        cue->fx_in_fade = show_record_read_hex(r);
        cue->fx_out_fade = show_record_read_hex(r);
        for (uint32_t i = 0; i < fx_declared; ++i) {
            uint16_t words[4];
            for (auto& word : words) word = show_record_read_hex(r);
            if (i < fx.size()) {
                fx[i]->width = words[0];
                std::memcpy(fx[i]->extra_words, words + 1, sizeof fx[i]->extra_words);
            }
        }
        // A second set of the times, in milliseconds, replaces the values read above. Cue times
        // are turned into ticks again, but FX periods are kept as given: 1010 ms would come back
        // from its 33 ticks as 991.
        if (r.show_file_flags & 2) {
            for (int i = 0; i < 14; ++i) {
                uint32_t ms = show_record_read_hex32(r);
                if (i < 10) *time_fields(cue, i) = ms_to_ticks(ms);
            }
            for (uint32_t i = 0; i < time_count; ++i) {
                uint16_t delay = ms_to_ticks(show_record_read_hex32(r));
                uint16_t fade = ms_to_ticks(show_record_read_hex32(r));
                if (i < cue->channel_time_count) cue->channel_times[i].delay = delay, cue->channel_times[i].fade = fade;
            }
            for (FxInstance* f : fx) {
                f->fade_in = ms_to_ticks(show_record_read_hex32(r));
                f->fade_out = ms_to_ticks(show_record_read_hex32(r));
                show_record_read_hex32(r);
                show_record_read_hex32(r);
                f->period_ms = show_record_read_hex32(r);
                f->xfade = uint16_t(show_record_read_hex32(r));
                f->spread = show_record_read_hex32(r);
                f->init_offset = show_record_read_hex(r);
                for (uint32_t c = 0; c < f->channel_count; ++c) {
                    f->channels[c].period_ms = int32_t(show_record_read_hex32(r));
                    f->channels[c].xfade = uint16_t(show_record_read_hex32(r));
                    f->channels[c].offset = uint16_t(show_record_read_hex32(r));
                }
            }
        }
    }
    if (v >= 56) {
        for (uint32_t i = 0; i < fx_declared; ++i) {
            uint32_t n = show_record_read_hex32(r);
            if (!record_count_fits(r, n, 1, no_table_limit)) return failed();
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t word = show_record_read_hex32(r);
                if (i < fx.size() && k < 10) fx[i]->fx_palettes[k] = word;
            }
        }
    }
    // The reads above are not tested one by one; this check discards the whole cue before its
    // values are used further.
    if (r.record_failed) return failed();

    if (remap)
        for (FxInstance* f : fx)
            for (uint32_t c = 0; c < f->channel_count; ++c) {
                uint32_t& ch = f->channels[c].channel;
                // layout_flags decides which table applies, so this has to follow the version 26
                // section that loads it. Numbers beyond a table become 0 and are then removed by
                // finish_loaded_cue.
                if (f->layout_flags & 0x2000)
                    ch = ch < remap->group_count ? remap->groups[ch] : 0;
                else
                    ch = ch < remap->channel_count ? remap->channels[ch] : 0;
            }
    // A remap acts like body_only here, so mapped FX channels are not tested against the patch;
    // zeros and group numbers above 5000 are still dropped.
    finish_loaded_cue(cue, body_only || remap);
    recalc_cue_max_times(cue);
    if (v <= 40) {
        cue->fx_in_delay = cue->fx_out_delay = 0;
        cue->fx_in_fade = cue->fx_out_fade = cue->longest_fade;
    }
    if (!body_only) cue_table[number] = cue;
    return cue;
}

// Writes the sections without version tests, in the order load_cue_record expects from the newest
// layout. Format bit 8 switches to the reduced record, but not for a body.
int write_cue_record(RecordWriter& w, const Cue* cue, bool body_only) {
    if (!cue) return 0;
    if (!body_only && (show_file_format() & 8)) return write_reduced_cue_record(w, cue, false);
    uint32_t time_count = cue->channel_times ? std::min(cue->channel_time_count, cue->entry_count) : 0;
    std::vector<const FxInstance*> fx(cue->fx_count);
    // Sized for all instances first, then cut to those with a wave, so that the count in the
    // header matches the sub-records that follow.
    fx.resize(size_t(written_instances(cue, fx.data())));
    if (!body_only) show_record_printf(w, "S,%04x,\"%s\",", cue->number, show_record_text(w, cue->name, 15));
    show_record_printf(w, "%x,%x,%x,\n", cue->entry_count, unsigned(fx.size()), time_count);
    for (int i = 0; i < 10; ++i) show_record_printf(w, "%04x,", time_field(cue, i));
    show_record_write_text(w, "\n");
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const CueEntry& e = cue->entries[i];
        show_record_printf(w, "%x,%x,", e.channel, uint32_t(e.reference) << 8 | e.level);
        if (i % 16 == 15 || i + 1 == cue->entry_count) show_record_write_text(w, "\n");
    }
    for (const FxInstance* f : fx) write_fx_sub_record(w, f);
    for (uint32_t i = 0; i < time_count; ++i) {
        const CueTimeEntry& t = cue->channel_times[i];
        show_record_printf(w, "%x,%x,%x,", t.delay, t.fade, t.flags);
        if (i % 8 == 7 || i + 1 == time_count) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "%08x,\n", cue->icon_id);
    for (const FxInstance* f : fx) show_record_printf(w, "%04x,%04x,%08x,\n", f->segments, f->layout_flags, f->link_word);
    show_record_printf(w, "%08x,\n%08x,\n", cue->cue_options, cue->change_count);
    show_record_printf(w, "%04x,%04x,%04x,%04x,\n", cue->fx_in_delay, cue->fx_out_delay, cue->fx_in_fade,
                       cue->fx_out_fade);
    for (const FxInstance* f : fx)
        show_record_printf(w, "%04x,%04x,%04x,%04x,\n", f->width, f->extra_words[0], f->extra_words[1],
                           f->extra_words[2]);
    // Repeats the times in milliseconds for the loader's matching section. engine_ticks_to_ms
    // rounds up into the tick, so the loader arrives at the same number: 1 tick is written as 31
    // ms and reads back as 1.
    if (show_file_format() & 2) {
        for (int i = 0; i < 10; ++i) show_record_printf(w, "%08x,", engine_ticks_to_ms(time_field(cue, i)));
        show_record_write_text(w, "00000000,00000000,00000000,00000000,\n");
        for (uint32_t i = 0; i < time_count; ++i)
            show_record_printf(w, "%x,%x,", engine_ticks_to_ms(cue->channel_times[i].delay),
                               engine_ticks_to_ms(cue->channel_times[i].fade));
        if (time_count) show_record_write_text(w, "\n");
        for (const FxInstance* f : fx) {
            show_record_printf(w, "%08x,%08x,00000000,00000000,%08x,%08x,%08x,%04x,\n", engine_ticks_to_ms(f->fade_in),
                               engine_ticks_to_ms(f->fade_out), f->period_ms, f->xfade, f->spread, f->init_offset);
            for (uint32_t c = 0; c < f->channel_count; ++c)
                show_record_printf(w, "%x,%x,%x,\n", uint32_t(f->channels[c].period_ms), f->channels[c].xfade,
                                   f->channels[c].offset);
        }
    }
    for (const FxInstance* f : fx) {
        show_record_write_text(w, "000a,");
        for (uint32_t word : f->fx_palettes) show_record_printf(w, "%x,", word);
        show_record_write_text(w, "\n");
    }
    show_record_write_text(w, body_only ? "" : ";\n\n");
    return 1;
}

// Writes at most n cues from first on and returns the number to continue with; a result above
// max_cue_number means the table is done. If n is at most max_cue_number, the call also stops once
// more than 2 engine ticks have passed. That test follows a write, so a slow call still gets at
// least one cue out.
uint32_t write_all_cue_records(RecordWriter& w, uint32_t first, uint32_t n) {
    uint32_t start = current_engine_tick();
    uint32_t written = 0;
    uint32_t number = first;
    for (; number <= max_cue_number && written < n; ++number) {
        const Cue* cue = cue_table[number];
        if (!cue || cue->number != number) continue;
        write_cue_record(w, cue, false);
        ++written;
        if (n <= max_cue_number && current_engine_tick() - start > 2) return number + 1;
    }
    return number;
}

// Finds the wave and appends a new instance to the cue. tail moves on to the new next pointer, so
// all sub-records of a cue must share one tail to stay in file order. The instance is linked
// before the caller fills it, so it is already part of the cue if a later read fails.
FxInstance* begin_cue_fx_record(RecordReader& r, Cue* cue, FxInstance**& tail, uint16_t id, uint32_t count,
                                uint32_t fields_each, const uint16_t* wave_remap) {
    if (wave_remap) {
        // wave_remap is indexed up to 200 and needs 201 elements; a higher id, or one mapped to 0,
        // fails the record.
        id = id <= 200 ? wave_remap[id] : 0;
        if (!id) {
            show_record_parse_error(r, "Referenced wave id not found");
            return nullptr;
        }
    }
    FxWave* wave = find_wave(id);
    // The load state's own remap is consulted only when the id itself finds no wave.
    if (!wave && id <= 200 && show_load_state.wave_id_remap[id]) wave = find_wave(show_load_state.wave_id_remap[id]);
    if (!wave) {
        show_record_parse_error(r, "Wave not found");
        return nullptr;
    }
    if (!record_count_fits(r, count, fields_each, no_table_limit)) return nullptr;
    FxInstance* fx = new_fx_instance(count, 0, 0, 0);
    if (!fx) return nullptr;
    *tail = fx;
    tail = &fx->next;
    ++cue->fx_count;
    fx->wave = wave;
    return fx;
}
