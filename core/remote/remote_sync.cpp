/*
 * Turns playback changes into short remote text commands and hands them to send_remote_text, which
 * decides whether and where they go. install_remote_playback_sync hooks the senders to the
 * playback operations, while send_remote_status_round repeats the current state on its own.
 * Messages about one playback first ask remote_playback_number for the number on the wire, and 0
 * there means nothing is sent. The senders keep no state here; they read the setup options and
 * playback tables at each call.
 */
#include "core/remote/remote_sync.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/input/console_services.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/remote/remote_ports.h"

namespace {

constexpr uint32_t periodic_status = 4, wing_numbering = 32;
// Bits of the first wing's setup word: with 0x8 the main playbacks are not the first wing's under
// wing numbering; with 0x2 and 0x8 both the status round also carries the first wing playbacks.
constexpr uint32_t wing_own_mains = 0x8, wing_status_playbacks = 0x2 | 0x8;
constexpr uint16_t status_wing_last = 33;

// Null for an index past the table as well as for an empty playback, so callers need one test.
const CueStack* loaded(uint16_t index) { return index < playback_count ? playback_state.stack[index] : nullptr; }

int send(bool playback_message, const char* format, ...) __attribute__((format(printf, 2, 3)));
int send(bool playback_message, const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so a text that did not fit is dropped whole; a cut
    // command could mean something else.
    if (n <= 0 || size_t(n) >= sizeof text) return 0;
    return send_remote_text(text, size_t(n), playback_message);
}

// Rounds down: 256 gives 100, 128 gives 50, 255 gives 99 and 2 gives 0.
uint32_t per_cent(uint16_t level) { return uint32_t(level) * 100 / 256; }

}  // namespace

uint32_t remote_playback_number(uint16_t index) {
    if (index >= playback_count) return 0;
    if ((setup_value(opt_playback_sync_type) & wing_numbering) && index < 10) {
        // Under wing numbering the main playbacks stand for the first wing's, which needs the
        // wing module and a first wing that does not keep the main playbacks apart.
        if ((wing_setup_word[0] & wing_own_mains) || !call_hook(SubsystemHook::panel_module_detected)) return 0;
        // Index 0 becomes 11 and index 9 becomes 20, the numbers that indexes 10 to 19 carry
        // anyway.
        return uint32_t(index) + 11;
    }
    return uint32_t(index) + 1;
}

int send_remote_go(uint16_t index) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb || !loaded(index)) return 0;
    return send(true, "%uG", pb);
}

int send_remote_jump(uint16_t index, uint16_t step) {
    const uint32_t pb = remote_playback_number(index);
    const CueStack* s = loaded(index);
    if (!pb || !s || !s->steps || step >= s->step_count) return 0;
    const float id = s->steps[step].cue_id;
    // Written as a negation so that a NaN id is refused too, before lround sees it.
    if (!(id >= 0) || id > 100000) return 0;
    // Rounded to the hundredth: truncating 2.05f would send 2.04, which names another cue.
    const uint32_t in_hundredths = uint32_t(std::lround(double(id) * 100));
    // The last number counts hundredths without padding: cue 2.05 on index 0 goes out as "1,2,5J",
    // cue 2.5 as "1,2,50J".
    return send(true, "%u,%u,%uJ", pb, in_hundredths / 100, in_hundredths % 100);
}

int send_remote_level(uint16_t index, uint16_t level) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb) return 0;
    // Starts the time in which playback_status_held_back makes a slave under multi control ignore
    // the master's older status.
    note_playback_message_sent();
    // No loaded stack is needed here, unlike for go, jump and release.
    return send(true, "%u,%uL", pb, level < setup_value(opt_ltp_threshold) ? 0 : per_cent(level));
}

int send_remote_level_activate(uint16_t index, uint16_t level) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb || !loaded(index)) return 0;
    note_playback_message_sent();
    // Two commands in one text, so level and activation travel together: index 0 at level 128
    // sends "1,50L1A".
    return send(true, "%u,%uL%uA", pb, per_cent(level), pb);
}

int send_remote_release(uint16_t index) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb || !loaded(index)) return 0;
    note_playback_message_sent();
    return send(true, "%uR", pb);
}

int send_remote_page(uint32_t page) {
    // Under wing numbering the pages travel as wing pages (H 72) only.
    if (setup_value(opt_playback_sync_type) & wing_numbering) return 0;
    return send(true, "%uP", page);
}

int send_remote_flash_active(bool on) { return send(true, "1,%uV", on ? 1u : 0u); }

int send_remote_flash(uint16_t index, bool on) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb) return 0;
    // The kind comes first: 4 flash on, 5 flash off, then the playback.
    return send(true, "%u,%uV", on ? 4u : 5u, pb);
}

int send_remote_wing_page(uint32_t wing, uint32_t page) { return send(false, "72,%u,%u,H", wing, page); }

int send_remote_playback_status(uint16_t index) {
    const uint32_t pb = remote_playback_number(index);
    if (!pb) return 0;
    const PlaybackStateTable& ps = playback_state;
    const int level = ps.fader_level[index] < 0 ? 0 : ps.fader_level[index];
    // Playback and step count from 1 on the wire, and the level is the raw fader value, not a
    // percentage as in L. Sent as no playback message, the status is not held back while received
    // commands run, but a slave or disabled console does not send it.
    return send(false, "70,%u,%u,%u,%d,%uH", pb, unsigned(ps.current_step[index]) + 1, unsigned(ps.loaded_page[index]),
                level, ps.active[index] ? 1u : 0u);
}

int send_remote_status_round() {
    const uint32_t sync_type = setup_value(opt_playback_sync_type);
    if (!(sync_type & periodic_status)) return 0;
    if (!(sync_type & wing_numbering))
        for (uint32_t w = 0; w < current_page_count; ++w) send_remote_wing_page(w, current_pages[w]);
    // These are indexes, so the round ends at playback 10 or 34.
    const uint16_t last = (wing_setup_word[0] & wing_status_playbacks) == wing_status_playbacks ? status_wing_last : 9;
    // Playbacks without a wire number drop out by themselves: with wing numbering on and both
    // setup bits set, 0x8 silences indexes 0 to 9 and only 11 to 34 go out.
    for (uint16_t p = 0; p <= last; ++p) send_remote_playback_status(p);
    return 1;
}

void install_remote_playback_sync() {
    PlaybackHooks& h = playback_hooks();
    // The hooks discard the result, so the playback operations do not learn whether a message was
    // sent.
    h.sync_send_go = [](uint16_t p) { send_remote_go(p); };
    h.sync_send_jump = [](uint16_t p, uint16_t step) { send_remote_jump(p, step); };
    h.sync_send_level = [](uint16_t p, uint16_t level) { send_remote_level(p, level); };
    h.sync_send_activate = [](uint16_t p, uint16_t level) { send_remote_level_activate(p, level); };
    h.sync_send_release = [](uint16_t p) { send_remote_release(p); };
    h.sync_send_page = [](uint16_t page) { send_remote_page(page); };
    h.sync_send_swop_mode = [](bool on) { send_remote_flash_active(on); };
    h.sync_send_swop = [](uint16_t p, bool on) { send_remote_flash(p, on); };
}
