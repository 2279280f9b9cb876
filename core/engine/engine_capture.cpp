#include "core/engine/engine_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/engine/cue_layout.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/fx_layout.h"

namespace engine {

namespace {

constexpr uint32_t no_playback = 0xFF;
constexpr uint16_t last_playback_slot = 201;
constexpr uint16_t channel_read_refused = 19;   // engine event log code   // the slots above are the programmer's and parking

bool holds_level(const EnginePlayback& p, uint32_t ch) {
    return p.channels && (p.channels[ch].owner & 0x07);
}

// The reference word of the programmer's own value of the channel, 0 when it has none.
uint16_t programmer_reference(uint32_t ch) {
    const EnginePlayback& p = es.engine_playback_slots[slot_programmer];
    if (!holds_level(p, ch) || !p.cue_data) return 0;
    const PlaybackChannel& rec = p.channels[ch];
    const ::Cue& cue = *p.cue_data;
    if (rec.entry_index >= cue.entry_count || cue.entries[rec.entry_index].channel != ch) return 0;
    return cue.entries[rec.entry_index].reference;
}

// The source a channel follows with the programmer left out, as releasing the programmer would
// leave it, and the level that source gives (the programmer itself stays untouched, so its fades
// run on): an LTP channel keeps its owner, or passes to the next holder in the active list; an
// intensity channel goes to the winner among its other slots (parking's replace list at once,
// else the playback first in the active list) and takes the highest of their levels.
const EnginePlayback* source_beneath_programmer(const EngineChannel& c, uint32_t ch, uint32_t* level) {
    const EnginePlayback* programmer = &es.engine_playback_slots[slot_programmer];
    *level = 0;
    if (!c.source_count()) return nullptr;
    if (c.flags() & ch_ltp) {
        const EnginePlayback* owner = c.source(0).playback;
        if (owner && owner != programmer) {
            *level = std::min<uint32_t>(c.source(0).value >> 16, 0xFF);
            return owner;
        }
        for (const EnginePlayback* p = es.active_playbacks; p; p = p->next)
            if (p != programmer && holds_level(*p, ch)) {
                *level = p->channels[ch].target_value >> 8;
                return p;
            }
        return nullptr;
    }
    const EnginePlayback* winner = nullptr;
    uint32_t highest = 0, parked = 0;
    bool replaced = false;
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int k = 0; k < n; ++k) {
        const EnginePlayback* p = c.source(k).playback;
        if (!p || p == programmer) continue;
        const uint32_t value = c.source(k).value >> 16;
        highest = std::max(highest, value);
        if (p->slot_index == slot_parked_replace) {
            winner = p;
            parked = value;
            replaced = true;
        } else if (replaced) {
            continue;
        } else if (!winner || (p->slot_index <= last_playback_slot && (winner->slot_index > last_playback_slot ||
                                                                         p->list_position < winner->list_position))) {
            winner = p;   // with no playback among them the first slot stays the winner
        }
    }
    *level = std::min<uint32_t>(replaced ? parked : highest, 0xFF);
    return winner;
}

// Commands 33 and 47 log a range that is not wholly the console's channels, and answer for the
// part that is.
void check_read_range(const EngineReadBlock* b, uint32_t first, uint32_t count) {
    if (!b || first < 1 || first > es.channel_count || count > es.channel_count - (first - 1))
        log_engine_event(channel_read_refused, count, first);
}

uint32_t fx_owner_slot(const EngineChannel& c) { return c.fx_owner ? c.fx_owner->slot_index : no_playback; }

// Which source an intensity channel names: its winner, but while the programmer overrides HTP
// the programmer when it holds a slot, and with "Playbacks except highest priority" a playback
// of priority 202 before it.
uint32_t intensity_source(const EngineChannel& c, uint32_t slot) {
    const uint32_t htp_mode = es.settings.programmer_htp_mode;
    if (!htp_mode || c.source_count() < 2) return slot;
    bool programmer = false;
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int k = 0; k < n; ++k) {
        const EnginePlayback* p = c.source(k).playback;
        if (!p) continue;
        if (htp_mode == 2 && p->priority == 202) return p->slot_index;
        programmer = programmer || p->slot_index == slot_programmer;
    }
    return programmer ? uint32_t(slot_programmer) : slot;
}

// Command 33's word of one channel: the level in bits 8-15 (the input byte for the input form),
// the controlling source in the low byte and the palette reference its value came from in bits
// 16-31.
uint32_t channel_source_word(const EngineChannel& c, uint32_t mode, const uint8_t* input, uint32_t ch) {
    const bool ltp = (c.flags() & ch_ltp) != 0;
    uint32_t value = uint32_t((c.flags() & ch_level_not_stored) ? c.level_copy() : c.level()) >> 8;
    if ((mode & source_words_slot_zero) && ltp && c.source_count()) value = std::min<uint32_t>(c.source(0).value >> 16, 0xFF);
    if (mode == source_words_input) value = input ? input[ch - 1] : 0;
    const EnginePlayback* p = c.source_count() ? c.source(0).playback : nullptr;
    if (!p) return value << 8 | fx_owner_slot(c);
    const uint32_t reference = ((c.palette_ref && value == c.raw_value) || (mode & source_words_slot_zero)) ? c.palette_ref : 0;
    uint32_t slot = p->slot_index;
    if (!ltp && c.winner < c.source_count()) {
        if (const EnginePlayback* w = c.source(c.winner).playback) slot = w->slot_index;
        slot = intensity_source(c, slot);
    }
    return reference << 16 | value << 8 | slot;
}

}  // namespace

uint16_t engine_value_word(const EngineChannel& c, uint32_t ch) {
    uint16_t word = c.last_step;
    if (!c.source_count()) return word;
    const int d = (!(c.flags() & ch_ltp) && c.winner < c.source_count()) ? c.winner : 0;
    const ChannelSource& s = c.source(d);
    const EnginePlayback* p = s.playback;
    if (!p) return word;
    if (s.increment > 0) return uint16_t(word | value_fading_up);
    if (s.increment < 0) return uint16_t(word | value_fading_down);
    const bool kept = p->channels && (p->channels[ch].owner & 0x07) == 0x01;
    return uint16_t(word | (kept ? value_tracked : value_at_step));
}

void engine_read_channel_sources(const EngineCommand& c) {
    auto* b = get_pointer<EngineReadBlock>(c, 3);
    const uint32_t first = c.args[0];
    check_read_range(b, first, c.args[1] / 4);
    uint32_t count = 0;
    if (b && first >= 1 && first <= es.channel_count) {
        count = std::min({c.args[1] / 4, es.channel_count - (first - 1), b->capacity / 4});
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t ch = first + i;
            const uint32_t word = channel_source_word(es.live_channels[ch], c.args[2], es.engine_channel_buffers.dmx_input, ch);
            std::memcpy(b->data + i * 4, &word, 4);
        }
    }
    if (b) {
        b->first = first;
        b->count = count * 4;
    }
    EngineCommand ev;
    ev.type = ev_channel_data;
    ev.args[0] = first;
    ev.args[1] = count;
    ev.args[2] = c.args[2];
    // Channels joined or left the active list since the last answer: the programmer reads again.
    ev.args[4] = es.active_list_changed ? 1 : 0;
    es.active_list_changed = false;
    put_pointer(ev, 5, b);
    post_engine_event(ev);
}

void engine_read_engine_values(const EngineCommand& c) {
    auto* b = get_pointer<EngineReadBlock>(c, 3);
    const uint32_t first = c.args[0];
    check_read_range(b, first, c.args[1] / 2);
    uint32_t count = 0;
    if (b && first >= 1 && first <= es.channel_count) {
        count = std::min({c.args[1] / 2, es.channel_count - (first - 1), b->capacity / 2});
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t ch = first + i;
            const uint16_t word = engine_value_word(es.live_channels[ch], ch);
            std::memcpy(b->data + i * 2, &word, 2);
        }
    }
    if (b) {
        b->first = first;
        b->count = count * 2;
    }
    EngineCommand ev;
    ev.type = ev_engine_values_read;
    ev.args[0] = first;
    ev.args[1] = c.args[2] & ~capture_answer_flag;
    ev.args[2] = count;
    put_pointer(ev, 3, b);
    post_engine_event(ev);
}

void engine_programmer_capture(const EngineCommand& c) {
    const uint32_t first = c.args[0];
    auto* sources = get_pointer<EngineReadBlock>(c, 3);
    auto* steps = get_pointer<EngineReadBlock>(c, 5);
    uint32_t count = 0;
    if (sources && steps && first >= 1 && first <= es.channel_count) {
        count = std::min({c.args[1], es.channel_count - (first - 1), sources->capacity / 4, steps->capacity / 2});
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t ch = first + i;
            const EngineChannel& channel = es.live_channels[ch];
            uint32_t level = 0;
            const EnginePlayback* p = source_beneath_programmer(channel, ch, &level);
            const uint32_t word = (uint32_t(programmer_reference(ch)) << 16) | (level << 8) |
                                  (p ? uint32_t(p->slot_index) : no_playback);
            const uint16_t step = p ? p->step : 0;
            std::memcpy(sources->data + i * 4, &word, 4);
            std::memcpy(steps->data + i * 2, &step, 2);
        }
    }
    for (EngineReadBlock* b : {sources, steps})
        if (b) {
            b->first = first;
            b->count = count;
        }
    EngineCommand ev;
    ev.type = ev_engine_values_read;
    ev.args[0] = first;
    ev.args[1] = capture_answer_flag;
    ev.args[2] = count;
    put_pointer(ev, 3, sources);
    put_pointer(ev, 5, steps);
    post_engine_event(ev);
}

}  // namespace engine

namespace engine {

namespace {

// Which playbacks a snapshot takes: the one of the filter (or all of them), the programmer and the
// parked floor only when asked, parking's replace slot never.
bool snapshot_takes(const EnginePlayback* p, uint16_t filter, uint16_t options) {
    if (!p) return false;
    const uint16_t slot = p->slot_index;
    if (slot == slot_programmer) return (options & 0x1) != 0 && (filter == 0xFFFF || filter == slot);
    if (slot == slot_parked_floor) return (options & 0x2) != 0 && (filter == 0xFFFF || filter == slot);
    if (slot > last_playback_slot) return false;
    return filter == 0xFFFF || filter == slot;
}

// Solo darkens only the other playbacks' intensities: their LTP channels and FX stay on stage.
bool snapshot_takes_intensity(const EnginePlayback* p, uint16_t filter, uint16_t options) {
    if (!snapshot_takes(p, filter, options)) return false;
    return !es.solo_count || p->slot_index > last_playback_slot || p->solo > 0;
}

// The palette an LTP channel's value came from, as far as the playback's record still shows it.
uint16_t snapshot_reference(const EnginePlayback& p, const EngineChannel& c, uint32_t ch, uint8_t value) {
    if (!p.channels) return 0;
    const PlaybackChannel& rec = p.channels[ch];
    if (rec.owner & 0x04) {
        const OverrideList* list = p.stack ? p.stack->stack.override_list : nullptr;
        if (list && list->entries && rec.entry_index < list->count && list->entries[rec.entry_index].channel == ch &&
            list->entries[rec.entry_index].level == value)
            return list->entries[rec.entry_index].reference;
        return 0;
    }
    if (rec.owner & 0x02) {
        const ::Cue* cue = p.cue_data;
        if ((rec.phase & 0x02) && cue && rec.entry_index < cue->entry_count && cue->entries[rec.entry_index].channel == ch &&
            cue->entries[rec.entry_index].level == value)
            return cue->entries[rec.entry_index].reference;
        return c.palette_ref;
    }
    return (rec.owner & 0x01) ? c.palette_ref : 0;
}

// A source holds a 16-bit level in 16.8: its DMX byte is the top byte of that level.
uint8_t source_level(const ChannelSource& s) { return uint8_t(std::min<uint32_t>(s.value >> 16, 0xFF)); }

constexpr uint16_t snapshot_max_fx = 15;

// The room behind the entries: instance headers and their member tables, taken in turn.
struct SnapshotRoom {
    uint8_t* next;
    uint8_t* end;
    void* take(size_t bytes) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(next) + alignof(FxInstance) - 1) & ~(alignof(FxInstance) - 1);
        if (at + bytes > reinterpret_cast<uintptr_t>(end)) return nullptr;
        next = reinterpret_cast<uint8_t*>(at + bytes);
        return reinterpret_cast<void*>(at);
    }
};

// The FX a taken playback runs, each cut to the channels it still drives; a copy's per-instance
// data stays behind (it belongs to the engine's cue copy, which may be gone when the block is read).
void snapshot_fx(::Cue& cue, SnapshotRoom& room, uint16_t filter, uint16_t options) {
    for (const EnginePlayback* p = es.active_playbacks; p; p = p->next) {
        if (!snapshot_takes(p, filter, options) || !p->cue_data) continue;
        for (const FxInstance* f = p->cue_data->fx_list; f; f = f->next) {
            if ((f->layout_flags & fx_on_groups) || !f->channels || !f->channel_count) continue;
            uint32_t driven = 0;
            for (uint32_t i = 0; i < f->channel_count; ++i) {
                const uint32_t ch = f->channels[i].channel;
                driven += ch >= 1 && ch <= es.channel_count && es.live_channels[ch].fx_owner == p;
            }
            if (!driven) continue;
            auto* copy = static_cast<FxInstance*>(room.take(sizeof(FxInstance)));
            auto* members = static_cast<FxChannelEntry*>(room.take(sizeof(FxChannelEntry) * driven));
            if (!copy || !members) return;
            *copy = *f;
            copy->channels = members;
            copy->channel_count = 0;
            for (uint32_t i = 0; i < f->channel_count; ++i) {
                const uint32_t ch = f->channels[i].channel;
                if (ch >= 1 && ch <= es.channel_count && es.live_channels[ch].fx_owner == p)
                    members[copy->channel_count++] = f->channels[i];
            }
            copy->area = nullptr;
            copy->area_columns = 0;
            copy->pairs = nullptr;
            copy->pair_count = 0;
            copy->pixel_map = nullptr;
            copy->next = cue.fx_list;
            cue.fx_list = copy;
            if (++cue.fx_count >= snapshot_max_fx) return;
        }
    }
}

}  // namespace

void engine_snapshot(const EngineCommand& c) {
    const uint16_t filter = low16(c.args[0]), options = high16(c.args[0]);
    const uint32_t size = c.args[1];
    void* block = get_pointer<void>(c, 2);
    if (block && size >= sizeof(::Cue)) {
        auto* cue = static_cast<::Cue*>(block);
        std::memset(cue, 0, sizeof(::Cue));
        cue->entries = reinterpret_cast<CueEntry*>(static_cast<uint8_t*>(block) + sizeof(::Cue));
        // One entry per channel, then the FX.
        const uint32_t room =
            uint32_t(std::min<size_t>(es.channel_count, (size - sizeof(::Cue)) / sizeof(CueEntry)));
        const ActiveList& live = es.live_active;
        for (uint32_t i = 0; i < live.count && cue->entry_count < room; ++i) {
            const uint32_t ch = live.channels[i];
            if (ch < 1 || ch > es.channel_count) continue;
            const EngineChannel& e = es.live_channels[ch];
            if (!e.flags() || !e.source_count()) continue;
            uint8_t value = 0;
            uint16_t reference = 0;
            bool taken = false;
            if (e.flags() & ch_ltp) {
                const EnginePlayback* p = e.source(0).playback;
                if (snapshot_takes(p, filter, options)) {
                    value = source_level(e.source(0));
                    reference = snapshot_reference(*p, e, ch, value);
                    taken = true;
                }
            } else {
                const EnginePlayback* prog = &es.engine_playback_slots[slot_programmer];
                const int k = source_slot_of(e, *prog);
                if (k >= 0 && es.settings.programmer_htp_mode && snapshot_takes(prog, filter, options)) {
                    value = source_level(e.source(k));
                } else {
                    for (int s = 0; s < source_slot_count && s < int(e.source_count()); ++s)
                        if (snapshot_takes_intensity(e.source(s).playback, filter, options))
                            value = std::max(value, source_level(e.source(s)));
                }
                taken = value != 0;
            }
            if (taken) cue->entries[cue->entry_count++] = CueEntry{ch, value, 0, reference};
        }
        SnapshotRoom fx_room{reinterpret_cast<uint8_t*>(cue->entries + room), static_cast<uint8_t*>(block) + size};
        snapshot_fx(*cue, fx_room, filter, options);
    }
    EngineCommand ev;
    ev.type = ev_snapshot_done;
    ev.args[0] = c.args[0];
    ev.args[1] = size;
    put_pointer(ev, 2, block);
    post_engine_event(ev);
}

}  // namespace engine
