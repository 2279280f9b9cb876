#pragma once
// The three colour vocabularies of the head library: the numbered gel table (custom colour names
// and four swatch series, filled from the library's colour file), 72 built-in single colours
// (codes 0x6000000 + n) and 72 built-in split colours (0x7000000 + n). Every colour here is
// stored and returned as 0xRRGGBB; readers that need another byte order convert at their end.
#include <cstdint>

constexpr uint16_t gel_count = 5000;
constexpr uint32_t builtin_colour_base = 0x6000000;
constexpr uint32_t split_colour_base = 0x7000000;
constexpr int builtin_colour_count = 72;

struct GelEntry {
    char name[30];
    char short_name[16];
    uint32_t colour;  // 0xRRGGBB
    uint16_t defined;
};

extern GelEntry gel_table[gel_count];
extern uint16_t custom_colour_count;
extern uint16_t gel_series_count[4];  // L, R, G and A series

// Every entry back to its series name ("C12", "L106", "A1230"), colour 0, not defined.
void reset_gel_table();
// One line of the colour file: names, colours and counts the number (0..4999); false above.
bool define_gel(uint16_t number, const char* name, uint32_t rgb);
// Sorts the custom colour names for the name lookups; run after the last define_gel.
void index_gel_names();

uint32_t gel_colour_rgb(uint32_t code);
uint32_t nearest_colour_code(uint32_t rgb);
uint32_t nearest_split_colour_code(uint32_t first, uint32_t second);

uint16_t parse_gel_number(const char* text);
uint32_t gel_colour_by_name(const char* text);
// True when the colour file gave at least one custom colour name.
bool gel_names_loaded();

// A gel by its maker's series (0 custom, 1 L, 2 R, 3 G, 4 A) and catalogue number: the table
// number, or 0 out of range or when the colour file did not define it. The A series' catalogue
// numbers are ten times the table offset.
uint16_t gel_number_by_maker(int series, int number);
bool gel_exists(int series, int number);
// The gel's colour as 0xAARRGGBB with alpha 255; opaque white when there is no such gel.
uint32_t gel_qcolor(int series, int number);
// The gel's name; the empty text when there is no such gel.
const char* gel_name(int series, int number);
// The gel's name in the table ("Primary Red", or its series name "R80" when the colour file did
// not define it); the number as text beyond the table. Valid until the next call.
const char* gel_display_name(uint16_t gel);
