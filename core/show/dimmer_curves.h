#pragma once
// Dimmer curves: three built in, twenty user curves read from CSV files of the show folder, all
// handed to the engine; and virtual dimmers, the intensity heads that drive colour-only heads.
#include <cstdint>

#include "core/show/show_records.h"

constexpr uint32_t user_curve_count = 20;
extern Curve* user_curve_table[user_curve_count + 1];

// One entry of the curve name lists the windows show.
struct CurveNameEntry {
    uint32_t number;
    char name[40];
};
constexpr uint32_t channel_curve_name_count = 17;
constexpr uint32_t wave_name_count = 40;
extern CurveNameEntry channel_curve_names[channel_curve_name_count];
extern CurveNameEntry wave_names[wave_name_count];

// The levels of built-in curve 1 ("Square"), 2 ("Inv S law") or 3 ("S law").
void build_builtin_curve(uint32_t number, uint16_t* levels);
int init_dimmer_curves();
int load_user_curves();
int load_user_curve_file(uint32_t n, const char* path);
void refresh_user_curve_names();
void clear_user_curves();

// The show's auto-virtual-dimmer option: patching a colour-mixing head without an intensity
// channel adds its virtual dimmer. The show options record carries it in its patch behaviour word.
extern bool show_auto_virtual_dimmer;
constexpr uint32_t patch_behaviour_auto_virtual_dimmer = 0x10000;

int create_virtual_dimmer(uint32_t ch);
int remove_virtual_dimmers(uint32_t ch);
