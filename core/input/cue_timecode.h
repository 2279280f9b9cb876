#pragma once
// Cue ids (two decimals, packed as whole << 8 | hundredths) and timecode arithmetic on values of
// whole seconds x 100 + frames (or hundredths).
#include <cstdint>

int cue_id_equal(float a, float b);
float round_cue_id(float id);
float unpack_cue_id(uint32_t packed);
uint32_t pack_cue_id(float id);

uint32_t timecode_add_sub(uint32_t a, uint32_t b, char operation, bool hundredths);
int32_t timecode_difference_ticks(uint32_t a, uint32_t b, uint32_t mode_flags);
uint32_t frames_from_hundredths(uint32_t t);
uint32_t hundredths_from_frames(uint32_t t);
