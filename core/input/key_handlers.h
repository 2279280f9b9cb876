#pragma once
// The class handlers of the key dispatcher: playback keys, soft and encoder-button keys, window
// keys and programmer keys. Each returns 1 when it acted on the key.
#include <cstdint>

int handle_playback_key(uint32_t key);
int handle_soft_key(uint32_t key);
int handle_window_key(uint32_t key);
int handle_programmer_key(uint32_t key);
// Class 9: the upper sections of a Wexley Wing (codes 400-454).
int handle_wing_section_key(uint32_t key);
// A playback button code (8 go, 9 pause, 10 forward, 11 back, 12 flash) for the current
// playback selection, or for playback when nothing is selected.
void current_playback_button(int playback, int code, int pressed);
// DBO on or off with the fader levels it changes, and the add/swap state with the legends it
// changes; each copied to the synchronised consoles when the playback sync type says so.
void set_dbo(bool on);
void set_add_swap(bool on);

// Playback button numbers of the fader buttons.
constexpr int button_flash = 0, button_pause = 1, button_go = 2, button_select = 3, button_extra = 4;
