/*
 * Runs pixel-map FX for playbacks: starts them from cues, fades them, hands the renderer its
 * parameters, and stops them. A starting FX takes a slot on its playback, a block on the render
 * list and a working record that the block owns until stop or hand-over. Starting or editing a cue
 * marks its instances as set here; the settle pass that follows clears the marks and releases
 * unmarked ones that the step or edit replaces. Timing advances apart from the fades, and it is
 * the fade pass that stops a released instance at level zero. A cue copy held for playing FX is
 * posted for freeing once its last one ends.
 */
#include "core/engine/pixel_map_fx.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_shapes.h"
#include "core/engine/pixel_map_work.h"
#include "core/remote/remote_colour.h"
#include "core/engine/cue_layout.h"

namespace engine {
namespace {

constexpr uint16_t wave_is_pixel_map = 0x2;   // FxWave::flags2
constexpr uint32_t fader_htp_channels = 0x10;
// Pausing stretches the cycle instead of stopping it: 16,777,216 ms is about 4.7 hours for one
// round, so movement is practically still while the cycle stays nonzero.
constexpr uint32_t pause_cycle_ms = 0x1000000;
constexpr uint16_t fade_out_from_cue = 0x20;   // FxInstance::options

// The renderer's working records of stopped instances, reused by the next ones: their images are
// sized for the universes.
std::vector<std::unique_ptr<PixelMapWork>> spare_work;
// Released cue copies whose pixel-map FX still play. A playing block's number is the cue that
// carried its FX.
std::vector<const Cue*> held_copies;

uint32_t options_of(const EnginePlayback& p) { return p.stack ? p.stack->options.option_a : 0; }
uint16_t function_of(const EnginePlayback& p) { return p.stack ? p.stack->options.function_code : 0; }

// A scaler of 256 is neutral and skips the curve, as does a missing control channel.
uint32_t rate_scaled(uint32_t cycle, const EngineChannel* control) {
    return control && control->fx_rate_scaler != 256 ? rate_curve(cycle, control->fx_rate_scaler) : cycle;
}

bool is_pixel_map_fx(const FxInstance* fx) {
    return fx_instance_valid(fx) && (fx->wave->flags2 & wave_is_pixel_map);
}

// The walk ends at the list's null or at fx_count, whichever comes first, so nodes linked beyond
// the count are not treated as part of the cue.
bool in_cue(const Cue* cue, const FxInstance* fx) {
    if (!cue || !fx) return false;
    uint32_t k = 0;
    for (const FxInstance* f = cue->fx_list; f && k < cue->fx_count; f = f->next, ++k)
        if (f == fx) return true;
    return false;
}

// The block's slot index is used unchecked, so it must be set before the block goes on the render
// list and must follow the FX when it changes playback.
EnginePlayback& playback_of(const PixelMapInstance& b) { return es.engine_playback_slots[b.slot]; }
const EngineChannel* control_of(const PixelMapInstance& b) { return b.control ? channel_at(b.control) : nullptr; }
const EngineChannel* control_of(const FxInstance& fx) { return control_of(*fx.pixel_map); }
bool has(const FxInstance& fx, uint16_t flag) { return (fx.pixel_map_run.flags & flag) != 0; }

FxSlot* slot_of(EnginePlayback& p, const FxInstance* fx) {
    for (FxSlot* s = p.fx_active; s; s = s->next)
        if (s->instance == fx) return s;
    return nullptr;
}

// The preview programmer computes into the preview array, which FX-driven maps never write.
bool in_preview(const EnginePlayback& p) { return p.slot_index == slot_preview_programmer; }

template <typename F>
void for_each_pixel_map_fx(const Cue& cue, F f) {
    uint32_t k = 0;
    for (FxInstance* fx = cue.fx_list; fx && k < cue.fx_count; fx = fx->next, ++k)
        if (is_pixel_map_fx(fx)) f(*fx);
}

// Each FX-driven instance on the render list; `f` may stop the one it is given.
template <typename F>
void for_each_playing(F f) {
    for (PixelMapInstance* b = es.render_list; b;) {
        // Read before the call, because stopping the instance takes its block off this list.
        PixelMapInstance* next = b->render_next;
        if (b->key >= fx_instance_key && b->fx) f(*b->fx);
        b = next;
    }
}

// The copy that carries the FX once it plays: its own fade-out counts once the playback has no
// cue; one that fades out by the cue's times keeps the carrying cue's.
void take_cue_words(FxInstance& fx, const Cue& cue) {
    fx.pixel_map_run.own_fade_out = (fx.options & fade_out_from_cue) ? cue.fx_out_fade : fx.fade_out;
}

// Records the two levels the size target was computed from, so that advance_pixel_map_fx can tell
// when the target is out of date.
void follow_fader(const EnginePlayback& p, FxInstance& fx) {
    start_fx_instance_size_fade(p, fx.pixel_map_run);
    fx.pixel_map_run.seen_level_b = p.level_b;
    fx.pixel_map_run.seen_function_level = p.function_level;
}

// Nothing of fx may be used after this call: fx lives in the copy's list, and the posted event
// gives the copy away. The callers here make it their last use of the instance.
void give_back_if_done(const FxInstance& fx) {
    for (auto at = held_copies.begin(); at != held_copies.end(); ++at) {
        if (!in_cue(*at, &fx)) continue;
        const Cue* copy = *at;
        uint32_t k = 0;
        for (const FxInstance* f = copy->fx_list; f && k < copy->fx_count; f = f->next, ++k)
            if (pixel_map_fx_plays(f)) return;
        held_copies.erase(at);
        post_engine_block_event(ev_free_cue, const_cast<Cue*>(copy));
        return;
    }
}

void stop(FxInstance& fx) {
    PixelMapInstance& b = *fx.pixel_map;
    EnginePlayback& p = playback_of(b);
    remove_pixmap_instance(&b);
    // The raw pointer changes owner here, from the block to the spare list; clearing it next keeps
    // the record from having two owners.
    if (b.work) spare_work.emplace_back(b.work);
    b.work = nullptr;
    // Must come before give_back_if_done, which would otherwise find this instance still playing
    // and keep the copy held.
    fx.pixel_map_run.flags = 0;
    if (FxSlot* s = slot_of(p, &fx)) free_fx_slot(p, s);
    give_back_if_done(fx);
}

// Gives a default-state record, with a stopped instance's pixel buffers when one is spare. The
// buffers are moved out before the reset and back after it, which saves allocating them again.
PixelMapWork* fresh_work() {
    if (spare_work.empty()) return new PixelMapWork{};
    PixelMapWork* w = spare_work.back().release();
    spare_work.pop_back();
    // The images are sized for the universes; the next render sizes them again when needed.
    std::vector<uint32_t> a = std::move(w->a_pixels), b = std::move(w->b_pixels);
    *w = PixelMapWork{};
    if (!a.empty()) {
        w->a_pixels = std::move(a), w->b_pixels = std::move(b);
        // The reset cleared the image pointers, so they must be aimed at the restored buffers
        // again.
        w->a.pixels = w->a_pixels.data(), w->b.pixels = w->b_pixels.data();
    }
    return w;
}

// A pixel-map FX takes an FX slot only with its grid control block and an engine copy of its
// first group that has members.
bool can_start(const FxInstance& fx) {
    if (!fx.pixel_map || fx.channel_count == 0 || !(fx.layout_flags & fx_on_groups)) return false;
    const uint32_t g = fx.channels[0].channel;
    // The range test comes before the narrowing cast; group 65537 would otherwise turn into 1 and
    // pass for a real group.
    const EngineGroupCopy* copy = g >= 1 && g <= engine_group_count ? engine_group_copy(uint16_t(g)) : nullptr;
    return copy && copy->member_count > 0;
}

// Failure leaves the block untouched, since the slot is taken first. Success does not yet mark the
// FX as running: the caller must set the flags and timing, and until then pixel_map_fx_plays is
// false.
bool start(EnginePlayback& p, FxInstance& fx, const Cue& cue) {
    if (!can_start(fx)) return false;
    FxSlot* slot = take_fx_slot(p, cue.number, &fx);
    if (!slot) return false;
    PixelMapInstance& b = *fx.pixel_map;
    // Keys from fx_instance_key up are how for_each_playing tells FX-driven blocks from others on
    // the render list.
    b.key = fx_instance_key + b.control;
    b.slot = p.slot_index;
    b.number = cue.number;
    b.work = fresh_work();
    insert_pixmap_instance(&b);
    take_cue_words(fx, cue);
    return true;
}

// The instance of an earlier copy playing the same wave on the same grid for P, which `fx` takes
// on (a chase coming round to a cue sent again, a running cue edited).
FxInstance* same_on_grid(EnginePlayback& p, const FxInstance& fx, const Cue& cue, bool releasing_too) {
    for (FxSlot* s = p.fx_active; s; s = s->next) {
        FxInstance* o = s->instance;
        if (o == &fx || !pixel_map_fx_plays(o) || in_cue(&cue, o)) continue;
        if (!releasing_too && has(*o, pixel_map_fx_releasing)) continue;
        if (o->wave->id == fx.wave->id && o->pixel_map->grid == fx.pixel_map->grid &&
            (!releasing_too || o->pixel_map->number == cue.number))
            return o;
    }
    return nullptr;
}

// `to` takes on what `from` played: its fade, size and the renderer's record, on its slot.
void hand_over(EnginePlayback& p, FxInstance& from, FxInstance& to, const Cue& cue) {
    PixelMapInstance &a = *from.pixel_map, &b = *to.pixel_map;
    // Not checked for null: from must be on p's active list, which holds for what same_on_grid
    // returns.
    FxSlot* slot = slot_of(p, &from);
    // The base cycle belongs to the new copy, whose speed may have been edited, so it survives the
    // copying of the old timing.
    const uint32_t base = to.pixel_map_run.base_cycle_ms;
    to.pixel_map_run = from.pixel_map_run;
    to.pixel_map_run.base_cycle_ms = base;
    take_cue_words(to, cue);
    // The old block leaves the list before the new one enters, so one working record is not
    // rendered through two blocks.
    remove_pixmap_instance(&a);
    b.work = a.work;
    a.work = nullptr;
    from.pixel_map_run.flags = 0;
    b.key = fx_instance_key + b.control;
    b.slot = p.slot_index;
    b.number = cue.number;
    insert_pixmap_instance(&b);
    slot->instance = &to;
    slot->cue = cue.number;
    give_back_if_done(from);
}

bool start_or_take_on(EnginePlayback& p, FxInstance& fx, const Cue& cue, bool releasing_too) {
    // A copy has one block: another playback running the same cue leaves it where it plays.
    if (pixel_map_fx_plays(&fx)) return fx.pixel_map->slot == p.slot_index;
    if (!can_start(fx)) return false;
    if (FxInstance* old = same_on_grid(p, fx, cue, releasing_too)) {
        hand_over(p, *old, fx, cue);
        return true;
    }
    return start(p, fx, cue);
}

}  // namespace

// Works from the base cycle each time, so repeated calls do not compound. An fx_rate below 256
// shortens the cycle: 2000 ms at 128 gives 2000 * 128 >> 8 = 1000 ms. The product is 64 bits wide
// because a long cycle times the rate could overflow 32. Pause is applied last and overrides every
// rate.
int update_fx_instance_cycle(const EnginePlayback& p, PixelMapFxTiming& t, const EngineChannel* control) {
    const uint32_t o = options_of(p);
    const uint16_t f = function_of(p);
    uint32_t cycle = t.base_cycle_ms;
    bool rates = true;
    if ((o & so_fader_fx_speed) || f == 2 || f == 4) {
        cycle = rate_scaled(cycle, control);
    } else if (p.fx_rate == 256 || (o & so_masters_leave_level)) {
        rates = false;
    } else {
        cycle = rate_scaled(cycle, control);
    }
    if (rates) {
        if (p.fx_rate != 256 && !(o & so_masters_leave_level)) cycle = uint32_t(uint64_t(cycle) * p.fx_rate >> 8);
        if (o & so_fader_fx_speed) cycle = rate_curve(cycle, p.level_b);
    }
    if (p.flags & pb_fx_paused) cycle = pause_cycle_ms;
    t.cycle_ms = cycle;
    return 1;
}

int start_fx_instance_fade_in(const EnginePlayback& p, PixelMapFxTiming& t, bool fade, const EngineChannel* control) {
    const uint16_t in = p.cue_data ? p.cue_data->fx_in_fade : 0;
    if (fade && p.cue_data && !(p.flags & pb_first_chase_untimed) && in != 0) {
        t.fade_level = 0;
        // Full level is 0x10000. For 100 ticks the step is 655, which reaches 65500 after 100
        // steps and is clamped to full on the 101st. A 16-bit tick count keeps the step at 1 or
        // more.
        t.fade_step = int32_t(0x10000 / in);
    } else {
        t.fade_level = 0x10000;
        t.fade_step = 0;
    }
    return update_fx_instance_cycle(p, t, control);
}

// Sets the size target and the step towards it, where 256 is full size. The size moves at once
// when there is no cue or the matching fade time is zero.
int start_fx_instance_size_fade(const EnginePlayback& p, PixelMapFxTiming& t) {
    const uint32_t o = options_of(p);
    const Cue* cue = p.cue_data;
    int32_t target;
    if (o & so_fader_fx_size) {
        if (p.level_b <= 25) {
            t.size_target = 0;
            if (!cue || cue->fx_out_fade == 0) {
                t.size_scale = 0;
                t.size_step = 0;
                return 1;
            }
            target = 0;
        } else {
            // The fader's first 25 steps are a dead zone; the remaining 230 cover the full range.
            // Level 140 gives 115 * 256 / 230 = 128, and 255 gives 256.
            target = (int32_t(p.level_b) - 25) * 256 / 230;
        }
    } else {
        const uint16_t f = function_of(p);
        target = (f == 3 || f == 4) ? int32_t(p.function_level) : 256;
    }
    target = std::clamp<int32_t>(target, 0, 0xffff);
    t.size_target = uint16_t(target);
    if (!cue) {
        t.size_scale = t.size_target;
        t.size_step = 0;
        return 1;
    }
    // Growing uses the cue's in time and shrinking its out time, whichever way the fader moved.
    const uint16_t ticks = t.size_scale < t.size_target ? cue->fx_in_fade : cue->fx_out_fade;
    if (ticks == 0 || t.size_scale == t.size_target) {
        t.size_scale = t.size_target;
        t.size_step = 0;
        return 1;
    }
    int32_t step = (target - int32_t(t.size_scale)) / int32_t(ticks);
    // Integer division gives 0 when there are more ticks than size units, which would stall the
    // fade. From 0 to 256 in 1000 ticks therefore moves by 1 and arrives after 256 ticks.
    if (step == 0) step = target > t.size_scale ? 1 : -1;
    t.size_step = step;
    return 1;
}

// Returns 1 when there is no time to fade over, so the caller stops the instance at once, and 0
// when a fade has been set up. The step is sized for a fall from full, so an instance at half
// level is gone in about half the ticks.
int start_fx_instance_fade_out(const EnginePlayback& p, PixelMapFxTiming& t) {
    const uint16_t ticks = p.cue_data ? p.cue_data->fx_out_fade : t.own_fade_out;
    if ((p.flags & pb_first_chase_untimed) || ticks == 0) return 1;
    t.fade_step = -int32_t(0x10000 / ticks);
    return 0;
}

bool step_fx_instance_timing(PixelMapFxTiming& t) {
    if (t.size_step != 0) {
        const int32_t s = int32_t(t.size_scale) + t.size_step;
        // The test follows the step's direction, so an overshoot lands on the target: 250 plus a
        // step of 12 ends at 256, not 262.
        const bool reached = t.size_step > 0 ? s >= t.size_target : s <= t.size_target;
        t.size_scale = reached ? t.size_target : uint16_t(s);
        if (reached) t.size_step = 0;
    }
    return true;
}

void step_pixel_map_fx_fades(EnginePlayback& p) {
    for (FxSlot* s = p.fx_active; s;) {
        FxSlot* next = s->next;   // the slot may be freed
        FxInstance* fx = s->instance;
        if (pixel_map_fx_plays(fx)) {
            PixelMapFxTiming& t = fx->pixel_map_run;
            const bool releasing = (t.flags & pixel_map_fx_releasing) != 0;
            if (t.fade_step != 0) {
                // Signed 64-bit arithmetic, so that a falling step can go below zero and be caught
                // instead of wrapping the unsigned level.
                const int64_t level = int64_t(t.fade_level) + t.fade_step;
                if (level >= 0x10000) {
                    t.fade_level = 0x10000, t.fade_step = 0;
                } else if (level <= 0) {
                    t.fade_level = 0, t.fade_step = 0;
                    if (releasing) stop(*fx);
                } else {
                    t.fade_level = uint32_t(level);
                }
            } else if (releasing && t.fade_level == 0) {
                stop(*fx);
            }
        }
        s = next;
    }
}

void free_pixel_fx_slots(EnginePlayback& p) {
    for (FxSlot* s = p.fx_active; s;) {
        FxSlot* next = s->next;
        if (pixel_map_fx_plays(s->instance)) stop(*s->instance);
        s = next;
    }
}

void start_pixel_map_step_fx(EnginePlayback& p, const Cue& cue) {
    if (in_preview(p)) return;
    for_each_pixel_map_fx(cue, [&](FxInstance& fx) {
        // Noted before the call, because start_or_take_on returns early for an FX already playing
        // here without taking the cue's words; the other two paths take them.
        const bool was_playing = pixel_map_fx_plays(&fx);
        if (!start_or_take_on(p, fx, cue, true)) return;
        PixelMapFxTiming& t = fx.pixel_map_run;
        // Clearing the releasing bit revives an FX that was fading out. Its fade level then starts
        // over from zero if the cue has an in time.
        t.flags = uint16_t((t.flags | pixel_map_fx_running | pixel_map_fx_set_here) & ~pixel_map_fx_releasing);
        if (was_playing) take_cue_words(fx, cue);
        start_fx_instance_fade_in(p, t, true, control_of(fx));
        follow_fader(p, fx);
    });
}

void update_pixel_map_cue_fx(EnginePlayback& p, const Cue& cue) {
    if (in_preview(p)) return;
    for_each_pixel_map_fx(cue, [&](FxInstance& fx) {
        // FX of this copy that already play are left alone, so an update does not restart their
        // fades.
        if (pixel_map_fx_plays(&fx) || !can_start(fx)) return;
        FxInstance* old = same_on_grid(p, fx, cue, false);
        if (!old) {
            if (!start(p, fx, cue)) return;
            PixelMapFxTiming& t = fx.pixel_map_run;
            t.flags = pixel_map_fx_running | pixel_map_fx_set_here;
            start_fx_instance_fade_in(p, t, true, control_of(fx));
            follow_fader(p, fx);
            return;
        }
        // The edit left the FX on its grid: it runs on with its fade level, now from the new copy.
        hand_over(p, *old, fx, cue);
        fx.pixel_map_run.flags |= pixel_map_fx_set_here;
        update_fx_instance_cycle(p, fx.pixel_map_run, control_of(fx));
        follow_fader(p, fx);
    });
}

void refresh_pixel_map_fx(const EnginePlayback& p, FxInstance& fx, const Cue& cue) {
    if (!fx.pixel_map) return;
    // A releasing instance keeps the fade-out it was given; the speed below still follows the
    // edit.
    if (!has(fx, pixel_map_fx_releasing)) take_cue_words(fx, cue);
    fx.pixel_map_run.base_cycle_ms = fx.period_ms;
    update_fx_instance_cycle(p, fx.pixel_map_run, control_of(fx));
}

void settle_pixel_map_step_fx(EnginePlayback& p, const Cue* edited) {
    const bool zero_old = (p.step_flags & st_zero_old_fx) != 0;
    for (FxSlot* s = p.fx_active; s;) {
        FxSlot* next = s->next;
        FxInstance* fx = s->instance;
        if (pixel_map_fx_plays(fx)) {
            PixelMapFxTiming& t = fx->pixel_map_run;
            // Must be read before the mark is cleared on the next line. Instances set by this
            // step, and those already on their way out, are not released again.
            const bool earlier = !(t.flags & (pixel_map_fx_set_here | pixel_map_fx_releasing));
            t.flags &= uint16_t(~pixel_map_fx_set_here);
            if (earlier && (zero_old || (edited && fx->pixel_map->number == edited->number))) {
                t.flags |= pixel_map_fx_releasing;
                if (start_fx_instance_fade_out(p, t) == 1) stop(*fx);
            }
        }
        s = next;
    }
}

// Zero ticks does nothing rather than cutting the FX. No slot is freed here, so the walk needs no
// saved next; step_pixel_map_fx_fades stops each instance when its level reaches zero.
void release_pixel_map_fx(EnginePlayback& p, uint16_t ticks) {
    if (ticks == 0) return;
    for (FxSlot* s = p.fx_active; s; s = s->next) {
        FxInstance* fx = s->instance;
        if (!pixel_map_fx_plays(fx) || has(*fx, pixel_map_fx_releasing)) continue;
        fx->pixel_map_run.flags |= pixel_map_fx_releasing;
        fx->pixel_map_run.fade_step = -int32_t(0x10000 / ticks);
    }
}

bool pixel_map_fx_plays(const FxInstance* fx) {
    return fx && fx->pixel_map && (fx->pixel_map_run.flags & pixel_map_fx_running);
}

// True means some FX still plays from the copy, so it stays listed here until give_back_if_done or
// a reset posts its release.
bool hold_pixel_map_cue_copy(const Cue* copy) {
    if (!copy) return false;
    bool playing = false;
    uint32_t k = 0;
    for (const FxInstance* f = copy->fx_list; f && k < copy->fx_count; f = f->next, ++k) {
        if (!pixel_map_fx_plays(f)) continue;
        playing = true;
        // The cue number goes with the copy: the slot no longer keeps the cue running.
        if (FxSlot* s = slot_of(playback_of(*f->pixel_map), f)) s->cue = 0;
    }
    // A copy listed twice would have its release posted twice.
    if (playing && std::find(held_copies.begin(), held_copies.end(), copy) == held_copies.end())
        held_copies.push_back(copy);
    return playing;
}

// The blocks find their playback by slot index, so they must be pointed at p after its list of
// active FX has come from another slot.
void move_pixel_map_fx(EnginePlayback& p) {
    for (FxSlot* s = p.fx_active; s; s = s->next)
        if (pixel_map_fx_plays(s->instance)) s->instance->pixel_map->slot = p.slot_index;
}

void advance_pixel_map_fx() {
    for_each_playing([](FxInstance& fx) {
        EnginePlayback& p = playback_of(*fx.pixel_map);
        PixelMapFxTiming& t = fx.pixel_map_run;
        // The size fade restarts only when a level changes. Restarting it on each call would
        // divide the remaining distance by the full tick count again and stretch the fade.
        if (!(t.flags & pixel_map_fx_releasing) &&
            (p.level_b != t.seen_level_b || p.function_level != t.seen_function_level))
            follow_fader(p, fx);
        update_fx_instance_cycle(p, t, control_of(fx));
        step_fx_instance_timing(t);
    });
}

PixelMapWork* pixel_map_fx_work(const PixelMapInstance& instance) { return instance.fx ? instance.work : nullptr; }

// Fills p and w for one frame. When it returns false, neither has been touched.
bool pixel_map_fx_parameters(const PixelMapInstance& instance, PixelMapParams& p, PixelMapWork& w) {
    const FxInstance* fx = instance.fx;
    if (!pixel_map_fx_plays(fx) || !fx_instance_valid(fx) || instance.grid <= 0) return false;
    const PixelMapFxTiming& t = fx->pixel_map_run;
    const EnginePlayback& pb = playback_of(instance);
    const EngineChannel* control = control_of(instance);
    w.playback_rate = 256;
    w.channel_rate = 256;
    if (control) {
        w.channel_rate = control->fx_rate_scaler;
        if (pb.slot_index <= 208 && pb.stack && !(options_of(pb) & so_masters_leave_level)) w.playback_rate = pb.fx_rate;
    }
    uint64_t level = fx->size;
    // Fade level is full at 0x10000, not 256, so this product also raises the size by 8 bits,
    // which the intensity shift takes off again. Size 255 at full fade gives 65280 and intensity
    // 255; at half fade, 32640 and 127.
    if (t.fade_level != 256) level = level * t.fade_level >> 8;
    if (t.size_scale != 256) level = level * t.size_scale >> 8;
    else if (options_of(pb) & fader_htp_channels) level = level * pb.level_b >> 8;
    if (control) level = level * control->master_size >> 8;
    level = std::min<uint64_t>(level, 65535);
    p = PixelMapParams{};
    p.intensity = uint16_t(level >> 8);
    w.cycle_ms = t.cycle_ms;
    p.grid = uint16_t(instance.grid);
    p.effect = fx->wave->pixel_map_fx;
    p.p2 = uint16_t(fx->options >> 9);
    // The crossfade fills the low six bits and the colour code adds multiples of 64 above them. An
    // xfade of 500 gives 32, and code 14 makes it 160. An xfade of 1000 gives 64, which the mask
    // wraps to 0.
    p.p3 = uint16_t((uint32_t(fx->xfade) * 64 / 1000) & 63);
    const uint16_t colour_code = fx->extra_words[fx_word_mix_code] & 0xF;
    if (fx->options & 0x8) p.p3 += colour_code == 12 ? 192 : colour_code == 14 ? 128 : colour_code == 0 ? 64 : 0;
    // The mode word but the groups bit every pixel-map FX has.
    p.effect_mode = (fx->layout_flags & ~fx_on_groups) == 0 ? 3 : 2;
    p.cell_mode = fx->segments ? fx->segments : 16;
    const uint16_t hue = uint16_t(fx->spread);
    // Zero means no tint. Hue runs in thousandths of the colour circle, so 500 is halfway round,
    // and 1000 wraps to hue 0, which the value 0 cannot ask for.
    if (hue != 0) {
        int rgb[3];
        remote_colour::hsl_to_rgb(double(hue % 1000) / 1000.0, 1.0, 0.5, &rgb[0], &rgb[1], &rgb[2]);
        for (int i = 0; i < 3; ++i) p.tint[i] = uint16_t(rgb[i]);
    }
    // Bits 7 and 8 choose the blend, just below the bits that go into p2. Both 0 and 0x80 end up
    // as 20.
    const uint16_t blend_bits = fx->options & 0x180;
    p.blend = blend_bits == 0x100 ? 1 : blend_bits == 0x180 ? 18 : 20;
    return true;
}

// Null also when the FX plays for another playback, since a copy has one timing record and it
// belongs to the slot in its block.
const PixelMapFxTiming* pixel_map_fx_timing(const EnginePlayback& p, const FxInstance* fx) {
    return pixel_map_fx_plays(fx) && fx->pixel_map->slot == p.slot_index ? &fx->pixel_map_run : nullptr;
}

int live_pixel_map_fx_count() {
    int n = 0;
    for_each_playing([&](FxInstance&) { ++n; });
    return n;
}

void reset_pixel_map_fx() {
    for_each_playing([](FxInstance& fx) {
        remove_pixmap_instance(fx.pixel_map);
        // Records of playing instances belong to their blocks, so they are deleted here; clearing
        // spare_work frees those of stopped ones.
        delete fx.pixel_map->work;
        fx.pixel_map->work = nullptr;
        fx.pixel_map_run.flags = 0;
    });
    for (const Cue* copy : held_copies) post_engine_block_event(ev_free_cue, const_cast<Cue*>(copy));
    held_copies.clear();
    spare_work.clear();
}

}  // namespace engine
