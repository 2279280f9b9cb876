#pragma once
// A show built to try out one head type: the current show is replaced by one head of the type at
// channel 1 with cue stacks on page 1 for its macros, locate position and colour, gobo and shutter
// ranges, saved as test_<manufacturer>_<name>_<mode>.shw in the show folder.
#include <cstdint>

struct Personality;

// Whether the head type has a macro of that name, in any letter case.
bool has_macro_named(const Personality* p, const char* name);
// One cue per range of the head type's channel with that attribute, at the range's middle value,
// named like the range, stored on the playback of the page; the number of ranges (0 for none).
uint32_t record_range_cues(const Personality* p, uint32_t attribute, uint32_t page, uint32_t playback,
                           bool clear_first);
// 1 when the show was built and saved. The head file is read before anything of the current show
// goes, so a missing or damaged file gives 0 and leaves the show as it was.
int build_test_show(const char* head_file_path);
