#pragma once
// What makes a loaded playback run: activate, GO, pause, step, jump, select, release and unload,
// and the engine's reports about its steps. GUI thread; the engine learns of a playback only
// through the commands posted here, in a fixed order per operation.
#include <cstdint>

// Control codes of the playback control command.
enum : uint16_t {
    pc_go = 0,
    pc_jump = 0x1,
    pc_go_on = 0x4,
    pc_pause = 0x8,
    pc_without_fade = 0x10,
    pc_advance = 0x20,
    pc_back = 0x80,
    pc_hold = 0x100,
    pc_set_next = 0x200,
    pc_page_activate = 0x400,
    pc_timed = 0x800,
    pc_timecode_recording = 0x40,
};

void activate_playback(uint16_t p, bool hold, uint16_t control);
void release_playback(uint16_t p, bool use_typed_time, bool no_hold);
void go_playback(uint16_t p);
int press_playback_go(uint16_t p);
void set_playback_step(uint16_t p, uint16_t step, bool without_fade);
// The same jump fading over fade_ticks (a step command's given time).
void set_playback_step_timed(uint16_t p, uint16_t step, uint16_t fade_ticks);
void jump_playback_step(uint16_t p, uint16_t step, bool without_fade);
int jump_playback_to_cue_id(uint16_t p, int key, bool enter);
int pause_playback(uint16_t p);
void back_playback_step(uint16_t p);
void advance_playback_step(uint16_t p);
void select_playback(uint16_t p);
void select_last_selected_playback();
void unload_playback_stack(uint16_t p);
int sync_next_playbacks(uint16_t p, uint16_t first);
void release_all_playbacks(bool only_tests);
int set_playback_page_step_level(uint16_t p, uint16_t page, uint16_t step, uint16_t level, bool without_fade,
                                 bool force_level);
void clamp_playback_steps();
bool get_current_playback(uint16_t* out);

// Engine reports (events 136, 133, 128 and 147), drained on the GUI thread.
void playback_step_started(uint16_t p, uint16_t step, uint16_t running);
void playback_step_finished(uint16_t p, uint16_t step, uint16_t wait_cleared);
void playback_step_state_changed(uint16_t p, uint16_t running, uint16_t step, uint16_t time, uint32_t kept);
int playback_release_finished(uint16_t p);
// Hands the four reports above to the engine's event drain.
void install_playback_event_handlers();

// The fade time a fader under "Fader controls timing" gives: level × 10 s / 256, in ticks.
uint16_t fader_fade_time(uint16_t level);
