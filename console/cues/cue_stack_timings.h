#pragma once
// Timecode timings from a transcript file of the show folder (core/files/transcript.h) and MAKE
// CUES, which turns them into timecode steps of the CUE STACK window's stack.
// IMPORT TC TIMINGS: the chooser on the show folder for ".csv" files; its answer is read by
// cue_stack_take_timings_file. 1.
int cue_stack_import_timings(int id);
void cue_stack_take_timings_file(const char* answer);
// MAKE CUES: one new cue and timecode step per imported timing, on the shown stack or on a stack
// made on the selected playback. 1 when every timing became a step.
int cue_stack_make_cues(int id);
