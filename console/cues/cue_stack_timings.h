#pragma once
// Timecode timings read from a CSV file (one line per cue: time, name, comment) and MAKE CUES,
// which turns them into timecode steps of the CUE STACK window's stack.
#include <cstdint>
#include <string>
#include <vector>

struct TimecodeTiming {
    uint32_t time = 0;   // as a step's trigger time: seconds x 100 + hundredths or frames
    char name[16] = {};
    std::string comment;
};
extern std::vector<TimecodeTiming> imported_timecode_timings;

// Replaces the imported timings with the file's. 0, keeping the old ones, when the file cannot be
// read or holds no timing.
int import_timecode_timings(const char* path);
// IMPORT TC TIMINGS: the chooser on the show folder for ".csv" files; its answer is read by
// cue_stack_take_timings_file. 1.
int cue_stack_import_timings(int id);
void cue_stack_take_timings_file(const char* answer);
// MAKE CUES: one new cue and timecode step per imported timing, on the shown stack or on a stack
// made on the selected playback. 1 when every timing became a step.
int cue_stack_make_cues(int id);
