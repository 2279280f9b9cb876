#pragma once
// Automatic icons for the ranges and presets of head types and for palettes: their names are
// matched against the icon names of the icon cache and against the operator's patterns in the
// show folder's icons/autoiconmap.csv ("pattern,icon name" per line).
#include <cstddef>
#include <cstdint>

struct Personality;

// Lowest icon id each class of range, preset or palette accepts from the icon names.
inline constexpr uint32_t position_icon_floor = 0x05000000;
inline constexpr uint32_t colour_icon_floor = 0x06000000;
inline constexpr uint32_t beam_icon_floor = 0x0A000000;

inline constexpr int icon_name_list_slots = 20000;
inline constexpr size_t icon_name_length = 16;
using IconNameList = char (*)[icon_name_length];

inline constexpr int auto_icon_map_capacity = 4000;
struct AutoIconMapEntry {
    char pattern[16];   // without blanks, lower case
    uint32_t icon;      // 0 when the line's icon name matched no icon
};

// Fills slot i with the name of cache entry i, lower case, UTF-8, at most 15 bytes; entries whose
// name is still unknown have their icon file read (without pictures) first.
void build_icon_name_list(IconNameList names);
// The icon for name: a map pattern equal to, containing or contained in the name (blanks removed,
// lower case) wins whatever its id; then the first icon at or above lower_bound whose name equals,
// then contains, the name. 0 when none matches or the name has no characters but blanks.
uint32_t find_icon_for_name(const IconNameList names, const char* name, uint32_t lower_bound,
                            const AutoIconMapEntry* map, int map_count);
// Reads up to capacity lines of the pattern file at path into map; the number of entries, or -1
// when the file cannot be opened. A line without an icon name field or with an empty pattern is
// logged and left out; the lines after it are still read.
int load_auto_icon_map(AutoIconMapEntry* map, int capacity, const char* path, const IconNameList names);
// The floor a range's channel attribute or a preset's kind bits (flags & 0x30) give.
uint32_t range_icon_floor(int32_t attribute);
uint32_t preset_icon_floor(uint16_t preset_flags);

// Gives the head type's ranges and presets without an icon (all of them while CTRL is held) the
// icon their names find, using the pattern file too. 0 when no head type is given, the name list
// cannot be allocated or the pattern file cannot be read ("Could not find autoiconmap.csv").
int auto_assign_head_icons(Personality* p);
// Every loaded head type's ranges and presets without an icon, then the position, colour and
// beam palettes without one (all palettes while CTRL is held), from the icon names alone. 0 when
// the name list cannot be allocated.
int auto_assign_all_icons();
