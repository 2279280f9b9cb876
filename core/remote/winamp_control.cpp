/*
 * Drives player windows from the levels of patched heads and turns the first player's position
 * into timecode. winamp_tick gives the matching heads entries in patch-list order, looks for
 * missing windows every few seconds, then calls winamp_apply_channels. That compares an entry's
 * eight levels with those last sent and posts messages for the differences. Levels from the DMX
 * input come by a detour: a pass asks the engine for them, store_winamp_dmx_input files the
 * answer, and a later pass uses it.
 */
#include "core/remote/winamp_control.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/heads/personality_registry.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/platform/window_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/control_heads.h"

namespace {

constexpr int winamp_entries = 4;
constexpr double search_interval_ticks = 166.6665;   // 5 s
// Patch flags of a channel that takes its level from the DMX input, or merges it (highest wins).
constexpr uint32_t takes_input = 0x400, merges_input = 0x800;

// window is kept once found and channel 0 means no head. last starts at zero, so levels of zero
// send nothing at first.
struct WinampEntry {
    WindowHandle window = 0;
    uint32_t channel = 0;
    uint8_t last[8] = {};
    uint8_t input[8] = {};
};
WinampEntry entries[winamp_entries];
uint32_t last_search = 0;

// The data goes in the first message parameter and the command in the second, the order Winamp
// uses for its user messages.
intptr_t user(WindowHandle w, intptr_t command, uintptr_t data) {
    return send_window_message(w, window_message_user, data, command);
}
void command(WindowHandle w, uintptr_t id) { send_window_message(w, window_message_command, id, 0); }

const Personality* winamp_head_type() {
    for (const Personality* p = personality_list; p; p = p->next)
        if (strcasecmp(p->manufacturer, "winamp") == 0 && strcasecmp(p->short_name, "winamp") == 0) return p;
    return nullptr;
}

void find_windows() {
    for (int i = 0; i < winamp_entries; ++i) {
        if (entries[i].window) continue;
        char name[32];
        std::snprintf(name, sizeof name, "MMC_Winamp_%d", i);
        entries[i].window = find_top_level_window(name);
        // Only the first entry falls back to the player's standard window class, so two entries
        // never drive that one window.
        if (!entries[i].window && i == 0) entries[i].window = find_top_level_window("Winamp v1.x");
    }
}

}  // namespace

void winamp_tick() {
    const Personality* type = winamp_head_type();
    if (!type) return;
    int n = 0;
    for (const ChannelSlot* s = patched_head_list; s && n < winamp_entries; s = s->next_patched) {
        // Only a head's first slot counts, so a head takes one entry and not one per channel.
        if (s->personality != type || s->head_offset != 0) continue;
        WinampEntry& e = entries[n++];
        e.channel = s->channel;
    }
    // Entries of heads no longer patched drive nothing.
    for (int k = n; k < winamp_entries; ++k) entries[k].channel = 0;
    const uint32_t now = engine::engine_tick.load();
    // The unsigned difference stays right when the tick counter wraps.
    if (double(now - last_search) >= search_interval_ticks) {
        find_windows();
        last_search = now;
    }
    winamp_apply_channels();
    const WindowHandle w = entries[0].window;
    if (!w || setup_value(opt_timecode_decode) != timecode_from_winamp) return;
    const uint32_t ms = uint32_t(user(w, ipc_get_output_time, 0));
    const uint32_t track = uint32_t(user(w, ipc_get_list_pos, 0));
    // The track is the hours; the milliseconds become frames at 25 a second.
    const uint32_t value = (track + 1) * 360000 + ((ms / 60000) % 60) * 6000 + ((ms / 1000) % 60) * 100 +
                           (ms % 1000) * 25 / 1000;
    // value counts 100 steps to the second with the frame in the last two digits: track 0 at 61500
    // ms gives 360000 + 6000 + 100 + 12 = 366112.
    engine::receive_timecode_frame(int32_t(value));
    if (setup_value(opt_timecode_generation) == 3) send_artnet_timecode(value, int(setup_value(opt_frame_type)));
}

int winamp_apply_channels() {
    for (WinampEntry& e : entries) {
        // last is left alone here, so levels set before the window appeared go out once it is
        // found.
        if (!e.window || !e.channel) continue;
        // Index 0 is unused, so that ch[1] to ch[8] match the head's channel numbers.
        uint8_t ch[9] = {};
        bool input_used = false;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t c = e.channel + k;
            const ChannelSlot* s = slot_of(c);
            const uint32_t flags = s ? s->patch_flags : 0;
            ch[k + 1] = control_head_level(c);
            // Taking the input wins over merging when both flags are set.
            if (flags & takes_input) ch[k + 1] = e.input[k];
            else if (flags & merges_input) ch[k + 1] = std::max(ch[k + 1], e.input[k]);
            input_used = input_used || (flags & (takes_input | merges_input));
        }
        // Asked before the comparison below, or an unchanged head would stop reading its input and
        // never see it move.
        if (input_used) engine::engine_post_read_dmx_input(e.channel - 1, 8, winamp_dmx_request);
        if (std::memcmp(ch + 1, e.last, 8) == 0) continue;
        uint8_t was[9] = {};   // was[k]: the last value of channel k
        std::memcpy(was + 1, e.last, 8);
        const WindowHandle w = e.window;
        // A step is 40 ms: ch[4] = 10 and ch[5] = 1 give 266, a jump to 10640 ms.
        const uint32_t position = ch[4] + 256u * ch[5], last_position = was[4] + 256u * was[5];
        // Sixteen levels make one mode: 0-15 stop, 16-31 pause, 32-47 play from the set track and
        // position, 48-63 play on from where it is. Higher levels send no command.
        const int mode = ch[3] / 16, last_mode = was[3] / 16;
        if (ch[1] != was[1]) user(w, ipc_set_volume, ch[1]);
        // Level 128 becomes 0, the centre; level 0 becomes -128 and 255 becomes 127, sign-extended
        // for the message.
        if (ch[2] != was[2]) user(w, ipc_set_panning, uintptr_t(intptr_t(int8_t(ch[2] - 128))));
        // A new track level acts at once only if the last mode was 2; otherwise it waits for the
        // change to mode 2. Level 1 is playlist position 0.
        if (ch[6] != was[6] && last_mode == 2) {
            command(w, button_stop);
            user(w, ipc_set_playlist_pos, uintptr_t(intptr_t(ch[6]) - 1));
            command(w, button_play);
            user(w, ipc_jump_to_time, position * 40);
        }
        if (position != last_position) user(w, ipc_jump_to_time, position * 40);
        if (mode != last_mode) {
            // Asked after a track change may have pressed play, so play is not pressed twice. A
            // paused player does not report 1 and gets the button.
            const bool playing = user(w, ipc_is_playing, 0) == 1;
            switch (mode) {
            case 0: command(w, button_stop); break;
            case 1: command(w, button_pause); break;
            case 2:
                user(w, ipc_set_playlist_pos, uintptr_t(intptr_t(ch[6]) - 1));
                user(w, ipc_jump_to_time, position * 40);
                if (!playing) command(w, button_play);
                break;
            case 3:
                if (!playing) command(w, button_play);
                break;
            default: break;
            }
        }
        std::memcpy(e.last, ch + 1, 8);
    }
    return 1;
}

void store_winamp_dmx_input(uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (!bytes) return;
    // A short answer replaces only the first levels, and one longer than eight is cut to the size
    // of input.
    for (WinampEntry& e : entries)
        if (e.channel && e.channel == first) std::memcpy(e.input, bytes, std::min<uint32_t>(count, 8));
}

void reset_winamp_control() {
    for (WinampEntry& e : entries) e = WinampEntry{};
    last_search = 0;
}
