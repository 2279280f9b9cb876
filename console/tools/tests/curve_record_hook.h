#pragma once
// The curve editor's stored curve is made by the reports' curve record, as the console's wiring
// connects it.
#include "console/windows/window_hooks.h"
#include "reports/curve_record.h"

inline void connect_curve_record() {
    window_hooks().fill_curve_from_editor = [](Curve& curve, const CurveEditorContents& editor) {
        fill_curve_from_editor(curve, editor);
    };
}
