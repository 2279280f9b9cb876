#pragma once
// Turns the change marks of cues and stacks into engine commands: at most one push per engine
// tick however many edits ask, and the scan of changed cues spread over base-task passes.
// GUI thread only.
#include <cstdint>

struct EnginePushState {
    uint32_t last_push_tick = 0;
    bool push_deferred = false;
    bool push_done = false;   // a push ran since the last cue scan started
    uint32_t cue_scan_next = 1;   // 1 = no scan in progress
};
extern EnginePushState engine_push_state;
void reset_engine_push_state();

// Called after every edit of a cue or stack.
void refresh_playback_stacks();
void push_changed_stacks_to_engine();
struct CueStack;
// A stack another console sent: the playbacks holding it take its steps now. It is not announced
// again (it came from the session), and its change marks, as the sender wrote them, go.
void push_received_stack(CueStack& stack);
void scan_changed_cues();
// Base-task stage, once per pass; it also runs the delayed clear an UPDATE asked for, once the
// cues it changed have reached the engine.
void playback_stack_stage();
struct OverrideList;
// A copy of the list (none for null) as a slot's channel list.
void post_channel_list(uint16_t slot, const OverrideList* list);

// Removals posted by one slice of the cue scan at most; the rest wait for the next passes.
constexpr int cue_removals_per_pass = 101;
