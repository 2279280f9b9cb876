#pragma once
// Small services of the console core: model names, DMX address fields of the universes and their
// text form, external processes, the wings' fitted flags and bitmap movies for the pixel mapper.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/input/show_bitmap.h"

const char* console_model_name(int type);
// The model name copied into dst of size bytes, cut to fit.
void console_model_name_text(char* dst, size_t size, int type);
constexpr int default_external_screen_width() { return 800; }
constexpr int default_external_screen_height() { return 600; }

// The universe address fields live with the universe table (core/output/universe_settings.h).

// "net-sub-uni", "sub-uni" or a plain number below 32768; -1 for anything else.
int parse_dmx_address(const char* text);
// dst at least 24 bytes.
void format_dmx_address(uint32_t address, char* dst);
void format_ipv4(char* dst, int a, int b, int c, int d);

// Runs program with its arguments (no shell), waits and returns its exit code; negative when it
// did not start.
int run_process(const std::string& program, const std::vector<std::string>& arguments);
// Who runs the processes: the operating system unless a test puts a recorder in its place
// (nullptr puts the operating system back). Returns the runner it replaced.
using ProcessRunner = int (*)(const std::string& program, const std::vector<std::string>& arguments);
ProcessRunner set_process_runner(ProcessRunner runner);

// The 8 wings: detected-state words (from the panel code) and setup words (kept by setup).
extern uint32_t wing_detected_state[8];
extern uint32_t wing_setup_word[8];
void update_wing_fitted_flags();

// The show's pictures by picture index: 0-1023 stills, 1024-2044 movies, 2045-2048 the fonts.
// Made, replaced and freed on the GUI thread only.
constexpr int picture_table_size = 2049;
extern ShowBitmap* picture_table[picture_table_size];
ShowBitmap* load_bitmap_movie(const char* path, int slot);
int load_bitmap_movie_frames(const char* path, int slot, uint32_t first_frame, bool second_half);
void free_picture_table();
