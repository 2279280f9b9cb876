/*
 * Finds which DMX range of a head's channel covers a level, and from it gives a name, a value, an
 * index or the level to step to. A channel number is resolved through its slot to a personality
 * and an offset in the head, then to a run of ranges: a slice of the personality's array or a list
 * from the show hooks. Dependent ranges are then tested against other channels of the same head,
 * and one that fails may still serve as a fallback. Separate tables per attribute name the range
 * types and set the order in which they are stepped.
 */
#include "core/show/attribute_ranges.h"

#include <strings.h>

#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/show_hooks.h"

namespace {

const AttributeRange& shared_empty = shared_empty_range;

struct DefaultLevels {
    AttributeRange r[default_level_range_count];
    DefaultLevels() : r{} {
        static const char* names[default_level_range_count] = {"0%",  "5%",  "10%", "15%", "20%", "25%", "30%",
                                                               "35%", "40%", "45%", "50%", "55%", "60%", "65%",
                                                               "70%", "75%", "80%", "85%", "90%", "95%", "100%"};
        for (int k = 0; k < default_level_range_count; ++k) {
            // One step is 12.75 levels, kept in hundredths and rounded to nearest: k = 1 gives
            // 1325 / 100 = 13, k = 10 gives 128 and k = 20 gives 255.
            const uint8_t v = static_cast<uint8_t>((k * 1275 + 50) / 100);
            r[k].low = r[k].high = v;
            // Copies without the terminator; r{} has already zeroed the array, which ends the
            // name.
            for (int c = 0; names[k][c]; ++c) r[k].name[c] = names[k][c];
        }
        // Only the 5% entry is widened, to 1..19. The others stay single levels, such as 0 for 0%
        // and 26 for 10%.
        r[1].low = 1;
        r[1].high = 19;
    }
} default_levels;

const RangeTypeRow intensity_rows[] = {{0x0000, "None"}, {0x1000, "Intensity"}, {0x2000, "Strobe"}, {0xf000, "No enc"}};
const RangeTypeRow shutter_rows[] = {{0x0000, "None"},       {0x1000, "Open"},       {0x2000, "Closed"},
                                     {0x3000, "Strobe S>F"}, {0x4000, "Strobe F>S"}, {0x5000, "Rnd Strobe S>F"},
                                     {0x6000, "Rnd Strobe F>S"}, {0x7000, "Pulse S>F"}, {0x8000, "Pulse F>S"},
                                     {0x9000, "Pulse Open"}, {0xa000, "Pulse Close"}, {0xf000, "No enc"}};
const RangeTypeRow iris_rows[] = {{0x0000, "None"},           {0x1000, "Open"},           {0x2000, "Closed"},
                                  {0x3000, "Open to Closed"}, {0x4000, "Closed to Open"}, {0xf000, "No enc"}};
const RangeTypeRow colour_rows[] = {{0x0000, "None"},   {0x1000, "Fixed"},   {0x2000, "Split"},  {0x3000, "CW F>S"},
                                    {0x4000, "CCW S>F"}, {0x5000, "CW S>F"}, {0x6000, "CCW F>S"}, {0xf000, "No enc"}};
// Row order is the stepping order of next_range_type, not code order, which is why 0x8000 stands
// between 0x1000 and 0x2000. Moving a row changes what the user steps through.
const RangeTypeRow gobo_rows[] = {{0x0000, "None"},   {0x1000, "Fixed"},  {0x8000, "Index"},   {0x2000, "Rotate"},
                                  {0x3000, "Shake"},  {0x4000, "CW F>S"}, {0x5000, "CCW S>F"}, {0x6000, "CW S>F"},
                                  {0x7000, "CCW F>S"}, {0xf000, "No enc"}};
const RangeTypeRow rotation_rows[] = {{0x0000, "None"},   {0x1000, "Stop"},    {0x2000, "CW F>S"}, {0x3000, "CCW S>F"},
                                      {0x4000, "CW S>F"}, {0x5000, "CCW F>S"}, {0x6000, "Index"},  {0xf000, "No enc"}};
const RangeTypeRow zoom_rows[] = {{0x0000, "None"},           {0x1000, "Wide"},           {0x2000, "Narrow"},
                                  {0x3000, "Wide to Narrow"}, {0x4000, "Narrow to Wide"}, {0xf000, "No enc"}};
const RangeTypeRow control_rows[] = {
    {0x0000, "None"}, {0x1000, "Lamp On"}, {0x2000, "Lamp Off"}, {0x3000, "Reset"}, {0x4000, "Reset no P/T"}};
const RangeTypeRow other_rows[] = {{0x0000, "None"}, {0x1000, "Inc %"}, {0x2000, "Dec %"}, {0xf000, "No enc"}};

// Takes the row count from the array's type, so a table can grow or shrink without a number to
// keep in step.
template <size_t N>
const RangeTypeRow* rows_of(const RangeTypeRow (&table)[N], int* rows) {
    *rows = static_cast<int>(N);
    return table;
}

bool in(const AttributeRange& r, int value) { return r.low <= value && value <= r.high; }
// Rounds down: 10..21 gives 10 + 11 / 2 = 15, which lies inside the range.
int midpoint(const AttributeRange& r) { return r.low + (r.high - r.low) / 2; }

// The run of ranges a channel owns: a head type's own (absolute indexes base + i) or a list the
// media-server client gives (base 0).
struct RangeRun {
    const AttributeRange* list = nullptr;
    uint32_t count = 0;
    // Added to a position in the run to get the index current_range_index reports.
    uint32_t base = 0;
    // Set for the hook's lists. Their entries are taken as they are, with no dependency test.
    bool dynamic = false;
};

const PersonalityChannel* personality_channel(const Personality* p, uint16_t index) {
    return p && p->channels && index < p->channel_count ? &p->channels[index] : nullptr;
}

// A returned list is either null with count 0, or holds at least one range. A slice reaching past
// the personality's array is cut: first range 95 with 10 ranges out of 100 leaves 5.
RangeRun own_run(const Personality* p, uint16_t index) {
    RangeRun run;
    const PersonalityChannel* c = personality_channel(p, index);
    if (!c || !p->ranges || c->range_count == 0 || c->first_range >= p->range_count) return run;
    run.list = p->ranges + c->first_range;
    run.count = c->range_count;
    if (c->first_range + run.count > p->range_count) run.count = p->range_count - c->first_range;
    run.base = c->first_range;
    return run;
}

// The count is tested first, so list[0] is not touched on an empty run. Letter case is ignored.
bool named_vovezud(const RangeRun& run) {
    return run.count == 1 && (strcasecmp(run.list[0].name, "Hippo Vovezud") == 0 || strcasecmp(run.list[0].name, "Vovezud") == 0);
}

struct ChannelContext {
    const ChannelSlot* slot = nullptr;
    const Personality* p = nullptr;
    uint16_t index = 0;
    uint32_t head_start = 0;
};

// On true, the slot, the personality and its channel at index are all there, so callers use them
// without further tests. On false, cx may be partly filled and must not be used.
bool context_of(uint32_t ch, ChannelContext* cx) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return false;
    cx->slot = s;
    cx->p = s->personality;
    cx->index = s->head_offset;
    // Channel 105 at head offset 5 gives a head start of 100, from which level_at reaches offset
    // 29 as channel 129. This relies on a head's channels being numbered consecutively.
    cx->head_start = ch - s->head_offset;
    return personality_channel(cx->p, cx->index) != nullptr;
}


// A dynamic run may have a null list, when the hook gives none. Callers tell it from a channel
// without ranges by the dynamic flag.
RangeRun run_of(const ChannelContext& cx, bool fetch) {
    if (channel_uses_vovezud_ranges(cx.slot->channel)) {
        RangeRun run;
        uint16_t count = 0;
        run.list = media_head_item_name(cx.slot->channel, &count, false, fetch);
        run.count = run.list ? count : 0;
        run.dynamic = true;
        return run;
    }
    return own_run(cx.p, cx.index);
}

uint8_t level_at(const ChannelContext& cx, uint32_t offset) {
    const ChannelSlot* s = slot_of(cx.head_start + offset);
    return s ? s->value : 0;
}

// missing_level2 is kept apart from fails because callers differ: applies takes it as not holding,
// channel_range_entry as holding.
enum class Dependency { holds, fails, missing_level2 };

// Whether a dependent range applies; on failure *decider is the range that decided it.
Dependency dependency_of(const ChannelContext& cx, const AttributeRange& r, const AttributeRange** decider,
                         const uint16_t* values = nullptr) {
    *decider = nullptr;
    if (r.dep_channel >= cx.p->channel_count) return Dependency::fails;
    // dep_value does not have to equal the level; it selects a range on the other channel. If it
    // is 30 and the range 10..50 covers it, a level of 40 meets the condition and 60 fails with
    // that range as decider.
    const AttributeRange* e = find_attribute_range(cx.p, r.dep_channel, r.dep_value);
    if (!e) return Dependency::fails;
    if (!in(*e, level_at(cx, r.dep_channel))) {
        *decider = e;
        return Dependency::fails;
    }
    // The deciding range may itself depend on a third channel. The chain is followed one step
    // further and ends there; a dependency of that last range is not looked at.
    if (!range_is_dependent(*e)) return Dependency::holds;
    const AttributeRange* f = e->dep_channel < cx.p->channel_count ? find_attribute_range(cx.p, e->dep_channel, e->dep_value) : nullptr;
    if (!f) return Dependency::missing_level2;
    const int level2 = values ? (values[e->dep_channel] & 0xff) : level_at(cx, e->dep_channel);
    if (!in(*f, level2)) {
        *decider = f;
        return Dependency::fails;
    }
    return Dependency::holds;
}

bool applies(const ChannelContext& cx, const AttributeRange& r, const AttributeRange** fallback) {
    if (!range_is_dependent(r)) return true;
    const AttributeRange* decider = nullptr;
    if (dependency_of(cx, r, &decider) == Dependency::holds) return true;
    // Remembers the first failing range whose decider starts at level 0. The pointer goes to r, so
    // r must be an element of the run and not a copy: current_range_index subtracts the list's
    // start from it. Callers start with a null fallback and share it over the whole loop.
    if (fallback && !*fallback && decider && decider->low == 0) *fallback = &r;
    return false;
}

// Bitmap gobo banks: the gobo value and the bank channel's level give one media number.
bool bitmap_gobo_value(const ChannelContext& cx, uint8_t value, int bank, int32_t* range_value) {
    // Returning false leaves *range_value alone, so the caller's 0 stands.
    const int v = value;
    if (bank == 0) {
        *range_value = v - 49152;
    } else if (bank <= 63) {
        // Bank 1 with value 5 gives 5 - 32768 = -32763. From bank 9 on, mid reaches 2048 and is
        // refused, so only banks 1 to 8 give a number here.
        const int mid = (bank - 1) * 256 + v;
        if (v == 0 || mid >= 2048) return false;
        *range_value = mid - 32768;
    } else if (bank <= 127) {
        // Bank 64 starts at 4 * 256 = 1024, the same numbers as bank 5. Bank 67 is the last to
        // stay below 2048.
        const int mid = (bank - 60) * 256 + v;
        if (v == 0 || mid >= 2048) return false;
        *range_value = mid - 32768;
    } else {
        *range_value = static_cast<int32_t>((static_cast<uint32_t>(bank - 128) << 24) | static_cast<uint32_t>(v));
    }
    (void)cx;
    return true;
}

// With the slow encoder flag the level moves by one and wraps. Otherwise it cycles 0, 255, 128, 0,
// and a level in between joins the cycle: 60 goes to 255, 200 to 128.
uint16_t no_range_next(const ChannelSlot& s, uint8_t value) {
    if (s.patch_flags & channel_slow_encoder) return value == 255 ? 0 : value + 1;
    return value <= 127 ? 255 : value == 128 ? 0 : 128;
}

// Runs the same cycle backwards, 0, 128, 255, 0, so the two functions must be changed together.
uint16_t no_range_previous(const ChannelSlot& s, uint8_t value) {
    if (s.patch_flags & channel_slow_encoder) return value == 0 ? 255 : value - 1;
    return value > 128 ? 0 : value == 128 ? 255 : 128;
}

}  // namespace

bool channel_uses_vovezud_ranges(uint32_t ch) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return false;
    // Looks at own_run and not at run_of, because run_of calls this function and the two would
    // recurse without end.
    return named_vovezud(own_run(cx.p, cx.index)) || (personality_is_bitmap(cx.p) && cx.index == 29);
}

const AttributeRange* const default_level_ranges = default_levels.r;

const AttributeRange* find_attribute_range(const Personality* p, uint16_t channel, uint8_t value) {
    const RangeRun run = own_run(p, channel);
    // The single range with that name only marks the channel as having a dynamic list, so it is
    // not offered as a match. Otherwise the first covering range wins, with dependencies ignored.
    if (!run.list || named_vovezud(run)) return nullptr;
    for (uint32_t i = 0; i < run.count; ++i)
        if (in(run.list[i], value)) return &run.list[i];
    return nullptr;
}

const char* personality_range_name(const Personality* p, uint16_t channel, uint8_t value, int32_t* range_value) {
    const AttributeRange* r = find_attribute_range(p, channel, value);
    // Without a match the value is 0 and the name is the shared empty one, so the result can be
    // read without a null test.
    if (range_value) *range_value = r ? r->value : 0;
    return r ? r->name : shared_empty.name;
}

uint16_t personality_next_range_midpoint(const Personality* p, uint16_t channel, uint8_t value) {
    const RangeRun run = own_run(p, channel);
    if (!run.list) return value > 128 ? 128 : value == 128 ? 0 : 255;
    if (named_vovezud(run)) return value;
    for (uint32_t i = 0; i < run.count; ++i)
        if (in(run.list[i], value)) return static_cast<uint16_t>(midpoint(run.list[(i + 1) % run.count]));
    return value;
}

uint16_t channel_range_position(uint32_t ch, uint8_t value) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return 0;
    const RangeRun run = own_run(cx.p, cx.index);
    // 0 also stands for "not found", so a result of 0 does not prove that the first range covers
    // the level.
    if (run.count < 2) return 0;
    for (uint32_t i = 0; i < run.count; ++i)
        if (in(run.list[i], value)) return static_cast<uint16_t>(i);
    return 0;
}

uint16_t channel_range_count(uint32_t ch) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return 0;
    // Gives 0 for a channel without ranges, though channel_range_entry still serves the default
    // levels for it.
    return static_cast<uint16_t>(run_of(cx, false).count);
}

const AttributeRange* find_channel_range_by_type(uint32_t ch, uint16_t type_code) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return nullptr;
    const RangeRun run = own_run(cx.p, cx.index);
    // A lone range is not searched. In longer runs only the top four bits count, so 0x1234 finds a
    // range of type 0x1000.
    if (run.count < 2) return nullptr;
    for (uint32_t i = 0; i < run.count; ++i)
        if ((range_type_word(run.list[i]) & 0xf000) == (type_code & 0xf000)) return &run.list[i];
    return nullptr;
}

const AttributeRange* channel_range_entry(uint32_t ch, uint16_t n, int* applies_out) {
    int dummy = 0;
    // Binding to a local when the caller passes null lets the code below write the flag without
    // testing the pointer each time.
    int& ok = applies_out ? *applies_out : dummy;
    ok = 1;
    ChannelContext cx;
    if (!context_of(ch, &cx)) {
        ok = 0;
        return &shared_empty;
    }
    if (channel_uses_vovezud_ranges(cx.slot->channel)) {
        uint16_t count = 0;
        const AttributeRange* list = media_head_item_name(ch, &count, false, false);
        // While the hook has no list the default levels take its place. Past the end of either
        // list the empty range is returned with the flag still 1; only a channel's own run clears
        // it there.
        if (list) return n < count ? &list[n] : &shared_empty;
        return n < default_level_range_count ? &default_level_ranges[n] : &shared_empty;
    }
    const RangeRun run = own_run(cx.p, cx.index);
    if (!run.list) return n < default_level_range_count ? &default_level_ranges[n] : &shared_empty;
    if (n >= run.count) {
        ok = 0;
        return &shared_empty;
    }
    const AttributeRange& r = run.list[n];
    if (range_is_dependent(r)) {
        const AttributeRange* decider = nullptr;
        ok = dependency_of(cx, r, &decider) != Dependency::fails;  // a missing second level counts as holding
    }
    return &r;
}

const char* channel_range_name(uint32_t ch, uint8_t value, int32_t* range_value, bool fetch) {
    int32_t dummy = 0;
    int32_t& rv = range_value ? *range_value : dummy;
    rv = 0;
    ChannelContext cx;
    if (!context_of(ch, &cx)) return shared_empty.name;
    RangeRun run;
    if (channel_uses_vovezud_ranges(cx.slot->channel)) {
        // Set before the list is looked at, so the reference survives when there is no list or no
        // entry covers the level. A covering entry replaces it with its own value.
        rv = media_item_reference(ch, value, nullptr);
        run = run_of(cx, fetch);
        if (!run.list) return shared_empty.name;
    } else {
        run = own_run(cx.p, cx.index);
    }
    const AttributeRange* fallback = nullptr;
    for (uint32_t i = 0; i < run.count; ++i) {
        const AttributeRange& r = run.list[i];
        if (!in(r, value)) continue;
        if (run.dynamic || applies(cx, r, &fallback)) {
            rv = r.value;
            return r.name;
        }
    }
    // Used only after the whole run was tried, so a later range that really applies goes before an
    // earlier fallback.
    if (fallback) {
        rv = fallback->value;
        return fallback->name;
    }
    // Last resort for bitmap heads: the name stays empty and only the value is worked out, from
    // this level and the live level of the bank channel.
    if (personality_is_bitmap(cx.p) && cx.slot->attribute == 8) {
        const uint16_t bank_channel = cx.p->coarse_channel_of[9];
        if (bank_channel != no_channel_index) bitmap_gobo_value(cx, value, level_at(cx, bank_channel), &rv);
    }
    return shared_empty.name;
}

const char* channel_range_name_with_values(uint32_t ch, uint8_t value, int32_t* range_value, const uint16_t* values,
                                           int* special) {
    int32_t dummy = 0;
    int dummy_flag = 0;
    int32_t& rv = range_value ? *range_value : dummy;
    // Only ever raised to 1 here, so the caller has to clear it before the call. It marks an
    // answer that rests on more than the channel's own level.
    int& sp = special ? *special : dummy_flag;
    rv = 0;
    ChannelContext cx;
    if (!context_of(ch, &cx)) return shared_empty.name;
    if (channel_uses_vovezud_ranges(cx.slot->channel)) {
        sp = 1;
        if (values) rv = media_item_reference(ch, value, values);
        return shared_empty.name;
    }
    const RangeRun run = own_run(cx.p, cx.index);
    const AttributeRange* fallback = nullptr;
    for (uint32_t i = 0; i < run.count; ++i) {
        const AttributeRange& r = run.list[i];
        if (!in(r, value)) continue;
        if (!range_is_dependent(r)) {
            rv = r.value;
            return r.name;
        }
        sp = 1;
        // Without stored values a dependent range cannot be settled, so the search ends with an
        // empty name, value 0 and the flag raised.
        if (!values) return shared_empty.name;
        const AttributeRange* decider = nullptr;
        if (dependency_of(cx, r, &decider, values) == Dependency::holds) {
            rv = r.value;
            return r.name;
        }
        // Keeps the first covering range that does not hold, whatever decided it, whereas applies
        // asks for a decider starting at 0.
        if (!fallback) fallback = &r;
    }
    if (fallback) {
        rv = fallback->value;
        return fallback->name;
    }
    if (personality_is_bitmap(cx.p) && cx.slot->attribute == 8) {
        sp = 1;
        const uint16_t bank_channel = cx.p->coarse_channel_of[9];
        // The bank comes from the low byte of the stored values here, not from the live level as
        // in channel_range_name.
        if (values && bank_channel != no_channel_index) bitmap_gobo_value(cx, value, values[bank_channel] & 0xff, &rv);
    }
    return shared_empty.name;
}

// The result counts from the start of the personality's ranges: the third range of a run with base
// 40 gives 42. 0 means none was found and can lie below the run, so callers compare it with base
// before use.
uint32_t current_range_index(uint32_t ch, uint8_t value) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return 0;
    const RangeRun run = run_of(cx, true);
    if (!run.list) return 0;
    const AttributeRange* fallback = nullptr;
    for (uint32_t i = 0; i < run.count; ++i)
        if (in(run.list[i], value) && (run.dynamic || applies(cx, run.list[i], &fallback))) return run.base + i;
    return fallback ? run.base + static_cast<uint32_t>(fallback - run.list) : 0;
}

uint16_t next_range_value(uint32_t ch, uint8_t value) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return value;
    const RangeRun run = run_of(cx, true);
    // An empty dynamic list leaves the level alone. The fixed cycle is only for channels that have
    // no ranges at all.
    if (!run.list || run.count == 0) return run.dynamic ? value : no_range_next(*cx.slot, value);
    // An index outside the run is turned into the last position below, so that the first step
    // wraps to position 0.
    uint32_t i = current_range_index(ch, value);
    // Outside the channel's run the step starts over from its first range.
    uint32_t local = i >= run.base && i < run.base + run.count ? i - run.base : run.count - 1;
    const AttributeRange* fallback = nullptr;
    // Bounded by the run's length, so each range is tried once, the current one last, and the loop
    // ends even if none applies.
    for (uint32_t tries = 0; tries < run.count; ++tries) {
        local = (local + 1) % run.count;
        if (run.dynamic || applies(cx, run.list[local], &fallback)) return static_cast<uint16_t>(midpoint(run.list[local]));
    }
    if (fallback) return static_cast<uint16_t>(midpoint(*fallback));
    // Reached when no range applies and there is no fallback. In a gap the level moves to the
    // range above: between 0..9 and 20..29, level 15 gives 24. The ranges must be in ascending
    // order for this.
    for (uint32_t k = 0; k + 1 < run.count; ++k)
        if (value > run.list[k].high && value < run.list[k + 1].low) return static_cast<uint16_t>(midpoint(run.list[k + 1]));
    return value;
}

uint16_t previous_range_value(uint32_t ch, uint8_t value) {
    ChannelContext cx;
    if (!context_of(ch, &cx)) return value;
    const RangeRun run = run_of(cx, true);
    if (!run.list || run.count == 0) return run.dynamic ? value : no_range_previous(*cx.slot, value);
    const uint32_t i = current_range_index(ch, value);
    // Unlike next_range_value this does not wrap: from the first range the search is skipped and
    // the level stays where it is.
    if (i > run.base && i < run.base + run.count) {
        const AttributeRange* fallback = nullptr;
        // The decrement comes before the body, so from position 3 it tries 2, 1 and 0 and stops
        // without running below zero.
        for (uint32_t local = i - run.base; local-- > 0;)
            if (run.dynamic || applies(cx, run.list[local], &fallback)) return static_cast<uint16_t>(midpoint(run.list[local]));
        if (fallback) return static_cast<uint16_t>(midpoint(*fallback));
    }
    // The mirror of the upward step: in a gap the level goes to the range below, so 15 between
    // 0..9 and 20..29 gives 4.
    for (uint32_t k = 0; k + 1 < run.count; ++k)
        if (value > run.list[k].high && value < run.list[k + 1].low) return static_cast<uint16_t>(midpoint(run.list[k]));
    return value;
}

// Unlisted attributes get other_rows, so the table is never null and has at least one row, which
// next_range_type needs for its modulo.
const RangeTypeRow* range_type_table(uint32_t attribute, int* rows) {
    int dummy = 0;
    int& n = rows ? *rows : dummy;
    switch (attribute) {
    case 0: return rows_of(intensity_rows, &n);
    case 2: return rows_of(shutter_rows, &n);
    case 3: return rows_of(iris_rows, &n);
    case 6: case 7: return rows_of(colour_rows, &n);
    case 8: case 9: case 28: return rows_of(gobo_rows, &n);
    case 10: case 11: case 30: case 31: return rows_of(rotation_rows, &n);
    case 13: return rows_of(zoom_rows, &n);
    case 20: case 21: case 40: return rows_of(control_rows, &n);
    default: return rows_of(other_rows, &n);
    }
}

int range_type_name(uint32_t attribute, uint16_t code, const char** text) {
    if (text) *text = shared_empty.name;
    // The code is compared whole from here on: 0x1001 matches no row, although
    // find_channel_range_by_type would take it as 0x1000.
    if (code == 0x0000 || code == 0xf000 || attribute >= 32) return 0;
    int rows = 0;
    const RangeTypeRow* table = range_type_table(attribute, &rows);
    const RangeTypeRow* row = nullptr;
    for (int i = 0; i < rows; ++i)
        if (table[i].code == code) row = &table[i];
    if (!row) return 0;
    bool named = false;
    // Having a row is not enough to be named. For attribute 8, code 0x4000 gives "CW F>S" and 1,
    // while 0x8000 is in the table but gives an empty text and 0.
    switch (attribute) {
    case 2: case 3: case 10: case 11: case 13: case 20: case 30: case 31: named = true; break;
    case 8: case 9: case 28: named = code != 0x1000 && code != 0x2000 && code != 0x3000 && code != 0x8000; break;
    case 6: case 7: named = code != 0x1000 && code != 0x2000; break;
    default: break;
    }
    if (!named) return 0;
    if (text) *text = row->name;
    return 1;
}

uint16_t next_range_type(uint32_t attribute, uint16_t code) {
    int rows = 0;
    const RangeTypeRow* table = range_type_table(attribute, &rows);
    for (int i = 0; i < rows; ++i)
        if (table[i].code == code) return table[(i + 1) % rows].code;
    return 0;
}

const AttributeRange* media_head_item_name(uint32_t ch, uint16_t* count, bool refresh, bool fetch) {
    // Cleared before the hook is looked up, so the count is valid even when no hook is set.
    if (count) *count = 0;
    auto f = show_hooks().media_head_item_name;
    return f ? f(ch, count, refresh, fetch) : nullptr;
}

int32_t media_item_reference(uint32_t ch, uint8_t value, const uint16_t* values) {
    auto f = show_hooks().media_item_reference;
    return f ? f(ch, value, values) : 0;
}
