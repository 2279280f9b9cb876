#pragma once
// Conversion between a repeated-elements head type (one element described once, repeated) and a
// duplicated head type (every element's channels written out, each carrying its element number).
// Refusals are posted as command-line errors and leave the head type as it was.
#include "core/heads/personality.h"

// 1 when converted; 0 when refused.
int convert_multi_to_duplicate(Personality* p);
int convert_duplicate_to_multi(Personality* p);
