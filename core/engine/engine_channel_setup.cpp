/*
 * Applies patch-side commands to the engine's channel array and keeps the output bytes in step
 * with it. Patch, clear and link changes run through on_both_arrays, which repeats them on the
 * preview channels, and they end in refresh_channel_output or write the byte themselves. Command
 * blocks arrive by pointer and are posted back after use, except the channel pairs and a non-empty
 * camera mask, which the engine keeps until a later command replaces them. Channel numbers count
 * from 1, so channel n owns output byte n - 1.
 */
#include "core/engine/engine_channel_setup.h"

#include <algorithm>
#include <cstring>

#include "core/engine/engine_levels.h"
#include "core/engine/engine_state.h"

namespace engine {

namespace {

// Only the high bytes of the 16-bit limits count: with limits 0x2000 and 0xc0ff, 0x10 becomes 0x20
// and 0xd0 becomes 0xc0. The upper test runs last, so it wins if the limits cross.
uint8_t clamp_to_limits(uint8_t b, const EngineChannel& c) {
    if (b < (c.low_limit() >> 8)) b = uint8_t(c.low_limit() >> 8);
    if (b > (c.high_limit() >> 8)) b = uint8_t(c.high_limit() >> 8);
    return b;
}

bool curve_offsets_apply(const EngineChannel& c) {
    return (c.flags() & ch_curve) && (c.curve == 15 || c.curve == 16) && !(es.settings.visualiser_word & 0x8);
}

}  // namespace

void refresh_channel_output(uint32_t channel) {
    EngineChannel* c = channel_at(channel);
    if (!c) return;
    uint8_t* out = current_output();
    uint8_t& byte = out[channel - 1];
    if (c->flags() == 0) {
        byte = 0;
        return;
    }
    // Without sources the byte is rebuilt from the channel's rest state. A held channel, or one
    // that is neither intensity nor has a home value, keeps its present byte and is merely limited
    // below.
    if (c->source_count() == 0) {
        if (c->flags() & ch_intensity) {
            byte = (c->flags() & ch_inverted) ? 255 : 0;
        } else if (c->home & 0x100) {
            // Home 0x180 gives low byte 0x80, stored as level 0x8000 and source value 0x800000, so
            // both scales agree on where a later fade starts. Inverted, the byte becomes 0x7f.
            uint32_t low_byte = c->home & 0xff;
            c->level() = uint16_t(low_byte << 8);
            c->source(0).value = low_byte << 16;
            if (curve_offsets_apply(*c)) {
                // Here the low limit serves as a signed offset: 0xff00 means -256, which moves
                // 0x8000 to 0x7f00 and gives byte 0x7f. That is why this branch returns before the
                // limits are applied.
                int32_t offset = c->low_limit() > 0x7fff ? int32_t(c->low_limit()) - 0x10000 : int32_t(c->low_limit());
                uint32_t v = uint32_t(int32_t(low_byte << 8) + offset) & 0xffff;
                uint8_t b = uint8_t(v >> 8);
                if (c->flags() & ch_inverted) b = uint8_t(~b);
                byte = (c->flags() & ch_output_zero) ? 0 : b;
                return;
            }
            byte = (c->flags() & ch_inverted) ? uint8_t(~low_byte) : uint8_t(low_byte);
        }
    }
    if (c->flags() & ch_output_zero) {
        byte = 0;
        return;
    }
    byte = clamp_to_limits(byte, *c);
}

namespace {

// One patch record into the current channel array; the live pass also claims pixel-map instances,
// which keep their own preview copies.
void patch_channel(const ChannelPatchRecord& r, bool live) {
    EngineChannel* c = channel_at(r.channel);
    if (!c) return;
    uint32_t old_flags = c->flags();
    c->flags() = r.flags;
    c->low_limit() = r.low_limit;
    c->high_limit() = r.high_limit;
    c->home = r.home;
    c->link_channel = r.link_channel;
    c->curve = r.curve;
    c->axis_channel = r.axis_channel;
    c->fine_channel = r.fine_channel;
    c->dark_channel = r.intensity_channel;
    c->attribute = r.attribute;
    c->head_offset = r.head_offset;
    refresh_link_state(*c);
    if (r.flags & ch_follows) c->flags2() |= f2_following;
    if ((r.flags & ch_intensity_as_ltp) && (r.flags & ch_intensity)) {
        // An intensity channel treated as LTP loses its intensity flag, so it would have no rest
        // value; home 0x1ff marks one as present with value 255.
        c->flags() = (r.flags & ~ch_intensity) | ch_ltp;
        c->home = 0x1ff;
    } else if (old_flags == 0 && !(r.home & 0x100) && c->source_count() == 0 && (r.flags & ch_inverted)) {
        // A newly patched inverted channel without home or source starts at 255.
        // refresh_channel_output would otherwise keep the 0 of the unpatched channel, as it has no
        // rest value to compute for non-intensity channels.
        current_output()[r.channel - 1] = 255;
    }
    refresh_channel_output(r.channel);
    if (live && (c->flags() & (ch_pixmap_a | ch_pixmap_b))) claim_pixmap_instance(r.channel);
}

void clear_channel(uint32_t channel, bool live) {
    EngineChannel* c = channel_at(channel);
    if (!c) return;
    // The pixel-map claim is released first, because the test needs the flags that are cleared
    // next.
    if (live && (c->flags() & (ch_pixmap_a | ch_pixmap_b))) release_pixmap_instance(channel);
    c->flags() = 0;
    c->link_channel = 0;
    c->low_limit() = c->high_limit() = 0;
    c->partner_channel = 0;
    c->axis_channel = 0;
    c->home = 0;
    c->fine_channel = 0;
    c->dark_channel = 0;
    c->curve = 0;
    c->level() = 0;
    if (c->source_count()) {
        c->flags2() |= f2_unheld;
        set_channel_fx_owner(*c, nullptr);
        c->winner = 0;
        c->source_count() = 0;
    }
    refresh_link_state(*c);
    current_output()[channel - 1] = 0;
}

// The preview channels follow the live patch, so the preview programmer lights what is patched.
template <class Change>
void on_both_arrays(Change change) {
    // The change runs on the current array, then once more with es.current pointed at the preview
    // array, since the helpers reach channels through that pointer. It must be set back before
    // returning. If the current array is not the live one, the second pass is skipped.
    change(true);
    if (!es.preview_channels || es.current != es.live_channels) return;
    es.current = es.preview_channels;
    change(false);
    es.current = es.live_channels;
}

}  // namespace

void apply_channel_patch(const EngineCommand& cmd) {
    uint32_t count = cmd.args[0];
    ChannelPatchRecord* records = get_pointer<ChannelPatchRecord>(cmd, 1);
    if (!records) return;
    on_both_arrays([&](bool live) {
        for (uint32_t i = 0; i < count; ++i) patch_channel(records[i], live);
    });
    post_engine_free(records);
}

void apply_channel_clear(const EngineCommand& cmd) {
    uint32_t count = cmd.args[0];
    uint32_t* list = get_pointer<uint32_t>(cmd, 1);
    if (!list) return;
    on_both_arrays([&](bool live) {
        for (uint32_t i = 0; i < count; ++i) clear_channel(list[i], live);
    });
    post_engine_free(list);
}

void rebuild_channel_index() {
    std::memset(es.universe_used, 0, sizeof es.universe_used);
    es.linked_count = 0;
    for (uint32_t n = 1; n <= es.channel_count; ++n) {
        const EngineChannel& c = es.current[n];
        // Channels forced to zero output stay out of the linked list but still mark their universe
        // as used. Channel universe_size + 1 falls in index 1.
        if ((c.link_channel || c.axis_channel) && !(c.flags() & ch_output_zero)) es.linked_channels[es.linked_count++] = n;
        if (c.link_channel || c.axis_channel || c.flags()) es.universe_used[(n - 1) / universe_size] = 1;
    }
}

void apply_input_watch(const EngineCommand& cmd) {
    uint32_t watch = low16(cmd.args[0]);
    uint32_t count = cmd.args[1];
    uint32_t start = cmd.args[2];
    uint16_t threshold = low16(cmd.args[3]);
    uint16_t spare = high16(cmd.args[3]);
    if (watch >= uint32_t(input_watch_count) || count > uint32_t(input_watch_pairs)) return;
    // A watch keeps its pairs from 24 × watch; it may neither run past the area nor share pairs
    // with another watch, and its channels must lie inside the frame.
    uint32_t first_pair = watch * 24;
    if (first_pair + count > uint32_t(input_watch_pairs)) return;
    if (count && (start < 1 || start + count - 1 > es.channel_count)) return;
    for (uint32_t other = 0; other < uint32_t(input_watch_count); ++other) {
        if (other == watch || es.watches[other].count == 0 || count == 0) continue;
        uint32_t a = other * 24, b = a + es.watches[other].count;
        // Two half-open ranges overlap when each starts before the other ends. Watch 1 with 30
        // pairs covers 24 to 53, so it is refused while watch 2, which starts at 48, has a count.
        if (first_pair < b && a < first_pair + count) return;
    }
    InputWatch& w = es.watches[watch];
    w.count = uint16_t(count);
    w.first_channel = uint16_t(std::min<uint32_t>(start, 0xffff));
    w.threshold = threshold;
    w.spare = spare;
    w.armed = 1;
}

void apply_curve(const EngineCommand& cmd, bool dimmer) {
    uint32_t number = low16(cmd.args[0]);
    CurveCopy* copy = get_pointer<CurveCopy>(cmd, 1);
    uint32_t limit = dimmer ? dimmer_curve_count : shape_count;
    if (copy && number < limit) {
        uint16_t* table = dimmer ? es.dimmer_curves[number] : es.shapes[number];
        uint32_t points = std::min<uint32_t>(copy->point_count, 256);
        for (uint32_t i = 0; i < 256; ++i) {
            // Points past the supplied count become 0xffff. Dimmer curves are stored in order and
            // shapes back to front: a shape with 200 points fills entries 255 down to 56, leaving
            // 0xffff in 55 to 0.
            uint16_t v = i < points ? copy->points[i] : 0xffff;
            table[dimmer ? i : 255 - i] = v;
        }
        (dimmer ? es.dimmer_curve_present : es.shape_present)[number] = 1;
    }
    // The copy goes back even when the curve number was out of range and nothing was stored.
    post_engine_free(copy);
}

void remove_curve(const EngineCommand& cmd, bool dimmer) {
    uint32_t number = low16(cmd.args[0]);
    uint32_t limit = dimmer ? dimmer_curve_count : shape_count;
    if (number >= limit) return;
    uint16_t* present = dimmer ? es.dimmer_curve_present : es.shape_present;
    if (!present[number]) return;
    std::memset(dimmer ? es.dimmer_curves[number] : es.shapes[number], 0, 256 * sizeof(uint16_t));
    present[number] = 0;
}

void apply_release_channels(const EngineCommand& cmd) {
    uint32_t first = cmd.args[0], count = cmd.args[1], options = cmd.args[2];
    if (first < 1) first = 1;
    // The sum is made in 64 bits so a large count cannot wrap; 0xffffffff means up to the last
    // channel.
    uint64_t last = count == 0xffffffffu ? es.channel_count : uint64_t(first) + count;
    if (last > es.channel_count) last = es.channel_count;
    uint8_t* out = current_output();
    for (uint64_t n = first; n <= last; ++n) {
        EngineChannel& c = es.current[n];
        if (options & 1) {
            refresh_channel_output(uint32_t(n));
            continue;
        }
        if (c.flags() == 0) {
            out[n - 1] = 0;
        } else if ((c.flags() & ch_ltp) && c.source_count() == 0) {
            // An unheld LTP channel drops to level 0 and shows what its curve makes of 0, then
            // inversion and limits follow in 16 bits. A first curve entry of 0x0400 under a low
            // limit of 0x1000 gives byte 0x10. Held and non-LTP channels keep their byte.
            c.level() = 0;
            uint32_t v = 0;
            bool curve = c.flags() & ch_curve;
            if (curve && c.curve < dimmer_curve_count && c.curve != 14 && c.curve != 15 && c.curve != 16)
                v = es.dimmer_curves[c.curve][0];
            else if (curve_offsets_apply(c))
                v = c.low_limit();
            if (c.flags() & ch_inverted) v = 0xffff - v;
            v = std::min<uint32_t>(std::max<uint32_t>(v, c.low_limit()), c.high_limit());
            out[n - 1] = uint8_t(v >> 8);
        }
    }
}

void apply_channel_test_level(const EngineCommand& cmd) {
    uint32_t channel = cmd.args[0];
    // The byte goes straight to the output past limits and curve, and lasts until something else
    // writes it.
    if (channel >= 1 && channel <= es.channel_count) current_output()[channel - 1] = uint8_t(low16(cmd.args[1]) & 0xff);
}

static void drop_link(uint32_t n) {
    EngineChannel& c = es.current[n];
    // Links that came with the patch lack this flag and are left as they are.
    if (!(c.flags() & ch_extra_link)) return;
    c.flags() &= ~ch_extra_link;
    c.link_channel = 0;
    refresh_link_state(c);
    refresh_channel_output(n);
}

void apply_channel_links(const EngineCommand& cmd) {
    uint32_t count = cmd.args[0];
    ChannelPair* pairs = get_pointer<ChannelPair>(cmd, 1);
    on_both_arrays([&](bool) {
        // The pairs are walked in step with the channel numbers, so they must ascend; a duplicate
        // or smaller number is skipped. Pairs for 3 and 7 drop extra links on 1 and 2, link 3,
        // drop 4 to 6, link 7 and drop the rest. An empty list drops every extra link.
        uint32_t walk = 1;
        for (uint32_t i = 0; pairs && i < count; ++i) {
            uint32_t ch = pairs[i].channel, link = pairs[i].value;
            if (!channel_at(ch) || !channel_at(link) || ch < walk) continue;
            for (uint32_t n = walk; n < ch; ++n) drop_link(n);
            EngineChannel& c = es.current[ch];
            // A cleared channel has both limits at 0, which would hold a link on it at zero, so
            // the full range is opened first.
            if (c.flags() == 0) {
                c.low_limit() = 0;
                c.high_limit() = 0xffff;
            }
            c.flags() |= ch_extra_link;
            c.link_channel = link;
            refresh_link_state(c);
            walk = ch + 1;
        }
        for (uint32_t n = walk; n <= es.channel_count; ++n) drop_link(n);
    });
    post_engine_free(pairs);
    rebuild_channel_index();
}

void store_channel_pairs(const EngineCommand& cmd) {
    // The engine keeps this block, so the one it replaces goes back first. An empty list is stored
    // as null, yet still sets pairs_pending so that old partners get cleared.
    if (es.channel_pairs) post_engine_free(es.channel_pairs);
    es.channel_pair_count = cmd.args[0];
    es.channel_pairs = get_pointer<ChannelPair>(cmd, 2);
    if (es.channel_pair_count == 0 || !es.channel_pairs) {
        post_engine_free(es.channel_pairs);
        es.channel_pairs = nullptr;
        es.channel_pair_count = 0;
    }
    es.pairs_pending = true;
}

void apply_channel_pairs() {
    // Partners are wiped before the new pairs are set, so a channel missing from the new list does
    // not keep its old one. A pair sets the partner on its first channel, not on both.
    for (uint32_t n = 0; n <= es.channel_count; ++n) {
        EngineChannel& c = es.current[n];
        if (!c.partner_channel) continue;
        c.partner_channel = 0;
        refresh_link_state(c);
    }
    for (uint32_t i = 0; i < es.channel_pair_count && es.channel_pairs; ++i) {
        uint32_t c = es.channel_pairs[i].channel, p = es.channel_pairs[i].value;
        if (!channel_at(c) || !channel_at(p)) continue;
        es.current[c].partner_channel = p;
        refresh_link_state(es.current[c]);
    }
}

void apply_camera_mask_command(const EngineCommand& cmd) {
    // Layout: spare, channel count, four camera words, mask pointer.
    uint32_t count = std::min<uint32_t>(cmd.args[1], es.channel_count);
    uint8_t* mask = get_pointer<uint8_t>(cmd, 6);
    if (!mask) count = 0;
    uint8_t* old = es.engine_channel_buffers.camera_mask;
    if (old) {
        // Channels that leave the mask get their output byte recomputed. The bound covers a
        // channel count that has become smaller than the old mask.
        uint32_t old_count = std::min(es.engine_channel_buffers.camera_mask_length, es.channel_count);
        for (uint32_t j = 0; j < old_count; ++j)
            if (old[j] && !(j < count && mask[j])) refresh_channel_output(j + 1);
        post_engine_free(old);
    }
    for (uint32_t j = 0; j < count; ++j) {
        bool was = old && j < es.engine_channel_buffers.camera_mask_length && old[j];
        if (mask[j] && !was) es.engine_channel_buffers.camera_values[j] = es.engine_channel_buffers.output[j];
    }
    es.engine_channel_buffers.camera_mask = count ? mask : nullptr;
    if (mask && !count) post_engine_free(mask);
    for (int k = 0; k < 4; ++k) es.engine_channel_buffers.camera_addresses[k] = cmd.args[2 + k];
    es.engine_channel_buffers.camera_mask_length = count;
    std::memset(es.camera_block_flags, 0, sizeof es.camera_block_flags);
    // One flag stands for 32 channels, so mask index 40 sets block 1.
    for (uint32_t j = 0; j < count; ++j)
        if (mask[j]) es.camera_block_flags[j / 32] = 1;
}

void apply_sync_universes(const EngineCommand& cmd) {
    es.sync_peer = cmd.args[1];
    // Universe 40 is read from bit 8 of args[3]; bits for universes past universe_count are
    // ignored.
    for (uint32_t u = 0; u < es.universe_count; ++u) es.sync_universe[u] = (cmd.args[2 + u / 32] >> (u % 32)) & 1;
}

}  // namespace engine
