#pragma once
// A loaded head type checked against a head file field by field, with a text report, and the
// library flags word of one head file rewritten in place.
#include <cstdio>
#include <cstdint>

struct Personality;

// 1 when the file's head type matches p, 0 on a difference or a file that cannot be read. The
// report goes to report, or to compare_person.txt in the show folder when report is null.
int compare_personality_with_file(const Personality* p, const char* path, FILE* report);
// The comparison with p's library head file: the one the head index gives for its names, or the
// plain file name typed on the command line. 0 when no library file is found.
int compare_with_library_head(const Personality* p);
// Loads the head file as the edited head type, sets its library flags ("L", "C", "F" = bits 0-2)
// and saves it back. 0 when the file cannot be loaded or written.
int set_head_file_flags(const char* path, uint32_t flags);
