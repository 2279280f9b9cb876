#include "core/input/mouse_pan_tilt.h"

#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

MousePanTilt mouse_pan_tilt;

namespace {

using H = SubsystemHook;

constexpr int attribute_pan = 4, attribute_tilt = 5;

// The cursor's screen position, read through the windows (x in the low half, y in the high).
void cursor(int32_t* x, int32_t* y) {
    const uint32_t packed = uint32_t(call_hook(H::cursor_position));
    *x = int32_t(packed & 0xffff);
    *y = int32_t(packed >> 16);
}

}  // namespace

int start_mouse_pan_tilt(uint16_t owner) {
    if (setup_value(opt_mouse_pan_tilt) == 0) {
        mouse_pan_tilt.owner = 0;
        return 0;
    }
    mouse_pan_tilt.owner = owner;
    cursor(&mouse_pan_tilt.reference_x, &mouse_pan_tilt.reference_y);
    return 1;
}

int poll_mouse_pan_tilt() {
    const uint32_t n = setup_value(opt_mouse_pan_tilt);
    // Without an owner nothing holds the mouse, so its moves are the windows' own.
    if (n == 0 || !mouse_pan_tilt.owner) return 0;
    int32_t x = 0, y = 0;
    cursor(&x, &y);
    const int32_t dx = x - mouse_pan_tilt.reference_x, dy = mouse_pan_tilt.reference_y - y;
    call_hook(H::set_cursor_position, mouse_pan_tilt.reference_x, mouse_pan_tilt.reference_y);
    if (dx == 0 && dy == 0) return 1;
    const int32_t across = dx / int32_t(n + 1), up = dy / int32_t(n + 1);
    const bool swap = setup_value(opt_swap_pan_tilt) != 0;
    call_hook(H::adjust_selected_heads_attribute, attribute_pan, swap ? up : across, 1);
    call_hook(H::adjust_selected_heads_attribute, attribute_tilt, swap ? across : up, 1);
    call_hook(H::mark_data_windows_dirty);
    return 1;
}
