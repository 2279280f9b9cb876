#pragma once
// The patterns a list of colours can already form, so the picker opens on it: all alike, a mix, a
// fan from one end to the other, or a fan out from both ends to the middle and back.
#include <vector>

#include "console/tools/colour.h"

enum class ColourPattern { Uniform = 0, Mixed = 1, FanLinear = 2, FanSymmetric = 3 };
