/*
 * Turns raw touch coordinates into screen positions and passes presses and releases on to the
 * current window or as an injected touch pointer. handle_touch is the entry: while calibration is
 * on it gives the touch to calibration_touch, which builds a record from two touches; otherwise it
 * maps the touch through its source's record. Both work on touch_state, where
 * start_touch_calibration sets the calibration going and the second accepted touch ends it. The
 * word functions at the end copy the records to and from plain arrays.
 */
#include "core/input/touch_input.h"

#include <cstdio>
#include <cstdlib>

#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

TouchState touch_state;
uint32_t monitor_offset_flag = 0;

namespace {

using H = SubsystemHook;

constexpr int message_press = 513, message_release = 514;
constexpr uint32_t target_margin = 50;   // the calibration targets sit this far in from the edges

struct Screen {
    uint32_t width, height;
};

// Monitors 1-3 take the size of the screen the setup assigns them; the usual monitor size while
// that screen is not known.
Screen screen_of(uint32_t source) {
    // The hook packs the width in the low 16 bits and the height in the high 16. Both must exceed
    // 100, which also keeps the divisor in widen above zero, since the two margins take 100.
    if (source >= 1 && source <= 3) {
        const uint32_t size = uint32_t(call_hook(H::screen_size_of_monitor, int(source)));
        if ((size & 0xffff) > 100 && (size >> 16) > 100) return {size & 0xffff, size >> 16};
        return {1024, 768};
    }
    if (source == 10 || source == 11) return {1920, 1080};
    return {800, 600};
}

// Sources 10 and 11 use records 0 and 1, the same ones as the main screen and monitor 1, so
// calibrating one replaces the other's.
TouchCalibration& record_of(uint32_t source) {
    if (source == 4) return touch_state.calibration[0];
    if (source >= 1 && source <= 3) return touch_state.calibration[source];
    if (source == 10 || source == 11) return touch_state.calibration[source - 10];
    return touch_state.calibration[4];
}

// Finds the source's place in the monitor table and tests bit 15 of the flags there. A source that
// is not in the table is judged by entry 0, and of duplicate entries the last one counts.
bool swapped_axes(uint32_t source) {
    if (source < 1 || source > 4) return false;
    uint32_t position = 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (touch_state.monitor_table[i] == source) position = i;
    return (touch_state.monitor_flags[position] & 0x8000) != 0;
}

// The second value must be more than double the first or less than half of it: after 1000, 2001 or
// 499 will do, 1500 will not.
bool far_apart(uint32_t a, uint32_t b) { return b > 2 * a || b < a / 2; }

// Moves the lower of the two raw ends down and the higher up by the margin the targets leave.
void widen(uint16_t& a, uint16_t& b, uint32_t screen) {
    // The targets lie 50 pixels inside each edge, so the raw distance covers screen - 100 pixels.
    // With raw 1000 and 3800 on an 800 wide screen the margin is 2800 * 50 / 700 = 200, giving 800
    // and 4000.
    const uint32_t margin = uint32_t(std::abs(int(a) - int(b))) * target_margin / (screen - 2 * target_margin);
    // Both references are bound before either value changes, so a reversed axis stays reversed.
    uint16_t& low = a <= b ? a : b;
    uint16_t& high = a <= b ? b : a;
    low = uint16_t(low > margin ? low - margin : 0);
    high = uint16_t(high + margin > 0xffff ? 0xffff : high + margin);
}

int calibration_touch(uint32_t source, uint32_t x, uint32_t y, int32_t pressed) {
    TouchState& t = touch_state;
    // Releases are dropped, so lifting the finger from the first target can't count as the second
    // touch.
    if (!pressed) return 0;
    log_printf("touch (%d, %d, %d, %d, %d)", int(t.calibration_step), int(source), int(x), int(y), int(pressed));
    if (t.calibration_step > 4) return 0;
    if (t.calibration_state == 0) {
        t.first_x = uint16_t(x);
        t.first_y = uint16_t(y);
        t.calibration_state = 1;
        t.calibration_step = 2;
        call_hook(H::show_calibration_target, 2);
        return 1;
    }
    if (!far_apart(t.first_x, x) || !far_apart(t.first_y, y)) return 0;   // too close: wait on
    TouchCalibration& c = record_of(source);
    // The first touch supplies the left and bottom ends, the second the right and top.
    c = TouchCalibration{t.first_x, t.first_y, uint16_t(x), uint16_t(y)};
    const Screen s = screen_of(source);
    widen(c.left_x, c.right_x, s.width);
    widen(c.bottom_y, c.top_y, s.height);
    t.calibration_state = 0;
    t.calibration_on = false;
    t.calibration_step = 0;
    call_hook(H::close_calibration_if_active);
    show_message("Finished touch calibration", false);
    return 1;
}

// Raw to screen along one axis; the ends may come either way round. Signed, so that a touch
// beyond the ends maps beyond the screen's edges.
int map_x(int x, int left, int right, int width) {
    // With ends 800 and 4000 on 800 pixels, raw 2400 gives 1600 * 800 / 3200 = 400. Equal ends
    // fall through to 0, which avoids a division by zero for an uncalibrated record.
    if (right > left) return (x - left) * width / (right - left);
    if (right < left) return width - width * (x - right) / (left - right);
    return 0;
}
// Screen y grows downwards, so the bottom end maps to height and the top end to 0.
int map_y(int y, int bottom, int top, int height) {
    if (top > bottom) return height - height * (y - bottom) / (top - bottom);
    if (top < bottom) return height * (y - top) / (bottom - top);
    return 0;
}
bool between(uint32_t v, uint32_t a, uint32_t b) { return a <= b ? v >= a && v <= b : v >= b && v <= a; }
uint32_t clamp_between(uint32_t v, uint32_t a, uint32_t b) {
    const uint32_t low = a <= b ? a : b, high = a <= b ? b : a;
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

int handle_touch(uint32_t source, uint32_t x, uint32_t y, int32_t pressed) {
    input_state.input_seen = true;
    touch_state.touch_seen = true;
    note_user_activity();
    x &= 0xffff;
    y &= 0xffff;
    if (touch_state.calibration_on) return calibration_touch(source, x, y, pressed);
    touch_state.calibration_state = 0;
    if (swapped_axes(source)) {
        const uint32_t swap = x;
        x = y;
        y = swap;
    }
    const TouchCalibration& c = record_of(source);
    const Screen s = screen_of(source);
    const bool in_range = between(x, c.left_x, c.right_x) && between(y, c.bottom_y, c.top_y);
    int sx = map_x(int(x), c.left_x, c.right_x, int(s.width));
    int sy = map_y(int(y), c.bottom_y, c.top_y, int(s.height));
    if (board_test_active && board_test_touch) {
        if (pressed) {
            char text[96];
            std::snprintf(text, sizeof text, "Board test mode.  Touch %u %u %u (%i,%i)", source, x, y, sx, sy);
            show_message(text, false);
        }
        return 0;
    }
    // Setting 1 drops touches from every source; 10 or 11 drops only those of the source with that
    // number.
    const uint32_t setting = setup_value(opt_touch_screen);
    if (setting == 1 || ((setting == 10 || setting == 11) && setting == source)) return 0;
    const int window = call_hook(H::current_window_id);
    // A touch on the on-screen keyboard names the key it typed.
    if (secret_typing()) log_trace(4, uint32_t(window), uint32_t(pressed ? 1 : 0), 0);
    else log_trace(4, uint32_t(window), x << 24 | y << 16 | uint32_t(pressed ? 1 : 0), uint32_t(sy) | uint32_t(sx) << 16);
    const bool calibrated = c.left_x || c.bottom_y || c.right_x || c.top_y;
    if (!calibrated) {
        show_message("Touchscreen hasn't been calibrated", true);
        return 0;
    }
    if (!in_range) {
        // A finger that slides off the calibrated area still lets go: its release goes at the
        // nearest edge, so the window is not left with the pointer held down.
        if (pressed) return 0;
        // Clamped to the calibrated ends, the position lies between 0 and the screen size, so
        // neither half of the packed message below goes negative.
        sx = map_x(int(clamp_between(x, c.left_x, c.right_x)), c.left_x, c.right_x, int(s.width));
        sy = map_y(int(clamp_between(y, c.bottom_y, c.top_y)), c.bottom_y, c.top_y, int(s.height));
    }
    if (source == 0 || source == 4)
        call_hook(H::post_window_message, window, pressed ? message_press : message_release, 0,
                  int(uint32_t(sx) | uint32_t(sy) << 16));
    else if (source >= 1 && source <= 3)
        call_hook(H::inject_touch_pointer, int(source), sx, sy, pressed ? 1 : 0);
    return 1;
}

void start_touch_calibration() {
    touch_state.calibration_on = true;
    touch_state.calibration_state = 0;
    touch_state.calibration_step = 1;
}

void reset_touch_state() { touch_state = TouchState{}; }

void main_touch_calibration_words(uint32_t out[4]) {
    const TouchCalibration& c = touch_state.calibration[0];
    out[0] = c.left_x;
    out[1] = c.bottom_y;
    out[2] = c.right_x;
    out[3] = c.top_y;
}

void set_main_touch_calibration_words(const uint32_t words[4]) {
    touch_state.calibration[0] = TouchCalibration{uint16_t(words[0]), uint16_t(words[1]), uint16_t(words[2]),
                                                  uint16_t(words[3])};
}

void other_touch_calibration_words_of(uint32_t out[other_touch_calibration_words]) {
    // Record i starts at word (i - 1) * 4: monitor 2 at word 4, the default source's record at
    // word 12.
    for (int i = 1; i < 5; ++i) {
        const TouchCalibration& c = touch_state.calibration[i];
        uint32_t* w = out + (i - 1) * 4;
        w[0] = c.left_x;
        w[1] = c.bottom_y;
        w[2] = c.right_x;
        w[3] = c.top_y;
    }
}

void set_other_touch_calibration_words(const uint32_t words[other_touch_calibration_words]) {
    for (int i = 1; i < 5; ++i) {
        const uint32_t* w = words + (i - 1) * 4;
        touch_state.calibration[i] = TouchCalibration{uint16_t(w[0]), uint16_t(w[1]), uint16_t(w[2]), uint16_t(w[3])};
    }
}
