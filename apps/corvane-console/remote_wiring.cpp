#include "apps/corvane-console/remote_wiring.h"

#include "core/input/subsystem_hooks.h"
#include "core/remote/osc_output.h"

void connect_remote_to_console() {
    set_subsystem_hook(SubsystemHook::send_osc_text, [](const HookArgs& a) { return send_osc_text(a.text); });
}
