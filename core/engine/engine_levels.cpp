#include "core/engine/engine_levels.h"
#include "core/engine/engine_live_palettes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_walk_team.h"
#include "core/engine/pixel_map_render.h"

namespace engine {

namespace {

inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }

uint8_t input_byte(uint32_t channel) {
    return (channel >= 1 && channel <= es.channel_count) ? es.engine_channel_buffers.dmx_input[channel - 1] : 0;
}

// One step of a channel's crossfade position; returns the position to fade with.
int32_t xfade_step(EngineChannel& c) {
    if (c.xfade_increment != 0) {
        int32_t x = c.xfade_increment + c.xfade_pos;
        if (x < 0) {
            c.xfade_increment = 0;
            c.xfade_pos = 0;
        } else if (x <= 0xffff) {
            c.xfade_pos = x;
        } else {
            c.xfade_increment = 0;
            c.xfade_pos = 0x10000;
        }
    }
    return c.xfade_pos;
}

bool playback_has_role(const EnginePlayback* pb, uint32_t channel) {
    return pb && pb->channels && (pb->channels[channel].owner & 0x07);
}

bool solo_excludes(const EnginePlayback* pb) {
    return es.solo_count != 0 && pb && pb->solo == 0 && (!pb->stack || !(pb->stack_first_options & 0x8000000));
}

// Advances an intensity source slot by one step.
uint32_t advance_intensity_source(EngineChannel& c, int slot) {
    ChannelSource& s = c.source(slot);
    bool curved = ((c.timing_mode() >> 16) & 0xf) >= 4;
    if (curved && s.increment != 0) {
        s.value = curve_fade_value(c, slot);
    } else if (curved) {
        if (s.value > 0xffffff) s.value = 0;
    } else if (s.increment != 0 || s.value > 0xffffff) {
        // A source at rest is only read, so its cache line stays clean.
        s.value += uint32_t(s.increment);
        if (s.value > 0xffffff) s.value = s.increment > 0 ? 0xffffff : 0;
    }
    if (s.counter != 0 && --s.counter == 0) channel_fade_phase(c, slot);
    return s.value;
}

int64_t live_offset(const EngineChannel& c, uint32_t n, int64_t v) {
    if (!(c.flags2() & f2_live_offset)) return v;
    int64_t in = int64_t(input_byte(n)) << 16;
    if ((c.flags() & ch_16bit) && c.fine_channel) in += int64_t(input_byte(c.fine_channel)) << 8;
    return v + in - live_offset_centre(c);
}

// Curve, invert, fixed level and limits applied to a computed level; the result is the level
// whose high byte is output.
// `curve16_level`, when given, receives the level right after an applied curve 16 (a 16-bit
// channel's fine channel takes it).
uint16_t shape_output_level(const EngineChannel& c, uint32_t level, bool fixed_rule, uint32_t* curve16_level = nullptr) {
    const uint32_t any = ch_inverted | ch_curve | ch_output_zero | ch_fixed_level;
    if (!(c.flags() & any)) return uint16_t(std::min<uint32_t>(std::max<uint32_t>(level, c.low_limit()), c.high_limit()));
    uint32_t low = c.low_limit(), high = c.high_limit();
    // Curves 15 and 16 read the low limit as an offset, so it is no floor for them, even while
    // the visualiser setting leaves the offset out.
    const bool offset_curve = (c.flags() & ch_curve) && (c.curve == 15 || c.curve == 16);
    if (c.flags() & ch_curve) {
        bool curves_off = es.settings.visualiser_word & 0x8;
        if (c.curve == 14) {
            if (high != 0 && high >= low) level = (level * (((high - low) >> 8) + 1)) >> 8;
        } else if (c.curve == 15) {
            if (!curves_off) {
                level += low;
                if (level > 0xffff) level -= 0x10000;
            }
        } else if (c.curve == 16) {
            if (!curves_off) {
                if (low > 0x7fff)
                    level = uint32_t(std::max<int64_t>(int64_t(level) + low - 0x10000, 0));
                else
                    level = std::min<uint32_t>(level + low, 0xffff);
                if (curve16_level) *curve16_level = level;
            }
        } else if (c.curve < dimmer_curve_count) {
            level = es.dimmer_curves[c.curve][(level >> 8) & 0xff];
        }
    }
    if (c.flags() & ch_inverted) level = 0xffff - (level & 0xffff);
    if (fixed_rule && (c.flags() & ch_fixed_level)) level = fixed_channel_level(c);
    if (!offset_curve && level < low) level = low;
    if (c.flags() & ch_output_zero) return 0;
    return uint16_t(std::min<uint32_t>(level, high));
}

// Stores a computed level and writes the channel's output byte (unless a link writes it).
inline void store_channel_level(EngineChannel& c, uint32_t number, uint32_t level, uint8_t* out) {
    // Stored only when it changed: a channel at rest then leaves its lane entry's line clean, which
    // saves writing the line back to memory every step.
    if (!(c.flags() & ch_level_not_stored) && (c.level() != level || c.level_copy() != level))
        c.level() = c.level_copy() = uint16_t(level);
    if ((c.flags() & ch_16bit)) {
        if (EngineChannel* fine = channel_at(c.fine_channel)) {
            uint16_t v = (c.flags() & ch_curve) && c.curve >= 3 && c.curve <= 13
                             ? uint16_t(es.dimmer_curves[c.curve][level >> 8] << 8)
                             : uint16_t(level << 8);
            if (fine->level() != v || fine->level_copy() != v) fine->level() = fine->level_copy() = v;
        }
    }
    if (!(c.link_state() & link_state_linked)) {
        uint32_t curve16 = 0x10000;
        const uint32_t shaping = ch_inverted | ch_curve | ch_output_zero | ch_fixed_level;
        uint16_t shaped = (c.flags() & shaping)
                              ? shape_output_level(c, level, true, &curve16)
                              : uint16_t(std::min<uint32_t>(std::max<uint32_t>(level, c.low_limit()), c.high_limit()));
        if (curve16 <= 0xffff && (c.flags() & ch_16bit))
            if (EngineChannel* fine = channel_at(c.fine_channel)) fine->level() = uint16_t(curve16 << 8);
        out[number - 1] = uint8_t(shaped >> 8);
    }
}

// A channel that needs none of the rules beyond its sources: no FX, pixel map, link, follow,
// live offset, crossfade or curved fade, and either LTP with a source or intensity whose holders
// merge plainly. Its level comes straight from its source slot; the result equals compute_channel's. It
// is the common case, so its path is kept short and the rest lives out of line.
constexpr uint16_t plain_flags2_mask = f2_live_offset | f2_pixmap_mix | f2_xfade;
constexpr uint32_t curved_timing = 0xc0000;   // fade shape bits 16..19 of 4 or more

// Several holders of an intensity channel merge by plain highest-takes-precedence when none is the
// programmer or a parked list, none has "All chans controlled LTP" or "HTP always active", and
// no playback is soloed.
__attribute__((noinline)) bool plain_htp_holders(const EngineChannel& c) {
    if (es.solo_count != 0) return false;
    const int n = std::min<int>(c.source_count(), source_slot_count);
    for (int i = 0; i < n; ++i) {
        const EnginePlayback* pb = c.source(i).playback;
        if (!pb) continue;
        if (pb->slot_index >= slot_parked_floor && pb->slot_index <= slot_parked_replace) return false;
        if (pb->flags & (pb_all_ltp | pb_htp_always)) return false;
    }
    return true;
}

inline bool is_plain_channel(const EngineChannel& c) {
    const uint32_t odd = uint32_t(c.link_state()) | c.pixmap_grid() | (c.flags() & ch_follows) |
                         (c.flags2() & plain_flags2_mask) | (c.timing_mode() & curved_timing);
    if (odd != 0 || c.source_count() == 0) return false;
    return c.source_count() == 1 || (c.flags() & ch_ltp) || plain_htp_holders(c);
}

// One step of an intensity source slot without a curved fade; its value after the step.
inline uint32_t advance_plain_source(EngineChannel& c, int slot) {
    ChannelSource& s = c.source(slot);
    if (s.increment != 0 || s.value > 0xffffff) {
        s.value += uint32_t(s.increment);
        if (s.value > 0xffffff) s.value = s.increment > 0 ? 0xffffff : 0;
    }
    if (s.counter != 0 && --s.counter == 0) channel_fade_phase(c, slot);
    return s.value;
}

// Several holders merged by highest-takes-precedence; out of line so the walk's loop keeps its
// registers for the one-holder cases.
__attribute__((noinline)) uint32_t plain_htp_level(EngineChannel& c) {
    const int n = std::min<int>(c.source_count(), source_slot_count);
    int64_t R = 0;
    for (int i = 0; i < n; ++i) R = max64(R, advance_plain_source(c, i));
    return uint32_t(std::min<int64_t>((int64_t(c.scaler()) * (R >> 8)) >> 8, 0xffff));
}

__attribute__((noinline)) void store_channel_level_out_of_line(EngineChannel& c, uint32_t number, uint32_t level,
                                                              uint8_t* out) {
    store_channel_level(c, number, level, out);
}

inline void compute_plain_channel(EngineChannel& c, uint32_t number, uint8_t* out) {
    ChannelSource& s0 = c.source(0);
    uint32_t level;
    if (c.flags() & ch_ltp) {
        if (s0.increment != 0) s0.value += uint32_t(s0.increment);
        const uint32_t v = s0.value;
        if (s0.counter != 0 && --s0.counter == 0) channel_fade_phase(c, 0);
        level = std::min<uint32_t>(v >> 8, 0xffff);
    } else if (c.source_count() == 1) {
        int64_t R = advance_plain_source(c, 0);
        if (es.solo_count != 0) {
            const int role = s0.playback ? s0.playback->slot_index : -1;
            if (role != slot_parked_floor && role != slot_parked_replace && solo_excludes(s0.playback)) R = 0;
        }
        level = uint32_t(std::min<int64_t>((int64_t(c.scaler()) * (R >> 8)) >> 8, 0xffff));
    } else {
        level = plain_htp_level(c);
    }
    constexpr uint32_t full_tail = ch_16bit | ch_level_not_stored | ch_inverted | ch_curve | ch_output_zero | ch_fixed_level;
    if (c.flags() & full_tail) {
        store_channel_level_out_of_line(c, number, level, out);
        return;
    }
    if (c.level() != level || c.level_copy() != level) c.level() = c.level_copy() = uint16_t(level);
    out[number - 1] = uint8_t(std::min<uint32_t>(std::max<uint32_t>(level, c.low_limit()), c.high_limit()) >> 8);
}

// One step of an FX size moving toward its target; the step ends on the target, and a rising
// step that wraps past 16 bits ends there too.
inline void step_size_toward(uint16_t& size, int32_t& step, uint16_t target) {
    if (step > 0) {
        const uint32_t v = uint16_t(size + step);
        if (v >= target || v < size) {
            size = target;
            step = 0;
        } else {
            size = uint16_t(v);
        }
    } else if (step < 0) {
        const int32_t v = int32_t(size) + step;
        if (v > int32_t(target)) {
            size = uint16_t(v);
        } else {
            size = target;
            step = 0;
        }
    }
}

// Channel record c is channel number `number`; the hot path reads its lane entry and the source
// slots it uses.
__attribute__((noinline)) void compute_channel(EngineChannel& c, uint32_t number, uint8_t* out) {
    const uint16_t n = c.source_count();
    const bool has_fx = c.link_state() & link_state_fx_owner;
    if (c.flags() & ch_follows) c.flags2() |= f2_following;

    // FX contribution.
    int64_t L = 0;
    if (has_fx) {
        int64_t P = c.fx_layer[0].count ? fx_wave_value(c, 0) : 0;
        FxLayer& a = c.fx_layer[0];
        if (a.fade_increment != 0) {
            int64_t f = int64_t(a.fade_increment) + a.fade_level;
            if (f <= 0) {
                a.fade_increment = 0;
                a.fade_level = 0;
                c.fx_value = 0;
                c.flags2() &= uint16_t(~f2_xfade);
            } else if (f <= 0xffff) {
                a.fade_level = int32_t(f);
            } else {
                a.fade_increment = 0;
                a.fade_level = 0x10000;
            }
        }
        FxLayer& b = c.fx_layer[1];
        if (b.fade_increment != 0) {
            int64_t f = int64_t(b.fade_increment) + b.fade_level;
            if (f <= 0) {
                b.fade_increment = 0;
                b.fade_level = 0;
                b.steps = 0;
            } else {
                b.fade_level = int32_t(f % 65536);
                if (b.fade_level != 0) P += fx_wave_value(c, 1);
            }
        }
        step_size_toward(c.master_size, c.master_size_increment, c.master_size_target);
        step_size_toward(c.fx_size, c.fx_size_step, c.fx_size_target);
        if (c.flags() & ch_intensity) P = (P >> 8) * c.fx_owner->level;
        L = int64_t(c.fx_size) * ((int64_t(c.master_size) * (P >> 8)) >> 8);
        L = int32_t(L);
        c.flags2() &= uint16_t(~f2_following);
    }
    if (has_fx) c.fx_value = int32_t(L);

    // Pixel-map value written this step.
    if (c.pixmap_grid() != 0) {
        c.flags2() &= uint16_t(~f2_following);
        L += int64_t(c.pixmap_accumulator) * 256;
        c.pixmap_accumulator = 0;
        c.pixmap_grid() = 0;
    } else {
        c.flags2() &= uint16_t(~f2_pixmap_mix);
        if (n == 0) c.flags2() |= f2_unheld;
    }

    EngineChannel* follow = (c.flags() & ch_follows) ? channel_at(c.follow_channel) : nullptr;
    uint32_t level;
    if (c.flags() & ch_ltp) {
        int64_t V;
        ChannelSource& s0 = c.source(0);
        if (n > 0) {
            bool curved = ((c.timing_mode() >> 16) & 0xf) >= 4;
            if (curved && s0.increment != 0)
                s0.value = curve_fade_value(c, 0);
            else if (s0.increment != 0)
                s0.value += uint32_t(s0.increment);
            V = s0.value;
            if (s0.counter != 0 && --s0.counter == 0) channel_fade_phase(c, 0);
            if (s0.playback && s0.playback->slot_index == slot_parked_replace) L = 0;
            if (c.flags() & ch_follows) {
                if (!playback_has_role(s0.playback, number)) {
                    if (follow) V = follow->source(0).value;
                } else if (follow && follow->source(0).playback && follow->source(0).playback != s0.playback) {
                    V = follow->source(0).value;
                } else {
                    c.flags2() &= uint16_t(~f2_following);
                }
            }
        } else {
            uint32_t rtd = es.settings.return_to_defaults;
            if ((rtd == 1 || (rtd == 0 && c.dark_channel == 0)) && (c.home & 0x100)) {
                uint32_t v = uint32_t(c.home & 0xff) << 16;
                if ((c.flags() & ch_16bit))
                    if (EngineChannel* fine = channel_at(c.fine_channel)) v += uint32_t(fine->home & 0xff) << 8;
                s0.value = v;
                V = v;
            } else {
                V = s0.value;
            }
            if (follow) V = follow->source(0).value;
        }
        V = live_offset(c, number, V);
        switch (c.flags2() & f2_pixmap_mix) {
            case 0x00:
                if (c.flags2() & f2_xfade) {
                    int64_t x = xfade_step(c);
                    int64_t k = (int64_t(c.fx_layer[0].count) * c.master_size * c.fx_size) >> 12;
                    int64_t u = ((0x10000 - x) * k) >> 12;
                    V = (V >> 12) * ((0x10000 - u) >> 4);
                }
                L = L + V;
                break;
            case 0x10: break;
            case 0x20: L = max64(L, V); break;
            default: L = V - L; break;
        }
        level = L < 0 ? 0 : uint32_t(std::min<int64_t>(L >> 8, 0xffff));
    } else {
        int64_t R = 0;
        if (n > 1) {
            int64_t F = 0, M = 0;
            bool prog_seen = false, prog_over = false, parked204 = false, prio_taken = false;
            bool copying = (c.flags() & ch_follows) != 0;
            const uint32_t prog_mode = es.settings.programmer_htp_mode;
            for (int i = 0; i < n && i < source_slot_count; ++i) {
                ChannelSource& s = c.source(i);
                EnginePlayback* pb = s.playback;
                if (c.flags() & ch_follows) {
                    if (copying && playback_has_role(pb, number)) {
                        copying = false;
                        c.flags2() &= uint16_t(~f2_following);
                    } else if (copying && follow) {
                        s.value = follow->source(i).value;
                    }
                }
                int64_t V = advance_intensity_source(c, i);
                if (has_fx && pb && pb == c.fx_owner && es.settings.htp_fx_mode == 0) {
                    if (c.flags2() & f2_xfade) V = (int64_t(xfade_step(c)) >> 4) * (V >> 12);
                    V += L;
                }
                int role = pb ? pb->slot_index : -1;
                if (role == slot_programmer && prog_mode != 0 && es.solo_count == 0) {
                    if (prog_mode == 3) {
                        if (prog_seen) {
                            R = V;
                            prog_over = true;
                        } else if (!(pb->channels && (pb->channels[number].owner & 0x06))) {
                            prog_over = es.settings.htp_fx_mode == 0;
                        } else {
                            prog_over = true;
                            R = V;
                        }
                    } else if (prog_mode == 2 && prog_seen) {
                        prog_over = true;
                    } else {
                        prog_over = true;
                        R = V;
                    }
                } else if (role == slot_parked_floor) {
                    F = V;
                } else if (role == slot_parked_replace) {
                    parked204 = true;
                    L = 0;
                    F = V;
                } else {
                    if (prog_over && !(prog_mode == 2 && pb && pb->priority == 202)) continue;
                    if (solo_excludes(pb)) continue;
                    if (pb && (pb->flags & pb_all_ltp)) {
                        if (i == c.winner) {
                            prio_taken = true;
                            R = max64(V, M);
                        } else if (V > R) {
                            bool earlier = false;
                            for (int j = 0; j < n && j < source_slot_count; ++j) {
                                const EnginePlayback* o = c.source(j).playback;
                                if (j != i && o && (o->flags & pb_all_ltp) && o->list_position < pb->list_position)
                                    earlier = true;
                            }
                            if (!earlier) R = V;
                        }
                    } else if (!prio_taken && V > R) {
                        R = V;
                    }
                    if (pb && (pb->flags & pb_htp_always)) {
                        M = max64(M, V);
                        R = max64(R, M);
                    }
                    if (pb && pb->priority == 202) prog_seen = true;
                }
            }
            if (has_fx && solo_excludes(c.fx_owner)) L = 0;
            R = live_offset(c, number, R);
            switch (c.flags2() & f2_pixmap_mix) {
                case 0x00:
                    if (es.settings.htp_fx_mode == 1) {
                        if (c.flags2() & f2_xfade) R = (int64_t(xfade_step(c)) >> 4) * (R >> 12);
                        R += L;
                    }
                    break;
                case 0x10: R = L; break;
                case 0x20: R = max64(R, L); break;
                default: R = R - L; break;
            }
            if (R < F || parked204) R = F;
        } else if (n == 1) {
            ChannelSource& s0 = c.source(0);
            R = advance_intensity_source(c, 0);
            if (c.flags() & ch_follows) {
                // The rules of a following LTP channel, then the followed value wins when higher
                // or held by a playback of lower priority.
                const ChannelSource* f0 = follow ? &follow->source(0) : nullptr;
                if (!playback_has_role(s0.playback, number)) {
                    if (f0) R = f0->value;
                } else if (f0 && f0->playback && f0->playback != s0.playback) {
                    R = f0->value;
                } else {
                    c.flags2() &= uint16_t(~f2_following);
                }
                if (f0 && (int64_t(f0->value) > R ||
                           (f0->playback && s0.playback && f0->playback->priority < s0.playback->priority)))
                    R = f0->value;
            }
            int role = s0.playback ? s0.playback->slot_index : -1;
            if (role != slot_parked_floor && role != slot_parked_replace && solo_excludes(s0.playback)) {
                R = 0;
                L = 0;
            }
            R = live_offset(c, number, R);
            switch (c.flags2() & f2_pixmap_mix) {
                case 0x00: R = (c.flags2() & f2_xfade) ? L : R + L; break;
                case 0x10: R = L; break;
                case 0x20: R = max64(R, L); break;
                default: R = R - L; break;
            }
        } else {
            R = L;
        }
        level = uint32_t(std::min<int64_t>((int64_t(c.scaler()) * (max64(R, 0) >> 8)) >> 8, 0xffff));
    }

    store_channel_level(c, number, level, out);
}

}  // namespace

void compute_channel_by_all_rules(EngineChannel& c, uint32_t number, uint8_t* out) { compute_channel(c, number, out); }

bool can_rest(const EngineChannel& c) {
    if (!is_plain_channel(c) || (c.flags() & (ch_16bit | ch_level_not_stored))) return false;
    const ChannelSource& s0 = c.source(0);
    if (!(c.flags() & ch_ltp) && (c.source_count() != 1 || s0.value > 0xffffff)) return false;
    return s0.increment == 0 && s0.counter == 0;
}

void check_blocks_at_rest(const ActiveList& list) {
    const uint32_t tag = rest_tag();
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t number = list.channels[i];
        if (rest_block_flag(i >> rest_block_shift) == 0 && resting_byte(es.rest_marks, tag, number) < 0) {
            std::fprintf(stderr, "Engine: channel %u is awake in a block the walk passes by\n", number);
            std::abort();
        }
    }
}

void check_resting_channels(const ActiveList& list, const uint8_t* out) {
    static std::vector<uint8_t> scratch;
    scratch.assign(es.channel_count, 0);
    const uint32_t tag = rest_tag();
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t number = list.channels[i];
        const int byte = resting_byte(es.rest_marks, tag, number);
        if (byte < 0) continue;
        const EngineChannel& c = es.live_channels[number];
        // A copy, so the check changes nothing; a channel that should not rest is not computed.
        EngineChannel copy = c;
        es.detached_lane = c.lane();
        bool sound = can_rest(copy);
        if (sound) {
            compute_plain_channel(copy, number, scratch.data());
            // Bytes only: a 16-bit channel writes its fine channel's level field every step.
            sound = scratch[number - 1] == byte && out[number - 1] == byte;
        }
        if (!sound) {
            std::fprintf(stderr, "Engine: resting channel %u was changed without waking it\n", number);
            std::abort();
        }
    }
}

uint16_t fixed_channel_level(const EngineChannel& c) {
    if ((c.flags() & ch_ltp) && (c.home & 0x100)) return uint16_t((c.home & 0xff) << 8);
    return 0;
}

namespace {
// Channels put on the list while the engine thread finishes a walk; they run in the same step.
std::vector<uint32_t>* walk_joiners = nullptr;
}  // namespace

void activate_channel(EngineChannel& c) {
    wake_channel(c);
    if (c.flags2() & f2_active) return;
    ActiveList& list = current_active_list();
    if (!list.channels) return;
    c.active_position = list.count;
    list.channels[list.count++] = uint32_t(&c - es.current);
    c.flags2() |= f2_active;
    if (&list == &es.live_active) wake_list_position(c.active_position);
    if (walk_joiners) walk_joiners->push_back(uint32_t(&c - es.current));
    es.active_list_changed = true;
}

void mark_channel_active(EngineChannel& c) {
    c.flags2() &= uint16_t(~f2_unheld);
    activate_channel(c);
}

void deactivate_channel(EngineChannel& c) {
    if (!(c.flags2() & f2_active)) return;
    ActiveList& list = current_active_list();
    uint32_t last = list.channels[--list.count];
    list.channels[c.active_position] = last;
    es.current[last].active_position = c.active_position;
    if (&list == &es.live_active) wake_list_position(c.active_position);   // the last one moved in
    c.active_position = 0;
    c.flags2() &= uint16_t(~(f2_unheld | f2_active));
    es.active_list_changed = true;
}

namespace {

// A plain channel rests after a step in which its value stood still and that left it still: it
// gives the byte just written again. A value that moved and came back (a phase end putting back
// the value the step started from) wrote a byte of its passing value, so one more step follows.
struct PlainStepStart {
    uint32_t value;
    bool moving;
};
inline PlainStepStart plain_step_start(const EngineChannel& c) {
    return {c.source(0).value, c.source(0).increment != 0};
}
inline bool stood_still(const EngineChannel& c, PlainStepStart start) {
    return !start.moving && c.source(0).value == start.value && can_rest(c);
}

// A channel whose step may run on a helper thread: a plain channel that writes only its own
// record, its output byte and its holders' records of it. A 16-bit channel also writes its fine
// channel's record, and a fade phase that looks up cues or restarts an FX reaches further.
bool steps_on_its_own(const EngineChannel& c) {
    if (!is_plain_channel(c) || (c.flags() & ch_16bit)) return false;
    const int used = (c.flags() & ch_ltp) ? 1 : std::min<int>(c.source_count(), source_slot_count);
    for (int i = 0; i < used; ++i)
        if (c.source(i).counter == 1 && !fade_phase_ends_locally(c, i)) return false;
    return true;
}

// One channel's step in the engine thread, by every rule; a channel left without holders leaves
// the list.
void step_channel(EngineChannel& c, uint32_t number, uint8_t* out, uint32_t* marks, uint32_t tag) {
    if (is_plain_channel(c)) {
        const PlainStepStart start = plain_step_start(c);
        compute_plain_channel(c, number, out);
        if (marks && stood_still(c, start)) put_to_rest(marks, tag, number, out[number - 1]);
    } else {
        compute_channel(c, number, out);
    }
    if (c.flags2() & f2_unheld) deactivate_channel(c);
}

// The channels a chunk of the walk left to the engine thread, in list order.
struct WalkChunk {
    std::vector<uint32_t> left;
};

struct Walk {
    EngineChannel* records;
    ChannelLane* lanes;   // the records' lane
    const uint32_t* numbers;
    uint32_t count;
    uint8_t* out;
    uint32_t* marks;   // null on the preview array, whose channels never rest
    uint32_t tag;
    bool every_block;   // walk the blocks at rest too: a wake of all, or the frame was written over
    bool soloing;       // a playback is soloed
    WalkChunk chunks[max_walk_chunks];
};

// The commonest channel of a running show: plain, with one holder (or LTP), no fine channel and
// no output shaping, its fade phase not ending in this step, and no playback soloed. Its step
// reads and writes its lane entry only, so the walk runs it in a few instructions.
constexpr uint32_t quick_excluded_flags =
    ch_follows | ch_16bit | ch_level_not_stored | ch_inverted | ch_curve | ch_output_zero | ch_fixed_level;

// Every test is taken whole and joined without branches: a branch between them made the
// compiler spill the half-word fields and read them back as words, a stall on every channel.
inline bool is_quick_channel(const ChannelLane& c, bool soloing) {
    const uint32_t flags = c.flags;
    const uint32_t count = c.source_count;
    const uint32_t odd = uint32_t(c.link_state) | c.pixmap_grid | (flags & quick_excluded_flags) |
                         (c.flags2 & plain_flags2_mask) | (c.timing_mode & curved_timing) | uint32_t(soloing);
    const uint32_t holders = uint32_t(count == 1) | (uint32_t((flags & ch_ltp) != 0) & uint32_t(count != 0));
    return (uint32_t(odd == 0) & holders & uint32_t(c.first_source.counter != 1)) != 0;
}

// compute_plain_channel and the rest decision for such a channel; true when it stays awake.
template <bool resting>
inline bool step_quick_channel(ChannelLane& c, uint32_t number, uint8_t* out, uint32_t* marks, uint32_t tag) {
    ChannelSource& s = c.first_source;
    const uint32_t before = s.value;
    const bool ltp = c.flags & ch_ltp;
    uint32_t level;
    if (ltp) {
        if (s.increment != 0) s.value += uint32_t(s.increment);
        level = std::min<uint32_t>(s.value >> 8, 0xffff);
    } else {
        if (s.increment != 0 || s.value > 0xffffff) {
            s.value += uint32_t(s.increment);
            if (s.value > 0xffffff) s.value = s.increment > 0 ? 0xffffff : 0;
        }
        level = uint32_t(std::min<int64_t>((int64_t(c.scaler) * (int64_t(s.value) >> 8)) >> 8, 0xffff));
    }
    if (s.counter != 0) --s.counter;   // never to 0 from 1: such a step is no quick one
    if (c.level != level || c.level_copy != level) c.level = c.level_copy = uint16_t(level);
    const uint8_t byte = uint8_t(std::min<uint32_t>(std::max<uint32_t>(level, c.low_limit), c.high_limit) >> 8);
    out[number - 1] = byte;
    // can_rest, for this kind of channel.
    if (resting && s.value == before && s.increment == 0 && s.counter == 0 && (ltp || s.value <= 0xffffff)) {
        put_to_rest(marks, tag, number, byte);
        return false;
    }
    return true;
}

// The channels of a stretch of the walk that take the long way, stepped after the stretch's
// quick ones: each writes only its own channel's state, so the order changes nothing, and the
// quick loop keeps no call and no spilled register.
template <bool resting>
bool step_slow_channels(const Walk& w, std::vector<uint32_t>& left, const uint32_t* slow, uint32_t count) {
    bool awake = false;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t number = slow[k];
        EngineChannel& c = w.records[number];
        if (steps_on_its_own(c)) {
            // A fade that ended in this step put its exact target in the slot: the channel
            // rests from the next step, once that value is out.
            const PlainStepStart start = plain_step_start(c);
            compute_plain_channel(c, number, w.out);
            if (resting && stood_still(c, start))
                put_to_rest(w.marks, w.tag, number, w.out[number - 1]);
            else
                awake = true;
        } else {
            left.push_back(number);
            awake = true;
        }
    }
    return awake;
}

// One block of the walk, entries [first, end); true when a channel there is still awake after
// it. `resting` tells whether the array keeps rest marks (the live one). The walk's fields are
// copied to locals: every output byte store could alias them otherwise.
template <bool resting>
bool walk_block(const Walk& w, std::vector<uint32_t>& left, uint32_t first, uint32_t end, uint32_t fetch_end) {
    ChannelLane* const lanes = w.lanes;
    const uint32_t* const numbers = w.numbers;
    uint8_t* const out = w.out;
    uint32_t* const marks = w.marks;
    const uint32_t tag = w.tag;
    const bool soloing = w.soloing;
    // Lane entries of a scattered stretch of the list are fetched this many entries ahead (a
    // resting one's too: looking at its mark first costs more than the fetch). A stretch of
    // neighbouring channels is read in order, which the processor fetches ahead by itself.
    constexpr uint32_t ahead = 32;
    bool awake = false;
    uint32_t slow[rest_block_size];
    for (uint32_t from = first; from < end; from += rest_block_size) {
        const uint32_t to = std::min(end, from + rest_block_size);
        uint32_t slow_count = 0;
        const bool scattered = numbers[to - 1] - numbers[from] != to - 1 - from;
        for (uint32_t i = from; i < to; ++i) {
            if (scattered && i + ahead < fetch_end) __builtin_prefetch(&lanes[numbers[i + ahead]]);
            const uint32_t number = numbers[i];
            if (resting) {
                if (const int byte = resting_byte(marks, tag, number); byte >= 0) {
                    out[number - 1] = uint8_t(byte);
                    continue;
                }
            }
            if (ChannelLane& lane = lanes[number]; is_quick_channel(lane, soloing)) {
                awake |= step_quick_channel<resting>(lane, number, out, marks, tag);
                continue;
            }
            slow[slow_count++] = number;
        }
        if (slow_count != 0) awake |= step_slow_channels<resting>(w, left, slow, slow_count);
    }
    return awake;
}

// A chunk of the walk is a run of whole blocks, so each block's flag has one writer.
void walk_chunk(uint32_t chunk, uint32_t first_block, uint32_t end_block, void* context) {
    Walk& w = *static_cast<Walk*>(context);
    std::vector<uint32_t>& left = w.chunks[chunk].left;
    left.clear();
    const uint32_t first = std::min(first_block << rest_block_shift, w.count);
    const uint32_t end = std::min(end_block << rest_block_shift, w.count);
    if (!w.marks) {
        walk_block<false>(w, left, first, end, end);
        return;
    }
    for (uint32_t b = first_block; b < end_block; ++b) {
        const uint8_t flag = rest_block_flag(b);
        if (!w.every_block && flag == 0) continue;   // its bytes stand in the frame
        const uint32_t from = std::min(b << rest_block_shift, w.count);
        const uint32_t to = std::min((b + 1) << rest_block_shift, w.count);
        const uint8_t awake = walk_block<true>(w, left, from, to, end) ? 1 : 0;
        if (awake != flag) set_rest_block_flag(b, awake);
    }
}

// The list positions this walk steps: every one, or only those of the blocks with a channel
// awake. A show standing still walks few, and waking the helpers for them costs more than it saves.
uint32_t walked_positions(const Walk& w) {
    if (!w.marks || w.every_block) return w.count;
    const size_t blocks = rest_block_count(w.count);
    uint32_t awake = 0;
    for (size_t b = 0; b < blocks; ++b) awake += rest_block_flag(uint32_t(b)) != 0;
    return std::min<uint32_t>(w.count, awake << rest_block_shift);
}

// The walk of the active list. Channels that step on their own are shared out among the walk
// helpers; the rest then run on the engine thread, where a channel may leave or join the list.
// The list is in no fixed order, so running some channels before others changes nothing.
void walk_active_channels(ActiveList& list, uint8_t* out) {
    // Neither the array nor the list storage moves during the walk; only the count changes.
    static Walk w;
    w.records = es.current;
    w.lanes = es.current == es.live_channels ? es.live_lane : es.preview_lane;
    w.numbers = list.channels;
    w.count = list.count;
    w.out = out;
    w.marks = es.current == es.live_channels ? es.rest_marks : nullptr;
    w.tag = rest_tag();
    w.soloing = es.solo_count != 0;
    if (w.marks) {
        // Blocks at rest are passed by only while their bytes are sure to stand in the frame
        // and their marks are of this epoch.
        w.every_block = es.frame_overwritten || es.walked_epoch != es.rest_epoch;
        if (!w.every_block && resting_check_enabled()) check_blocks_at_rest(list);
        es.frame_overwritten = false;
        es.walked_epoch = es.rest_epoch;
    }
    const uint32_t chunks = walk_chunk_count(walked_positions(w));
    for (uint32_t k = 0; k < chunks; ++k) w.chunks[k].left.reserve(list.count / chunks + 1);
    run_team_chunks(uint32_t(rest_block_count(list.count)), chunks, walk_chunk, &w);
    static std::vector<uint32_t> joiners;
    joiners.clear();
    walk_joiners = &joiners;
    for (uint32_t k = 0; k < chunks; ++k)
        for (uint32_t number : w.chunks[k].left) step_channel(w.records[number], number, out, w.marks, w.tag);
    for (size_t k = 0; k < joiners.size(); ++k) step_channel(w.records[joiners[k]], joiners[k], out, w.marks, w.tag);
    walk_joiners = nullptr;
    if (w.marks && resting_check_enabled()) check_resting_channels(list, out);
}

}  // namespace

void run_active_channels() {
    // The tracker's positions come first: the pixel maps drawn next place heads by them.
    if (engine_hooks().poll_position_tracker()) wake_all_channels();
    render_pixel_maps();
    es.step_random = engine_random();

    const bool preview = es.preview_channels && es.current == es.preview_channels;
    uint8_t* out = es.engine_channel_buffers.output;
    const bool work = preview && (es.vis_mode & ~0x2u) == 1 && es.preview_work_frame;
    if (preview) {
        out = es.engine_channel_buffers.preview_output;
        if (work) {
            for (uint32_t u = 0; u < es.universe_count; ++u)
                if (es.universe_used[u])
                    std::memcpy(es.preview_work_frame + u * universe_size, es.engine_channel_buffers.output + u * universe_size,
                                universe_size);
            out = es.preview_work_frame;
        }
    }
    if (!out) return;

    walk_active_channels(current_active_list(), out);

    for (uint32_t i = 0; i < es.linked_count; ++i) {
        uint32_t k = es.linked_channels[i];
        EngineChannel* c = channel_at(k);
        if (c && c->partner_channel == 0) out[k - 1] = uint8_t(channel_level_with_links(k) >> 8);
    }
    for (uint32_t i = 0; i < es.channel_pair_count && es.channel_pairs; ++i) {
        uint32_t k = es.channel_pairs[i].channel;
        EngineChannel* c = channel_at(k);
        if (!c) continue;
        uint16_t v = channel_level_with_links(k);
        out[k - 1] = uint8_t(v >> 8);
        if ((c->flags() & ch_16bit) && channel_at(c->fine_channel)) out[c->fine_channel - 1] = uint8_t(v & 0xff);
    }

    if (work) {
        for (uint32_t u = 0; u < es.universe_count; ++u)
            if (es.universe_used[u])
                std::memcpy(es.engine_channel_buffers.preview_output + u * universe_size, es.preview_work_frame + u * universe_size,
                            universe_size);
    }
}

int32_t fx_wave_value(EngineChannel& c, int layer_index) {
    FxLayer& f = c.fx_layer[layer_index & 1];
    if (f.steps == 0) return 0;
    const uint64_t cycle = uint64_t(f.steps) << 16;
    bool wrapped = false;
    uint64_t phase = f.phase;
    if (!(f.direction & 0x8)) {
        phase += f.speed;
        if (phase >= cycle) {
            phase %= cycle;
            wrapped = true;
        }
    } else {
        if (phase < f.speed) {
            phase += cycle;
            wrapped = true;
        }
        phase -= f.speed;
        if (phase >= cycle) phase %= cycle;
    }
    f.phase = uint32_t(phase);
    if (wrapped && (f.options & 0x2000)) {
        if (c.flags2() & f2_one_shot_a) {
            c.flags2() |= f2_one_shot_b;
            f.amplitude = 0;
        } else if (!(c.flags2() & f2_one_shot_b)) {
            c.flags2() |= f2_one_shot_a;
            f.amplitude = f.count;
        }
    }
    uint32_t o = f.phase >> 16;
    int64_t m = f.phase & 0xffff;

    if (!(f.options & 0x4)) {
        if (o != f.current_step) f.next_step = uint16_t((o + 1) % f.steps);
    } else if (o != f.current_step || f.steps == 1) {
        EngineChannel* link = f.link_word ? channel_at(f.link_word) : nullptr;
        switch (f.options & 0x300) {
            case 0x000:
                o = f.next_step % f.steps;
                f.phase = (o << 16) + uint32_t(m);
                f.next_step = uint16_t(engine_random() % f.steps);
                if (link) {
                    f.phase = link->fx_layer[0].phase;
                    o = (f.phase >> 16) % f.steps;
                }
                break;
            case 0x300:
                if (link)
                    f.duty = link->fx_layer[0].duty;
                else if (f.duty_choices != 0)
                    f.duty = uint16_t(engine_random() % f.duty_choices);
                if (f.count >= 2) f.amplitude = link ? link->fx_layer[0].amplitude : int32_t(engine_random() % f.count);
                break;
            default:
                if (f.count >= 2) {
                    uint32_t r = (f.options & 0x300) == 0x200 ? es.step_random : engine_random();
                    f.amplitude = int32_t(r % f.count);
                    if (link) f.amplitude = link->fx_layer[0].amplitude;
                }
                break;
        }
    }
    f.current_step = uint16_t(o);

    if ((f.options & 0x1000) && f.ratio != 500) {
        auto nz = [](int64_t d) { return d == 0 ? int64_t(1) : d; };
        int64_t t = f.ratio;
        if (f.steps == 1) {
            if (t < 500) {
                int64_t g = ((500 - t) * 65536) / 500;
                m = m < g ? 0 : ((m - g) * 16384) / nz((0x10000 - g) / 4);
            } else {
                int64_t fr = ((t - 500) * 65536) / 500, e = 0x10000 - fr;
                m = m > e ? 0x10000 : (m * 16384) / nz(e / 4);
            }
        } else if (f.steps == 2) {
            if (t >= 500) {
                int64_t fr = ((t - 500) * 65536) / 500, e = 0x10000 - fr;
                if (o == 0)
                    m = m > e ? 0x10000 : (m * 16384) / nz(e / 4);
                else
                    m = m < fr ? 0 : ((m - fr) * 16384) / nz(e / 4);
            } else {
                int64_t g = ((500 - t) * 65536) / 500;
                int64_t r = f.link_word;
                if (!(f.options & 0x4) && r != 0) {
                    if (r > 500) {
                        if (o == 1)
                            g += ((0x10000 - g) * (r - 500)) / 500;
                        else
                            g = ((1000 - r) * g) / 500;
                    } else {
                        if (o == 1)
                            g = (g * r) / 500;
                        else
                            g += ((0x10000 - g) * (500 - r)) / 500;
                    }
                }
                if (g > 0x10000) {
                    if (o == 0)
                        m = 0;
                    else if (m > 0)
                        m = 0x10000;
                } else {
                    int64_t v = 0x10000 - g;
                    if (o == 0)
                        m = m < g ? 0 : ((m - g) * 16384) / nz(v / 4);
                    else
                        m = m > v ? 0x10000 : (m * 16384) / nz(v / 4);
                }
            }
        }
    }

    int64_t low, high;
    uint32_t shape;
    if (f.steps <= 1) {
        uint32_t s = std::min<uint32_t>(o, 14);
        low = 255 - f.step_levels[s];
        high = f.step_levels[s];
        shape = f.step_shapes[s];
    } else if (o <= 13 && f.next_step <= 13 && !(f.options & 0x4000)) {
        low = f.step_levels[o];
        high = f.step_levels[f.next_step];
        shape = f.step_shapes[f.next_step];
    } else if (layer_index == 0 && c.owner_fx) {
        // Longer FX read their steps from the instance's step table.
        const FxStepPair t = fx_step_pair(c, o, f.next_step);
        low = t.value_a, high = t.value_b, shape = t.kind_b;
    } else {
        // Without the table the layer holds.
        uint32_t s = std::min<uint32_t>(o, 14);
        low = high = f.step_levels[s];
        shape = f.step_shapes[s];
    }
    low -= f.base;
    high -= f.base;

    int64_t w;
    const bool duty = f.duty < 1000;
    const int64_t H = duty ? 0x10000 - (int64_t(f.duty) * 65536) / 1000 : 0;
    if (shape >= 1 && shape <= 49) {
        const uint16_t* table = es.shapes[shape];
        if (duty) {
            if (m > H)
                m = (((m - H) * 32768) / (0x10000 - H == 0 ? 1 : 0x10000 - H)) * 2;
            else if (m != 0x10000)
                m = 0;
        }
        int64_t idx = m >> 8;
        int64_t v;
        if (idx >= 255) {
            v = table[255];
        } else {
            v = table[idx] + (((int64_t(table[idx + 1]) - table[idx]) * (m & 0xff)) >> 8);
        }
        if (shape == 5) {
            int64_t M = f.fade_increment != 0 ? (((m >> 4) * f.fade_level) >> 12) - f.fade_level + 0x10000 : m;
            if (c.xfade_increment <= 0) {
                c.xfade_pos = int32_t(std::min<int64_t>(M, 0xffff));
                c.xfade_increment = 0;
            }
            w = m * (high - low) / 256;
        } else if (shape == 6) {
            int64_t M = f.fade_increment != 0 ? ((m >> 4) * f.fade_level) >> 12 : m;
            if (c.xfade_increment == 0) c.xfade_pos = M == 0 ? 0xffff : int32_t(0x10000 - M);
            w = m * (high - low) / 256;
        } else {
            w = (high - low) * v / 256;
        }
    } else {
        if (!duty)
            w = m * (high - low) / 256;
        else if (m > H)
            w = (high - low) * ((((m - H) * 32768) / (0x10000 - H == 0 ? 1 : 0x10000 - H)) * 2) / 256;
        else if (m == 0x10000)
            w = (high - low) * 65536 / 256;
        else
            w = 0;
    }
    w += low * 256;
    return int32_t((w * f.amplitude * int64_t(f.fade_level)) >> 16);
}

namespace {

// A level scaled by another (a virtual dimmer, an input fader, a link channel): the other at full
// (its 8-bit full, 0xff00, or above) passes the level whole, so 100% goes out as 255.
uint32_t scaled_by_level(uint32_t v, uint32_t level) { return level >= 0xff00 ? v : v * level / 0xff00; }

}  // namespace

uint16_t link_source_level(uint32_t k) {
    EngineChannel* c = channel_at(k);
    if (!c) return 0;
    EngineChannel* f = (c->flags2() & f2_following) ? channel_at(c->follow_channel) : nullptr;
    uint32_t v = f ? f->level() : c->level();
    uint32_t in = uint32_t(input_byte(c->link_channel)) << 8;
    if (c->flags() & ch_from_input) {
        if ((c->flags() & ch_input_htp_merge) && c->source_count()) return uint16_t(v);
        if (c->flags() & ch_scaled_by_input) return uint16_t(scaled_by_level(v, in));
        return uint16_t(in);
    }
    if (c->flags() & ch_input_htp_merge) return uint16_t(std::max(v, in));
    if (EngineChannel* l = channel_at(c->link_channel)) {
        if (c->flags() & ch_scaled_by_input) return uint16_t(scaled_by_level(v, l->level()));
        return l->level();
    }
    return uint16_t(v);
}

uint16_t channel_level_with_links(uint32_t k) {
    EngineChannel* c = channel_at(k);
    if (!c) return 0;
    if (c->flags() & ch_output_zero) return 0;
    if (c->flags() & ch_fixed_level) return fixed_channel_level(*c);
    EngineChannel* r = c;
    if (EngineChannel* f = channel_at(c->follow_channel)) r = f;
    uint32_t v = r->level();
    if (r->partner_channel) v = scaled_by_level(v, link_source_level(r->partner_channel));
    if (r->flags() & ch_from_input) {
        uint32_t input_channel = r == c ? r->link_channel : c->link_channel;
        uint32_t in = input_byte(input_channel);
        if ((r->flags() & ch_input_htp_merge) && r->source_count()) {
        } else if (r->flags() & ch_scaled_by_input) {
            v = scaled_by_level(v, in << 8);
        } else {
            v = in << 8;
        }
    } else if (r->flags() & ch_input_htp_merge) {
        v = std::max<uint32_t>(v, uint32_t(input_byte(r->link_channel)) << 8);
    } else if (EngineChannel* l = channel_at(c->link_channel)) {
        if (c->flags() & ch_scaled_by_input) {
            v = scaled_by_level(v, l->level());
        } else {
            v = l->level();
            if (l->partner_channel) v = scaled_by_level(v, link_source_level(l->partner_channel));
        }
    } else if (c->flags() & ch_follows) {
        if (c->flags2() & f2_following) {
            c->level() = uint16_t(v);
            c->source(0).value = v << 8;
        } else {
            EngineChannel* p = channel_at(c->partner_channel);
            v = p ? scaled_by_level(c->level(), link_source_level(c->partner_channel)) : c->level();
        }
    }
    return shape_output_level(*c, std::min<uint32_t>(v, 0xffff), false);
}

void rebuild_output_from_channels() {
    for (uint32_t n = 1; n <= es.channel_count; ++n) {
        EngineChannel& c = es.current[n];
        if (c.source_count()) continue;
        uint8_t b = 0;
        if (c.flags() & ch_ltp) b = uint8_t(c.home & 0xff);
        c.level() = uint16_t(b << 8);
        if (b < (c.low_limit() >> 8)) b = uint8_t(c.low_limit() >> 8);
        if (b > (c.high_limit() >> 8)) b = uint8_t(c.high_limit() >> 8);
        current_output()[n - 1] = b;
    }
}

}  // namespace engine
