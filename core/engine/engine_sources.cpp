/*
 * Keeps track of which playbacks hold a channel, and adds, ranks, fades and releases them. An LTP
 * channel uses source slot 0 for its one owner while source_count counts the holders; other
 * channels have a slot for each level source, and winner picks one of them. Each playback links
 * its records through active_channels, and the owner bits tell level roles (0x07) from the FX role
 * (0x08). A release hands an LTP channel to the next level holder in the active list, or removes
 * the slot and chooses a new winner. Source values carry 8 fraction bits below the level.
 */
#include <algorithm>

#include "core/engine/engine_fx.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_rest.h"

namespace engine {

namespace {

// Gives null when there is no playback or it has no channel records, so callers test the result
// before use.
PlaybackChannel* record_of(EnginePlayback* p, const EngineChannel& c) {
    return p && p->channels ? &p->channels[channel_number(c)] : nullptr;
}

// The first playback after p in the active list that has a level role on the channel.
EnginePlayback* next_level_holder(EnginePlayback& p, const EngineChannel& c) {
    for (EnginePlayback* q = p.next; q; q = q->next) {
        PlaybackChannel* r = record_of(q, c);
        // Holders with only an FX role are passed over, as they have no level to give.
        if (r && (r->owner & 0x07)) return q;
    }
    return nullptr;
}

void queue_active_channel(EngineChannel& c) {
    c.flags2() &= uint16_t(~0x38bu);   // 0x1, 0x2, 0x8, 0x80, 0x100, 0x200: a pixel map's blend stays
    activate_channel(c);
}

// Slot k must be in use. Later slots move down to leave no gap, so the winner index may point at
// another source afterwards and has to be chosen again.
void remove_source_slot(EngineChannel& c, int k) {
    wake_channel(c);
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int i = k; i + 1 < n; ++i) c.source(i) = c.source(i + 1);
    c.source(n - 1) = ChannelSource{};
    if (c.source_count()) --c.source_count();
    if (c.source_count() == 0) c.flags2() |= f2_unheld;
}

void fade_slot_to(ChannelSource& s, PlaybackChannel& rec, uint32_t target, uint16_t ticks) {
    rec.target_value = uint16_t(target);
    const int64_t diff = int64_t(target) * 256 - int64_t(s.value);
    s.increment = int32_t(diff / ticks);
    s.counter = ticks;
    set_fade_phase(rec, fade_running);
}

// The index alone is not enough: the entry must also exist in the present cue and name this
// channel, or an index kept from another cue would pick a stranger's entry.
bool is_current_cue_entry(const EnginePlayback& p, const PlaybackChannel& rec, const EngineChannel& c) {
    const Cue* cue = p.cue_data;
    return (rec.owner & 0x02) && cue && rec.entry_index < cue->entry_count &&
           cue->entries[rec.entry_index].channel == channel_number(c);
}

// The palette of the entry that gives the value below P (0 when a default or the present value
// does).
uint16_t below_reference(EnginePlayback& p, const EngineChannel& c) {
    EnginePlayback* q = c.source_count() > 1 ? next_level_holder(p, c) : nullptr;
    if (!q) return 0;
    const PlaybackChannel& r = *record_of(q, c);
    // The list role is looked at before the cue role, in the same order as value_of_playback, so
    // the palette belongs to the entry that gives the value.
    if (r.owner & 0x04) {
        const OverrideList* list = q->stack ? q->stack->stack.override_list : nullptr;
        for (uint32_t i = 0; list && list->entries && i < list->count; ++i)
            if (list->entries[i].channel == channel_number(c)) return list->entries[i].reference;
        return 0;
    }
    return is_current_cue_entry(*q, r, c) ? q->cue_data->entries[r.entry_index].reference : 0;
}

}  // namespace

// Also cuts the record's link, so a walk over active_channels must save next beforehand, and
// unlinking must come first because it copies rec.next.
void clear_record(PlaybackChannel& rec) {
    rec.owner = 0;
    rec.phase = 0;
    rec.next = nullptr;
}

// The earlier playback in the active list has precedence. A missing rival always loses, and a
// playback that is not in the list stands before nobody.
bool stands_before(const EnginePlayback& p, const EnginePlayback* other) {
    if (!other) return true;
    for (const EnginePlayback* q = es.active_playbacks; q; q = q->next) {
        if (q == &p) return true;
        if (q == other) return false;
    }
    return false;
}

int source_slot_of(const EngineChannel& c, const EnginePlayback& p) {
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int i = 0; i < n; ++i)
        if (c.source(i).playback == &p) return i;
    return -1;
}

// An LTP channel reads its owner's slot without the fraction bits; other channels have their value
// in level().
uint16_t present_value(const EngineChannel& c) {
    if (c.flags() & ch_ltp) return uint16_t(std::min<uint32_t>(c.source(0).value >> 8, 0xffff));
    return c.level();
}

// Gives the playback a role on the channel and makes room for it among the sources. The record is
// linked and an LTP holder counted only with its first role, so a further role neither links nor
// counts it twice.
void add_channel_source(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint8_t role) {
    wake_channel(c);
    // Has to be read before the role is set below, since it decides whether the record is new to
    // the playback's list.
    const bool had_role = (rec.owner & 0x0f) != 0;
    if (c.flags() & ch_ltp) {
        // An FX role alone does not make the playback the channel's owner: only a level does.
        if (c.source_count() == 0) {
            queue_active_channel(c);
            if (role != 0x08) c.source(0).playback = &p;
        } else if (role != 0x08 && c.source(0).playback != &p &&
                   (stands_before(p, c.source(0).playback) || p.slot_index == slot_preview_programmer)) {
            c.source(0).playback = &p;
        }
        // An absolute fader crossfades the channel up from nothing, not from where it stood.
        if (c.source(0).playback == &p && p.stack && (p.stack->options.option_b & 0x200000)) c.source(0).value = 0;
    } else if (source_slot_of(c, p) < 0 && c.source_count() < source_slot_count) {
        int k = c.source_count();
        if (c.source_count() == 0) {
            queue_active_channel(c);
            k = 0;
        } else if (p.slot_index == slot_programmer && role != 0x08) {
            // The programmer's levels go in front; an FX of its own takes the next slot.
            k = (c.source(0).playback && c.source(0).playback->slot_index == slot_parked_floor) ? 1 : 0;
            // The source standing at k moves to the end to make room. Slots A, B become
            // programmer, B, A; with the parked floor in front, floor, A becomes floor,
            // programmer, A.
            c.source(c.source_count()) = c.source(k);
        }
        c.source(k) = ChannelSource{0, 0, 0, &p};
        if (!had_role) {
            ++c.source_count();
        } else {
            // A record with only an FX role had no level slot; it has one now.
            c.source_count() = uint16_t(std::min<int>(c.source_count() + 1, source_slot_count));
        }
    }
    if (!had_role) {
        rec.next = p.active_channels;
        p.active_channels = &rec;
        if (c.flags() & ch_ltp) c.source_count() = uint16_t(std::min<int>(c.source_count() + 1, source_slot_count));
    }
    if (c.flags() & ch_intensity) choose_winner(c);
    rec.owner |= role;
    // A cue or list role takes the place of role 0x01.
    if (rec.owner & 0x06) rec.owner &= uint8_t(~0x01);
}

// The parked replace slot wins at once; otherwise the lowest list_position among slots 0-201 does.
// With fewer than two sources, or none that qualifies, the winner is slot 0.
void choose_winner(EngineChannel& c) {
    wake_channel(c);
    c.winner = 0;
    if (c.source_count() < 2) return;
    int best = -1;
    uint32_t best_pos = 0xffffffffu;
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int i = 0; i < n; ++i) {
        const EnginePlayback* pb = c.source(i).playback;
        if (!pb) continue;
        if (pb->slot_index == slot_parked_replace) {
            c.winner = uint16_t(i);
            return;
        }
        if (pb->slot_index <= 201 && pb->list_position < best_pos) {
            best = i;
            best_pos = pb->list_position;
        }
    }
    if (best >= 0) c.winner = uint16_t(best);
}

// Works out what the playback gives the channel at this moment: its list entry first, then its cue
// entry part way through the step's fade, then the recorded value. A list entry also sets the
// channel's palette reference and raw value.
uint32_t value_of_playback(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    if (rec.owner & 0x04) {
        // The list's value under the playback's level now, not when the list was applied.
        const OverrideList* list = p.stack ? p.stack->stack.override_list : nullptr;
        const uint32_t n = channel_number(c);
        for (uint32_t i = 0; list && list->entries && i < list->count; ++i) {
            const CueEntry& e = list->entries[i];
            if (e.channel != n) continue;
            c.palette_ref = e.reference;
            c.raw_value = e.level;
            return list_entry_value(p, c, e);
        }
        return rec.target_value;
    }
    const Cue* cue = p.cue_data;
    if ((rec.owner & 0x02) && cue && rec.entry_index < cue->entry_count &&
        cue->entries[rec.entry_index].channel == channel_number(c)) {
        const uint32_t target = cue_entry_target(p, rec, c, *cue, rec.entry_index);
        const uint32_t v = present_value(c);
        const ChannelTimes t = channel_times(p, c, cue, rec.entry_index, uint16_t(target), uint16_t(v));
        // A step of one tick or with no time left is already at its end.
        if (p.step_ticks == 1 || p.step_remaining == 0) return target;
        const int64_t e = int64_t(p.step_ticks) - p.step_remaining;
        if (e < int64_t(t.delay)) return v;
        if (e < int64_t(t.delay) + t.fade) {
            // With v 100, target 200, delay 10 and fade 50, the increment is 512; at tick 35 the
            // result is 100 + 25 * 512 / 256 = 150. The range test above rules out a fade of 0.
            const int64_t inc = (int64_t(target) - v) * 256 / int64_t(t.fade);
            return uint32_t(int64_t(v) + (e - t.delay) * inc / 256);
        }
        return target;
    }
    // A level of 256 leaves the start value whole; 128 turns 40000 into 20000.
    if (c.flags() & ch_intensity) rec.target_value = uint16_t((uint32_t(rec.start_value) * p.level) >> 8);
    return rec.target_value;
}

// The value the channel goes to once p lets go. The count must still include p, so call this
// before p is counted out. Without another holder it is the default in the low byte of home, if
// the settings allow it and bit 0x100 is set; otherwise the present value, which means no
// movement.
uint32_t value_below(EnginePlayback& p, EngineChannel& c) {
    if (c.source_count() <= 1) {
        const uint32_t rtd = es.settings.return_to_defaults;
        if ((rtd == 1 || (rtd == 0 && c.dark_channel == 0)) && (c.home & 0x100)) return uint32_t(c.home & 0xff) * 256;
    } else if (EnginePlayback* q = next_level_holder(p, c)) {
        return value_of_playback(*q, *record_of(q, c), c);
    }
    return present_value(c);
}

// Passes slot 0 of an LTP channel to the next level holder after p, which resumes its own fade
// from the present value. With no such holder, the slot stops moving and has no owner. The holder
// count is left to the caller.
void hand_channel_to_next(EnginePlayback& p, EngineChannel& c) {
    wake_channel(c);
    ChannelSource& s0 = c.source(0);
    if (EnginePlayback* q = c.source_count() > 1 ? next_level_holder(p, c) : nullptr) {
        s0.playback = q;
        PlaybackChannel& qr = *record_of(q, c);
        qr.target_value = present_value(c);
        resume_channel_fade(*q, qr, c, false);
        apply_pixmap_fader(*q, c);
        return;
    }
    s0.playback = nullptr;
    s0.increment = 0;
    s0.counter = 0;
    const EngineStack* st = p.stack;
    // Under these options the channel goes back to the value in the record's start_value instead
    // of keeping its last one.
    if (st && ((st->options.option_a & 0x20) || (st->options.option_b & 0x200000) || st->options.function_code == 6))
        if (PlaybackChannel* r = record_of(&p, c)) s0.value = uint32_t(r->start_value) << 8;
    // Nobody follows the live palette now: the channel keeps what it shows, in plain levels.
    s0.value = leave_live_offset(c, channel_number(c), s0.value);
}

// Ends all roles of p on the channel. It clears the record without taking it out of
// active_channels, so the caller has to look after the list.
void release_channel(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    if (rec.owner & 0x08) release_channel_fx(p, rec, c);
    if (c.flags() & ch_ltp) {
        if (c.source(0).playback == &p) {
            if (rec.owner & 0x07) rec.target_value = present_value(c);
            hand_channel_to_next(p, c);
        } else {
            rec.target_value = 0;
        }
        clear_record(rec);
        // Counted down only after the handover, which needs p in the count to see that another
        // holder exists.
        if (c.source_count()) --c.source_count();
        if (c.source_count() == 0) {
            c.source(0).playback = nullptr;
            c.flags2() |= f2_unheld;
        }
        return;
    }
    const int k = source_slot_of(c, p);
    if (k >= 0) {
        remove_source_slot(c, k);
        // The slots have moved down, so the old winner index can no longer be used.
        choose_winner(c);
        // The channel shows the new winner's entry now: its palette, not the released one's.
        if (c.source_count())
            if (EnginePlayback* w = c.source(c.winner).playback)
                if (PlaybackChannel* wr = record_of(w, c)) refresh_live_palette(*w, *wr, c);
    }
    rec.start_value = rec.target_value = 0;
    clear_record(rec);
}

// Takes palette reference and raw value from the entry the record points at. If that entry is gone
// or names another channel, everything stays as it was.
void refresh_live_palette(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    const uint32_t n = channel_number(c);
    const CueEntry* e = nullptr;
    if (rec.owner & 0x04) {
        const OverrideList* list = p.stack ? p.stack->stack.override_list : nullptr;
        if (list && list->entries && rec.entry_index < list->count && list->entries[rec.entry_index].channel == n)
            e = &list->entries[rec.entry_index];
    } else if (is_current_cue_entry(p, rec, c)) {
        e = &p.cue_data->entries[rec.entry_index];
    }
    if (!e) return;
    c.palette_ref = e->reference;
    c.raw_value = e->level;
    if (es.palette_count) rec.start_value = uint16_t(apply_live_palette(c, n, rec.start_value));
}

// Returns 1 when the record was released as a whole and 0 when an FX role keeps it in use.
int drop_level_role(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    if (!(rec.owner & 0x08)) {
        release_channel(p, rec, c);
        return 1;
    }
    // An FX role stays: the level slot keeps its value but stops moving.
    if (c.flags() & ch_ltp) {
        if (c.source(0).playback == &p) {
            rec.target_value = present_value(c);
            hand_channel_to_next(p, c);
        } else {
            rec.target_value = 0;
        }
        // An FX role without an FX of its own only held other FX off for this level: it goes
        // with it, and the playback no longer holds the channel.
        if (rec.fx_slot == no_fx_slot) {
            release_channel_fx(p, rec, c);
            clear_record(rec);
            if (c.source_count()) --c.source_count();
            if (c.source_count() == 0) {
                c.source(0).playback = nullptr;
                c.flags2() |= f2_unheld;
            }
            return 1;
        }
    } else if (int k = source_slot_of(c, p); k >= 0) {
        c.source(k).increment = 0;
        c.source(k).counter = 0;
        rec.start_value = rec.target_value = 0;
    }
    // The playback still holds the channel through its FX role, so the source count stays as it
    // is.
    rec.owner &= uint8_t(~0x07);
    return 0;
}

// The counterpart of drop_level_role, with the same return values: a record without a level role
// is released as a whole.
int drop_fx_role(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    if (!(rec.owner & 0x07)) {
        release_channel(p, rec, c);   // ends the FX role first
        return 1;
    }
    if (rec.owner & 0x08) release_channel_fx(p, rec, c);
    // Bit 0x10 goes together with the FX role.
    rec.owner &= uint8_t(~0x18);
    return 0;
}

// Finds the level a playback starts from on the channel: its own slot if it has one, otherwise the
// programmer's, otherwise 0. With programmer_htp_mode set, a programmer slot met before the
// playback's own is used at once.
uint32_t source_start_value(EnginePlayback& p, EngineChannel& c) {
    const int n = std::min<int>(c.source_count(), source_slot_count);
    int programmer = -1;
    for (int i = 0; i < n; ++i) {
        const EnginePlayback* holder = c.source(i).playback;
        if (!holder) continue;
        if (holder == &p) {
            const EnginePlayback* w = c.winner < n ? c.source(c.winner).playback : nullptr;
            // When LTP playbacks are in control, the slot may differ from what the channel shows,
            // so the start is taken from the shown level and written back to the slot.
            if ((p.flags & pb_all_ltp) && (c.winner == i || (w && (w->flags & pb_all_ltp)))) {
                uint64_t v = c.level();
                // Takes the scaler out again: level 30000 under scaler 128 gives 60000. A scaler
                // of 256 changes nothing, and 0 would divide by zero.
                if (c.scaler() != 0 && c.scaler() != 256) v = (v << 8) / c.scaler();
                v = std::min<uint64_t>(v, 0xffff);
                c.source(i).value = uint32_t(v << 8);
                wake_channel(c);
                return uint32_t(v);
            }
            return c.source(i).value >> 8;
        }
        if (holder->slot_index == slot_programmer) {
            if (es.settings.programmer_htp_mode != 0) return c.source(i).value >> 8;
            programmer = i;
        }
    }
    return programmer >= 0 ? c.source(programmer).value >> 8 : 0;
}

// Only starts the fade; the playback keeps its roles and slots until it is released. With 0 ticks
// no fade is set up.
void fade_channel_release(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t ticks) {
    wake_channel(c);
    if (ticks == 0) return;
    if (rec.owner & 0x18) fade_channel_fx_release(p, c, ticks);
    if (c.flags() & ch_ltp) {
        if (c.source(0).playback != &p || !(rec.owner & 0x07)) return;
        ChannelSource& s = c.source(0);
        const uint32_t attrs = p.stack ? (p.stack->options.release_attributes & 0xf00u) : 0;
        static const uint32_t class_bit[4] = {0x100, 0x800, 0x400, 0x200};   // intensity, beam, colour, position
        const uint32_t cls = (c.flags() & ch_intensity) ? 0x100 : class_bit[(c.flags() >> 4) & 3];
        // Without any attribute bits every class may fade. A class left out, or a channel that
        // never fades, stops where it stands.
        if ((attrs && !(attrs & cls)) || (c.flags() & ch_never_fades)) {
            c.timing_mode() = 0;
            s.increment = 0;
            s.counter = 0;
            return;
        }
        c.timing_mode() = 0;
        // Unless the value below comes from a live palette too, the fade runs in plain levels
        // from what the channel shows, so it ends at that value and not off by the tracker.
        if ((c.flags2() & f2_live_offset) && !(live_palette_flags(below_reference(p, c)) & live_palette_flag))
            s.value = leave_live_offset(c, channel_number(c), s.value);
        fade_slot_to(s, rec, value_below(p, c), ticks);
        return;
    }
    const int k = source_slot_of(c, p);
    if (k < 0) return;
    // Fading to 0 is enough in the ordinary case, because the other sources keep their values in
    // slots of their own.
    uint32_t target = 0;
    const bool takes_best = p.slot_index == slot_programmer || ((p.flags & pb_all_ltp) && k == c.winner);
    if (takes_best) {
        // The best other playback speaks for the channel when it too controls all its channels
        // LTP; otherwise the highest of the other sources does.
        const int n = std::min<int>(c.source_count(), source_slot_count);
        int best = -1;
        for (int i = 0; i < n; ++i) {
            const EnginePlayback* pb = c.source(i).playback;
            if (i == k || i == c.winner || !pb || pb->slot_index > 201) continue;
            if (best < 0 || pb->list_position < c.source(best).playback->list_position) best = i;
        }
        if (best >= 0 && (c.source(best).playback->flags & pb_all_ltp)) {
            target = c.source(best).value >> 8;
        } else {
            // Others at 20000 and 30000 give a target of 30000.
            for (int i = 0; i < n; ++i)
                if (i != k) target = std::max<uint32_t>(target, c.source(i).value >> 8);
        }
    }
    fade_slot_to(c.source(k), rec, target, ticks);
}

void release_playback_channels(EnginePlayback& p) {
    for (PlaybackChannel* r = p.active_channels; r;) {
        // Saved first because the release clears the record's link.
        PlaybackChannel* next = r->next;
        // The record's position in the array is its channel number. A record without a channel
        // only needs clearing.
        if (EngineChannel* c = channel_at(uint32_t(r - p.channels))) release_channel(p, *r, *c);
        else clear_record(*r);
        r = next;
    }
    p.active_channels = nullptr;
}

// Walks the links themselves, so the first record needs no special case. A record that is not in
// the list changes nothing.
void unlink_playback_channel(EnginePlayback& p, PlaybackChannel& rec) {
    for (PlaybackChannel** link = &p.active_channels; *link; link = &(*link)->next)
        if (*link == &rec) {
            *link = rec.next;
            rec.next = nullptr;
            return;
        }
}

}  // namespace engine
