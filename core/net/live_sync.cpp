#include "core/net/live_sync.h"

#include "core/engine/engine_builders.h"
#include "core/input/setup_options.h"
#include "core/net/control_sync.h"
#include "core/net/programmer_sync.h"
#include "core/net/sync_roles.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

namespace {

constexpr uint32_t sync_type_slave_control = 5, sync_type_master_control = 6;
constexpr uint16_t changed_channels_code = 0, selection_requests_code = prog_sync_ownership | prog_sync_all,
                   programmer_cue_code = prog_sync_all | prog_sync_cue;

uint32_t last_selection_count = 0;

uint32_t master_ip() { return setup_value(opt_show_data_sync_ip); }
bool programmer_sync_on() { return setup_value(opt_programmer_sync_mode) == 1; }
bool slave_control() { return setup_value(opt_show_data_sync_type) == sync_type_slave_control; }
// What a slave sends goes to its master: a slave, or a Slave Control console, with its address.
bool sends_to_master() { return (sync_slave() || slave_control()) && master_ip() != 0; }

// Sends this console's control state to the master; true when a link took it.
bool send_control_state_to_master() {
    if (send_control_state_to_ip(master_ip()) == 0) return false;
    engine_post_sync_peers(0);
    return true;
}

}  // namespace

void clear_channel_marks(uint32_t mark) {
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) channel_slot_table[ch].selection_flags &= ~mark;
}

void forget_unsent_control_changes() {
    clear_channel_marks(prog_control_changed);
    control_recalc_pending = false;
}

int engine_post_sync_peers(uint16_t spare) {
    bool synced[control_universe_count];
    for (int u = 0; u < control_universe_count; ++u) synced[u] = control_universe_flags[u] == 1;
    const uint32_t peer = sends_to_master() && control_sync_state != control_nothing ? master_ip() : 0;
    return engine::engine_post_sync_universes(spare, peer, synced, control_universe_count);
}

void send_selection_sync() {
    if (!sends_to_master()) return;
    SelectionState& s = selection_state;
    if (programmer_sync_on()) {
        const uint32_t count = count_selected_heads();
        if (!s.selection_changed && count == last_selection_count) return;
        if (send_programmer_sync_to(master_ip(), selection_requests_code) == 0) return;
        last_selection_count = count;
        s.selection_changed = 0;
        return;
    }
    if ((control_sync_state != control_one_head && control_sync_state != control_selected_heads) ||
        !s.selection_changed)
        return;
    if (send_control_state_to_master()) s.selection_changed = 0;
}

void send_control_state_on_request() {
    if (!sends_to_master()) return;
    if (control_sync_state != control_programmer_heads && control_sync_state != control_channels_in_use) return;
    // A change of this console's programmer, here or by a programmer-sync message applied here.
    if (!control_recalc_pending && !prog_sync_changed) return;
    if (!send_control_state_to_master()) return;
    // These states name their channels afresh; the marks of a changed-channels state are not theirs.
    clear_channel_marks(prog_control_changed);
    control_recalc_pending = false;
    prog_sync_changed = false;
}

void send_changed_channels() {
    if (programmer_sync_on()) {
        const uint32_t to = sync_slave() ? master_ip() : 0;
        if (channels_changed && send_programmer_sync_to(to, changed_channels_code) != 0) {
            clear_channel_marks(prog_changed_since_sync);
            channels_changed = false;
        }
        // Changed FX of the programmer cue go as the whole cue.
        if (take_programmer_fx_sync_marks()) send_programmer_sync_to(to, programmer_cue_code);
        return;
    }
    if (!control_recalc_pending) return;
    if (!sync_slave() && !slave_control()) {
        // A master lets go of what its own programmer changed on channels its slaves control.
        const bool master = sync_master() || setup_value(opt_show_data_sync_type) == sync_type_master_control;
        if (!master || !link_sends_changed_channels()) return;
        clear_channel_marks(prog_control_changed);
        engine::engine_post_channel_flags(0);
        control_recalc_pending = false;
        return;
    }
    if (master_ip() == 0 || control_sync_state != control_changed_channels) return;
    // The state's builder takes the marked channels and clears their marks.
    if (send_control_state_to_master()) control_recalc_pending = false;
}

void reset_live_sync() { last_selection_count = 0; }
