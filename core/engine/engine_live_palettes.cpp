/*
 * Converts LTP channel levels between plain form and the offset form of live palettes. The palette
 * list says whether a reference is live, the tracking input supplies the tracked position, and
 * f2_live_offset on the channel records which form its level is in. apply_live_palette enters the
 * offset form and hands the way back to leave_live_offset.
 */
#include "core/engine/engine_live_palettes.h"

#include <algorithm>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_state.h"

namespace engine {

uint16_t live_palette_flags(uint16_t reference) {
    if (!reference || !es.palette_list) return 0;
    // A cue entry's reference and a palette's id differ at most in the reference bit 15.
    for (uint32_t i = 0; i < es.palette_count; ++i)
        if (((es.palette_list[2 * i] ^ reference) & 0x7fff) == 0) return es.palette_list[2 * i + 1];
    return 0;
}

int channel_tracker_index(const EngineChannel& c) {
    const uint16_t flags = live_palette_flags(c.palette_ref);
    return (flags & live_palette_flag) ? (flags >> 12) & 0xf : -1;
}

uint32_t tracking_input_value(uint32_t n) {
    if (n < 1 || n > es.channel_count || !es.engine_channel_buffers.dmx_input) return 0;
    const EngineChannel& c = es.live_channels[n];
    // Channels count from 1, the input frame from 0. Coarse byte 0x50 with fine byte 0x80 gives
    // 0x508000.
    uint32_t v = uint32_t(es.engine_channel_buffers.dmx_input[n - 1]) << 16;
    if ((c.flags() & ch_16bit) && c.fine_channel >= 1 && c.fine_channel <= es.channel_count)
        v |= uint32_t(es.engine_channel_buffers.dmx_input[c.fine_channel - 1]) << 8;
    return v;
}

uint32_t live_offset_centre(const EngineChannel& c) { return (c.flags() & ch_level_not_stored) ? 0 : 0x800000; }

uint32_t tracking_input_of(uint32_t n, uint16_t) { return tracking_input_value(n); }

uint32_t apply_live_palette(EngineChannel& c, uint32_t n, uint32_t start) {
    if (!(c.flags() & ch_ltp)) return start;
    const uint16_t flags = live_palette_flags(c.palette_ref);
    const int64_t input = tracking_input_value(n);
    int64_t v = int64_t(start) << 8;
    if (flags & live_palette_flag) {
        const int64_t live = engine_hooks().tracked_channel_value(n, flags);
        // From plain level 100 with the tracker at 80: 0x640000 - 0x500000 + 0x800000 = 0x940000,
        // an offset of +20 about 128.
        v = ((c.flags2() & f2_live_offset) ? input : v) - live + live_offset_centre(c);
        c.flags2() |= f2_live_offset;
    } else if (c.flags2() & f2_live_offset) {
        // Leaving the live palette: the level the channel shows now, in plain terms.
        return leave_live_offset(c, n, uint32_t(v)) >> 8;
    } else {
        return start;
    }
    return uint32_t(std::clamp<int64_t>(v, 0, 0xffffff) >> 8);
}

uint32_t leave_live_offset(EngineChannel& c, uint32_t n, uint32_t v) {
    if (!(c.flags() & ch_ltp) || !(c.flags2() & f2_live_offset)) return v;
    // Cleared with the conversion, so a second call returns v unchanged instead of adding the
    // input twice.
    c.flags2() &= uint16_t(~f2_live_offset);
    const int64_t plain = int64_t(v) + tracking_input_value(n) - live_offset_centre(c);
    return uint32_t(std::clamp<int64_t>(plain, 0, 0xffffff));
}

}  // namespace engine
