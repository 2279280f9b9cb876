#include "core/files/test_show.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/file_access.h"
#include "core/files/personality_summary.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/console_log.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/services/data_paths.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/show/groups.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"

namespace {

constexpr uint32_t test_page = 1;
constexpr uint32_t test_channel = 1;
constexpr uint32_t attribute_colour_wheels[] = {6, 7, 60, 27};
constexpr uint32_t attribute_gobo_wheels[] = {8, 9, 28, 29};
constexpr uint32_t attribute_shutter = 2;

CueStack* stack_on(uint32_t playback) { return page_table[test_page].stacks[playback]; }

void name_stack(uint32_t playback, const char* name) {
    if (CueStack* s = stack_on(playback)) std::snprintf(s->name, sizeof s->name, "%s", name);
}

// Cue timing on every step, and the hold bits the range stacks play with.
void set_range_stack(uint32_t playback, const char* name) {
    CueStack* s = stack_on(playback);
    if (!s) return;
    std::snprintf(s->name, sizeof s->name, "%s", name);
    set_step_triggers(s, true, 0);
    set_step_hold_bits(s, false);
}

void clear_programmer_quietly() { clear_programmer(clear_release_all, true); }

// A free cue holding the programmer, named and put on the playback; false when none was made.
bool record_named_cue(uint32_t cue, const char* name, uint32_t playback) {
    if (!cue || !record_into_cue(cue, 1) || !cue_table[cue]) return false;
    std::snprintf(cue_table[cue]->name, sizeof cue_table[cue]->name, "%s", name);
    return record_cue_to_playback(test_page, playback, cue, false) != 0;
}

uint32_t record_ranges_of(const Personality* p, const uint32_t* attributes, size_t n, uint32_t playback, bool clear) {
    uint32_t made = 0;
    for (size_t i = 0; i < n; ++i) made += record_range_cues(p, attributes[i], test_page, playback, clear);
    return made;
}

void record_macro_cues(const Personality* p) {
    static const char* const names[] = {"Lamp on", "Reset", "Lamp off"};
    static const char* const texts[] = {"H1", "H2", "H3"};
    for (uint32_t k = 0; k < 3; ++k) {
        if (!has_macro_named(p, names[k])) continue;
        if (!record_named_cue(k + 1, names[k], 0)) continue;
        CueStack* s = stack_on(0);
        if (s && s->step_count) {
            CueStep& last = s->steps[s->step_count - 1];
            std::free(last.macro_text);
            last.macro_text = dup_show_text(texts[k]);
        }
    }
    if (stack_on(0)) {
        name_stack(0, "Macros");
        set_step_triggers(stack_on(0), true, 0);
    }
}

void record_locate(uint32_t playback) {
    clear_programmer_quietly();
    select_head(test_channel);
    locate_selected_heads(true);
    record_named_cue(find_free_cue_number(1), "Locate", playback);
}

}  // namespace

bool has_macro_named(const Personality* p, const char* name) {
    if (!p || !name) return false;
    for (const PersonalityMacro* m = p->macros; m; m = m->next)
        if (strncasecmp(m->name, name, sizeof m->name) == 0) return true;
    return false;
}

uint32_t record_range_cues(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                           bool clear_first) {
    if (!p || attribute >= 64 || !p->channels || !p->ranges) return 0;
    const uint16_t channel = p->coarse_channel_of[attribute];
    if (channel == no_channel_index || channel >= p->channel_count) return 0;
    const PersonalityChannel& c = p->channels[channel];
    if (c.range_count == 0 || c.first_range >= p->range_count) return 0;
    const uint32_t count = std::min<uint32_t>(c.range_count, p->range_count - c.first_range);
    for (uint32_t i = 0; i < count; ++i) {
        const AttributeRange& r = p->ranges[c.first_range + i];
        if (clear_first) clear_programmer_quietly();
        select_head(test_channel);
        set_selected_heads_attribute(attribute, uint32_t(r.low + (r.high - r.low) / 2), nullptr, 0);
        const uint32_t cue = find_free_cue_number(1);
        if (!cue || !record_into_cue(cue, 1)) continue;
        if (cue_table[cue]) std::snprintf(cue_table[cue]->name, sizeof cue_table[cue]->name, "%s", r.name);
        record_cue_to_playback(page, playback, cue, false);
    }
    return count;
}

int build_test_show(const char* head_file_path) {
    if (!head_file_path || !head_file_path[0]) return 0;
    // The head type is read and its file name made before the current show goes: a file that
    // cannot be read must not cost the operator the show in memory.
    Personality* p = load_personality(head_file_path, nullptr);
    if (!p) {
        log_printf("Test show: head file %s cannot be read, the show is kept\n", head_file_path);
        return 0;
    }
    char name[160];
    const int n = std::snprintf(name, sizeof name, "test_%s_%s_%s.shw", p->manufacturer, p->short_name, p->mode);
    if (n <= 0 || size_t(n) >= sizeof name || !is_plain_file_name(name)) {
        log_printf("Test show: \"%s\" is not a plain file name, the show is kept\n", name);
        release_unused_personality(p, false);
        return 0;
    }
    if (personality_channel_count(p) == 0) {
        release_unused_personality(p, false);
        return 0;
    }
    // Held as the patch window's head type so emptying the show does not free it.
    current_personality = p;

    clear_show_file_tables();
    rebuild_after_show_load();
    unused_channels_return_to_defaults = 1;
    if (!patch_head_and_notify(test_channel, p, 1)) return 0;
    rebuild_after_show_load();
    create_head_type_groups(p);
    create_auto_palettes_for_head(test_channel, 0xffffffffu);

    record_macro_cues(p);
    record_locate(1);

    clear_programmer_quietly();
    record_ranges_of(p, attribute_colour_wheels, 4, 3, true);
    set_range_stack(3, "Col wheels");
    clear_programmer_quietly();
    record_ranges_of(p, attribute_gobo_wheels, 4, 5, true);
    set_range_stack(5, "Gobo wheels");
    record_range_cues(p, attribute_shutter, test_page, 6, true);
    set_range_stack(6, "Shutter");

    clear_programmer_quietly();
    char path[400];
    const char* folder = show_dir_path();
    std::snprintf(path, sizeof path, "%s/%s", folder ? folder : ".", name);
    return save_show_file(path, 0) ? 1 : 0;
}
