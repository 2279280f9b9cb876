#include "apps/corvane-console/tools_wiring.h"

#include "console/tools/curve_box.h"
#include "console/windows/window_types.h"

void connect_tool_windows() { register_window_box(curve_window_id, &make_curve_box); }
