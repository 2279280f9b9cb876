#include "apps/corvane-console/setup_wiring.h"

#include "console/setup/setup_window.h"
#include "console/windows/window_types.h"

void connect_setup_window() {
    register_window_type(setup_window_id, [](int id) { init_setup_window(id); });
}
