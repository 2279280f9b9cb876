#pragma once
// What the programmer uses of its neighbours: the recalculation mark of the show model, the
// engine's readback words, the console masters and options.
#include <cstdint>

// Sets the recalculation and changed-since-sync mark on a channel (on a multi-element head, on
// every channel of the head with the same attribute, so that all its elements are sent together)
// and raises the global flag. Returns non-zero for a channel of the patch.
int mark_channel_for_recalc(uint32_t ch);
// Marks every channel of the cue's levels and of its FX (FX on groups name groups, not channels:
// they mark nothing). 0 for no such cue.
struct Cue;
int mark_cue_channels_for_recalc(const Cue* cue);
extern bool channels_changed;
// The control sync's own flag beside its own channel mark: the two syncs send apart and clear
// only what they sent.
extern bool control_recalc_pending;

// The engine's readback word of a channel: level in bits 8-15, reference word in bits 16-31,
// driving playback in the low byte (0xff = none: no playback or FX holds the channel). A channel
// outside the engine's frame reads as level 0, not driven.
uint32_t channel_readback_values(uint32_t ch);

// The console options the programmer and recording read, as stored.
struct ProgrammerOptions {
    uint16_t activate_chans_head = 0;        // "Activate chans/head": 0 Chans, 1 Head, 2 IPCB, 3 IPC, 4 Col
    uint16_t programmer_tracking = 0;        // "Programmer tracking": 0 No, 1 Yes
    uint16_t programmer_overrides_fx = 0;    // "Programmer overrides FX": 0 No, 1 Yes
    uint16_t record_merge_overrides_times = 0;  // "Record merge overrides times": 0 Yes, 1 No
    uint16_t icon_size = 0;                  // "Icon size": 5 and 6 switch snapshot icons off
    uint16_t console_mode = 0;               // 2: heads follow the first selected head
    uint16_t update_clears_programmer = 0;   // "Update clears programmer": 0 No, 1 Yes
    // The default time block: delays and fades in cue order (intensity in, intensity out,
    // position, colour, beam), then the FX fade-in and fade-out defaults and their delays;
    // engine ticks.
    uint16_t default_times[10] = {};
    uint16_t default_fx_in_fade = 0, default_fx_out_fade = 0;
    uint16_t default_fx_in_delay = 0, default_fx_out_delay = 0;
};
extern ProgrammerOptions programmer_options;

// Input-side flag of the shell: pan and tilt encoders step in fine units (as when SHIFT is held).
extern bool pan_tilt_fine;
