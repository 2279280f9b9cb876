#include "core/engine/pixel_map_fx.h"

#include <algorithm>

#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_shapes.h"
#include "core/engine/pixel_map_work.h"
#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"

namespace engine {
namespace {

constexpr uint16_t wave_is_pixel_map = 0x2;   // FxWave::flags2
constexpr uint32_t fader_htp_channels = 0x10;
constexpr uint16_t automatic_grid_base = 100;
constexpr uint32_t pause_cycle_ms = 0x1000000;

// One FX-driven instance. It keeps the words it needs from its FX instance, so that it can fade
// out after the cue copy that carried the FX is gone.
struct FxRecord {
    PixelMapInstance instance{};   // on the render list while live
    EnginePlayback* playback = nullptr;
    const FxInstance* fx = nullptr;   // null once its cue copy went
    uint16_t wave = 0, effect = 0, options = 0, size = 0, grid = 0;
    // What the operator gave the FX: the hue (its spread), colour code (its colour-mix code), rate
    // (its crossfade), mode (its mode word but the groups bit every pixel-map FX has) and cell
    // mode (its segments).
    uint16_t hue = 0, colour_code = 0, rate = 0, mode = 0, cell_mode = 0;
    uint32_t control = 0;   // the first channel of the FX's first head, 0 when it has none
    PixelMapFxTiming timing;
    uint16_t cue = 0;   // the cue that carried the FX
    bool live = false, fading_out = false;
    bool set_here = false;   // started or taken on by the step (or edit) being settled
    uint16_t level_b = 0, function_level = 0;   // as the size fade last saw them
    PixelMapWork work;
};

FxRecord records[pixel_map_fx_capacity];

uint32_t options_of(const EnginePlayback& p) { return p.stack ? p.stack->options.option_a : 0; }
uint16_t function_of(const EnginePlayback& p) { return p.stack ? p.stack->options.function_code : 0; }

uint32_t rate_scaled(uint32_t cycle, const EngineChannel* control) {
    return control && control->fx_rate_scaler != 256 ? rate_curve(cycle, control->fx_rate_scaler) : cycle;
}

bool is_pixel_map_fx(const FxInstance* fx) {
    return fx_instance_valid(fx) && (fx->wave->flags2 & wave_is_pixel_map);
}

bool cue_runs(const Cue* cue, const FxInstance* fx) {
    if (!cue || !fx) return false;
    uint32_t k = 0;
    for (const FxInstance* f = cue->fx_list; f && k < cue->fx_count; f = f->next, ++k)
        if (f == fx) return true;
    return false;
}

// The automatic grid of the FX's first group; 0 when its first member is no group.
uint16_t grid_of(const FxInstance& fx) {
    if (!(fx.layout_flags & fx_on_groups) || fx.channel_count == 0 || !fx.channels) return 0;
    const uint32_t group = fx.channels[0].channel;
    return group >= 1 && group <= engine_group_count ? uint16_t(automatic_grid_base + group) : 0;
}

// The first channel of the FX's first head: FX-driven instances render in that order.
uint32_t first_head_channel(const FxInstance& fx) {
    uint32_t cursor = 0;
    const uint32_t ch = fx_row_channel(fx, 0, cursor);
    const EngineChannel* c = channel_at(ch);
    return c && ch > c->head_offset ? ch - c->head_offset : ch;
}

constexpr uint16_t fade_out_from_cue = 0x20;   // FxInstance::options

void take_words(FxRecord& r, const FxInstance& fx, const Cue& cue) {
    r.fx = &fx;
    r.cue = cue.number;
    r.wave = fx.wave->id;
    r.effect = fx.wave->pixel_map_fx;
    r.options = fx.options;
    r.size = fx.size;
    r.grid = grid_of(fx);
    r.hue = uint16_t(fx.spread);
    r.colour_code = fx.extra_words[1] & 0xF;
    r.rate = fx.xfade;
    r.mode = fx.layout_flags & ~fx_on_groups;
    r.cell_mode = fx.segments;
    r.control = first_head_channel(fx);
    r.timing.base_cycle_ms = fx.period_ms;
    // Its own fade-out counts once the playback has no cue; one that fades out by the cue's
    // times keeps the carrying cue's.
    r.timing.own_fade_out = (fx.options & fade_out_from_cue) ? cue.fx_out_fade : fx.fade_out;
}

void follow_fader(FxRecord& r) {
    start_fx_instance_size_fade(*r.playback, r.timing);
    r.level_b = r.playback->level_b;
    r.function_level = r.playback->function_level;
}

void drop(FxRecord& r) {
    remove_pixmap_instance(&r.instance);
    r.live = false;
    r.fx = nullptr;
    r.playback = nullptr;
}

FxRecord* start_record(EnginePlayback& p, const FxInstance& fx, const Cue& cue) {
    FxRecord* r = std::find_if(std::begin(records), std::end(records), [](const FxRecord& x) { return !x.live; });
    if (r == std::end(records)) {
        log_engine_event(fx_event_no_pixel_map_slot, p.slot_index, fx.wave->id);
        return nullptr;
    }
    const bool kept_buffers = !r->work.a_pixels.empty();
    std::vector<uint32_t> a = std::move(r->work.a_pixels), b = std::move(r->work.b_pixels);
    r->work = PixelMapWork{};
    if (kept_buffers) {
        // The buffers are sized for the universes; the next render sizes them again when needed.
        r->work.a_pixels = std::move(a), r->work.b_pixels = std::move(b);
        r->work.a.pixels = r->work.a_pixels.data(), r->work.b.pixels = r->work.b_pixels.data();
    }
    r->timing = PixelMapFxTiming{};
    r->playback = &p;
    take_words(*r, fx, cue);
    r->live = true;
    r->fading_out = false;
    r->instance = PixelMapInstance{};
    r->instance.key = fx_instance_key + first_head_channel(fx);
    r->instance.number = 0;
    insert_pixmap_instance(&r->instance);
    return r;
}

FxRecord* record_of(const PixelMapInstance& instance) {
    for (FxRecord& r : records)
        if (&r.instance == &instance) return &r;
    return nullptr;
}

const EngineChannel* control_of(const FxRecord& r) { return r.control ? channel_at(r.control) : nullptr; }

// The preview programmer computes into the preview array, which FX-driven maps never write.
bool in_preview(const EnginePlayback& p) { return p.slot_index == slot_preview_programmer; }

template <typename F>
void for_each_pixel_map_fx(const Cue& cue, F f) {
    uint32_t k = 0;
    for (const FxInstance* fx = cue.fx_list; fx && k < cue.fx_count; fx = fx->next, ++k)
        if (is_pixel_map_fx(fx)) f(*fx);
}

}  // namespace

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
        t.fade_step = int32_t(0x10000 / in);
    } else {
        t.fade_level = 0x10000;
        t.fade_step = 0;
    }
    return update_fx_instance_cycle(p, t, control);
}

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
    const uint16_t ticks = t.size_scale < t.size_target ? cue->fx_in_fade : cue->fx_out_fade;
    if (ticks == 0 || t.size_scale == t.size_target) {
        t.size_scale = t.size_target;
        t.size_step = 0;
        return 1;
    }
    int32_t step = (target - int32_t(t.size_scale)) / int32_t(ticks);
    if (step == 0) step = target > t.size_scale ? 1 : -1;
    t.size_step = step;
    return 1;
}

int start_fx_instance_fade_out(const EnginePlayback& p, PixelMapFxTiming& t) {
    const uint16_t ticks = p.cue_data ? p.cue_data->fx_out_fade : t.own_fade_out;
    if ((p.flags & pb_first_chase_untimed) || ticks == 0) return 1;
    t.fade_step = -int32_t(0x10000 / ticks);
    return 0;
}

bool step_fx_instance_timing(PixelMapFxTiming& t) {
    if (t.fade_step != 0) {
        const int64_t level = int64_t(t.fade_level) + t.fade_step;
        if (level >= 0x10000) {
            t.fade_level = 0x10000, t.fade_step = 0;
        } else if (level <= 0) {
            t.fade_level = 0, t.fade_step = 0;
            return false;
        } else {
            t.fade_level = uint32_t(level);
        }
    }
    if (t.size_step != 0) {
        const int32_t s = int32_t(t.size_scale) + t.size_step;
        const bool reached = t.size_step > 0 ? s >= t.size_target : s <= t.size_target;
        t.size_scale = reached ? t.size_target : uint16_t(s);
        if (reached) t.size_step = 0;
    }
    return true;
}

void start_pixel_map_step_fx(EnginePlayback& p, const Cue& cue) {
    if (in_preview(p)) return;
    for_each_pixel_map_fx(cue, [&](const FxInstance& fx) {
        // The same FX of the same cue again (a chase coming round, its copy perhaps gone and
        // sent again) takes its instance back rather than starting a second one on the grid.
        const uint16_t grid = grid_of(fx);
        FxRecord* r = std::find_if(std::begin(records), std::end(records), [&](const FxRecord& x) {
            return x.live && x.playback == &p &&
                   (x.fx == &fx || (x.cue == cue.number && x.wave == fx.wave->id && x.grid == grid && !cue_runs(&cue, x.fx)));
        });
        if (r == std::end(records)) r = start_record(p, fx, cue);
        else if (r->fx != &fx) take_words(*r, fx, cue);
        if (!r) return;
        r->fading_out = false;
        r->set_here = true;
        start_fx_instance_fade_in(p, r->timing, true, control_of(*r));
        follow_fader(*r);
    });
}

void update_pixel_map_cue_fx(EnginePlayback& p, const Cue& cue) {
    if (in_preview(p)) return;
    for_each_pixel_map_fx(cue, [&](const FxInstance& fx) {
        const uint16_t grid = grid_of(fx);
        FxRecord* r = std::find_if(std::begin(records), std::end(records), [&](const FxRecord& x) {
            return x.live && !x.fading_out && x.playback == &p && x.wave == fx.wave->id && x.grid == grid &&
                   !cue_runs(&cue, x.fx);
        });
        if (r == std::end(records)) return start_pixel_map_step_fx(p, cue);
        // The edit left the FX on its grid: it runs on with its fade level, now from the new copy.
        take_words(*r, fx, cue);
        r->set_here = true;
        update_fx_instance_cycle(p, r->timing, control_of(*r));
        follow_fader(*r);
    });
}

void refresh_pixel_map_fx(const FxInstance& fx) {
    if (!is_pixel_map_fx(&fx)) return;
    for (FxRecord& r : records) {
        if (!r.live || r.fx != &fx || r.fading_out) continue;
        EnginePlayback& p = *r.playback;
        if (p.cue_data) take_words(r, fx, *p.cue_data);
        r.timing.base_cycle_ms = fx.period_ms;
        update_fx_instance_cycle(p, r.timing, control_of(r));
    }
}

void settle_pixel_map_step_fx(EnginePlayback& p, const Cue* edited) {
    const bool zero_old = (p.step_flags & st_zero_old_fx) != 0;
    for (FxRecord& r : records) {
        if (!r.live || r.playback != &p) continue;
        const bool earlier = !r.set_here && !r.fading_out;
        r.set_here = false;
        if (!earlier || !(zero_old || (edited && r.cue == edited->number))) continue;
        r.fading_out = true;
        if (start_fx_instance_fade_out(p, r.timing) == 1) drop(r);
    }
}

void release_pixel_map_fx(EnginePlayback& p, uint16_t ticks) {
    if (ticks == 0) return;
    for (FxRecord& r : records) {
        if (!r.live || r.playback != &p || r.fading_out) continue;
        r.fading_out = true;
        r.timing.fade_step = -int32_t(0x10000 / ticks);
    }
}

void detach_pixel_map_cue_fx(const Cue* copy) {
    for (FxRecord& r : records)
        if (r.live && cue_runs(copy, r.fx)) r.fx = nullptr;
}

void advance_pixel_map_fx() {
    for (FxRecord& r : records) {
        if (!r.live) continue;
        EnginePlayback& p = *r.playback;
        if (!r.fading_out && !(p.flags & pb_active)) {
            r.fading_out = true;
            if (start_fx_instance_fade_out(p, r.timing) == 1) {
                drop(r);
                continue;
            }
        }
        if (!r.fading_out && (p.level_b != r.level_b || p.function_level != r.function_level)) follow_fader(r);
        update_fx_instance_cycle(p, r.timing, control_of(r));
        if (!step_fx_instance_timing(r.timing) && r.fading_out) drop(r);
    }
}

PixelMapWork* pixel_map_fx_work(const PixelMapInstance& instance) {
    FxRecord* r = record_of(instance);
    return r ? &r->work : nullptr;
}

bool pixel_map_fx_parameters(const PixelMapInstance& instance, PixelMapParams& p, PixelMapWork& w) {
    const FxRecord* r = record_of(instance);
    if (!r || !r->live || r->grid == 0) return false;
    const EnginePlayback& pb = *r->playback;
    const EngineChannel* control = control_of(*r);
    w.playback_rate = 256;
    w.channel_rate = 256;
    if (control) {
        w.channel_rate = control->fx_rate_scaler;
        if (pb.slot_index <= 208 && pb.stack && !(options_of(pb) & so_masters_leave_level)) w.playback_rate = pb.fx_rate;
    }
    uint64_t level = r->size;
    if (r->timing.fade_level != 256) level = level * r->timing.fade_level >> 8;
    if (r->timing.size_scale != 256) level = level * r->timing.size_scale >> 8;
    else if (options_of(pb) & fader_htp_channels) level = level * pb.level_b >> 8;
    if (control) level = level * control->master_size >> 8;
    level = std::min<uint64_t>(level, 65535);
    p = PixelMapParams{};
    p.intensity = uint16_t(level >> 8);
    w.cycle_ms = r->timing.cycle_ms;
    p.grid = r->grid;
    p.effect = r->effect;
    p.p2 = uint16_t(r->options >> 9);
    p.p3 = uint16_t((uint32_t(r->rate) * 64 / 1000) & 63);
    if (r->options & 0x8) p.p3 += r->colour_code == 12 ? 192 : r->colour_code == 14 ? 128 : r->colour_code == 0 ? 64 : 0;
    p.effect_mode = r->mode == 0 ? 3 : 2;
    p.cell_mode = r->cell_mode ? r->cell_mode : 16;
    if (r->hue != 0) hsl_to_rgb(double(r->hue % 1000) / 1000.0, 1.0, 0.5, p.tint);
    const uint16_t blend_bits = r->options & 0x180;
    p.blend = blend_bits == 0x100 ? 1 : blend_bits == 0x180 ? 18 : 20;
    return true;
}

const PixelMapFxTiming* pixel_map_fx_timing(const EnginePlayback& p, const FxInstance* fx) {
    for (const FxRecord& r : records)
        if (r.live && r.playback == &p && r.fx == fx) return &r.timing;
    return nullptr;
}

int live_pixel_map_fx_count() {
    return int(std::count_if(std::begin(records), std::end(records), [](const FxRecord& r) { return r.live; }));
}

void reset_pixel_map_fx() {
    for (FxRecord& r : records) {
        if (r.live) remove_pixmap_instance(&r.instance);
        r = FxRecord{};
    }
}

}  // namespace engine
