/*
 * Registers the maker of the curve window's widget and points two core hooks at the update
 * requests; the software update passes on its first argument, the head library update takes none.
 */
#include "apps/corvane-console/tools_wiring.h"

#include "console/shell/reporting_api.h"
#include "console/tools/curve_box.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "core/input/subsystem_hooks.h"

void connect_tool_windows() {
    register_window_box(curve_window_id, &make_curve_box);
    set_subsystem_hook(SubsystemHook::request_head_library_update,
                       [](const HookArgs&) { return request_head_library_update(); });
    set_subsystem_hook(SubsystemHook::request_software_update,
                       [](const HookArgs& a) { return request_software_update(a.a); });
}
