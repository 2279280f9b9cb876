/*
 * Makes self-contained copies of FX and of cues with their FX, and posts them to the engine. Each
 * FX copy is one memory block holding the instance, its wave, tables, members, palette step values
 * and, for a group FX, one record per resolved channel. A single cursor-driven walk turns members
 * into channels; it runs once to size the block and again to fill it, so the passes must visit
 * channels in the same order. The cue functions chain these copies into a list and free what they
 * built when a post is refused.
 */
#include "core/programmer/engine_fx_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/services/record_memory.h"
#include "core/engine/engine_stack_copy.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/grid_store.h"
#include "core/show/object_store.h"
#include "core/programmer/palette_table.h"

namespace engine {

namespace {

constexpr uint16_t wave_is_pixel_map = 0x2;   // FxWave::flags2
constexpr uint32_t automatic_grid_base = 100;


// Rounds up to a multiple of 8, so that each part of the block starts aligned: 13 becomes 16, and
// 16 stays 16.
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t(7); }
// Size of the per-row position counts in group_fx_records; rows from this index on are treated as
// having a count of 0.
constexpr uint32_t counted_rows = 1000;

// At least 1, because callers divide and take remainders by it.
uint16_t columns_of(const FxWave& w) { return std::max<uint16_t>(w.attribs, 1); }

// Wave flag 0x1 gives every row the attribute in link_word. Otherwise the attribute list repeats
// across the rows: with 3 columns, row 7 uses entry 1.
uint16_t row_attribute(const FxInstance& fx, uint32_t row) {
    const FxWave& w = *fx.wave;
    if (w.flags & 0x1) return uint16_t(fx.link_word);
    return w.attributes ? uint16_t(w.attributes[row % columns_of(w)]) : 0;
}

// Bits 12 to 14 hold the kind and the low 12 bits the number, so 0x2005 is kind 2, number 5.
// Number 0 and kinds outside 1 to 4 give null.
const Palette* palette_of(uint32_t reference) {
    const uint32_t kind = (reference >> 12) & 0x7, number = reference & 0xfff;
    if (kind < 1 || kind > 4 || number == 0) return nullptr;
    Palette** slot = palette_slot(uint16_t(reference & 0x7fff));
    return slot ? *slot : nullptr;
}

// The binary search relies on the palette's entries being in ascending channel order.
const PaletteEntry* entry_for(const Palette& pal, uint32_t channel) {
    if (!pal.entries) return nullptr;
    const PaletteEntry* begin = pal.entries;
    const PaletteEntry* end = begin + pal.entry_count;
    auto before = [](const PaletteEntry& a, uint32_t ch) { return a.channel < ch; };
    const PaletteEntry* e = std::lower_bound(begin, end, channel, before);
    return (e != end && e->channel == channel) ? e : nullptr;
}

// The value a palette gives channel ch at step t; false when nothing is written.
bool palette_value(const Palette& pal, uint32_t ch, uint32_t t, uint8_t& out) {
    // The channel's own entry comes first, then that of the head's first element, then a fallback
    // chosen by attribute.
    if (const PaletteEntry* e = entry_for(pal, ch)) {
        out = e->level;
        return true;
    }
    const EngineHooks& h = engine_hooks();
    FxShowChannel info{};
    if (!h.channel_info(ch, &info)) return false;
    // Elements from 2 up borrow the level stored for the head's channel with the same attribute,
    // so a palette holding only that channel still serves the whole head.
    if (info.element >= 2) {
        const uint32_t first = h.head_channel(info.head_first, info.attribute);
        if (const PaletteEntry* e = first ? entry_for(pal, first) : nullptr) {
            out = e->level;
            return true;
        }
    }
    switch (info.attribute) {
        // With no entry, attribute 0 alternates by step: 0 at step 0, 255 at step 1, 0 at step 2.
        case 0: out = (t & 1) ? 255 : 0; return true;
        case 4: case 5: case 16: case 17: case 18: {
            // The first entry in the palette with the same attribute, on whichever head, supplies
            // the level; the channel's home value is used when there is none.
            for (uint32_t i = 0; i < pal.entry_count && pal.entries; ++i) {
                FxShowChannel other{};
                if (h.channel_info(pal.entries[i].channel, &other) && other.attribute == info.attribute) {
                    out = pal.entries[i].level;
                    return true;
                }
            }
            out = info.home;
            return true;
        }
        default:
            // For other attributes only an empty palette means home. A palette with entries that
            // lacks this channel writes nothing.
            if (pal.entry_count != 0) return false;
            out = info.home;
            return true;
    }
}

// Numbers w channels mirrored (spread modes 12 and 13); returns the count used (h).
uint32_t mirror_positions(uint32_t w, uint32_t mode, uint32_t* pos, bool* half) {
    // The middle channel of an odd count is not repeated. Mode 12 numbers 5 channels 0 1 2 1 0 and
    // 4 channels 0 1 1 0; mode 13 gives 2 1 0 1 2 and 1 0 0 1. half marks the second part of the
    // run.
    const uint32_t h = (w + 1) / 2;
    const bool even = (w % 2) == 0;
    for (uint32_t i = 0; i < w; ++i) {
        const bool back = i >= h;
        const uint32_t j = i - h;
        if (mode == 12) pos[i] = back ? (even ? h - 1 : h - 2) - j : i;
        else pos[i] = back ? (even ? 0 : 1) + j : h - 1 - i;
        half[i] = back;
    }
    return h;
}

}  // namespace

// Returns the next channel of a member, or 0 when there are no more. The caller sets cursor to 0
// before the first call and passes it back unchanged. A direct channel is returned once; for a
// group, cursor is the index of the next head to try, and heads without the attribute are skipped.
uint32_t show_fx_row_channel(const FxInstance& fx, uint32_t row, uint32_t& cursor) {
    if (row >= fx.channel_count || !fx.channels) return 0;
    const uint32_t number = fx.channels[row].channel;
    if (!(fx.layout_flags & fx_on_groups)) {
        if (cursor != 0) return 0;
        cursor = 1;
        return number;
    }
    const EngineHooks& h = engine_hooks();
    if (!fx.wave || number < 1 || number > 5000) return 0;
    uint32_t count = 0;
    const uint32_t* heads = h.group_heads(uint16_t(number), &count);
    if (!heads) return 0;
    const uint16_t a = row_attribute(fx, row);
    while (cursor < count) {
        const uint32_t head = heads[cursor++];
        if (uint32_t ch = h.head_channel(head, a)) return ch;
        FxShowChannel info{};
        // A head with no attribute 0 channel can still take part through the partner of its
        // attribute 16 channel.
        if (a == 0)
            if (uint32_t fine = h.head_channel(head, 16); fine && h.channel_info(fine, &info) && info.partner)
                return info.partner;
    }
    return 0;
}

// Computes a phase and option flags for each resolved channel of each member. Members form a grid
// of rows t and columns o, with member index t * columns + o. First every channel gets a position
// within its run, then position and run length are turned into a phase and direction marks. phases
// and flags must have room for the sum of counts.
void group_fx_records(const FxInstance& fx, uint16_t first_column_attribute, uint16_t columns, const uint32_t* counts,
                      uint16_t* phases, uint16_t* flags) {
    const uint32_t members = fx.channel_count, c = std::max<uint16_t>(columns, 1);
    std::vector<uint32_t> start(members + 1, 0);
    // Running sums give each member's first record: counts 3, 2, 4 make starts 0, 3, 5 and a total
    // of 9.
    for (uint32_t m = 0; m < members; ++m) start[m + 1] = start[m] + counts[m];
    const uint32_t total = start[members];
    std::vector<uint32_t> pos(total, 0);
    std::vector<uint8_t> half(total, 0);
    std::vector<uint32_t> row_count(counted_rows, 0);
    uint32_t overall = 0;
    const uint32_t mode = fx.layout_flags & 0xf;
    // per_row restarts the numbering in each member, while per_column runs it on through all rows
    // of a column. per_row wins when both are set.
    const bool per_row = fx.layout_flags & 0x100, per_column = fx.layout_flags & 0x200;
    const bool mirrored = mode == 12 || mode == 13;
    for (uint32_t o = 0; o < c && (per_row || per_column); ++o) {
        if (per_row) {
            for (uint32_t t = 0; t * c + o < members; ++t) {
                const uint32_t m = t * c + o, w = counts[m];
                uint32_t n = w;
                for (uint32_t i = 0; i < w; ++i) pos[start[m] + i] = i, half[start[m] + i] = 0;
                // Two channels would both land on position 0 if mirrored, so short runs keep plain
                // numbering.
                if (mirrored && w > 2) {
                    std::vector<uint32_t> p(w);
                    std::unique_ptr<bool[]> hf(new bool[w]);
                    n = mirror_positions(w, mode, p.data(), hf.get());
                    for (uint32_t i = 0; i < w; ++i) pos[start[m] + i] = p[i], half[start[m] + i] = hf[i];
                }
                // Columns of one row may resolve to different numbers of channels; sharing the
                // largest count gives equal positions equal phases.
                if (t < counted_rows) row_count[t] = std::max(row_count[t], n);
            }
        } else {
            // Collects the record indexes of this column in row order, so positions can be
            // numbered across members and written back to the right records.
            std::vector<uint32_t> at;
            for (uint32_t t = 0; t * c + o < members; ++t)
                for (uint32_t i = 0; i < counts[t * c + o]; ++i) at.push_back(start[t * c + o] + i);
            const uint32_t w = uint32_t(at.size());
            uint32_t n = w;
            for (uint32_t i = 0; i < w; ++i) pos[at[i]] = i, half[at[i]] = 0;
            if (mirrored && w > 2) {
                std::vector<uint32_t> p(w);
                std::unique_ptr<bool[]> hf(new bool[w]);
                n = mirror_positions(w, mode, p.data(), hf.get());
                for (uint32_t i = 0; i < w; ++i) pos[at[i]] = p[i], half[at[i]] = hf[i];
            }
            overall = std::max(overall, n);
        }
    }
    const uint32_t wings = fx.options >> 9, block = fx.segments;
    const double spread = fx.spread;
    for (uint32_t m = 0; m < members; ++m) {
        const FxChannelEntry& e = fx.channels[m];
        for (uint32_t i = 0; i < counts[m]; ++i) {
            const uint32_t k = start[m] + i;
            // Without either layout bit the member's own offset and options apply to all its
            // channels.
            if (!per_row && !per_column) {
                phases[k] = e.offset;
                flags[k] = e.options;
                continue;
            }
            const uint32_t p = pos[k], t = m / c, col = m % c;
            const uint32_t w = per_row ? (t < counted_rows ? row_count[t] : 0) : overall;
            double g;
            // Blocks of block + 1 neighbouring positions share a phase, and the divisor is the
            // number of blocks rounded up. With w 8, block 1 and spread 1000 there are 4 blocks:
            // 0, 0, 250, 250, 500, 500, 750, 750.
            if (block != 0 && w > 1) {
                const uint32_t b = p / (block + 1);
                g = wings ? spread * double(b % (wings + 1)) / double(wings + 1)
                          : spread * double(b) / double((w - 1) / (block + 1) + 1);
            } else {
                // With wings 3 the phases repeat every 4 positions; for spread 1000 that is 0,
                // 250, 500, 750, then 0 again. Otherwise the spread is divided over all w
                // positions, and w of 0 gives 0.
                g = wings ? spread * double(p % (wings + 1)) / double(wings + 1) : (w ? double(p) * spread / double(w) : 0);
            }
            // Phases wrap at 1000, so 750 with an initial offset of 400 becomes 150.
            phases[k] = uint16_t(uint64_t(g + fx.init_offset) % 1000);
            uint16_t f = e.options;
            if (mode != 0) {
                // A non-zero mode replaces the member's own direction bits; mode 0 keeps them.
                f &= uint16_t(~0x18);
                const bool odd = p & 1, upper = p >= w / 2, odd_block = block != 0 && ((p / (block + 1)) & 1);
                bool set = false;
                switch (mode) {
                    case 1: case 7: set = odd; break;
                    case 2: case 8: set = !odd; break;
                    case 3: case 9: set = upper; break;
                    case 4: case 10: set = !upper; break;
                    case 5: case 11: set = odd_block; break;
                    case 6: set = true; break;
                    default: break;
                }
                // Modes 1 to 5 put their pattern in bit 0x8. Modes 7 to 11 repeat the same
                // patterns in bit 0x10, and mode 6 marks every position, but these touch the first
                // column only.
                if (mode <= 5 && set) f |= 0x8;
                if (mode >= 6 && mode <= 11 && set && col == 0) f |= 0x10;
                if (mirrored && half[k] && first_column_attribute == 4) f |= 0x20;
            }
            flags[k] = f;
        }
    }
}

// Deep copy in a single allocation, so the inner pointers lead into the block and must not be
// freed separately. Returns null for a null source or when memory runs out.
FxInstance* clone_fx_instance(const FxInstance* src) {
    if (!src) return nullptr;
    const FxWave* w = src->wave;
    const bool groups = src->layout_flags & fx_on_groups;
    const uint32_t members = src->channels ? src->channel_count : 0;

    // Channels of each member (group FX) as the show resolves them now.
    std::vector<uint32_t> counts(members, 1);
    uint32_t n = 0;
    if (groups) {
        for (uint32_t m = 0; m < members; ++m) {
            // Walks the member to its end just to count. A group member counts as 0 when the wave
            // is missing or has no steps.
            uint32_t cursor = 0, k = 0;
            if (w && w->steps)
                while (show_fx_row_channel(*src, m, cursor)) ++k;
            counts[m] = k;
            n += k;
        }
    }
    // Palette step values exist only when wave flags 0x30 name a palette kind; otherwise the area
    // stays empty.
    const uint32_t steps = (w && w->steps && (w->flags & 0x30)) ? w->steps : 0;
    const uint32_t rows = steps ? (groups ? n : members) : 0;
    const uint32_t records = groups ? n : 0;

    const size_t table = w ? size_t(w->heads) * w->attribs * w->steps : 0;
    const size_t attribs = w ? w->attribs : 0;
    const size_t at_wave = align8(sizeof(FxInstance));
    const size_t at_table = at_wave + align8(sizeof(FxWave));
    const size_t at_attrs = at_table + align8(table * sizeof(uint16_t));
    const size_t at_members = at_attrs + align8(attribs * sizeof(uint32_t));
    const size_t at_area = at_members + align8(members * sizeof(FxChannelEntry));
    const size_t at_pairs = at_area + align8(size_t(steps) * rows);
    // Each record takes two 32-bit words, hence the factor of 2.
    auto* block = static_cast<uint8_t*>(alloc_record_block(1, at_pairs + size_t(records) * 2 * sizeof(uint32_t)));
    if (!block) {
        post_command_line_message("Out of space for wave inst data", true);
        return nullptr;
    }

    auto* fx = reinterpret_cast<FxInstance*>(block);
    *fx = *src;
    // The struct copy brought over the source's pointers. Each must be cleared or redirected into
    // the new block, or the copy would share data with the show's FX.
    fx->next = nullptr;
    fx->wave = nullptr;
    if (w) {
        auto* wc = reinterpret_cast<FxWave*>(block + at_wave);
        *wc = *w;
        wc->next = nullptr;
        wc->samples = table ? reinterpret_cast<uint16_t*>(block + at_table) : nullptr;
        if (table && w->samples) std::memcpy(wc->samples, w->samples, table * sizeof(uint16_t));
        wc->attributes = attribs ? reinterpret_cast<uint32_t*>(block + at_attrs) : nullptr;
        if (attribs && w->attributes) std::memcpy(wc->attributes, w->attributes, attribs * sizeof(uint32_t));
        fx->wave = wc;
    }
    fx->channel_count = members;
    fx->channels = reinterpret_cast<FxChannelEntry*>(block + at_members);
    if (members) std::memcpy(fx->channels, src->channels, members * sizeof(FxChannelEntry));
    fx->area_columns = rows;
    fx->area_width = steps;
    fx->area = steps && rows ? block + at_area : nullptr;
    fx->pair_count = records;
    fx->pairs = records ? reinterpret_cast<uint32_t*>(block + at_pairs) : nullptr;
    fx->pixel_map = nullptr;
    fx->pixel_map_run = PixelMapFxTiming{};

    // Per-member step values from palettes.
    if (fx->area) {
        const FxWave& wc = *fx->wave;
        // Selects the kind bits that palette_of reads: flags 0x10, 0x20 and 0x30 become kinds 2, 3
        // and 4.
        const uint32_t kind = (wc.flags & 0x30) == 0x10 ? 0x2000 : (wc.flags & 0x30) == 0x20 ? 0x3000 : 0x4000;
        const uint32_t member_rows = uint32_t(wc.heads) * columns_of(wc);
        for (uint32_t t = 0; t < steps; ++t) {
            uint32_t r = 0, last_ref = 0xffffffffu;
            const Palette* pal = nullptr;
            for (uint32_t m = 0; m < members; ++m) {
                // Members beyond the wave's own rows start its pattern again. With 2 heads, 3
                // columns and 4 steps, member 7 uses row 1, and its step 2 is sample 6.
                const uint32_t mr = member_rows ? m % member_rows : 0;
                const size_t at = size_t(mr) * wc.steps + t;
                const uint32_t v = (wc.samples && at < table) ? (wc.samples[at] & 0xff) : 0;
                uint32_t ref = v | kind;
                // With flag 0x80 the sample is an index from 0 to 9 into the FX's own palette
                // list. A larger index leaves number 0, for which palette_of returns null.
                if (wc.flags & 0x80) ref = v <= 9 ? ((fx->fx_palettes[v] & 0xfff) | kind) : kind;
                // Neighbouring members often share a palette, so the lookup is repeated only when
                // the reference changes. The starting value can't match a real reference.
                if (ref != last_ref) {
                    pal = palette_of(ref);
                    last_ref = ref;
                }
                uint32_t cursor = 0;
                while (uint32_t ch = show_fx_row_channel(*fx, m, cursor)) {
                    uint8_t value = 0;
                    if (r < rows && pal && palette_value(*pal, ch, t, value)) fx->area[size_t(t) * rows + r] = value;
                    // The column advances even when no value was written, keeping later channels
                    // in their own columns.
                    ++r;
                    if (!groups) break;
                }
            }
        }
    }
    // An FX on direct channels is complete here; the records, grid control and group copies below
    // concern group FX only.
    if (!groups) return fx;

    // Extra records: each channel's phase offset and direction marks.
    if (records) {
        std::vector<uint16_t> phases(records), flags(records);
        const uint16_t attr0 = fx->wave && fx->wave->attributes && fx->wave->attribs ? uint16_t(fx->wave->attributes[0]) : 0;
        group_fx_records(*fx, attr0, fx->wave ? columns_of(*fx->wave) : 1, counts.data(), phases.data(), flags.data());
        uint32_t k = 0;
        for (uint32_t m = 0; m < members; ++m) {
            uint32_t cursor = 0;
            while (uint32_t ch = show_fx_row_channel(*fx, m, cursor)) {
                if (k >= records) break;
                fx->pairs[size_t(k) * 2] = ch;
                // The phase sits in the low 16 bits and the flags in the high 16: phase 250 with
                // flag 0x8 is stored as 0x000800FA.
                fx->pairs[size_t(k) * 2 + 1] = phases[k] | (uint32_t(flags[k]) << 16);
                ++k;
            }
        }
    }
    const EngineHooks& h = engine_hooks();
    // A pixel-map FX plays on its first group's automatic grid, from a control block of its own.
    if (fx->wave && (fx->wave->flags2 & wave_is_pixel_map) && members) {
        // The grid number is the group number plus the base, so group 7 plays on grid 107. Without
        // such a grid, or without a control block, pixel_map stays null and the copy is still
        // returned.
        const uint32_t g = fx->channels[0].channel, number = automatic_grid_base + g;
        const Grid* grid = g >= 1 && number <= max_grid_number ? grid_table[number] : nullptr;
        if (grid) {
            uint32_t count = 0;
            const uint32_t* heads = h.group_heads(uint16_t(g), &count);
            fx->pixel_map = new_grid_control(grid->width, grid->height, number, heads && count ? heads[0] : 0);
            if (fx->pixel_map) fx->pixel_map->fx = fx;
        }
    }
    // Its runtime words start at full level, normal size and the base cycle.
    fx->pixel_map_run.base_cycle_ms = fx->period_ms;
    fx->pixel_map_run.cycle_ms = fx->period_ms;
    // The engine resolves group members from its own group copies.
    const uint32_t c = fx->wave ? columns_of(*fx->wave) : 1;
    // Only the first column of each row is visited, as its member names the group for that row:
    // with 3 columns these are members 0, 3, 6.
    for (uint32_t m = 0; m < members; m += c) {
        const uint32_t g = fx->channels[m].channel;
        uint32_t count = 0;
        const uint32_t* heads = g >= 1 && g <= 5000 ? h.group_heads(uint16_t(g), &count) : nullptr;
        if (heads) engine_post_group_copy(uint16_t(g), heads, count);
    }
    return fx;
}


namespace {

// Copies in list order until the list ends, fx_count is reached or a clone fails. A failure keeps
// the copies made so far, and cloned tells how many there are.
FxInstance* clone_list(const Cue& cue, uint16_t& cloned) {
    FxInstance* head = nullptr;
    FxInstance** tail = &head;
    cloned = 0;
    for (const FxInstance* f = cue.fx_list; f && cloned < cue.fx_count; f = f->next) {
        FxInstance* copy = clone_fx_instance(f);
        if (!copy) break;
        *tail = copy;
        tail = &copy->next;
        ++cloned;
    }
    return head;
}

}  // namespace

void clone_cue_fx_list(const Cue& show_cue, Cue& copy) {
    uint16_t n = 0;
    copy.fx_list = clone_list(show_cue, n);
    // Takes the number actually cloned, so count and list agree even when memory ran out partway.
    copy.fx_count = n;
}

int engine_post_cue_with_fx(uint16_t slot, Cue* cue, uint16_t options) {
    if (!cue) return 0;
    Cue* copy = copy_cue_for_engine(*cue);
    if (!copy) return 0;
    clone_cue_fx_list(*cue, *copy);
    const bool rerecorded = (cue->flags & cue_flag_rerecorded) != 0;
    if (rerecorded) {
        options |= cue_copy_restart;
        // The mark is removed from the copy before posting but from the show's cue only after the
        // post succeeds, so a refused post leaves it set for the next attempt.
        copy->flags &= uint16_t(~cue_flag_rerecorded);
    }
    if (!engine_post_cue(slot, cue->number, options, copy)) {
        // A refused copy still belongs to this function and has to be freed here.
        free_cue_copy(copy);
        return 0;
    }
    if (rerecorded) cue->flags &= uint16_t(~cue_flag_rerecorded);
    return 1;
}

// Posts only the cue's FX, without the rest of the cue. Returns 0 when there is no FX, when none
// could be cloned or when the post is refused, in which case the cloned list is freed.
int engine_post_cue_fx(uint16_t slot, const Cue* cue) {
    if (!cue || !cue->fx_list || cue->fx_count == 0) return 0;
    uint16_t n = 0;
    FxInstance* list = clone_list(*cue, n);
    if (!list) return 0;
    if (!engine_post_cue_to_playback(slot, cue->number, n, list)) {
        free_fx_instance_list(list);
        return 0;
    }
    return 1;
}

}  // namespace engine
