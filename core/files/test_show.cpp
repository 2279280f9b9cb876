/*
 * Builds a demonstration show around one head file and saves it. build_test_show reads and checks
 * the head first, then empties the current show, patches the head on channel 1 and fills playbacks
 * of page 1. The recording helpers select the head, set values or a wave FX and record the
 * programmer as a cue, clearing the programmer first unless told not to. They share the global
 * programmer, selection and show tables, so their order matters: a step that does not clear
 * records on top of what the step before left. The demo playback comes last and joins the looks
 * into one chase.
 */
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
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer.h"
#include "core/files/fx_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/tick_seconds.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programming_modes.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"

namespace {

// Playbacks used on this page: 0 macros, 1 locate, 2 circle, 3 and 4 colour, 5 gobo, 6 shutter, 7
// iris, focus and zoom, 9 the demo. A new recording needs a number outside these, or it lands on a
// stack that another step names and times.
constexpr uint32_t test_page = 1;
constexpr uint32_t test_channel = 1;
// The numbers are tried in this order, and one for which the head has no ranges yields no cues.
// Callers pass the length 4 by hand, so it must follow any change to this list or the next.
constexpr uint32_t attribute_colour_wheels[] = {6, 7, 60, 27};
constexpr uint32_t attribute_gobo_wheels[] = {8, 9, 28, 29};
constexpr uint32_t attribute_shutter = 2;
constexpr uint32_t attribute_iris = 3, attribute_focus = 12, attribute_zoom = 13;
constexpr uint32_t demo_playback = 9;
constexpr uint32_t option_activate_chans_head = 14, option_unused_chans_return = 16;
constexpr int colour_palette_index = 2;        // the colour palettes' table
// ORed with the palette number to form a palette reference, so palette 5 becomes 0x3005.
constexpr uint16_t colour_palette_id = 0x3000;
// The demo chase's step time (3 s) and FX fades (2 s) in engine ticks, truncated.
const int32_t demo_step_ticks = int32_t(3 * engine_ticks_per_second), demo_fade_ticks = int32_t(2 * engine_ticks_per_second);
constexpr int32_t demo_long_step_ticks = 333;
constexpr uint32_t auto_palettes_all = 1;   // the patch window's auto palette option "All"

// Null while the playback holds no stack, which happens when the head lacked what a step wanted to
// record, so callers test the result before use.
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

// The programmer's FX go too: each recording takes only what its step put there.
void clear_programmer_quietly() {
    clear_programmer(clear_release_all, true);
    clear_programmer_fx();
}

// A free cue holding the programmer, named and put on the playback; false when none was made.
bool record_named_cue(uint32_t cue, const char* name, uint32_t playback, uint32_t page = test_page) {
    // Cue 0 stands for no cue and is refused. The table entry is tested as well, since the name is
    // written straight into it.
    if (!cue || !record_into_cue(cue, 1) || !cue_table[cue]) return false;
    std::snprintf(cue_table[cue]->name, sizeof cue_table[cue]->name, "%s", name);
    return record_cue_to_playback(page, playback, cue, false) != 0;
}

uint32_t record_ranges_of(const Personality* p, const uint32_t* attributes, size_t n, uint32_t playback, bool clear) {
    uint32_t made = 0;
    // With clear false, the values set for one attribute stay in the programmer while the ranges
    // of the next are recorded.
    for (size_t i = 0; i < n; ++i) made += record_range_cues(p, attributes[i], test_page, playback, clear);
    return made;
}

uint32_t record_ranges_if_any_of(const Personality* p, const uint32_t* attributes, size_t n, uint32_t playback) {
    uint32_t made = 0;
    for (size_t i = 0; i < n; ++i) made += record_range_cues_if_any(p, attributes[i], test_page, playback, true);
    return made;
}

void record_macro_cues(const Personality* p) {
    static const char* const names[] = {"Lamp on", "Reset", "Lamp off"};
    static const char* const texts[] = {"H1", "H2", "H3"};
    for (uint32_t k = 0; k < 3; ++k) {
        // Cue numbers are fixed at 1 to 3, which works because the show has just been emptied. A
        // head with only "Reset" gets cue 2, and the numbers passed over stay free for later
        // recordings.
        if (!has_macro_named(p, names[k])) continue;
        if (!record_named_cue(k + 1, names[k], 0)) continue;
        CueStack* s = stack_on(0);
        if (s && s->step_count) {
            // The cue just put on the playback is taken to be the last step. The step owns its
            // macro text, so the old text is freed before the copy goes in; the "Reset" step gets
            // "H2".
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

// Unlike locate_test_head, this leaves attributes 19 and 27 as the locate set them.
void record_locate(uint32_t playback) {
    clear_programmer_quietly();
    select_head(test_channel);
    locate_selected_heads(true);
    record_programmer_as(test_page, playback, "Locate");
}

// A file of that name in the working folder leaves a part out of the demo chase.
bool marker_present(const char* name) {
    // Only the file's presence counts, so an empty one is enough; one that cannot be opened for
    // reading counts as absent.
    std::FILE* f = std::fopen(name, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

const char* colour_mix_wave(const Personality* p) { return (p->options & person_rgb_mixing) ? "rgb" : "cmy"; }
const char* colour_mix_name(const Personality* p) { return (p->options & person_rgb_mixing) ? "RGB" : "CMY"; }

// The demo's last step waits its own longer time instead of a go or the step before.
void hold_last_demo_step() {
    // Acts on whatever step is last at the moment of the call, so it has to come right after the
    // recording it is meant for.
    CueStack* s = stack_on(demo_playback);
    if (!s || !s->step_count) return;
    CueStep& last = s->steps[s->step_count - 1];
    last.wait = demo_long_step_ticks;
    last.step_flags &= ~(step_wait_for_go | step_follows_previous);
}

void set_programmer_fx_fades() {
    if (!programmer_cue) return;
    programmer_cue->fx_in_fade = programmer_cue->fx_out_fade = demo_fade_ticks;
}

void record_iris_focus_zoom() {
    static const uint32_t attributes[] = {attribute_iris, attribute_focus, attribute_zoom};
    static const char* const names[] = {"Iris", "Focus", "Zoom"};
    for (int k = 0; k < 3; ++k) {
        // Clearing in each pass keeps a step to one moving attribute. When the ramp wave cannot be
        // applied no step is recorded, and if that leaves no stack at all, set_range_stack below
        // returns without doing anything.
        clear_programmer_quietly();
        select_head(test_channel);
        set_selected_heads_attribute(attributes[k], 128, nullptr, 0);
        if (apply_wave_fx_on_attribute("ramp", attributes[k], 255, 4000)) record_programmer_as(test_page, 7, names[k]);
    }
    set_command_line_text("");
    clear_programmer_quietly();
    set_range_stack(7, "IrisFocusZoom");
}

void record_demo(const Personality* p) {
    // The calls below set the order of the chase: locate, colours, gobos, locate, colour mix,
    // zoom, locate. The ranges are recorded without clearing, so their cues keep the located
    // values beside the wheel value.
    record_locate(demo_playback);
    locate_test_head();
    // The marker is tested first, so "nocol" skips the palette cues as well as the wheels. The
    // palettes are used when none of the four attributes has ranges, which shows as a sum of 0.
    if (!marker_present("nocol") && record_ranges_of(p, attribute_colour_wheels, 4, demo_playback, false) == 0)
        record_colour_palette_cues(test_page, demo_playback, false);
    if (!marker_present("nogobo")) {
        locate_test_head();
        record_ranges_of(p, attribute_gobo_wheels, 4, demo_playback, false);
    }
    if (CueStack* s = stack_on(demo_playback)) {
        std::snprintf(s->name, sizeof s->name, "%s", "Demo");
        // Runs once the locate, colour and gobo steps are in the stack. The zoom step and the
        // closing locate are recorded later and get their longer wait from hold_last_demo_step.
        set_step_triggers(s, true, demo_step_ticks);
        set_step_hold_bits(s, false);
    }
    locate_test_head();
    record_programmer_as(test_page, demo_playback, "Locate");
    locate_test_head();
    if (!marker_present("norgb") && apply_wave_fx(colour_mix_wave(p), 255, 2000))
        record_programmer_as(test_page, demo_playback, colour_mix_name(p));
    if (!marker_present("nozoom")) {
        // The programmer is not cleared after the colour mix, so when that FX was applied the zoom
        // ramp is added beside it.
        set_selected_heads_attribute(attribute_zoom, 128, nullptr, 0);
        if (apply_wave_fx_on_attribute("ramp", attribute_zoom, 255, 2000)) {
            set_programmer_fx_fades();
            record_programmer_as(test_page, demo_playback, "Zoom");
            hold_last_demo_step();
        }
    }
    locate_test_head();
    set_programmer_fx_fades();
    record_programmer_as(test_page, demo_playback, "Locate");
    hold_last_demo_step();
}

}  // namespace

bool has_macro_named(const Personality* p, const char* name) {
    if (!p || !name) return false;
    // The comparison ignores case and stops at the size of the name field, so "LAMP ON" matches
    // "Lamp on" but "Lamp on 2" does not.
    for (const PersonalityMacro* m = p->macros; m; m = m->next)
        if (strncasecmp(m->name, name, sizeof m->name) == 0) return true;
    return false;
}

void record_programmer_as(uint32_t page, uint32_t playback, const char* name) {
    // The recording names its cue, and a stack it makes, from the typed text.
    set_command_line_text(name);
    record_programmer_to_playback(uint16_t(page), uint16_t(playback), false);
    clear_message();
}

namespace {

// The show's fx folder wave of that name on the selected heads, on the attribute when one is given.
int apply_named_wave(const char* name, const uint32_t* attribute, uint32_t size, uint32_t speed) {
    char path[400];
    // A missing or unreadable wave gives 0, which callers take as a reason to skip the recording,
    // so no step is made without its FX.
    FxWave* wave = fx_wave_file_path(path, sizeof path, name) ? load_wave_file(path, false) : nullptr;
    if (!wave) return 0;
    // Only the wave's first attribute is redirected, and this must happen before the FX is made
    // from the wave.
    if (attribute && wave->attributes && wave->attribs) wave->attributes[0] = *attribute;
    if (!add_programmer_fx(wave, 0, nullptr, fx_elements_none, false, 0, 0)) return 0;
    FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr;
    while (fx && fx->next) fx = fx->next;
    // The new FX is taken to be the last in the list, hence the walk to its end. Size 0 leaves
    // size and speed as the wave gave them. Otherwise the period is at least 10 ms, so a speed of
    // 0 becomes 10, and the step sizes are computed again from the new values.
    if (fx && size) {
        fx->size = uint16_t(size);
        fx->period_ms = std::max<uint32_t>(speed, 10);
        compute_fx_step_sizes(fx, fx_change_all_attributes | fx_change_speed | fx_change_size, 0);
    }
    return 1;
}

}  // namespace

int apply_wave_fx(const char* name, uint32_t size, uint32_t speed) { return apply_named_wave(name, nullptr, size, speed); }

int apply_wave_fx_on_attribute(const char* name, uint32_t attribute, uint32_t size, uint32_t speed) {
    return apply_named_wave(name, &attribute, size, speed);
}

void locate_test_head() {
    clear_programmer_quietly();
    select_head(test_channel);
    locate_selected_heads(true);
    // Set after the locate, which could otherwise overwrite the zeros. Attribute 27 is also in the
    // colour wheel list, so recording its ranges later replaces this value.
    set_selected_heads_attribute(19, 0, nullptr, 0);
    set_selected_heads_attribute(27, 0, nullptr, 0);
}

uint32_t record_colour_palette_cues(uint32_t page, uint32_t playback, bool clear_first) {
    uint32_t made = 0;
    for (uint32_t number = 1; number < palette_slots; ++number) {
        // Palette numbers start at 1 and table entries at 0, so palette 5 is read from entry 4.
        const Palette* palette = palette_tables[colour_palette_index][number - 1];
        if (!palette) continue;
        if (clear_first) clear_programmer_quietly();
        select_head(test_channel);
        apply_palette_to_selected_heads(palette_reference(uint16_t(colour_palette_id | number)), ~uint64_t(0), false,
                                        nullptr);
        // Counts only palettes whose cue was recorded and reached the playback; with no free cue
        // number the palette is passed over.
        if (record_named_cue(find_free_cue_number(1), palette->name, playback, page)) ++made;
    }
    return made;
}

uint32_t record_range_cues(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                           bool clear_first) {
    // The attribute is checked before it indexes coarse_channel_of, and the channel found there is
    // checked in turn before it indexes the channels.
    if (!p || attribute >= 64 || !p->channels || !p->ranges) return 0;
    const uint16_t channel = p->coarse_channel_of[attribute];
    if (channel == no_channel_index || channel >= p->channel_count) return 0;
    const PersonalityChannel& c = p->channels[channel];
    if (c.range_count == 0 || c.first_range >= p->range_count) return 0;
    // Cuts the channel's ranges to those the table really holds: with first_range 5, range_count 4
    // and 7 ranges in all, only 2 are visited.
    const uint32_t count = std::min<uint32_t>(c.range_count, p->range_count - c.first_range);
    for (uint32_t i = 0; i < count; ++i) {
        const AttributeRange& r = p->ranges[c.first_range + i];
        if (clear_first) clear_programmer_quietly();
        select_head(test_channel);
        // The middle of the range, rounded down: 10 to 21 gives 10 + 11 / 2 = 15. A value there
        // stays clear of the neighbouring ranges.
        set_selected_heads_attribute(attribute, uint32_t(r.low + (r.high - r.low) / 2), nullptr, 0);
        const uint32_t cue = find_free_cue_number(1);
        if (!cue || !record_into_cue(cue, 1)) continue;
        if (cue_table[cue]) std::snprintf(cue_table[cue]->name, sizeof cue_table[cue]->name, "%s", r.name);
        record_cue_to_playback(page, playback, cue, false);
    }
    // This is the number of ranges visited, and 0 tells record_demo that the attribute offers
    // nothing to record.
    return count;
}

uint32_t record_range_cues_if_any(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                                  bool clear_first) {
    return p && p->range_count ? record_range_cues(p, attribute, page, playback, clear_first) : 0;
}

// Returns 1 only when the new show was saved. A 0 from the checks on the head leaves the show in
// memory untouched, while a 0 from patching or saving comes after it was emptied.
int build_test_show(const char* head_file_path) {
    if (!head_file_path || !head_file_path[0]) return 0;
    // The head type is read and its file name made before the current show goes: a file that
    // cannot be read must not cost the operator the show in memory.
    Personality* p = load_personality(head_file_path, nullptr);
    if (!p) {
        log_printf("Test show: head file %s cannot be read, the show is kept", head_file_path);
        return 0;
    }
    char name[160];
    const int n = std::snprintf(name, sizeof name, "test_%s_%s_%s.shw", p->manufacturer, p->short_name, p->mode);
    // The three parts come from the head file, so the result is checked before it is joined to the
    // show folder. A name of 159 characters still fits the buffer with its terminator; one of 160
    // would be cut and is refused.
    if (n <= 0 || size_t(n) >= sizeof name || !is_plain_file_name(name)) {
        log_printf("Test show: \"%s\" is not a plain file name, the show is kept", name);
        release_unused_personality(p, false);
        return 0;
    }
    if (personality_channel_count(p) == 0) {
        release_unused_personality(p, false);
        return 0;
    }
    // Held as the patch window's head type so emptying the show does not free it.
    current_personality = p;

    // Nothing in the programmer may point into the show about to go.
    clear_programmer_quietly();
    clear_show_file_tables();
    call_hook(SubsystemHook::reset_all_faders);
    reinit_after_show_load(true);
    set_programming_mode(0);
    // The option is set both in the running variable and in the stored setup, and the hook is
    // called after both.
    unused_channels_return_to_defaults = 1;
    set_setup_value(option_unused_chans_return, 1);
    call_hook(SubsystemHook::engine_post_settings);
    // Patched heads go into the 3D layout.
    set_setup_value(opt_visualiser, setup_value(opt_visualiser) | 1);
    // Groups, palettes and recordings below all work on this patched head, so nothing is recorded
    // when patching fails.
    if (!patch_head_and_notify(test_channel, p, 1)) return 0;
    rebuild_patch_indexes();
    create_head_type_groups(p);
    // Made before record_demo, whose colour fallback records whatever it finds in the colour
    // palette table.
    create_auto_palettes_for_head(test_channel, auto_palettes_all);

    record_macro_cues(p);
    record_locate(1);
    clear_programmer_quietly();
    select_head(test_channel);
    // Size and speed 0 keep the wave file's own values, where the demo passes its own, such as 255
    // and 2000 for the colour mix.
    if (apply_wave_fx("circle", 0, 0)) record_programmer_as(test_page, 2, "Circle");

    clear_programmer_quietly();
    // This variant clears before each range, so a cue holds its wheel value alone, without the
    // located values the demo cues carry.
    record_ranges_if_any_of(p, attribute_colour_wheels, 4, 3);
    set_range_stack(3, "Col wheels");
    select_head(test_channel);
    if (apply_wave_fx(colour_mix_wave(p), 0, 0)) record_programmer_as(test_page, 4, colour_mix_name(p));
    clear_programmer_quietly();
    record_ranges_if_any_of(p, attribute_gobo_wheels, 4, 5);
    set_range_stack(5, "Gobo wheels");
    record_range_cues_if_any(p, attribute_shutter, test_page, 6, true);
    set_range_stack(6, "Shutter");
    record_iris_focus_zoom();
    record_demo(p);

    clear_programmer_quietly();
    // Switched on after the last recording, so the steps above run before this change. As with the
    // unused channels option, the stored and the running value are set together ahead of the hook.
    set_setup_value(option_activate_chans_head, 1);
    programmer_options.activate_chans_head = 1;
    call_hook(SubsystemHook::engine_post_settings);
    char path[400];
    const char* folder = show_dir_path();
    // Without a show folder the file goes into the working folder.
    std::snprintf(path, sizeof path, "%s/%s", folder ? folder : ".", name);
    const bool saved = save_show_file(path, 0);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return saved ? 1 : 0;
}
