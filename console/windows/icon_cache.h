#pragma once
// The icon cache: one IconEntry per icon id the console knows, kept sorted by id, and the in-use
// flags of the show's own icons (0x2A000000 + n). Entries get their pictures when first painted.
#include <cstdint>

#include "console/windows/icon_library.h"

inline constexpr int icon_cache_capacity = 19999;
inline constexpr int show_icon_count = 5000;

extern IconEntry icon_cache[icon_cache_capacity];
extern int icon_cache_count;
extern uint8_t generated_icon_table[show_icon_count];

// The entry of the id, or null when it is unknown.
IconEntry* find_cached_icon(uint32_t id);
// The entry of the id, inserted in id order when missing (null when the table is full); its
// last_used becomes the engine tick and its pictures are dropped, so the next paint loads them.
IconEntry* touch_icon_cache_entry(uint32_t id);
// The first id from id upward that no entry holds (picture files loaded as icons start at
// 0x29000001); 0 when every id from there to the top is held.
uint32_t next_free_icon_id(uint32_t id);
// Empties the table (names and pictures released) and clears the in-use flags.
void clear_icon_cache();
// Empties every entry and the count; the in-use flags stay. Returns 1.
int reset_icon_cache_entries();
// Removes the entry of the id, its pictures with it; 1 when it was there, 0 when not.
int remove_cached_icon(uint32_t id);
// Resets the entries, then adds one (id only) for every icon data file icon<hex id>.mc2 in folder
// (UTF-8), or with a null folder in the show folder's icons and then the data folder's. An id
// found twice is kept once; files beyond the table's capacity are left out.
void scan_icon_files(const char* folder);
// After a show's icon files were unpacked: with icons off ("Icon size" 0) the entries are reset,
// else the icon files are scanned again.
void refresh_show_icons();
// The show icons in use, found again from every show object that names one (cues, FX waves,
// palettes, groups): run after each show load, so the show's own icons go back into its archive.
void rebuild_generated_icon_table();
// A fresh show icon id (0x2A000000 + n), marked in use; 0 when all are taken.
uint32_t allocate_generated_icon_id();
