#pragma once
// The state a wiring test starts from: no hook, setting, key or queued input left by an earlier
// test, then the console's own connections, as its main function makes them.
#include "apps/corvane-console/console_wiring.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/engine/engine_hooks.h"
#include "core/input/input_events.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

inline void start_connected_console() {
    widget_test_application();
    reset_subsystem_hooks();
    engine::reset_engine_hooks();
    reset_setup_values();
    reset_input_state();
    reset_input_events();
    connect_console_program();
}
