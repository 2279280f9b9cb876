/*
 * Answers questions about the modes of a head type from the head index, and builds the list that
 * describes those modes. A file name is split into manufacturer and name, and the index entries
 * matching both are taken as its modes. For the list each mode's head file is read into a
 * temporary record, from which its counts and feature bits are kept. What sets a mode apart can be
 * worked out only after all of them are read, so the summaries are made in a later pass.
 */
#include "core/files/head_mode_list.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/files/personality_records.h"
#include "core/heads/head_index.h"
#include "core/heads/head_summary.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

namespace {

// Letter case is ignored, and each comparison stops at the size of the field.
bool same_head_type(const HeadIndexEntry& a, const HeadIndexEntry& b) {
    return strncasecmp(a.manufacturer, b.manufacturer, sizeof a.manufacturer) == 0 &&
           strncasecmp(a.name, b.name, sizeof a.name) == 0;
}

// Icon ids the wheels never show.
bool plain_icon(uint32_t icon) { return icon == 0 || icon == 0x2000006D || icon == 0x06000026; }

// The top four bits of the type word and the top byte of the icon decide together. With code
// 0x1000, an icon whose top byte is 10 passes for the other wheels but not for a colour wheel,
// which takes 6 only.
bool wheel_range_qualifies(bool colour_wheel, const AttributeRange& r) {
    const uint32_t icon = uint32_t(r.value);
    const uint16_t code = range_type_word(r) & 0xf000;
    const uint32_t top = icon >> 24;
    if (colour_wheel) return code == 0x1000 && top == 6;
    return (code == 0x1000 || code == 0x2000 || code == 0x8000) && (top == 6 || top == 41 || (top >= 10 && top <= 31));
}

// Icons are stored wheel after wheel, at most 100 in all, so wheel_icon_counts tells how many
// consecutive entries belong to each wheel. Only the first channel with a wheel's attribute is
// looked at.
void collect_wheel_icons(const Personality* p, HeadModeList& list) {
    static const int32_t wheels[5] = {6, 7, 8, 9, 28};
    uint32_t held = 0;
    for (int w = 0; w < 5 && held < 100; ++w) {
        int channel = -1;
        for (uint16_t k = 0; p->channels && k < p->channel_count; ++k)
            if (p->channels[k].attribute == wheels[w]) {
                channel = k;
                break;
            }
        if (channel < 0) continue;
        for (uint16_t i = 0; p->ranges && i < p->range_count && held < 100; ++i) {
            const AttributeRange& r = p->ranges[i];
            if (r.channel != channel || plain_icon(uint32_t(r.value)) || !wheel_range_qualifies(w < 2, r)) continue;
            bool known = false;
            // The search covers the icons of earlier wheels too, so an icon on two wheels is
            // listed and counted for the first one only.
            for (uint32_t j = 0; j < held && !known; ++j) known = list.wheel_icons[j] == uint32_t(r.value);
            if (known) continue;
            list.wheel_icons[held] = uint32_t(r.value);
            // The middle of the range, rounded down: 10 to 15 gives 12.
            list.wheel_icon_values[held] = uint32_t(r.low + (r.high - r.low) / 2);
            ++list.wheel_icon_counts[w];
            ++held;
        }
    }
}

// The manufacturer and name of the index entry of a head file; the name is cut at its first
// ".hed" only, so a mode such as "Mode 1.5" keeps its point.
bool head_type_of_file(const char* file, HeadIndexEntry& type) {
    return split_head_file_name(file, type.manufacturer, sizeof type.manufacturer, type.name, sizeof type.name,
                                nullptr, 0) != 0;
}

}  // namespace

uint32_t count_head_modes(const char* file) {
    HeadIndexEntry type{};
    if (!head_type_of_file(file, type)) return 0;
    const auto index = head_index();
    uint32_t n = 0;
    for (const HeadIndexEntry& e : index->entries) n += same_head_type(e, type) ? 1 : 0;
    return n;
}

// An entry is passed over when an earlier one has the same type but another mode, so three
// different modes of one type add 1. Entries that agree in the mode as well do not cancel each
// other.
uint32_t count_head_types() {
    const auto index = head_index();
    const auto& entries = index->entries;
    uint32_t n = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool counted_before = false;
        for (size_t j = 0; j < i && !counted_before; ++j)
            counted_before = same_head_type(entries[j], entries[i]) &&
                             strncasecmp(entries[j].mode, entries[i].mode, sizeof entries[i].mode) != 0;
        n += counted_before ? 0 : 1;
    }
    return n;
}

HeadModeList* build_head_mode_list(const char* file) {
    const uint32_t n = count_head_modes(file);
    if (n == 0 || n > UINT16_MAX) return nullptr;
    HeadModeList* list = new_head_mode_list(uint16_t(n));
    if (!list) return nullptr;
    HeadIndexEntry type{};
    if (!head_type_of_file(file, type)) {
        free_head_mode_list(list);
        return nullptr;
    }
    const auto index = head_index();
    uint32_t i = 0;
    for (const HeadIndexEntry& e : index->entries) {
        // The index is fetched anew after the modes were counted, so this bound keeps the writes
        // inside the n modes allocated.
        if (i >= n) break;
        if (!same_head_type(e, type)) continue;
        HeadModeEntry& m = list->modes[i];
        char path[320];
        Personality* p = head_index_entry_path(e, path, sizeof path) ? read_personality_file_detached(path) : nullptr;
        if (p) {
            // The data shared by the whole head type comes from the first matching entry alone.
            if (i == 0) {
                list->head_kind = p->shape & 0xff;
                static_assert(sizeof list->weight == sizeof p->weight);
                std::memcpy(&list->weight, &p->weight, sizeof list->weight);
                list->pan_range = p->pan_range;
                list->tilt_range = p->tilt_range;
                collect_wheel_icons(p, *list);
            }
            std::snprintf(m.mode, sizeof m.mode, "%s", p->mode);
            m.channel_count = personality_channel_count(p);
            m.element_count = p->element_count;
            m.features = head_mode_features(p);
            free_personality(p);
        }
        // Counts unreadable files too, so each matching entry keeps its own place in the list.
        ++i;
    }
    // Keeps the feature bits that all readable modes share. With features 0x7 and 0x5 the common
    // part is 0x5, which leaves 0x2 distinct for the first mode and nothing for the second. A
    // single mode has no distinct features.
    uint32_t common = ~0u;
    for (uint32_t k = 0; k < n; ++k)
        if (list->modes[k].channel_count) common &= list->modes[k].features;
    for (uint32_t k = 0; k < n; ++k) {
        HeadModeEntry& m = list->modes[k];
        if (!m.channel_count) continue;   // its head file could not be read
        m.distinct_features = m.features & ~common;
        head_mode_summary(m.channel_count, m.element_count, m.distinct_features, m.summary, sizeof m.summary);
    }
    return list;
}
