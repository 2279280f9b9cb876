#pragma once
// The console's own multi-console state. In a net session ("Net session mode" 1 or 2) the consoles
// of one session elect a master every GUI pass from what the console list heard; the others are
// slaves that follow its show and take its universes over when it goes quiet, or are disabled.
// Outside a session the state only mirrors which hot-takeover universes this console outputs.
// Everything here runs on the GUI thread; the universe flags reach the engine only as commands.
#include <cstdint>

constexpr uint32_t ms_none = 0, ms_master = 1, ms_slave = 2, ms_disable = 4;

extern uint32_t ms_state;
extern uint32_t saved_ms_state;   // as the status file held it at start-up
extern uint32_t master_since_tick;
extern uint32_t demoted_tick;
extern uint32_t udp_request_tick;
extern bool outputs_inhibited;
extern uint32_t takeover_fade_due_tick;
// When the show file was last written, and when another console last asked to fetch it.
extern uint32_t show_saved_tick;
extern uint32_t show_save_request_tick;

// 1 when applied; 0 when the multi-console state is not in use (it is then forced to 0).
int set_ms_state(uint32_t state);
void derive_sync_role();
// The base-task stages "check ms state" and "hot takeover".
int ms_state_tick();
int hot_takeover_fade_tick();
// Engine event 141 on the GUI side: a universe's input from the master was lost (enable 1) or
// another console's output reappeared (enable 0); or, with request flags (the low 4 bits of the
// request word), a console request of a trusted peer: bit 1 save the show for a fetch, 2 demote,
// 4 release inhibited outputs, 8 inhibit outputs. The event carries 16-bit values.
void apply_takeover_event(uint16_t universe, uint16_t enable, uint16_t request_flags, uint16_t sender_session_mode,
                          uint16_t sender_session_id);
// An autosave ended: saved, the show-saved stamp moves on; either way the consoles waiting for
// the copy hear from this one (their fetch sees whether the stamp is newer than their request),
// and a request that found no new copy is over, so the next one asks for a save again.
void answer_show_save_request(bool saved);
bool takeover_covers_all_universes();
// A configured universe is marked for hot takeover.
bool any_hot_takeover_universe();
bool is_takeover_universe(int universe, bool covers_all);
// After the operator changed "Net session mode" or "Net session ID".
int configure_net_mode();
int configure_net_id();
// SETUP's take-control and release-control commands, once the operator confirmed.
int take_session_control();
int release_session_control();

// The status line's "Net%i Master " text and the like (empty outside a session).
void format_ms_state(char* text, unsigned size);

void reset_master_slave();
