/*
 * Gives the patched heads new head numbers in one of three ways, and writes the tracking patch as
 * a CSV file. Each renumbering works straight on the channel slot table: it puts the same number
 * into every slot of a head and ends with renumbered, so the patch indexes and the grids follow
 * the new numbers. The export changes no slot; it pairs a tracker with another head through the
 * head number they share.
 */
#include "core/programmer/patch_numbering.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/file_access.h"
#include "core/heads/personality_registry.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"

namespace {

ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

// Head starts in channel order.
std::vector<uint32_t> head_starts() {
    std::vector<uint32_t> out;
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        if (slot(ch).personality && slot(ch).head_offset == 0) out.push_back(ch);
    return out;
}

// A slot is written only when it has the same personality and names start as its head_start, so
// another head lying inside the counted width keeps its number. A channel count of 0 is taken as
// one channel, and a head that would run past the last patch channel is cut off there.
void number_head(uint32_t start, uint32_t number) {
    const Personality* p = slot(start).personality;
    const uint32_t n = p && p->channel_count ? p->channel_count : 1;
    for (uint32_t k = 0; k < n && start + k <= patch_channel_count(); ++k)
        if (slot(start + k).personality == p && slot(start + k).head_start == start) slot(start + k).head_number = number;
}

// The smallest number from n on whose last digits are those of a block start (1 or 01).
uint32_t block_start(uint32_t n, uint32_t size) {
    while (n % size != 1) ++n;
    // From 12 this gives 21 for size 10 and 101 for size 100; 11 stays 11 for size 10.
    return n;
}

// New head numbers: the indexes follow, and the grid cells find their heads again by channel.
void renumbered() {
    rebuild_patch_indexes();
    mark_grids_dirty();
}

}  // namespace

int set_patch_sort_mode(uint16_t mode) {
    // A higher mode is refused and leaves the current one in place.
    if (mode > 7) return 0;
    patch_sort_mode = mode;
    return 1;
}

const char* renumber_heads_by_address() {
    // Every slot finds its head's first channel by itself: channel 105 with offset 4 gets number
    // 101.
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        if (slot(ch).personality) slot(ch).head_number = ch - slot(ch).head_offset;
    renumbered();
    return "to dmx chans";
}

const char* renumber_heads_by_name() {
    std::vector<uint32_t> starts = head_starts();
    // The type's id decides first, then the gel, and the text only between heads equal in both.
    // The sort is stable, so heads equal in all three stay in channel order.
    std::stable_sort(starts.begin(), starts.end(), [](uint32_t a, uint32_t b) {
        const ChannelSlot &x = slot(a), &y = slot(b);
        if (x.personality->id != y.personality->id) return x.personality->id < y.personality->id;
        if (x.gel != y.gel) return x.gel < y.gel;
        return std::strncmp(x.text, y.text, sizeof x.text) < 0;
    });
    uint32_t number = 1;
    for (uint32_t s : starts) number_head(s, number++);
    renumbered();
    return "by head name";
}

const char* renumber_heads_by_type(bool from_one) {
    const std::vector<uint32_t> starts = head_starts();
    if (from_one) {
        // Each type id counts for itself, so heads of types 3, 7 and 3 get 1, 1 and 2. Ids above
        // max_personality_id share counter 0.
        std::vector<uint32_t> counter(max_personality_id + 1, 1);
        for (uint32_t s : starts) {
            const uint16_t id = slot(s).personality->id;
            number_head(s, counter[id <= max_personality_id ? id : 0]++);
        }
        renumbered();
        return "from 1 for each head";
    }
    // Types with fewer heads first, each from a round number while the skipped numbers fit.
    std::vector<const Personality*> types;
    for (const Personality* p = personality_list; p; p = p->next)
        if (std::any_of(starts.begin(), starts.end(), [&](uint32_t s) { return slot(s).personality == p; }))
            types.push_back(p);
    // How many numbers may be skipped in all: 512 channels with 500 patched leave 11. It is signed
    // because a full patch gives -1, which allows no gap.
    int64_t budget = int64_t(patch_channel_count()) - int64_t(patched_channel_count) - 1;
    uint32_t next = 1;
    for (size_t taken = 0; !types.empty(); ++taken) {
        // The <= below lets the type later in the list win when usage counts are equal.
        size_t pick = 0;
        for (size_t i = 1; i < types.size(); ++i)
            if (types[i]->usage_count <= types[pick]->usage_count) pick = i;
        const Personality* p = types[pick];
        types.erase(types.begin() + static_cast<long>(pick));
        if (taken > 0) {
            // With next at 13, a type of 20 heads would start at 21 and cost 8 of the budget, one
            // of 60 heads at 101 and cost 88. When the budget is too small the type simply goes on
            // at 13.
            const uint32_t raised = block_start(next, p->usage_count < 50 ? 10 : 100);
            if (int64_t(raised - next) <= budget) budget -= raised - next, next = raised;
        }
        for (uint32_t s : starts)
            if (slot(s).personality == p) number_head(s, next++);
    }
    renumbered();
    return "by best fit";
}

int export_tracking_patch() {
    const char* folder = show_dir_path();
    const std::string path = std::string(folder && folder[0] ? folder : ".") + "/cvtrack.csv";
    FILE* f = fopen_utf8(path.c_str(), "w");
    if (!f) return 0;
    const std::vector<uint32_t> starts = head_starts();
    for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
        const uint32_t t = patched_channel_order[i];
        const ChannelSlot& tracker = slot(t);
        if (!tracker.personality || tracker.head_offset != 0 || !(tracker.personality->options & person_tracking)) continue;
        // Channels count from 1, so 0 means that no partner was found.
        uint32_t x = 0;
        for (uint32_t s : starts)
            if (s != t && slot(s).head_number == tracker.head_number) {
                x = s;
                break;
            }
        if (!x) continue;
        const Personality* p = slot(x).personality;
        const uint32_t number = tracker.head_number;
        auto line = [&](uint32_t address, int code, const char* name) {
            std::fprintf(f, "%u,%u,%i,%s\n", number, address, code, name);
        };
        struct Field {
            int attribute;
            const char* name;
            const char* fine_name;
        };
        // The attribute number is also the row's code, and the fine channel adds 1000: Pan is 4,
        // PanFine 1004.
        static const Field fields[] = {{4, "Pan", "PanFine"}, {5, "Tilt", "TiltFine"}, {0, "Intensity", "IntensityFine"},
                                       {3, "Iris", "IrisFine"}, {13, "Zoom", "ZoomFine"}};
        for (const Field& fd : fields) {
            if (p->coarse_channel_of[fd.attribute] != no_channel_index)
                line(channel_input_address(x + p->coarse_channel_of[fd.attribute]), fd.attribute, fd.name);
            if (p->fine_channel_of[fd.attribute] != no_channel_index)
                line(channel_input_address(x + p->fine_channel_of[fd.attribute]), 1000 + fd.attribute, fd.fine_name);
        }
        // Calibration rows give the output address where the rows above give the input address,
        // with codes 4004 and 4005, or 5004 and 5005 for fine.
        for (int a : {4, 5}) {
            const char* name = a == 4 ? "CalibPan" : "CalibTilt";
            const char* fine = a == 4 ? "CalibPanFine" : "CalibTiltFine";
            if (p->coarse_channel_of[a] != no_channel_index)
                line(channel_output_address(x + p->coarse_channel_of[a]), 4000 + a, name);
            if (p->fine_channel_of[a] != no_channel_index)
                line(channel_output_address(x + p->fine_channel_of[a]), 5000 + a, fine);
        }
        static const char* const tracker_rows[] = {"TransID", "Command", "Damping", "Accelerate"};
        for (uint32_t k = 0; k < 4; ++k) line(channel_output_address(t + k), 2001 + static_cast<int>(k), tracker_rows[k]);
    }
    // Buffered rows may reach the disk only at the close, so a failed close also returns 0.
    return std::fclose(f) == 0 ? 1 : 0;
}
