#pragma once
// What the console shows on its panels: key lamps, RGB LEDs, motor faders, display levels and the
// wings' lamps and encoder legends. Each operation builds a short panel message and sends it over
// the right link; a cache of what was sent keeps an unchanged value from going out again.
#include <cstdint>

// Front panel. 1 when sent or unchanged, 0 when the lamp refuses the state.
int set_front_panel_key_lamp(uint32_t key, uint32_t state);
void set_front_panel_lamp_direct(uint32_t key, uint32_t state);
// Every cached lamp counts as changed; with all the playback lamps are asked for again, otherwise
// the cached states go out.
void resend_key_lamps(bool all);
void set_motor_fader(uint32_t fader, uint32_t value);
void set_front_panel_rgb(uint32_t index, uint32_t rgb);
// The same only while the RGB test is off and the front panel is present.
void set_front_panel_rgb_if_present(uint32_t index, uint32_t rgb);
void set_panel_display_level(uint32_t index, uint32_t value);
void send_panel_display_levels();
void send_panel_reset();

// The Halvard layout's lamps (the KW812B playback panel).
void set_halvard_lamp(uint32_t button, uint32_t group, uint32_t state);
void clear_halvard_lamp_cache();
// The built-in wing's 119 lamp states by lamp index, as a client mirrors them: read for the
// clients of this console, set from the console a client works.
const uint8_t* builtin_wing_lamp_states();
void set_builtin_wing_lamp(uint32_t lamp, uint32_t state);
// What the on-screen Halvard panel shows on its 119 wing lamps.
const uint8_t* onscreen_wing_lamp_states();

// Wings.
void set_wing_lamp(uint32_t wing, uint32_t lamp, uint32_t state);
void set_wing_rgb(uint32_t wing, uint32_t index, uint32_t rgb);
// The same only while the RGB test is off.
void set_wing_rgb_if_free(uint32_t wing, uint32_t index, uint32_t rgb);
// A key colour of five bits a colour (red in bits 16-20, green 8-12, blue 0-4) on a wing's key LED;
// the RGB test keeps the LEDs it lit.
void set_wing_key_colour(uint32_t wing, uint32_t key, uint32_t colour);
// The same on a key LED of the front panel.
void set_panel_key_colour(uint32_t key, uint32_t colour);
void set_wing_display_level(uint32_t wing, uint32_t index, uint32_t value);
void send_wing_display_levels(uint32_t wing);
// The wing's LCD at full brightness and contrast, its stored levels left for the next update.
void set_wing_lcd_full(uint32_t wing);
void set_wing_encoder_legend(uint32_t wing, uint32_t encoder, const char* text, uint16_t flag);
// The lamp of a playback button of a wing: function 0 flash, 1 go, 2 pause, 3 select, 4 and 5 the
// Halvard layout's extra lamps. The wing's layout decides which lamp that is.
void set_wing_button_lamp(uint32_t wing, uint32_t button, uint32_t function, uint32_t state);
// Every lamp of a present wing without touching its cache: v 0 the cached states, 8 all off,
// others that state.
void set_all_wing_lamps(uint32_t wing, uint32_t v);
// The RGB test while rgb is not 0: the front panel's LEDs 0-10 and the 32 of wing 0 and of every
// Halvard wing.
void set_all_rgb(uint32_t rgb);
// Up to 16 MIDI bytes out of every MIDI/timecode module while "MIDI out type" is not "None".
void send_midi_to_modules(const uint8_t* bytes, int n);
void send_wing_clear(uint32_t wing);
void send_wing_init(uint32_t wing);

// v 0 restores the cached lamps, 8 all off, 9 state 4, 10 state 5, others that state; 1-7 are
// taken back after 5 seconds.
void show_lamp_test_pattern(uint32_t v);
void enable_audio_modules();
// Audio input on at a front panel that carries the audio interface, when the input comes through it.
void enable_front_panel_audio();
// The timecode and MIDI settings to every MIDI/timecode module.
void send_timecode_settings_to_modules();
// with_time: the time (hhmmssff as a decimal number) first; then whether the generator runs.
void send_timecode_to_modules(bool running, bool with_time, uint32_t time);

// Forgets every cached lamp, flag and colour so that the next value goes out.
void clear_lamp_caches();

// The 12 display cells of a legend: two lines of 6 when a space splits a short text.
void legend_cells(const char* text, uint8_t (&cells)[12]);
