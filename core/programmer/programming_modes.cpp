/*
 * Applies a whole way of working in one call, by writing setup options by name, the default times
 * and the two sets of defaults for cue stacks. set_programming_mode first writes what the modes
 * share, then what depends on the mode, and leaves the tracking part to set_tracking_option, which
 * can also be called by itself. Order matters, because some options and flag words are written
 * twice and the later write has to win.
 */
#include "core/programmer/programming_modes.h"

#include <cstdio>

#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/programmer_seam.h"

const char* const programming_mode_names[programming_mode_count] = {
    "Normal (live)", "Theatre non tracking", "Theatre tracking", "Corvane II", "Film"};
uint16_t programming_mode_word = 0;

namespace {

constexpr uint32_t fader_and_flash_activate = 0xf;   // fader and flash activate and release the stack
constexpr uint32_t recalculate_on_jumps = 0x200000;
constexpr uint32_t zero_old_htp_and_fx = 0x1200;
constexpr uint16_t default_fade = 99;   // ticks: about three seconds
constexpr uint32_t live_step_flags = step_follows_chase | step_follows_previous;

// An id of 0 counts as an unknown name: the setting is then skipped without any message, so the
// names passed here must match the setup options exactly.
void set_named(const char* name, uint32_t value) {
    if (const uint32_t id = setup_option_id(name)) set_setup_value(id, value);
}

// Both sets of stack defaults (one cue and several) change alike.
template <typename F>
void each_stack_default(F change) {
    change(stack_defaults.single);
    change(stack_defaults.multi);
}

}  // namespace

// Tracking changes the current (several-cue) words only; a stack takes them when it gets its
// second step.
void set_tracking_option(bool on) {
    StackOptionDefaults& d = stack_defaults.multi;
    // The two words move in opposite senses: tracking on sets recalculate_on_jumps and clears
    // zero_old_htp_and_fx, off does the reverse. Their other bits stay as they were.
    d.option_a = on ? d.option_a | recalculate_on_jumps : d.option_a & ~recalculate_on_jumps;
    d.step_flags = on ? d.step_flags & ~zero_old_htp_and_fx : d.step_flags | zero_old_htp_and_fx;
    set_named("Programmer tracking", on ? 1 : 0);
    programmer_options.programmer_tracking = on ? 1 : 0;
    std::snprintf(operation_result_text, sizeof operation_result_text, "%s",
                  on ? "Tracking on (cue stack default parameters modified)"
                     : "Tracking off (cue stack default parameters modified)");
}

int set_programming_mode(uint32_t mode) {
    // Two of these shared values can still change below: auto enter drops to 0 for mode 4, and
    // copy mode rises to 1 for modes 1 to 4. A mode of 5 or more keeps them as set here and
    // returns with times, stack defaults and programming_mode_word untouched.
    for (const char* name : {"Highlight mode", "Auto enter on keypad intensity set", "Select heads and palettes from keypad",
                             "Programmer overrides HTP", "Select heads on keypad intensity set", "Select heads on Include"})
        set_named(name, 1);
    set_named("Copy mode (linked/unlinked)", 0);
    if (mode >= uint32_t(programming_mode_count)) {
        send_programmer_fx_override_to_engine();
        return 1;
    }
    const bool normal = mode == 0, theatre = mode == 1 || mode == 2, later = mode >= 3;
    set_named("Unused chans return to defaults", normal ? 0 : 1);
    set_named("Select multiple groups", normal ? 0 : 1);
    set_named("Always show Record Options", later ? 1 : 0);
    set_named("Encoder mode", normal ? 0 : theatre ? 2 : 1);
    set_named("Fan mode", later ? 1 : 0);
    set_named("Keypad always selects heads", later ? 1 : 0);
    set_named("Keypad syntax - Theatre Patch", theatre ? 1 : 0);
    set_named("Programmer overrides FX", later ? 1 : 0);
    set_named("Recording to Palettes", later ? 1 : 0);
    set_named("Copy mode (linked/unlinked)", normal ? 0 : 1);
    set_named("Auto enter on keypad intensity set", mode == 4 ? 0 : 1);

    uint16_t* t = programmer_options.default_times;   // delay and fade per part, in cue order
    for (int i = 0; i < 10; ++i) t[i] = 0;
    // Odd indexes are the fades of the delay and fade pairs. The last two pairs, indexes 6 to 9,
    // stay at 0 in every mode.
    if (!normal) t[1] = t[3] = t[5] = default_fade;   // intensity in, intensity out, position
    each_stack_default([normal](StackOptionDefaults& d) {
        d.option_a = normal ? d.option_a | fader_and_flash_activate : d.option_a & ~fader_and_flash_activate;
    });
    // Live steps follow on from each other; in the other modes every step waits for GO.
    uint32_t& current_steps = stack_defaults.multi.step_flags;
    // Must run before set_tracking_option: outside Normal the whole word is replaced, which would
    // wipe out the zero_old_htp_and_fx bits that call sets or clears.
    current_steps = normal ? (current_steps | live_step_flags) & ~uint32_t(step_wait_for_go) : recorded_step_flags;
    set_tracking_option(mode >= 2);
    programming_mode_word = uint16_t(mode + 1);

    reinit_after_show_load(false);
    static const char* const said[programming_mode_count] = {"Normal (live) mode set.", "Theatre non tracking mode set.",
                                                             "Theatre tracking mode set.", "Corvane II mode set.",
                                                             "Film mode set."};
    // The early return above keeps mode below programming_mode_count, so it is a valid index here.
    show_message(said[mode], false);
    send_programmer_fx_override_to_engine();
    return 1;
}
