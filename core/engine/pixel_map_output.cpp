/*
 * Blends the rendered layers of pixel-map instances into one accumulator per channel and hands the
 * results to the channel records at the end of a pass. Cells reach the shared table pass_values
 * one by one through blend_into, through a loop compiled for one blend mode, or as a run of
 * consecutive channels blended in its own block and copied in when it ends. A stamp with
 * pass_number tells current entries from old ones, and pass_written lists the channels that
 * finish_pixel_map_pass has to deliver. Work done in parts needs prepare_pixel_map_parts before it
 * and add_pixel_map_written after it.
 */
#include "core/engine/pixel_map_output.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/engine/engine_levels.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_work.h"

namespace engine {

namespace {

// The accumulators of one pass, packed beside the channel records: each instance's writes stay in
// this small table, and every written channel's record is touched once when the pass ends.
struct PassValue {
    // An entry whose stamp differs from pass_number is stale, whatever it holds, so the table is
    // not cleared between passes. 0 means never written, as pass_number is never 0 during a pass.
    uint32_t pass;       // the pass that last wrote here
    uint16_t acc, grid;
    uint16_t mix;        // flags2 0x10 / 0x20 of the additive modes
};
// Indexed by channel number, with entry 0 unused.
std::vector<PassValue> pass_values;
std::vector<uint32_t> pass_written;   // channels written this pass, in first-write order
uint32_t pass_number = 1;

// The level computation consumes every accumulator a pass wrote (the pass puts the channel on the
// active list), so each pass starts from empty accumulators without reading the records.
void first_write(uint32_t channel, PassValue& v, std::vector<uint32_t>& written = pass_written) {
    v.pass = pass_number;
    v.acc = 0;
    v.grid = 0;
    v.mix = 0;
    written.push_back(channel);
}

// The channel's entry for this pass, or null for a channel out of range. Merely asking for it
// counts as a write: a stale entry is emptied and the channel is listed for the end of the pass.
inline PassValue* pass_value(uint32_t channel) {
    // Channel 0 wraps to the largest value, so one comparison rejects both 0 and numbers above the
    // count.
    if (channel - 1 >= es.channel_count) return nullptr;
    // Grows to the full universe capacity at once, so that later channels do not move the table
    // while an entry is held.
    if (pass_values.size() <= channel) pass_values.resize(size_t(es.universe_capacity) * universe_size + 1, PassValue{});
    PassValue& v = pass_values[channel];
    if (v.pass != pass_number) first_write(channel, v);
    return &v;
}

}  // namespace

namespace {

constexpr uint16_t attr_intensity = 0, attr_col1 = 6, attr_col2 = 7, attr_white = 19, attr_amber = 27;
constexpr uint16_t attr_mix[3] = {16, 17, 18};

// These test the sampled pixel, with blue in bits 16-23; the layer words unpacked further down
// carry red there. The limits of 16 and 240 let nearly pure colours count as the key.
bool is_green(uint32_t p) { return (p & 0xff) <= 16 && ((p >> 8) & 0xff) >= 240 && ((p >> 16) & 0xff) <= 16; }
bool is_blue(uint32_t p) { return (p & 0xff) <= 16 && ((p >> 8) & 0xff) <= 16 && ((p >> 16) & 0xff) >= 240; }

// Holds what stays the same for one cell. Channel 0 is skipped, so callers pass absent colour
// channels without checking them.
struct CellWriter {
    uint16_t mode, grid;
    uint32_t source;
    const uint32_t* colours;
    void put(uint32_t channel, uint32_t value) const {
        if (channel) blend_pixel_value(channel, value, mode, grid, source, colours);
    }
};

// The head walk shared by the attribute search and group cells: each channel of the head that
// starts at `first`, while the offsets run on by one.
template <typename Visit>
void walk_head(uint32_t first, Visit visit) {
    for (uint32_t n = first; n <= es.channel_count; ++n) {
        const EngineChannel& c = es.current[n];
        // An offset that does not continue the previous one belongs to the next head.
        if (n > first && c.head_offset != es.current[n - 1].head_offset + 1) break;
        visit(n, c);
    }
}

}  // namespace

namespace {

inline void blend_into(PassValue* pv, uint32_t value, uint16_t mode, uint16_t grid, uint32_t source_pixel,
                       const uint32_t* colour_channels) {
    // Grid 0 means that nothing was blended here in this pass yet, so the additive marks start
    // empty.
    if (pv->grid == 0) pv->mix = 0;
    const uint32_t v = std::min<uint32_t>(value, 0xffff);
    const uint32_t acc = pv->acc;
    uint32_t out = acc;
    // Modes above 22 count as mode 0; plain_writers does the same, so both paths agree.
    switch (mode > 22 ? 0 : mode) {
        // Wraps at 16 bits: 0xC000 + 0x8000 gives 0x4000. Mode 20 is the sum that stops at 0xffff,
        // and modes 1 and 21 differ in the same way for the difference.
        case 0: out = (acc + v) & 0xffff; break;
        case 1: out = v > acc ? 0 : acc - v; break;
        case 2: out = std::max(acc, v); break;
        case 3: out = std::min(acc, v); break;
        // Keeps the larger value only when one side is high and the other low: 300 with 100 gives
        // 300, 300 with 400 gives 0, and so does 100 with 200.
        case 4: out = ((acc > 256 && v > 256) || (acc <= 255 && v <= 255)) ? 0 : std::max(acc, v); break;
        case 5: out = v; break;
        // Layer values are multiples of 256, so 1024 is a colour byte of 4: here byte 4 keeps the
        // accumulator and byte 5 (1280) replaces it. In the next mode byte 3 clears and byte 4
        // keeps.
        case 6: out = v > 1024 ? v : acc; break;
        case 7: out = v <= 1023 ? 0 : acc; break;
        case 8: out = v > 1024 ? 0 : acc; break;
        case 9: out = is_green(source_pixel) ? acc : v; break;
        case 10: out = is_blue(source_pixel) ? acc : v; break;
        // Two full values of 0xff00 give 0xfe01, so even a full layer lowers the accumulator
        // slightly.
        case 11: out = (acc * v) >> 16; break;
        case 12: case 13: case 14: case 15: case 16: case 17: {
            // These modes ignore the incoming value and scale what is already accumulated by the
            // key colour. A cell without all three colour channels keeps its accumulator.
            if (!colour_channels || !colour_channels[0] || !colour_channels[1] || !colour_channels[2]) break;
            uint32_t k[3];
            for (int i = 0; i < 3; ++i) {
                // The accumulators are read as they stand now. A cell's channels are written one
                // after the other, so the green and blue writes see a red that has already been
                // scaled.
                const PassValue* o = pass_value(colour_channels[i]);
                if (!o) return;
                k[i] = o->acc;
            }
            const uint32_t key = pixel_map_shared().key_colour;
            // The strictly largest accumulator picks its byte of the key, and any tie for the
            // largest falls to blue. With key 0xff0000 a mostly red cell keeps 255/256 of its
            // values and any other cell goes to 0.
            const uint32_t byte = k[0] > std::max(k[1], k[2])          ? (key >> 16) & 0xff
                                  : (k[1] > k[0] && k[1] > k[2]) ? (key >> 8) & 0xff
                                                                  : key & 0xff;
            out = (acc * byte) >> 8;
            break;
        }
        case 18: out = (acc + v) & 0xffff, pv->mix |= 0x10; break;
        case 19: out = (acc + v) & 0xffff, pv->mix |= 0x20; break;
        case 20: out = std::min<uint32_t>(acc + v, 0xffff); break;
        case 21: out = (acc - v) & 0xffff; break;
        case 22: out = (acc + v) & 0xffff, pv->mix |= 0x30; break;
    }
    pv->acc = uint16_t(out);
    pv->grid = grid;
}

}  // namespace

void blend_pixel_value(uint32_t channel, uint32_t value, uint16_t mode, uint16_t grid, uint32_t source_pixel,
                       const uint32_t* colour_channels) {
    if (PassValue* pv = pass_value(channel)) blend_into(pv, value, mode, grid, source_pixel, colour_channels);
}

// Delivers the pass: copies each written accumulator to its channel record, marks the channel
// active and opens the next pass. Values blended but not yet finished are visible only in the
// table.
void finish_pixel_map_pass() {
    // Each written channel's record and lane entry lie on lines of their own: they are fetched a
    // few channels ahead, so the misses overlap.
    constexpr size_t ahead = 8;
    const size_t count = pass_written.size();
    for (size_t i = 0; i < count; ++i) {
        // Near the end of the list m is 0, and m - 1 wraps above the count, which skips the
        // prefetch.
        if (const uint32_t m = i + ahead < count ? pass_written[i + ahead] : 0; m - 1 < es.channel_count) {
            __builtin_prefetch(&es.current[m], 1);
            __builtin_prefetch(&es.current[m].lane(), 1);
        }
        const uint32_t n = pass_written[i];
        EngineChannel* c = channel_at(n);
        if (!c) continue;
        const PassValue& v = pass_values[n];
        c->pixmap_accumulator = v.acc;
        c->pixmap_grid() = v.grid;
        // Only the mix bits are replaced; the other flags2 bits stay.
        c->flags2() = uint16_t((c->flags2() & ~f2_pixmap_mix) | v.mix);
        mark_channel_active(*c);
    }
    pass_written.clear();
    // When the counter wraps, all stamps are cleared and it restarts at 1; otherwise an entry from
    // long ago could carry the new number and pass as current.
    if (++pass_number == 0) {
        pass_number = 1;
        for (PassValue& v : pass_values) v.pass = 0;
    }
}

// Sets the key colour used by blend modes 12-17 from the sound levels. Mode 17 is not handled here
// and uses the key that was last set.
void set_pixel_map_key_colour(uint16_t mode) {
    if (mode < 12 || mode > 16) return;
    const uint8_t* l = audio_band_levels();
    const uint32_t L1 = std::max(l[2], l[3]), L2 = std::max(l[4], l[5]), L3 = std::max(l[6], l[7]);
    // Each row says which level drives red, green and blue. Mode 13 uses {3, 1, 2}: red takes L3,
    // green L1 and blue L2, so when L1 is the largest the key is green.
    static constexpr uint8_t roles[5][3] = {{1, 3, 2}, {3, 1, 2}, {3, 2, 1}, {2, 3, 1}, {2, 1, 3}};
    const uint32_t level[4] = {0, L1, L2, L3};
    const uint32_t r = level[roles[mode - 12][0]], g = level[roles[mode - 12][1]], b = level[roles[mode - 12][2]];
    // A tie for the largest level gives blue.
    pixel_map_shared().key_colour = (r > g && r > b) ? 0xff0000 : (g > r && g > b) ? 0x00ff00 : 0x0000ff;
}

// Tries the given channel first, then the whole head from its first channel, and returns the first
// match or 0. Channels flagged ch_level_not_stored never match.
uint32_t find_head_attribute_channel(uint32_t channel, uint16_t attribute) {
    const EngineChannel* c = channel_at(channel);
    if (!c) return 0;
    if (!(c->flags() & ch_level_not_stored) && c->attribute == attribute) return channel;
    // The head would start at channel 0 or below, and the unsigned subtraction would wrap.
    if (c->head_offset >= channel) return 0;
    uint32_t found = 0;
    walk_head(channel - c->head_offset, [&](uint32_t n, const EngineChannel& h) {
        if (!found && !(h.flags() & ch_level_not_stored) && h.attribute == attribute) found = n;
    });
    return found;
}

namespace {

void write_plain_cell(const PixelGridCell& cell, uint16_t cm, const CellWriter& w, uint32_t R, uint32_t G, uint32_t B) {
    const uint32_t* k = cell.colour;
    // Below 32 the 0x10 bit makes no difference here: 24 is handled as 8.
    const uint32_t c = cm & ~0x10u;
    // Any channel of the head will do as the start of an attribute search; the red one is
    // preferred.
    const uint32_t T = k[0] ? k[0] : cell.intensity;
    if (cm >= 32) {
        // From 32 on the cell mode names one attribute, and the red byte drives it: 32 is
        // attribute 0 and 95 is attribute 63.
        const uint16_t a = uint16_t(cm - 32);
        if (a > 63) return;
        if (!k[0]) return w.put(find_head_attribute_channel(cell.intensity, a), R);
        if (uint32_t n = find_head_attribute_channel(k[0], a)) return w.put(n, R);
        // A head without a stored intensity channel of its own is driven through the partner of
        // its red channel.
        if (a == attr_intensity)
            if (const EngineChannel* f = channel_at(k[0])) w.put(f->partner_channel, R);
        return;
    }
    if (c >= 8 && c <= 15) {
        // 8 to 10 add amber, white or both to the three colours; 11 to 14 send red alone to a
        // single attribute.
        if (c <= 10) w.put(k[0], R), w.put(k[1], G), w.put(k[2], B);
        // Amber peaks at half green: R = 65280, G = 32768, B = 0 gives 65280, while full red and
        // green give only 512 + 65280 - 65536 = 256. Blue takes away from it.
        const int64_t g2 = G <= 32768 ? 2 * int64_t(G) : 131072 - 2 * int64_t(G);
        const uint32_t amber = uint32_t(std::max<int64_t>(0, g2 + R - B - 65536));
        // White is the mean less a penalty for colour, with the gap between red and blue counting
        // double. Equal components keep their full value; full red and green without blue falls
        // below 0 and becomes 0.
        const int64_t wv = int64_t(R + G + B) / 3 - std::abs(int64_t(R) - G) - 2 * std::abs(int64_t(R) - B);
        const uint32_t whitev = uint32_t(std::max<int64_t>(0, wv));
        switch (c) {
            case 8: w.put(find_head_attribute_channel(T, attr_amber), amber); break;
            case 9:
                w.put(find_head_attribute_channel(T, attr_amber), amber);
                w.put(find_head_attribute_channel(T, attr_white), whitev);
                break;
            case 10: w.put(find_head_attribute_channel(T, attr_white), whitev); break;
            case 11: w.put(find_head_attribute_channel(T, attr_amber), R); break;
            case 12: w.put(find_head_attribute_channel(T, attr_white), R); break;
            case 13: w.put(find_head_attribute_channel(T, attr_col1), R); break;
            case 14: w.put(find_head_attribute_channel(T, attr_col2), R); break;
            default: break;
        }
        return;
    }
    // Intensity only: the cell's own channel when it may be used, otherwise the partner of the red
    // channel.
    if (c == 7) {
        if (cell.intensity && !(cell.flags & pixel_cell_no_intensity)) return w.put(cell.intensity, R);
        if (const EngineChannel* f = k[0] ? channel_at(k[0]) : nullptr) w.put(f->partner_channel, R);
        return;
    }
    // Without any colour channel the red byte drives the intensity, unless the cell forbids it.
    // With only green or blue present those are written and red is dropped.
    if (!k[0]) {
        if (!k[1] && !k[2]) {
            if (!(cell.flags & pixel_cell_no_intensity)) w.put(cell.intensity, R);
        } else {
            w.put(k[1], G), w.put(k[2], B);
        }
        return;
    }
    w.put(k[0], R), w.put(k[1], G), w.put(k[2], B);
}

// Here the cell's head field is a group number, and every member's head gets the same pixel.
// Colour-mix channels take their own component; a head with none of them takes red on its
// intensity instead. A coloured head's intensity is left alone.
void write_group_cell(const PixelGridCell& cell, const CellWriter& w, uint32_t R, uint32_t G, uint32_t B) {
    if (cell.head < 1 || cell.head > 5000) return;
    const EngineGroupCopy* g = engine_group_copy(uint16_t(cell.head));
    if (!g) return;
    const uint32_t mix[3] = {R, G, B};
    for (uint32_t m = 0; m < g->member_count; ++m) {
        bool coloured = false;
        uint32_t intensity = 0;
        walk_head(g->members[m], [&](uint32_t n, const EngineChannel& h) {
            if (h.flags() & ch_level_not_stored) return;
            for (int i = 0; i < 3; ++i)
                if (h.attribute == attr_mix[i]) w.put(n, mix[i]), coloured = true;
            if (h.attribute == attr_intensity) intensity = n;
        });
        if (!coloured && intensity) w.put(intensity, R);
    }
}

}  // namespace

namespace {

// The blend modes that need neither the sampled pixel nor the other colour channels.
template <uint16_t Mode>
inline uint32_t plain_blend(uint32_t acc, uint32_t v) {
    // Each mode has to give the same result as its case in blend_into, because the same grid can
    // go either way depending on its cells.
    if constexpr (Mode == 1) return v > acc ? 0 : acc - v;
    if constexpr (Mode == 2) return std::max(acc, v);
    if constexpr (Mode == 3) return std::min(acc, v);
    if constexpr (Mode == 4) return ((acc > 256 && v > 256) || (acc <= 255 && v <= 255)) ? 0 : std::max(acc, v);
    if constexpr (Mode == 5) return v;
    if constexpr (Mode == 6) return v > 1024 ? v : acc;
    if constexpr (Mode == 7) return v <= 1023 ? 0 : acc;
    if constexpr (Mode == 8) return v > 1024 ? 0 : acc;
    if constexpr (Mode == 11) return (acc * v) >> 16;
    if constexpr (Mode == 20) return std::min<uint32_t>(acc + v, 0xffff);
    if constexpr (Mode == 21) return (acc - v) & 0xffff;
    return (acc + v) & 0xffff;   // 0, 18, 19, 22
}

// The additive marks of a blend mode.
template <uint16_t Mode>
constexpr uint16_t plain_mix = Mode == 18 ? 0x10 : Mode == 19 ? 0x20 : Mode == 22 ? 0x30 : 0;

// The common cells: colour-mix channels (or the intensity alone) of plain heads, one tight loop
// per blend mode, over cells [first, end); first writes go to `written`. Cells of groups take the
// general path.
template <uint16_t Mode>
void write_plain_colour_cells(const PixelGridView& g, const uint32_t* layer, const uint32_t* sources,
                              uint16_t cell_mode, uint32_t first, uint32_t end, std::vector<uint32_t>& written) {
    constexpr uint16_t mix = plain_mix<Mode>;
    const uint32_t limit = es.channel_count;
    // A raw pointer for the whole loop, so the table must have its full size beforehand: growing
    // it in between would leave this dangling.
    PassValue* pv = pass_values.data();
    const uint16_t grid = g.number;
    const uint32_t pass = pass_number;   // held here: the first writes' list could alias it
    auto put = [&](uint32_t ch, uint32_t v) {
        if (ch - 1 >= limit) return;   // 0 (none) wraps above the limit
        PassValue& s = pv[ch];
        if (s.pass != pass) first_write(ch, s, written);   // clears the marks on a step's first write
        s.acc = uint16_t(plain_blend<Mode>(s.acc, v > 0xffff ? 0xffff : v));
        s.mix |= mix;
        s.grid = grid;
    };
    for (uint32_t i = first; i < end; ++i) {
        const PixelGridCell& cell = g.cells[i];
        if (!cell.head) continue;
        const uint32_t p = layer[i];
        // A colour byte becomes the high byte of a 16-bit level, so 0xff gives 0xff00.
        const uint32_t R = ((p >> 16) & 0xff) * 256, G = ((p >> 8) & 0xff) * 256, B = (p & 0xff) * 256;
        if (cell.flags & pixel_cell_group) {
            write_group_cell(cell, CellWriter{Mode, grid, sources[i], cell.colour}, R, G, B);
            continue;
        }
        (void)cell_mode;
        if (cell.colour[0]) {
            put(cell.colour[0], R), put(cell.colour[1], G), put(cell.colour[2], B);
        } else if (!cell.colour[1] && !cell.colour[2]) {
            if (!(cell.flags & pixel_cell_no_intensity)) put(cell.intensity, R);
        } else {
            put(cell.colour[1], G), put(cell.colour[2], B);
        }
    }
}

// The same blend over a run's block of accumulators, kept as a plane of red, one of green and one
// of blue values so that the loop runs several cells at a time.
template <uint16_t Mode>
void blend_run_cells(uint16_t* acc, const uint32_t* __restrict layer, uint32_t cells) {
    // With 4 cells the planes are entries 0-3 for red, 4-7 for green and 8-11 for blue. The
    // restrict marks are what let the compiler vectorize the loop, so layer must not overlap acc.
    uint16_t* __restrict red = acc;
    uint16_t* __restrict green = acc + cells;
    uint16_t* __restrict blue = acc + 2 * size_t(cells);
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t p = layer[i];
        red[i] = uint16_t(plain_blend<Mode>(red[i], ((p >> 16) & 0xff) * 256));
        green[i] = uint16_t(plain_blend<Mode>(green[i], ((p >> 8) & 0xff) * 256));
        blue[i] = uint16_t(plain_blend<Mode>(blue[i], (p & 0xff) * 256));
    }
}

using PlainWriter = void (*)(const PixelGridView&, const uint32_t*, const uint32_t*, uint16_t, uint32_t, uint32_t,
                             std::vector<uint32_t>&);
using RunBlender = void (*)(uint16_t*, const uint32_t*, uint32_t);
// Null pointers mean that the mode needs the general path.
struct PlainWriters {
    PlainWriter cells = nullptr;
    RunBlender run = nullptr;
    uint16_t mix = 0;
};
template <uint16_t Mode>
constexpr PlainWriters plain_writers_of() {
    return {&write_plain_colour_cells<Mode>, &blend_run_cells<Mode>, plain_mix<Mode>};
}
// Turns the run-time mode into one of the compiled loops, so the mode is chosen once per call and
// not once per cell. A mode added to plain_blend also needs its case here.
PlainWriters plain_writers(uint16_t mode) {
    switch (mode > 22 ? 0 : mode) {
        case 0: return plain_writers_of<0>();
        case 1: return plain_writers_of<1>();
        case 2: return plain_writers_of<2>();
        case 3: return plain_writers_of<3>();
        case 4: return plain_writers_of<4>();
        case 5: return plain_writers_of<5>();
        case 6: return plain_writers_of<6>();
        case 7: return plain_writers_of<7>();
        case 8: return plain_writers_of<8>();
        case 11: return plain_writers_of<11>();
        case 18: return plain_writers_of<18>();
        case 19: return plain_writers_of<19>();
        case 20: return plain_writers_of<20>();
        case 21: return plain_writers_of<21>();
        case 22: return plain_writers_of<22>();
        default: return {};   // 9, 10, 12-17 read the cell's pixel or its other channels
    }
}
PlainWriter plain_writer(uint16_t mode) { return plain_writers(mode).cells; }

// The plain writer of a grid's cells in these modes; null when they take the general path.
PlainWriter plain_writer_for(const PixelGridView& grid, uint16_t cell_mode, uint16_t blend_mode) {
    // Cell modes 0-6, with or without the 0x10 bit, write only colour or intensity and can use the
    // plain loop. The others search the head for attributes or treat intensity differently.
    const uint16_t c = cell_mode & ~0x10;
    if ((grid.flags & pixel_grid_of_groups) || cell_mode >= 32 || (c >= 7 && c <= 15)) return nullptr;
    return plain_writer(blend_mode);
}

void size_pass_values() {
    if (pass_values.size() <= es.channel_count) pass_values.resize(size_t(es.universe_capacity) * universe_size + 1, PassValue{});
}

}  // namespace

// Ask this before splitting a grid: output_pixel_map_cell_part writes nothing for modes that have
// no plain writer.
bool plain_cells_in_parts(const PixelGridView& grid, uint16_t cell_mode, uint16_t blend_mode) {
    return grid.cells && plain_writer_for(grid, cell_mode, blend_mode) != nullptr;
}

// Comes before the first part or run of a pass, since neither grows the table itself.
void prepare_pixel_map_parts() { size_pass_values(); }

// Blends cells from first up to, but not including, end. The first writes recorded in written
// reach the channel records only after add_pixel_map_written has passed them on.
void output_pixel_map_cell_part(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                                uint16_t cell_mode, uint16_t blend_mode, uint32_t first, uint32_t end,
                                std::vector<uint32_t>& written) {
    if (PlainWriter w = plain_writer_for(grid, cell_mode, blend_mode)) w(grid, layer, sources, cell_mode, first, end, written);
}

// Returns the first channel when the cells occupy consecutive red, green, blue triples without a
// gap, otherwise 0. From channel 101, ten cells must fill 101-130 exactly.
uint32_t pixel_map_run_start(const PixelGridView& grid, uint32_t first, uint32_t end) {
    if (!grid.cells || first >= end) return 0;
    const uint32_t start = grid.cells[first].colour[0];
    // Computed in 64 bits, so a large cell count cannot wrap past the check.
    if (start == 0 || uint64_t(start) + 3ull * (end - first) - 1 > es.channel_count) return 0;
    for (uint32_t i = first; i < end; ++i) {
        const PixelGridCell& cell = grid.cells[i];
        const uint32_t red = start + 3 * (i - first);
        if (!cell.head || (cell.flags & pixel_cell_group) || cell.colour[0] != red || cell.colour[1] != red + 1 ||
            cell.colour[2] != red + 2)
            return 0;
    }
    return start;
}

// Opens a run with empty accumulators. It is refused when a channel in it was already written in
// this pass, because the run would start from 0 and lose that value. The channels are not
// reserved: nothing else may write them until end_pixel_map_run, which overwrites their entries.
bool begin_pixel_map_run(PixelMapRun& run, uint32_t first_channel, uint32_t cells) {
    // Cleared first, so that ending a refused run does nothing.
    run.first_channel = 0;
    run.written = false;
    run.mix = 0;
    if (first_channel == 0 || pass_values.size() < size_t(first_channel) + 3 * size_t(cells)) return false;
    const PassValue* pv = pass_values.data() + first_channel;
    for (size_t j = 0; j < 3 * size_t(cells); ++j)
        if (pv[j].pass == pass_number) return false;
    run.first_channel = first_channel;
    run.cells = cells;
    run.acc.assign(3 * size_t(cells), 0);
    return true;
}

// Blends one instance's layer over the run; call it once per instance, in blending order. Modes
// without a run loop leave the run as it is, so they need another path.
void blend_pixel_map_run(PixelMapRun& run, const uint32_t* layer, uint16_t blend_mode, std::vector<uint32_t>& written) {
    const PlainWriters w = plain_writers(blend_mode);
    if (!w.run) return;
    // The first instance writes every channel of the run first, in cell order, as cell by cell.
    if (!run.written)
        for (uint32_t j = 0; j < 3 * run.cells; ++j) written.push_back(run.first_channel + j);
    run.written = true;
    w.run(run.acc.data(), layer, run.cells);
    // The marks of all instances gather here and are given to every channel of the run.
    run.mix |= w.mix;
}

// Turns the three planes back into channel order and stamps the entries as written. With 4 cells,
// the blue of cell 1 goes from acc[9] to entry 5 of the run.
void end_pixel_map_run(const PixelMapRun& run, uint16_t grid) {
    if (run.first_channel == 0 || !run.written) return;
    PassValue* pv = pass_values.data() + run.first_channel;
    for (size_t i = 0; i < run.cells; ++i)
        for (size_t k = 0; k < 3; ++k) pv[3 * i + k] = PassValue{pass_number, run.acc[k * run.cells + i], grid, run.mix};
}

// Without this the entries of parts and runs would stay in the table and finish_pixel_map_pass
// would not see them. The order of the calls is the order in which the channels are marked active.
void add_pixel_map_written(const std::vector<uint32_t>& channels, size_t first, size_t end) {
    pass_written.insert(pass_written.end(), channels.begin() + ptrdiff_t(first), channels.begin() + ptrdiff_t(end));
}

namespace {

bool has_group_cells(const PixelGridView& grid, uint32_t count) {
    if (grid.flags & pixel_grid_of_groups) return true;
    for (uint32_t i = 0; i < count; ++i)
        if (grid.cells[i].flags & pixel_cell_group) return true;
    return false;
}

}  // namespace

// Writes a whole grid. Group cells may take their pixels from a layer of their own, group_layer;
// null means that they share layer.
void output_pixel_map_cells(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                            uint16_t cell_mode, uint16_t blend_mode, uint32_t cells, const uint32_t* group_layer) {
    if (!grid.cells) return;
    size_pass_values();
    const bool groups = grid.flags & pixel_grid_of_groups;
    // The smaller of the caller's count and the grid's size keeps the loop inside both.
    const uint32_t count = std::min(cells, uint32_t(grid.width) * grid.height);
    if (!group_layer) group_layer = layer;
    // The plain loop reads every cell from layer, so it is right only when groups share that layer
    // or there are none.
    if (PlainWriter w = plain_writer_for(grid, cell_mode, blend_mode))
        if (group_layer == layer || !has_group_cells(grid, count)) return w(grid, layer, sources, cell_mode, 0, count, pass_written);
    for (uint32_t i = 0; i < count; ++i) {
        const PixelGridCell& cell = grid.cells[i];
        if (!cell.head) continue;
        const bool group = groups || (cell.flags & pixel_cell_group);
        const uint32_t p = group ? group_layer[i] : layer[i];
        const uint32_t R = ((p >> 16) & 0xff) * 256, G = ((p >> 8) & 0xff) * 256, B = (p & 0xff) * 256;
        const CellWriter w{blend_mode, grid.number, sources[i], cell.colour};
        if (group) write_group_cell(cell, w, R, G, B);
        else write_plain_cell(cell, cell_mode, w, R, G, B);
    }
}

// Writes a grid laid over a base grid, cell for cell. A base made of groups takes no layers at
// all, so nothing is written for it.
void output_pixel_map_layer_cells(const PixelGridView& base, const PixelGridView& grid, const uint32_t* layer,
                                  const uint32_t* sources, uint16_t cell_mode, uint16_t blend_mode) {
    if (!base.cells || !grid.cells || (base.flags & pixel_grid_of_groups)) return;
    size_pass_values();
    const uint32_t count = std::min(uint32_t(base.width) * base.height, uint32_t(grid.width) * grid.height);
    // The plain loop knows neither the base grid nor its group cells, so it is used only when both
    // grids are free of them.
    if (PlainWriter w = plain_writer_for(grid, cell_mode, blend_mode))
        if (!has_group_cells(base, count) && !has_group_cells(grid, count))
            return w(grid, layer, sources, cell_mode, 0, count, pass_written);
    for (uint32_t i = 0; i < count; ++i) {
        // The base grid's cell decides: its group cells have no layers; a layer's cell is a head's.
        const PixelGridCell& cell = grid.cells[i];
        if (!cell.head || (base.cells[i].flags & pixel_cell_group)) continue;
        const uint32_t p = layer[i];
        const uint32_t R = ((p >> 16) & 0xff) * 256, G = ((p >> 8) & 0xff) * 256, B = (p & 0xff) * 256;
        // The value is recorded under the layer grid's number, not the base grid's.
        write_plain_cell(cell, cell_mode, CellWriter{blend_mode, grid.number, sources[i], cell.colour}, R, G, B);
    }
}

}  // namespace engine
