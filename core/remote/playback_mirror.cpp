/*
 * Records remote playback commands as plain state and later rebuilds the real playbacks from it.
 * Datagrams from trusted sources are parsed, and each command passes through take into
 * record_mirrored_command, which changes only playback_mirror. apply_playback_mirror then clears
 * the live playbacks and loads, starts and levels them from that record. A playback takes part
 * only once an 'H' command has given it a page.
 */
#include "core/remote/playback_mirror.h"

#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/input/key_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/remote_transport.h"
#include "core/show/cue_table.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/remote/remote_ports.h"
#include "core/remote/remote_text.h"
#include "core/remote/remote_trust.h"

PlaybackMirror playback_mirror;

namespace {

constexpr uint32_t max_wing = 16;

void becomes_active(MirroredPlayback& m) {
    // A repeated start keeps the first start time.
    if (m.active) return;
    m.active = true;
    m.start_seconds = engine::engine_clock_seconds.load();
    m.start_hundredths = engine::engine_clock_hundredths.load();
}

void take(const RemoteCommand& c, void*) { record_mirrored_command(c); }

}  // namespace

void reset_playback_mirror() {
    for (MirroredPlayback& m : playback_mirror.playbacks) m.page = 0;
    for (uint16_t& w : playback_mirror.wing_pages) w = 1;
    playback_mirror.swap = false;
}

void record_mirrored_command(const RemoteCommand& c) {
    const uint32_t* f = c.fields;
    // Playbacks are numbered from 1 in the text; testing for 0 first keeps the subtraction from
    // wrapping.
    const bool allowed = f[0] >= 1 && remote_playback_allowed(f[0] - 1);
    MirroredPlayback* m = allowed ? &playback_mirror.playbacks[f[0] - 1] : nullptr;
    switch (c.letter) {
        case 'A':
        case 'G':
            if (!m) break;
            // 'G' on an idle playback only starts it at its recorded step; the next 'G' advances.
            if (!m->active) becomes_active(*m);
            else if (c.letter == 'G') ++m->step;
            break;
        case 'H':
            // Here f[0] selects the kind of record and f[1] is the playback; six fields are needed
            // because f[5] is read.
            if (f[0] == 70 && c.count >= 6 && f[1] >= 1 && remote_playback_allowed(f[1] - 1)) {
                MirroredPlayback& p = playback_mirror.playbacks[f[1] - 1];
                if (f[5] & 1) becomes_active(p);
                else p.active = false;
                p.page = uint16_t(f[3] <= max_page_number ? f[3] : 0);
                p.level = uint16_t(f[4] > 256 ? 256 : f[4]);   // fader scale, 256 = full
                // Steps are sent from 1 and kept from 0: 3 is stored as 2, and 0 also gives 0.
                p.step = uint16_t(f[2] >= 1 ? f[2] - 1 : 0);
            } else if (f[0] == 72 && c.count >= 3 && f[1] <= max_wing && f[2] >= 1 && f[2] <= max_page_number) {
                playback_mirror.wing_pages[f[1]] = uint16_t(f[2]);
            }
            break;
        case 'L':
            if (m && playback_state.stack[f[0] - 1]) {
                const uint32_t per_cent = c.count >= 2 ? f[1] : 0;
                // 50 per cent gives 127 and 100 gives 255; larger values are caught before the
                // multiplication could overflow.
                m->level = uint16_t(per_cent > 100 ? 255 : per_cent * 255 / 100);
            }
            break;
        case 'R':
            if (m) {
                m->active = false;
                m->start_seconds = m->start_hundredths = 0;
            }
            break;
        case 'V':
            if (f[0] == 3) playback_mirror.swap = c.count >= 2 && f[1] != 0;
            break;
        default: break;
    }
}

int receive_mirrored_commands() {
    char buffer[remote_buffer_size];
    int read = 0;
    for (int i = 0; i < remote_datagrams_per_pass; ++i) {
        uint32_t source = 0;
        const int n = receive_remote_datagram(buffer, sizeof buffer, &source, nullptr);
        // No data and no source ends the pass; an empty datagram with a source is merely skipped.
        if (n <= 0 && source == 0) break;
        if (n <= 0) continue;
        // Checked before parsing, so a refused datagram leaves the mirror unchanged; it uses up
        // one of the pass's turns but is not counted as read.
        if (!remote_source_trusted(source)) {
            log_refused_peer(source, "remote text");
            continue;
        }
        read_remote_commands(buffer, size_t(n), &take, nullptr);
        ++read;
    }
    return read;
}

void apply_playback_mirror() {
    for (uint16_t p = 0; p < playback_count; ++p) unload_playback_stack(p);
    reset_playback_state();
    input_state.add_swap = playback_mirror.swap;
    for (uint32_t w = 0; w <= max_wing; ++w)
        if (playback_mirror.wing_pages[w]) call_hook(SubsystemHook::change_page, int(w), playback_mirror.wing_pages[w]);
    for (uint16_t p = 0; p < playback_count; ++p) {
        const MirroredPlayback& m = playback_mirror.playbacks[p];
        // With no page recorded the playback stays unloaded and its fader is not moved.
        if (m.page == 0) continue;
        load_page_stack_into_playback(p, m.page);
        const CueStack* s = playback_state.stack[p];
        if (m.active && s) {
            update_playback_output_level(p);
            activate_playback(p, false, 0);
            // Set after activation so that the recorded start time is the one that stays; 0
            // seconds leaves the time as activation left it.
            if (m.start_seconds) {
                playback_state.start_seconds[p] = m.start_seconds;
                playback_state.start_hundredths[p] = m.start_hundredths;
            }
            // The recorded step may lie past the end of the stack loaded here; the playback then
            // stays on the step activation gave it.
            if (m.step != playback_state.current_step[p] && m.step < s->step_count) set_playback_step(p, m.step, false);
        }
        set_playback_fader_level(p, m.level);
        engine::move_fader(p, m.level);
    }
}
