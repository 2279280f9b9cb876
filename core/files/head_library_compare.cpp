#include "core/files/head_library_compare.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/services/file_access.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"

namespace {

bool gobo_attribute(int32_t a) { return a == 8 || a == 9 || a == 28; }

// Floats that differ, or cannot be compared (not a number), count as a mismatch.
bool floats_differ(float a, float b) { return !(a == b); }

struct Report {
    FILE* f;
    int result = 1;
    template <typename... Values>
    void mismatch(const char* format, Values... values) {
        std::fprintf(f, format, values...);
        result = 0;
    }
};

void compare_ranges(Report& out, const Personality* p, const Personality* q, uint16_t ch) {
    const PersonalityChannel& a = p->channels[ch];
    const PersonalityChannel& b = q->channels[ch];
    if (a.range_count) {
        for (uint16_t i = 0; i < a.range_count && a.first_range + i < p->range_count; ++i) {
            const AttributeRange& r = p->ranges[a.first_range + i];
            bool exact = false;
            for (uint16_t j = 0; j < b.range_count && b.first_range + j < q->range_count; ++j) {
                const AttributeRange& s = q->ranges[b.first_range + j];
                if (s.low != r.low) continue;
                if (s.high == r.high) exact = true;
                else out.mismatch("Chan %i Range min %i max mismatch %i %i\n", ch + 1, r.low, r.high, s.high);
            }
            if (!exact) out.mismatch("Chan %i Range min %i no match\n", ch + 1, r.low);
        }
    }
    if (!gobo_attribute(a.attribute)) return;
    auto with_icons = [](const Personality* h, const PersonalityChannel& c) {
        int n = 0;
        for (uint16_t i = 0; i < c.range_count && c.first_range + i < h->range_count; ++i)
            if (h->ranges[c.first_range + i].value) ++n;
        return n;
    };
    const int n = with_icons(p, a), z = a.range_count, k = with_icons(q, b), count = b.range_count;
    if (n < k) out.mismatch("Chan %i Loaded personality has fewer gobo icons %i/%i - file %i/%i\n", ch + 1, n, z, k, count);
    else if (n < z)
        std::fprintf(out.f, "Chan %i Incomplete gobo icons loaded %i/%i - file %i/%i\n", ch + 1, n, z, k, count);
}

void compare_channels(Report& out, const Personality* p, const Personality* q) {
    for (uint16_t ch = 0; ch < p->channel_count; ++ch) {
        const PersonalityChannel& a = p->channels[ch];
        const PersonalityChannel& b = q->channels[ch];
        const int n = ch + 1;
        if (a.attribute != b.attribute) out.mismatch("Chan %i Mismatch attrib no %i %i\n", n, int(a.attribute), int(b.attribute));
        if (a.default_level != b.default_level) out.mismatch("Chan %i Mismatch def val %i %i\n", n, a.default_level, b.default_level);
        if (a.locate != b.locate) out.mismatch("Chan %i Mismatch locate %i %i\n", n, a.locate, b.locate);
        if (a.lowlight != b.lowlight) out.mismatch("Chan %i Mismatch low light %i %i\n", n, a.lowlight, b.lowlight);
        if (a.highlight != b.highlight) out.mismatch("Chan %i Mismatch high light %i %i\n", n, a.highlight, b.highlight);
        if (a.type != b.type) out.mismatch("Chan %i Mismatch type %08x %08x\n", n, a.type, b.type);
        if (a.type2 != b.type2) out.mismatch("Chan %i Mismatch type2 %08x %08x\n", n, a.type2, b.type2);
        if (a.icon != b.icon) out.mismatch("Chan %i Mismatch icon %08x %08x\n", n, a.icon, b.icon);
        if (a.range_count != b.range_count) out.mismatch("Chan %i Mismatch num ranges %i %i\n", n, a.range_count, b.range_count);
        if (strcasecmp(a.name, b.name) != 0) out.mismatch("Chan %i Mismatch name %s %s\n", n, a.name, b.name);
        compare_ranges(out, p, q, ch);
    }
}

}  // namespace

int compare_personality_with_file(const Personality* p, const char* path, FILE* report) {
    if (!p || !path) return 0;
    Personality* q = read_personality_file_detached(path);
    if (!q) return 0;
    FILE* f = report;
    if (!f) {
        const std::string name = std::string(show_dir_path()) + "/compare_person.txt";
        f = fopen_utf8(name.c_str(), "w");
        if (!f) {
            free_personality(q);
            return 1;
        }
    }
    Report out{f};
    std::fprintf(f, "Checking %s %s %s (%i)\n", p->manufacturer, p->short_name, p->mode, p->channel_count);
    if (strcasecmp(p->manufacturer, q->manufacturer) != 0) out.mismatch("Mismatch manufacturer %s %s\n", p->manufacturer, q->manufacturer);
    if (strcasecmp(p->short_name, q->short_name) != 0) out.mismatch("Mismatch short name %s %s\n", p->short_name, q->short_name);
    if (strcasecmp(p->mode, q->mode) != 0) out.mismatch("Mismatch mode %s %s\n", p->mode, q->mode);
    if (p->channel_count != q->channel_count) out.mismatch("Mismatch num chans %i %i\n", p->channel_count, q->channel_count);
    if (p->pan_range != q->pan_range) out.mismatch("Mismatch max pan %i %i\n", p->pan_range, q->pan_range);
    if (p->tilt_range != q->tilt_range) out.mismatch("Mismatch max tilt %i %i\n", p->tilt_range, q->tilt_range);
    if (p->dmx_divby != q->dmx_divby) out.mismatch("Mismatch dmx divby %i %i\n", p->dmx_divby, q->dmx_divby);
    if (p->dmx_min != q->dmx_min) out.mismatch("Mismatch dmx min %i %i\n", p->dmx_min, q->dmx_min);
    if (p->dmx_max != q->dmx_max) out.mismatch("Mismatch dmx max %i %i\n", p->dmx_max, q->dmx_max);
    if (p->framing_type != q->framing_type) out.mismatch("Mismatch framing type %i %i\n", p->framing_type, q->framing_type);
    const uint32_t po = p->options & ~person_library_marks, qo = q->options & ~person_library_marks;
    if (po != qo) out.mismatch("Mismatch options %08x %08x\n", po, qo);
    const struct {
        const char* format;
        float a, b;
    } floats[] = {{"Mismatch rot speed slow %f %f\n", p->rot_speed_slow, q->rot_speed_slow},
                  {"Mismatch rot speed fast %f %f\n", p->rot_speed_fast, q->rot_speed_fast},
                  {"Mismatch zoom min %f %f\n", p->zoom_narrow, q->zoom_narrow},
                  {"Mismatch zoom max %f %f\n", p->zoom_wide, q->zoom_wide},
                  {"Mismatch strobe slow %f %f\n", p->strobe_slow, q->strobe_slow},
                  {"Mismatch strobe fast %f %f\n", p->strobe_fast, q->strobe_fast}};
    for (const auto& v : floats)
        if (floats_differ(v.a, v.b)) out.mismatch(v.format, double(v.a), double(v.b));
    if (p->channel_count && p->channel_count == q->channel_count && p->channels && q->channels)
        compare_channels(out, p, q);
    if (!report) std::fclose(f);
    free_personality(q);
    return out.result;
}

int compare_with_library_head(const Personality* p) {
    if (!p) return 0;
    char path[160] = "";
    if (!find_head_file(p->manufacturer, p->short_name, p->mode, path)) return 0;
    // A plain file name typed names the library file to compare with instead.
    bool exists = false;
    if (command_line_text[0]) {
        if (!is_plain_file_name(command_line_text)) return 0;
        exists = find_head_file_path(command_line_text, path, sizeof path);
    } else {
        char found[path_buffer_size];
        exists = find_file_ignoring_case(found, path) != 0;
        if (exists) std::snprintf(path, sizeof path, "%s", found);
    }
    char old[160];
    if (!exists && find_head_file_by_old_name(p->file_name, old)) exists = find_head_file_path(old, path, sizeof path);
    return exists ? compare_personality_with_file(p, path, nullptr) : 0;
}

int set_head_file_flags(const char* path, uint32_t flags) {
    if (!path) return 0;
    if (Personality* held = current_personality) {
        current_personality = nullptr;
        if (!personality_in_use(held)) release_unused_personality(held, false);
    }
    Personality* p = load_personality(path, nullptr);
    if (!p) return 0;
    current_personality = p;
    std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", path);
    p->filters = flags;
    const int written = save_personality_file(path, p);
    if (written) refresh_head_index_for_file(path);
    head_type_edited = false;
    p->options &= ~person_library_marks;
    return written;
}
