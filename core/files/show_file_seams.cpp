/*
 * Provides default functions for the patch, console and programmer hooks, so that show files can
 * be saved and loaded without those subsystems. The console defaults answer from show_seam_calls
 * and record there what they were asked to do, while the patch defaults answer from a small
 * channel table. A caller sizes that table with seam_patch_reset, then places heads with
 * seam_patch_head.
 */
#include "core/files/show_file_seams.h"

#include "core/platform/clock.h"
#include "core/programmer/fx_table.h"

#include <algorithm>

ShowSaveSettings show_save_settings;
ShowSeamCalls show_seam_calls;

namespace {

struct SeamHead {
    uint16_t personality = 0;
    uint16_t offset = 0;
};
// Entry 0 must always exist, because the channel count is the size less 1.
std::vector<SeamHead> seam_channels(1);   // index = channel number, 0 unused
uint32_t seam_last_patched = 1;

uint32_t seam_channel_count() { return uint32_t(seam_channels.size() - 1); }
uint16_t seam_personality(uint32_t ch) { return ch < seam_channels.size() ? seam_channels[ch].personality : 0; }
uint16_t seam_offset(uint32_t ch) { return ch < seam_channels.size() ? seam_channels[ch].offset : 0; }
bool seam_later_element(uint32_t) { return false; }
bool seam_selected(uint32_t) { return false; }
uint32_t seam_last() { return seam_last_patched; }

uint32_t seam_tick() {
    // One tick lasts 30 ms, so 3000 ms on the clock is tick 100.
    if (show_seam_calls.tick_from_clock) return uint32_t(platform::monotonic_ms() / 30);
    return show_seam_calls.engine_tick;
}
bool seam_playback_mode() { return show_seam_calls.playback_start_mode; }
bool seam_expanding() { return show_seam_calls.heads_expanding; }
uint16_t seam_client_role() { return show_seam_calls.client_role; }
// The pointer holds only until usb_stick_path changes or the seams are reset.
const char* seam_usb() { return show_seam_calls.usb_stick_path.c_str(); }
const char* seam_serial() { return ""; }
int seam_universes() { return show_seam_calls.universe_count; }
void seam_status(const char* show) { show_seam_calls.status_file_names.push_back(show ? show : ""); }
void seam_console_status() { ++show_seam_calls.console_status_sent; }
void seam_dirty(int) { ++show_seam_calls.windows_marked; }
void seam_holdoff(int s) { show_seam_calls.holdoffs.push_back(s); }
void seam_rebuild() { ++show_seam_calls.rebuilds; }
void seam_extras(const char* path) { show_seam_calls.extras_archived.push_back(path); }

// Until the programmer computes them: every channel runs with the instance's own values.
void seam_fx_step_sizes(FxInstance* fx, uint32_t) {
    ++show_seam_calls.fx_step_sizes_computed;
    for (uint32_t i = 0; i < fx->channel_count; ++i) {
        FxChannelEntry& c = fx->channels[i];
        c.period_ms = int32_t(fx->period_ms);
        c.xfade = fx->xfade;
        c.size = int16_t(fx->size);
        c.offset = 0;
        // Keeps bits 1 to 3 of the options: 0x1F becomes 0xE.
        c.options = fx->options & 0xE;
    }
}

}  // namespace

ShowProgrammerHooks show_programmer_hooks = {seam_fx_step_sizes};

ShowPatchHooks show_patch_hooks = {seam_channel_count, seam_personality, seam_offset,
                                   seam_later_element, seam_selected,     seam_last};

// Filled by position: seam_usb and seam_serial have the same type, so swapping them would still
// compile.
ShowConsoleHooks show_console_hooks = {seam_tick,     seam_playback_mode, seam_expanding,      seam_client_role,
                                       seam_usb,      seam_serial,        seam_universes,      seam_status,
                                       seam_console_status, seam_dirty,   seam_holdoff,        seam_rebuild,
                                       seam_extras};

void seam_patch_reset(uint32_t channel_count) {
    seam_channels.assign(size_t(channel_count) + 1, SeamHead{});
    seam_last_patched = 1;
}

void seam_patch_head(uint32_t start, uint16_t channels, uint16_t personality_id) {
    for (uint16_t i = 0; i < channels; ++i) {
        uint32_t ch = start + i;
        // A head running past the end is cut: with 2048 channels, 5 channels from 2046 fill 2046
        // to 2048. Start 0 places nothing.
        if (ch == 0 || ch >= seam_channels.size()) break;
        seam_channels[ch] = {personality_id, i};
        seam_last_patched = std::max(seam_last_patched, ch);
    }
}

// The hook tables keep the pointers they have; only the records, the settings and the default
// patch start afresh.
void reset_show_file_seams() {
    show_seam_calls = ShowSeamCalls{};
    show_save_settings = ShowSaveSettings{};
    seam_patch_reset(512 * 4);
}
