#pragma once
// A show built to try out one head type: the current show is replaced by one head of the type at
// channel 1 with cue stacks on page 1 for its macros, locate position, a circle, colour and gobo
// wheels, colour mixing, shutter ranges, iris, focus and zoom ramps and a demo chase through them
// (files "nocol", "nogobo", "norgb" and "nozoom" in the working folder leave parts of the chase
// out), saved as test_<manufacturer>_<name>_<mode>.shw in the show folder.
#include <cstdint>

struct Personality;

// Whether the head type has a macro of that name, in any letter case.
bool has_macro_named(const Personality* p, const char* name);
// One cue per range of the head type's channel with that attribute, at the range's middle value,
// named like the range, stored on the playback of the page; the number of ranges (0 for none).
uint32_t record_range_cues(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                           bool clear_first);
// record_range_cues, only when the head type has ranges at all.
uint32_t record_range_cues_if_any(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                                  bool clear_first);
// The building blocks, each on the head at channel 1. The programmer recorded into a free cue of
// that name on the playback of the page (a new stack takes the name too).
void record_programmer_as(uint32_t page, uint32_t playback, const char* name);
// One cue per colour palette, the palette applied to the head; the number recorded.
uint32_t record_colour_palette_cues(uint32_t page, uint32_t playback, bool clear_first);
// The wave of that name from the show's fx folder on the selected heads (on the attribute given);
// a size other than 0 sets the FX's size and its speed (milliseconds, at least 10). 1 when applied.
int apply_wave_fx(const char* name, uint32_t size, uint32_t speed);
int apply_wave_fx_on_attribute(const char* name, uint32_t attribute, uint32_t size, uint32_t speed);
// The programmer cleared, the head selected and located, its white and amber at 0.
void locate_test_head();
// 1 when the show was built and saved. The head file is read before anything of the current show
// goes, so a missing or damaged file gives 0 and leaves the show as it was.
int build_test_show(const char* head_file_path);
