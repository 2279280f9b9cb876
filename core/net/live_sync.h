#pragma once
// The live side of a session beside its show items, run by the show-sync stage: a slave tells its
// master what its selection, programmer and controlled channels did since the last pass, and a
// master hands on the channels it changed. GUI thread only.
#include <cstdint>

// The universes this console controls go to its master with the engine's output (the engine's
// sync peer); with no control, or no master, the engine sends none. The engine command's result.
int engine_post_sync_peers(uint16_t spare);
// A changed selection: with programmer sync the selection's ownership requests, else the control
// state of a console that controls one head or the selected heads.
void send_selection_sync();
// A console that controls the programmer's heads or the channels in use tells its master again
// once its programmer changed.
void send_control_state_on_request();
// The channels changed since the last pass: with programmer sync as one programmer sync to the
// other consoles; without it, a master hands them back to the engine for its controlling slaves
// and a slave that controls its changed channels names them to its master. Marks are cleared only
// once a link took them.
void send_changed_channels();
void reset_live_sync();
// Clears a mark (prog_changed_since_sync, prog_control_changed) on every patched channel.
void clear_channel_marks(uint32_t mark);
// The channels changed since the control sync last sent them count as sent: a new sync type
// starts from what the programmer changes next.
void forget_unsent_control_changes();
