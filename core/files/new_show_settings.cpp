#include "core/files/new_show_settings.h"

#include <cstring>
#include <initializer_list>

#include "core/files/options_record.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_save.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/core_startup.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/free_numbers.h"
#include "core/show/cue_table.h"
#include "core/show/programmer_seam.h"

namespace {

constexpr uint32_t new_show_chase_ms = 2000;
constexpr uint16_t new_show_chase_time = 60;   // ticks, until the chase timing derives its own

void set_named(const char* name, uint32_t value) {
    if (const uint32_t id = setup_option_id(name)) set_setup_value(id, value);
}

}  // namespace

int load_default_settings() {
    reset_show_settings();

    // The locate and default cues are kept: they name cues the operator chose to keep.
    show_settings.highlight_cue = show_settings.lowlight_cue = 0;
    // A new show has no name until it is saved, so no save or autosave reaches another show's files.
    current_show_name[0] = 0;
    // Without "Use first free" the new show's stacks and cues are numbered from 1 again.
    last_stack_number = last_cue_number = 1;
    set_named("Derive settings from previous Cue", 1);
    set_named("Programmer tracking", 0);
    set_named("Debug mode (Must be 0)", 0);

    GlobalStackDefaults& chase = global_stack_defaults;
    chase.chase_step_ms = new_show_chase_ms;
    for (uint16_t& t : chase.times) t = new_show_chase_time;
    const uint16_t words[4] = {256, 0, 1, 1};   // "Xfade" whole step, normal repeat, "Running", forward
    std::memcpy(chase.default_words, words, sizeof words);
    chase.default_dword = 0;
    stack_defaults = StackDefaults{};
    stack_defaults.single.option_a = new_show_single_option_a;
    stack_defaults.multi.option_a = new_show_multi_option_a;
    stack_defaults.single.step_flags = new_show_single_step_flags;
    stack_defaults.multi.step_flags = new_show_multi_step_flags;
    stack_defaults.derive_from_previous = true;
    for (uint16_t& t : programmer_options.default_times) t = 0;
    for (uint16_t* t : {&programmer_options.default_fx_in_fade, &programmer_options.default_fx_out_fade,
                        &programmer_options.default_fx_in_delay, &programmer_options.default_fx_out_delay})
        *t = 0;
    programmer_options.programmer_tracking = 0;

    const int loaded = load_show_default_settings();
    new_show_defaults();   // the desk, then the lamps that show options follow
    return loaded;
}
