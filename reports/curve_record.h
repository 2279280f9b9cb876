#pragma once
// The dimmer-curve record of the show from what the operator drew in the curve editor: its
// handles, the output sampled at each input level 0 to 254, and its name.
#include "console/tools/curve_editor_contents.h"

struct Curve;
using curve_t = Curve;

// Clears the record (its id stays: it names the curve's slot) and fills it; the same record.
curve_t& fill_curve_from_editor(curve_t& curve, const CurveEditorContents& editor);
