#include "core/files/cue_records.h"
#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/reduced_sharing.h"
#include "core/files/show_load.h"
#include "core/engine/time_conversions.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/palette_table.h"
#include "core/files/show_file_hooks.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t no_table_limit = ~uint64_t(0);
uint16_t ms_to_ticks(uint32_t ms) { return uint16_t(engine_ms_to_ticks(ms)); }

uint16_t* cue_times(Cue* c, int i) {
    uint16_t* order[10] = {&c->int_in_fade, &c->int_out_fade, &c->beam_fade,    &c->colour_fade,    &c->pos_fade,
                           &c->int_in_delay, &c->int_out_delay, &c->beam_delay, &c->colour_delay, &c->pos_delay};
    return order[i];
}

// Writes a channel, or an empty field when it follows the previous one.
void write_run_channel(RecordWriter& w, uint32_t channel, uint32_t& previous) {
    if (previous && channel == previous + 1)
        show_record_write_text(w, ",");
    else
        show_record_printf(w, "%x,", channel);
    previous = channel;
}

void write_optional(RecordWriter& w, uint32_t value) {
    if (value)
        show_record_printf(w, "%x,", value);
    else
        show_record_write_text(w, ",");
}

bool needs_channel_data(const FxInstance* fx, const std::vector<uint32_t>& written) {
    if (fx->layout_flags & 0x8400) return true;
    for (uint32_t i : written) {
        const FxChannelEntry& c = fx->channels[i];
        if (uint16_t(c.size) != fx->size || uint32_t(c.period_ms) != fx->period_ms || c.xfade != fx->xfade) return true;
    }
    return false;
}

void write_reduced_fx(RecordWriter& w, const FxInstance* fx, bool selected_only) {
    std::vector<uint32_t> written;
    for (uint32_t i = 0; i < fx->channel_count; ++i)
        if (!selected_only || channel_selected(fx->channels[i].channel)) written.push_back(i);
    show_record_printf(w, "%04x,%x,%04x,%04x,%08x,%08x,00000000,00000000,%08x,%08x,%08x,%04x,\n", fx->wave->id,
                       unsigned(written.size()), fx->options, fx->size, engine_ticks_to_ms(fx->fade_in),
                       engine_ticks_to_ms(fx->fade_out), fx->period_ms, fx->xfade, fx->spread, fx->init_offset);
    show_record_printf(w, "%04x,%04x,%08x,\n%04x,%04x,%04x,%04x,\n000a,", fx->segments, fx->layout_flags,
                       fx->link_word, fx->width, fx->extra_words[0], fx->extra_words[1], fx->extra_words[2]);
    for (uint32_t word : fx->fx_palettes) show_record_printf(w, "%x,", word);
    show_record_write_text(w, "\n");
    for (uint32_t i : written) show_record_printf(w, "%x,", fx->channels[i].channel);
    show_record_write_text(w, "\n");
    if (!needs_channel_data(fx, written)) {
        show_record_write_text(w, "0,\n");
        return;
    }
    show_record_printf(w, "%x,\n", unsigned(written.size()));
    for (uint32_t i : written) {
        const FxChannelEntry& c = fx->channels[i];
        show_record_printf(w, "%x,%x,%x,%x,%x,\n", c.options, uint16_t(c.size), uint32_t(c.period_ms), c.xfade,
                           c.offset);
    }
}

// A record without per-channel data: every channel starts with the instance's own values, which
// the programmer then works out per channel where it is connected.
void fill_fx_step_sizes(FxInstance* fx, uint32_t parameter_mask) {
    for (uint32_t i = 0; i < fx->channel_count; ++i) {
        FxChannelEntry& c = fx->channels[i];
        c.period_ms = int32_t(fx->period_ms);
        c.xfade = fx->xfade;
        c.size = int16_t(fx->size);
        c.offset = 0;
        c.options = fx->options & 0xE;
    }
    compute_fx_step_sizes(fx, parameter_mask, 0);
}

bool read_reduced_fx(RecordReader& r, Cue* cue, FxInstance**& tail, const uint16_t* wave_remap) {
    uint16_t id = show_record_read_hex(r);
    uint32_t count = show_record_read_hex32(r);
    FxInstance* fx = begin_cue_fx_record(r, cue, tail, id, count, 1, wave_remap);
    if (!fx) return false;
    fx->options = show_record_read_hex(r);
    fx->size = show_record_read_hex(r);
    fx->fade_in = ms_to_ticks(show_record_read_hex32(r));
    fx->fade_out = ms_to_ticks(show_record_read_hex32(r));
    show_record_read_hex32(r);
    show_record_read_hex32(r);
    fx->period_ms = show_record_read_hex32(r);
    fx->xfade = uint16_t(show_record_read_hex32(r));
    fx->spread = show_record_read_hex32(r);
    fx->init_offset = show_record_read_hex(r);
    fx->segments = show_record_read_hex(r);
    fx->layout_flags = show_record_read_hex(r);
    fx->link_word = show_record_read_hex32(r);
    fx->width = show_record_read_hex(r);
    for (auto& word : fx->extra_words) word = show_record_read_hex(r);
    uint32_t words = show_record_read_hex32(r);
    if (!record_count_fits(r, words, 1, no_table_limit)) return false;
    for (uint32_t k = 0; k < words; ++k) {
        uint32_t word = show_record_read_hex32(r);
        if (k < 10) fx->fx_palettes[k] = word;
    }
    for (uint32_t i = 0; i < count; ++i) fx->channels[i].channel = show_record_read_hex32(r);
    uint32_t with_data = show_record_read_hex32(r);
    if (with_data == 0) {
        fill_fx_step_sizes(fx, 62207);
        return true;
    }
    bool any_run = false;
    for (uint32_t i = 0; i < count; ++i) {
        FxChannelEntry& c = fx->channels[i];
        c.options = show_record_read_hex(r);
        c.size = int16_t(show_record_read_hex(r));
        c.period_ms = int32_t(show_record_read_hex32(r));
        c.xfade = show_record_read_hex(r);
        c.offset = show_record_read_hex(r);
        if (c.options & 2) any_run = true;
    }
    if ((fx->options & 2) && !any_run)
        for (uint32_t i = 0; i < count; ++i) fx->channels[i].options |= 2;
    return true;
}

}  // namespace

int write_reduced_cue_record(RecordWriter& w, const Cue* cue, bool selected_only) {
    if (!cue) return 0;
    std::vector<uint32_t> written;
    for (uint32_t i = 0; i < cue->entry_count; ++i)
        if (!selected_only || channel_selected(cue->entries[i].channel)) written.push_back(i);
    std::vector<const FxInstance*> fx;
    const FxInstance* f = cue->fx_list;
    for (uint32_t i = 0; f && i < cue->fx_count; ++i, f = f->next) {
        if (!f->wave) continue;
        bool touches = !selected_only;
        for (uint32_t k = 0; !touches && k < f->channel_count; ++k)
            touches = channel_selected(f->channels[k].channel);
        if (touches) fx.push_back(f);
    }
    // The mark tells the partial export which cues went out.
    Cue* marked_cue = const_cast<Cue*>(cue);
    if (selected_only && written.empty() && fx.empty()) {
        marked_cue->flags &= uint16_t(~written_mark);
        return 0;
    }
    marked_cue->flags |= written_mark;
    const bool has_times = cue->channel_times && cue->channel_time_count;

    ReducedSharing& sharing = reduced_sharing();
    sharing.clear();
    std::vector<uint32_t> explicit_entries;
    for (uint32_t i : written) {
        const CueEntry& e = cue->entries[i];
        CueTimeEntry t = has_times && i < cue->channel_time_count ? cue->channel_times[i] : CueTimeEntry{};
        SharedValue* slot = sharing.slot_for(e.channel);
        bool timed = t.delay || t.fade || t.flags;
        bool is_explicit = !slot || (!slot->filled && (e.level || e.reference || timed)) ||
                           (slot->filled && (slot->reference != e.reference ||
                                             (!(e.reference & 0x8000) && slot->level != e.level) ||
                                             (has_times && (slot->delay != t.delay || slot->fade != t.fade ||
                                                            slot->time_flags != t.flags))));
        if (!is_explicit) continue;
        explicit_entries.push_back(i);
        if (slot) *slot = {true, e.level, e.reference, t.delay, t.fade, t.flags};
    }

    show_record_printf(w, "s,%04x,\"%s\",%x,%x,%x,\n", cue->number, show_record_text(w, cue->name, 15),
                       unsigned(written.size()), unsigned(fx.size()), has_times ? unsigned(written.size()) : 0u);
    for (int i = 0; i < 10; ++i) show_record_printf(w, "%08x,", engine_ticks_to_ms(*cue_times(const_cast<Cue*>(cue), i)));
    show_record_printf(w, "%04x,%04x,%04x,%04x,%08x,%08x,%08x\n,", cue->fx_in_delay, cue->fx_out_delay,
                       cue->fx_in_fade, cue->fx_out_fade, cue->icon_id, cue->cue_options, cue->change_count);
    uint32_t previous = 0, n = 0;
    for (uint32_t i : written) {
        write_run_channel(w, cue->entries[i].channel, previous);
        if (++n % 32 == 0) show_record_write_text(w, "\n");
    }
    show_record_printf(w, "\n%x,\n", unsigned(explicit_entries.size()));
    previous = 0;
    for (uint32_t i : explicit_entries) {
        const CueEntry& e = cue->entries[i];
        write_run_channel(w, e.channel, previous);
        if (e.reference & 0x8000) {
            show_record_printf(w, "%x,", e.reference);
        } else {
            show_record_write_text(w, ",");
            write_optional(w, e.level);
        }
        if (has_times) {
            CueTimeEntry t = i < cue->channel_time_count ? cue->channel_times[i] : CueTimeEntry{};
            if (t.delay || t.fade || t.flags)
                show_record_printf(w, "%x,%x,%x,", engine_ticks_to_ms(t.delay), engine_ticks_to_ms(t.fade), t.flags);
            else
                show_record_write_text(w, ",,,");
        }
        show_record_write_text(w, "\n");
    }
    for (const FxInstance* instance : fx) write_reduced_fx(w, instance, selected_only);
    show_record_write_text(w, ";\n\n");
    return 1;
}

Cue* load_reduced_cue_record(RecordReader& r, bool body_only, const uint16_t* wave_remap, bool replacing,
                             bool importing, const CueImportRemap* remap) {
    (void)importing;
    uint16_t number = 0;
    char name[16] = "";
    if (!body_only && !read_cue_number_and_name(r, replacing, number, name)) return nullptr;
    uint32_t entries = show_record_read_hex32(r);
    uint16_t fx_count = show_record_read_hex(r);
    uint32_t time_count = show_record_read_hex32(r);
    if (r.record_failed || !record_count_fits(r, entries, 1, no_table_limit) ||
        !record_count_fits(r, fx_count, 20, 0xFFFF))
        return nullptr;
    Cue* cue = new_cue(number, entries, time_count ? entries : 0);
    if (!cue) return nullptr;
    auto failed = [&]() -> Cue* {
        free_cue(cue);
        return nullptr;
    };
    std::memcpy(cue->name, name, sizeof name);
    for (int i = 0; i < 10; ++i) *cue_times(cue, i) = ms_to_ticks(show_record_read_hex32(r));
    cue->fx_in_delay = show_record_read_hex(r);
    cue->fx_out_delay = show_record_read_hex(r);
    cue->fx_in_fade = show_record_read_hex(r);
    cue->fx_out_fade = show_record_read_hex(r);
    cue->icon_id = show_record_read_hex32(r);
    cue->cue_options = show_record_read_hex32(r);
    cue->change_count = loaded_change_count(show_record_read_hex32(r));
    const bool has_times = cue->channel_times != nullptr;

    const uint32_t channels = patch_channel_count();
    std::vector<bool> explicit_value(entries, false);
    uint32_t previous = 0;
    // An import translates the file's channels once their runs are known.
    auto translated = [remap](uint32_t ch) { return ch < remap->channel_count ? remap->channels[ch] : 0u; };
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t ch = show_record_read_hex32(r);
        if (ch == 0) ch = previous ? previous + 1 : 0;
        if (remap) {
            previous = ch;
            ch = translated(ch);
        } else if (ch == 0 || ch > channels) {
            previous = 0;
            ch = 0;
        } else {
            previous = ch;
            if (!channel_is_patched(ch)) ch = 0;
        }
        cue->entries[i].channel = ch;
    }
    uint32_t n = show_record_read_hex32(r);
    if (!record_count_fits(r, n, 2, no_table_limit)) return failed();
    uint32_t previous_explicit = 0, at = 0;
    for (uint32_t v = 0; v < n; ++v) {
        uint32_t ch = show_record_read_hex32(r);
        if (ch == 0) ch = previous_explicit && (remap || previous_explicit < channels) ? previous_explicit + 1 : 0;
        previous_explicit = ch;
        if (remap) ch = translated(ch);
        uint16_t reference = show_record_read_hex(r);
        uint8_t level = (reference & 0x8000) ? palette_value_for_channel(ch, reference) : uint8_t(show_record_read_hex(r));
        CueTimeEntry t{};
        if (has_times) {
            t.delay = ms_to_ticks(show_record_read_hex32(r));
            t.fade = ms_to_ticks(show_record_read_hex32(r));
            t.flags = show_record_read_hex32(r);
        }
        if (ch == 0) continue;
        for (uint32_t k = at; k < entries; ++k)
            if (cue->entries[k].channel == ch) {
                cue->entries[k].level = level;
                cue->entries[k].reference = reference;
                if (has_times) cue->channel_times[k] = t;
                explicit_value[k] = true;
                at = k;
                break;
            }
    }
    ReducedSharing& sharing = reduced_sharing();
    sharing.clear();
    for (uint32_t k = 0; k < entries; ++k) {
        CueEntry& e = cue->entries[k];
        if (e.channel == 0) continue;
        SharedValue* slot = sharing.slot_for(e.channel);
        if (!slot) continue;
        if (explicit_value[k]) {
            CueTimeEntry t = has_times ? cue->channel_times[k] : CueTimeEntry{};
            *slot = {true, e.level, e.reference, t.delay, t.fade, t.flags};
        } else if (slot->filled) {
            e.reference = slot->reference;
            e.level = (slot->reference & 0x8000) ? palette_value_for_channel(e.channel, slot->reference) : slot->level;
            if (has_times) cue->channel_times[k] = {slot->delay, slot->fade, slot->time_flags};
        }
    }
    FxInstance** tail = &cue->fx_list;
    for (uint32_t i = 0; i < fx_count; ++i)
        if (!read_reduced_fx(r, cue, tail, wave_remap)) return failed();
    if (r.record_failed) return failed();
    if (remap)
        for (FxInstance* f = cue->fx_list; f; f = f->next)
            for (uint32_t c = 0; c < f->channel_count; ++c) {
                uint32_t& ch = f->channels[c].channel;
                if (f->layout_flags & 0x2000)
                    ch = ch < remap->group_count ? remap->groups[ch] : 0;
                else
                    ch = translated(ch);
            }
    finish_loaded_cue(cue, body_only || remap);
    recalc_cue_max_times(cue);
    if (!body_only) cue_table[number] = cue;
    return cue;
}
