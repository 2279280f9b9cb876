/*
 * Supplies the engine with dimmer curves and gives colour heads a separate intensity head to scale
 * them. Start-up builds the fixed curves in a local buffer, reads the user files into
 * user_curve_table, posts both kinds and then refreshes the name lists, so loading has to come
 * before posting and naming. User curve n goes by several numbers: n in the table, n + 3 as a
 * dimmer curve and n + 19 among the wave names. Virtual dimmer creation walks a head's channel
 * slots, patches dimmers on free channels and stores their channels in the vdim_link of the red
 * slots; removal follows those links back.
 */
#include "core/show/dimmer_curves.h"

#include "core/services/file_lookup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_file_seam.h"
#include "core/show/object_store.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"

// Indexed from 1, with null for a curve that is not loaded. The table owns its curves: loading and
// clearing free the old entry.
Curve* user_curve_table[user_curve_count + 1] = {};
bool show_auto_virtual_dimmer = false;
// Entries 4 to 13 are only starting texts; refresh_user_curve_names overwrites them with the names
// from the curve files.
CurveNameEntry channel_curve_names[channel_curve_name_count] = {
    {0, "Linear"},   {1, "Square"},   {2, "Inv S law"}, {3, "S law"},   {4, "User 1"},  {5, "User 2"},
    {6, "User 3"},   {7, "User 4"},   {8, "User 5"},    {9, "User 6"},  {10, "User 7"}, {11, "User 8"},
    {12, "User 9"},  {13, "User 10"}, {14, "Limit"},    {15, "Offset"}, {16, "Off Nowrap"},
};
// Entries 9 to 19 stay empty with number 0, and 20 to 39 are filled by refresh_user_curve_names.
CurveNameEntry wave_names[wave_name_count] = {
    {0, "Ramp"}, {1, "Sin"}, {2, "Cos"}, {3, "Pulse End"}, {4, "Pulse Start"},
    {5, "Trans"}, {6, "Abs"}, {7, "Damp"}, {8, "Inv Damp"},
};

namespace {
constexpr long double pi = 3.141592653589793238462643383279502884L;

// Clamps before the cast, because converting a floating value outside the range of uint16_t is
// undefined.
uint16_t level_of(long double v) {
    if (v <= 0) return 0;
    if (v >= 65535) return 65535;
    return static_cast<uint16_t>(std::trunc(v));
}

// Text of a curve file line up to its end of line, at most 15 characters.
void read_curve_name(const char* line, char* name) {
    size_t k = 0;
    // Stopping at '\r' as well keeps a stray character out of names from files with CRLF line
    // ends. The target needs 16 bytes with the terminator.
    while (k < 15 && line[k] && line[k] != '\r' && line[k] != '\n') {
        name[k] = line[k];
        ++k;
    }
    name[k] = 0;
}
}  // namespace

// Fills 256 levels, so the caller's array must hold that many. Numbers other than 1 and 2 give the
// S law.
void build_builtin_curve(uint32_t number, uint16_t* levels) {
    for (int i = 0; i < 256; ++i) {
        long double v = 0;
        switch (number) {
        case 1:
            v = i < 128 ? 0 : 65535;
            break;
        case 2:
            // Two quarter waves that meet at half level: steep at the ends, flat in the middle.
            // Index 64 gives trunc(32768 * sin(pi / 4)) = 23170, 127 gives 32765 and 128 gives
            // 32767.
            v = i <= 127 ? std::trunc(32768 * std::sin(i * pi / 256))
                         : 65535 - std::trunc(32768 * std::cos((i - 128) * pi / 256));
            break;
        default:
            // The opposite shape, flat at the ends and steep in the middle: index 64 gives 32768 -
            // 23170 = 9598, and 128 gives 32768.
            v = i <= 127 ? 32768 - std::trunc(32768 * std::cos(i * pi / 256))
                         : 32768 + std::trunc(32768 * std::sin((i - 128) * pi / 256));
            break;
        }
        levels[i] = level_of(v);
    }
    // The sampled waves stop just short of full: index 255 would give 65133 for curve 2 and 65533
    // for curve 3. Square already has exact ends.
    if (number != 1) {
        levels[0] = 0;
        levels[255] = 65535;
    }
}

// Reads 256 lines of one level each, then an optional name line. The new curve replaces the old
// one only after reading, so a bad number, an unopened file or a failed allocation returns 0 with
// the table unchanged.
int load_user_curve_file(uint32_t n, const char* path) {
    if (n < 1 || n > user_curve_count || !path) return 0;
    FILE* f = fopen_utf8(path, "r");
    if (!f) return 0;
    Curve* curve = new_curve(static_cast<uint16_t>(n));
    if (!curve) {
        std::fclose(f);
        return 0;
    }
    // Lines absent from a short file leave their levels at 0.
    int32_t levels[256] = {};
    int32_t last = 0;
    bool wide = false;
    char line[512];
    int count = 0;
    while (count < 257 && std::fgets(line, sizeof line, f)) {
        if (count == 256) {
            read_curve_name(line, curve->name);
            ++count;
            break;
        }
        int v = 0;
        // A line without a leading number still takes up a position and repeats the level before
        // it, or 0 at the start.
        if (std::sscanf(line, "%d", &v) == 1) last = v;
        levels[count++] = last;
        // One value of 256 or more makes the whole file count as 16-bit; otherwise its levels are
        // taken as 8-bit.
        wide |= last >= 256;
    }
    std::fclose(f);
    for (int i = 0; i < 256; ++i) {
        // 8-bit levels are scaled by 256, so 128 becomes 32768 and 255 becomes 65280. The 64-bit
        // product keeps a huge typed number from overflowing before the clamp.
        const int64_t v = wide ? levels[i] : int64_t(levels[i]) * 256;
        curve->points[i] = static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
    curve->point_count = 256;
    free_curve(user_curve_table[n]);
    user_curve_table[n] = curve;
    return 1;
}

// A curve whose file is absent keeps its present table entry; the result is 1 whatever was found.
int load_user_curves() {
    const char* folder = show_dir_path();
    for (uint32_t n = 1; n <= user_curve_count; ++n) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s/heads/dimmercurveuser%u.csv", folder ? folder : ".", n);
        if (file_or_resource_exists(QString::fromUtf8(path))) load_user_curve_file(n, path);
    }
    return 1;
}

// Uses the name from the file, or "User n" when no curve is loaded or its name is empty. Call it
// again after loading or clearing curves, since neither touches the lists.
void refresh_user_curve_names() {
    for (uint32_t n = 1; n <= user_curve_count; ++n) {
        char name[40];
        const Curve* c = user_curve_table[n];
        if (c && c->name[0]) std::snprintf(name, sizeof name, "%s", c->name);
        else std::snprintf(name, sizeof name, "User %u", n);
        CurveNameEntry& wave = wave_names[19 + n];
        wave.number = 19 + n;
        std::memcpy(wave.name, name, sizeof name);
        // The channel list has room for ten user curves: n = 10 lands on entry 13, right before
        // "Limit". The wave list takes all twenty, with n = 20 on its last entry, 39.
        if (n <= 10) {
            CurveNameEntry& channel = channel_curve_names[n + 3];
            channel.number = n + 3;
            std::memcpy(channel.name, name, sizeof name);
        }
    }
}

int init_dimmer_curves() {
    uint16_t levels[256];
    for (uint32_t k = 1; k <= 3; ++k) {
        // One buffer serves all three curves in turn, which relies on the post not keeping the
        // pointer.
        build_builtin_curve(k, levels);
        engine::engine_post_dimmer_curve(static_cast<uint16_t>(k), levels, 256);
    }
    load_user_curves();
    for (uint32_t n = 1; n <= user_curve_count; ++n)
        if (const Curve* c = user_curve_table[n])
            engine::engine_post_dimmer_curve(static_cast<uint16_t>(n + 3), c->points, c->point_count);
    refresh_user_curve_names();
    return 1;
}

void clear_user_curves() {
    for (uint32_t n = 1; n <= user_curve_count; ++n) {
        free_curve(user_curve_table[n]);
        user_curve_table[n] = nullptr;
    }
}

namespace {
constexpr uint32_t colour_red_attribute = 16;
// True for a slot that is neither a fine nor a 24-bit part, so an intensity spread over several
// channels counts once.
bool plain(const ChannelSlot& s) { return !(s.patch_flags & (patch_fine | patch_24bit)); }

// Patches a virtual dimmer head at a free run from start, as any head is patched (the visualiser
// link and the panel hear of it); its first channel, or 0.
uint32_t patch_vdim(Personality* p, uint32_t start, uint32_t head_number) {
    const uint32_t at = find_free_channels(p->channel_count, start);
    if (!at) return 0;
    if (!patch_virtual_dimmer_head(at, p, head_number)) return 0;
    // The slots get their no-output mark before the range is posted, so the post comes after the
    // last change to them.
    for (uint32_t k = 0; k < p->channel_count; ++k) channel_slot_table[at + k].patch_flags |= patch_no_output;
    engine::engine_post_channel_range(at, p->channel_count);
    return at;
}

// The indexes are rebuilt first, so that group creation works on a patch that includes the new
// head.
void after_vdim_patched(Personality* p) {
    rebuild_patch_indexes();
    if (auto_head_type_groups_on()) create_head_type_groups(p);
}
}  // namespace

// Takes the base channel of a patched head and returns 0 for another channel or on failure. A head
// with elements gives 1 once linked; one without gives the number of red slots gone through.
int create_virtual_dimmer(uint32_t a) {
    ChannelSlot* head = slot_of(a);
    if (!head || !head->personality || head_base_channel(a) != a) return 0;
    const uint32_t first = head_part_base_channel(a);
    const uint32_t count = head_channel_count(a);
    const Personality* type = head->personality;
    const bool elements = type->options & person_duplicate;
    // Visits the head's slots, stopping at the last patch channel so that a head near the end
    // cannot lead past the table.
    auto in_range = [&](auto f) {
        for (uint32_t k = 0; k < count && first + k <= patch_channel_count(); ++k) f(channel_slot_table[first + k]);
    };
    uint32_t intensities = 0;
    bool rgb_elements = false;
    in_range([&](ChannelSlot& s) {
        if (!s.personality || !plain(s)) return;
        if (s.attribute == 0) ++intensities;
        if (s.attribute == colour_red_attribute && s.element) rgb_elements = true;
    });
    if (intensities > 0) {
        // One intensity channel is accepted only on an element head that also has red element
        // channels; there it can act as a master above the virtual dimmers.
        if (!(elements && intensities == 1 && rgb_elements)) {
            post_command_line_message(elements && intensities == 1 ? "Head has intensity channel and no RGB elements"
                                                                   : "Head already has intensity channel",
                                      true);
            return 0;
        }
    }
    uint32_t element_count = 0;
    if (elements) {
        uint32_t c = 0;
        for (uint32_t k = 0; k < type->channel_count; ++k) {
            const PersonalityChannel& ch = type->channels[k];
            // Keeps the highest element number among the coarse red channels, not how many there
            // are.
            if (ch.attribute == int32_t(colour_red_attribute) && !(ch.type & channel_fine) && ch.element > c) c = ch.element;
        }
        // Up to 10 the exact count picks the file, above that the next size of 20 or 100: 7 stays
        // 7, 12 becomes 20 and 35 becomes 100. Counts over 100 are used as they are.
        element_count = c <= 10 ? c : (c <= 20 ? 20 : (c <= 100 ? 100 : c));
        char name[40];
        std::snprintf(name, sizeof name, "generic_vdim_%uele", element_count);
        if (Personality* vdim = load_head_type_file(name)) {
            const uint32_t at = find_free_channels(vdim->channel_count, a);
            if (!at) {
                post_command_line_message("No free chans for vdim", true);
                return 0;
            }
            // patch_vdim repeats the same search from a, so success returns the same channel. On 0
            // the code falls through to the single dimmer below.
            if (patch_vdim(vdim, a, head->head_number) == at) {
                uint32_t next = at;
                in_range([&](ChannelSlot& s) {
                    // Red slots take consecutive dimmer channels in slot order: with at = 200,
                    // twelve of them link to 200 to 211. The bound keeps links inside the new
                    // head.
                    if (s.personality && s.attribute == colour_red_attribute && !(s.patch_flags & patch_fine) &&
                        next < at + vdim->channel_count)
                        s.vdim_link = next++;
                });
                after_vdim_patched(vdim);
                return 1;
            }
        }
    }
    // Used for heads without elements, and for element heads whose matching type could not be
    // loaded or patched.
    Personality* dimmer = load_head_type_file("generic_dimmer");
    if (!dimmer) return 0;
    int handled = static_cast<int>(element_count);
    uint32_t from = a;
    for (uint32_t k = 0; k < count && first + k <= patch_channel_count(); ++k) {
        ChannelSlot& s = channel_slot_table[first + k];
        if (!s.personality || s.attribute != colour_red_attribute || (s.patch_flags & patch_fine)) continue;
        const uint32_t free_slot = find_free_channels(1, from);
        if (!free_slot) {
            post_command_line_message("No free chans for vdim", true);
            return 0;
        }
        // The next search starts from the channel just used, so the dimmers follow each other
        // upwards.
        from = free_slot;
        if (patch_vdim(dimmer, free_slot, s.head_number)) s.vdim_link = free_slot;
        after_vdim_patched(dimmer);
        // An element head gets a single dimmer here, linked to its first red slot.
        if (elements) return 1;
        ++handled;
    }
    return handled;
}

int remove_virtual_dimmers(uint32_t a) {
    ChannelSlot* head = slot_of(a);
    if (!head || !head->personality || head_base_channel(a) != a) return 0;
    const uint32_t first = head_part_base_channel(a);
    const uint32_t count = head_channel_count(a);
    for (uint32_t k = 0; k < count && first + k <= patch_channel_count(); ++k) {
        ChannelSlot& s = channel_slot_table[first + k];
        if (!s.vdim_link) continue;
        ChannelSlot* v = slot_of(s.vdim_link);
        // The link may be stale: the channel may now be empty or hold an ordinary head, which must
        // stay patched. Several red slots can also link into one virtual head that an earlier pass
        // has unpatched. The link is cleared in each case.
        if (v && v->personality && (v->selection_flags & SEL_VDIM_ENTRY)) unpatch_head(s.vdim_link, true);
        s.vdim_link = 0;
    }
    mark_master_intensity(a);
    return 1;
}
