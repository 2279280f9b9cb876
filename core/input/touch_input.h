#pragma once
// Touch screens: raw controller coordinates mapped to screen pixels through a calibration record
// per source and handed to the current window as mouse presses; during calibration the two
// calibration touches are collected instead.
#include <cstdint>

// Sources: 4 the main screen, 1-3 touch monitors, 10 and 11 the USB touch monitors, others the
// default source.
struct TouchCalibration {
    uint16_t left_x = 0, bottom_y = 0, right_x = 0, top_y = 0;   // all 0: uncalibrated
};

struct TouchState {
    TouchCalibration calibration[5];
    uint16_t monitor_table[4] = {};
    uint16_t monitor_flags[4] = {};   // bit 15: the controller reports x and y exchanged
    bool calibration_on = false;
    uint16_t calibration_step = 0;
    uint32_t calibration_state = 0;   // 0 waiting for the first touch, 1 for the second
    uint16_t first_x = 0, first_y = 0;
    bool touch_seen = false;   // set by every touch; the production mouse step clears it
};
extern TouchState touch_state;
// Non-zero: the serial touch controller's input is reported for the monitor after the one its
// setting names.
extern uint32_t monitor_offset_flag;

// The main screen's record, the one the status and calibration files keep, as their four words
// (left x, bottom y, right x, top y).
void main_touch_calibration_words(uint32_t out[4]);
void set_main_touch_calibration_words(const uint32_t words[4]);
// The other four records (monitors 1-3, then the default source's), four words each in the same
// order: they follow the main screen's in the status and calibration files.
inline constexpr int other_touch_calibration_words = 16;
void other_touch_calibration_words_of(uint32_t out[other_touch_calibration_words]);
void set_other_touch_calibration_words(const uint32_t words[other_touch_calibration_words]);

// The touch source that serves monitor 0-3 (the main screen is source 4), and the monitor a
// source serves, -1 for none.
inline uint16_t touch_source_of_monitor(int monitor) { return uint16_t(monitor == 0 ? 4 : monitor); }
inline int monitor_of_touch_source(uint16_t source) { return source == 4 ? 0 : (source >= 1 && source <= 3 ? source : -1); }

// pressed 0 on release; 1 when the touch went to a window or counted for the calibration.
int handle_touch(uint32_t source, uint32_t x, uint32_t y, int32_t pressed);
// Starts collecting the two calibration touches (the calibration dialog shows target 1).
void start_touch_calibration();
void reset_touch_state();
