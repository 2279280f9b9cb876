#pragma once
// The model of the fader control surface (GUI thread): where each fader stands, the level the
// system wants it at, whether it has picked that level up, and what it and its buttons control.
#include <cstdint>

namespace engine {

constexpr uint32_t fader_count = 202;
constexpr uint32_t fader_button_count = 6;
constexpr uint32_t wing_count = 8;

constexpr uint32_t pickup_taken = 0x1, pickup_below = 0x2, pickup_touched = 0x4;
constexpr uint32_t fader_none = 0, fader_playback = 1, fader_channel = 5, fader_head = 6, fader_group = 7;

struct FaderSlot {
    uint32_t current;     // physical position 0-255
    uint32_t requested;   // level the system wants 0-255
    uint32_t pickup;
    uint32_t type;
    uint32_t target;
    uint32_t last_move_tick;
};

struct FaderButton {
    uint32_t state;
    uint32_t function;
    uint32_t parameter;
};

struct ControlSurface {
    FaderSlot fader_table[fader_count];
    FaderButton fader_buttons[fader_count][fader_button_count];
    uint16_t wing_mode[wing_count];
    uint16_t wing_offset[wing_count];
    uint16_t motor_faders;
    uint16_t fader_selection_started;
    // DMX-input wings (wing_setup_word bit 0x04): the value and valid byte of each position.
    uint32_t wing_fader_count[wing_count];
    uint8_t wing_input[wing_count][24][2];
    bool applying_fader_levels;
    // Kept by the master faders: 0xFFFF override means none; 256 is full.
    uint16_t prog_level_override = 0xffff;
    uint16_t programmer_master_level = 256;
    uint16_t preset_master_level = 256;
    uint16_t grand_master_level = 256;
    bool dbo_on = false;   // DBO held: the grand master in force is 0
};
ControlSurface& control_surface();

// What the surface drives in the rest of the console (the playbacks, the programmer, the selection,
// the panel hardware) goes through engine_hooks(); until a program installs it, nothing moves.

void reset_control_surface();
void clear_fader(uint32_t fader);
uint32_t get_fader_value(uint32_t fader);
uint32_t get_fader_target(uint32_t fader);
// A playback fader takes its playback's stored level again (after a release or a reload): a
// motorised fader goes there, another waits for pick-up.
void resync_fader(uint32_t fader);
void move_fader(uint32_t fader, uint32_t level);
void set_fader_touch_state(uint32_t fader, uint32_t position, bool touched);
void apply_fader_value(uint32_t fader, uint32_t level);
void apply_all_fader_levels();
void sync_all_faders();
void post_programmer_level();
// The programmer's level under the grand master, 0-256.
uint32_t programmer_level();
// The grand master level in force, 0-256: the grand master's, or 0 while DBO is on.
uint32_t grand_master_output();
// DBO on blacks out everything under the grand master; off gives its level back. The caller
// re-applies the fader levels.
void set_dbo_state(bool on);
uint32_t press_fader_button(uint32_t fader, uint32_t button, uint32_t pressed);
uint32_t run_fader_button(uint32_t fader, uint32_t button, uint32_t pressed);
void apply_dmx_input_faders(uint32_t wing);
// Button 0 takes `code` only while it holds code 1, 2 or 12.
void set_playback_go_function(uint32_t fader, uint32_t code);
char fader_pickup_mark(uint32_t fader);

// Wing modes (bits 1-15 of wing_mode).
constexpr uint16_t wing_playbacks = 0, wing_heads = 2, wing_dmx_channels = 4, wing_selected_intensities = 6,
                   wing_selected_head = 8, wing_groups = 16;
void reset_all_faders();
void configure_wing_faders(uint32_t wing);
void set_all_wing_modes(uint16_t mode);
void refresh_selection_wings();
void follow_programmer_levels();
uint32_t set_channel_level_from_panel(uint32_t index, uint32_t level);
// Shortens a media item name in place ("Image 12" to "I 12", "Mov 3" to "Mv3").
void abbreviate_media_name(char* text);
// The typed "n/..." command: presses button 3 of playback n (or of the selected playback).
void press_playback_button_command(char* text, uint32_t pressed);

}  // namespace engine
