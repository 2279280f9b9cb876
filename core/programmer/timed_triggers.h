#pragma once
// The real-time triggers of cue steps: once a second the base task looks for the steps of active
// playbacks whose trigger time (a time of day, or an offset from sunrise or sunset, with "any
// hour / minute / second" bits) fell in the seconds since its last look, filtered by date texts.
// GUI thread.
#include <cstdint>

struct TimeOfDay {
    int hour, minute, second;
};

// What one pass of the triggers looks at: the seconds since the last pass, today's sunrise and
// sunset as times of day, and today's date (weekday 0 is Monday).
struct TimedTriggerWindow {
    TimeOfDay start, now, sunrise, sunset;
    int day, month, year, weekday;
};

// Trigger word bits.
constexpr uint32_t trigger_time_mask = 0xFFFFFF;   // hundredths of a second of the day
constexpr uint32_t trigger_after_sun = 0x4000000;
constexpr uint32_t trigger_sunset = 0x8000000;
constexpr uint32_t trigger_sun_relative = 0x10000000;
constexpr uint32_t trigger_any_second = 0x20000000;
constexpr uint32_t trigger_any_minute = 0x40000000;
constexpr uint32_t trigger_any_hour = 0x80000000;

// 1 when a second of the window [start, now] (wrapping past midnight) is the trigger's time;
// sunrise and sunset are today's, as times of day.
int trigger_time_matches(TimeOfDay start, TimeOfDay now, uint32_t word, TimeOfDay sunrise, TimeOfDay sunset);
// A date filter (weekday letters A-G from Monday, then day.month.year) against a date; weekday
// 0 is Monday.
int date_filter_matches(const char* text, int day, int month, int year, int weekday);
// The base task's once-a-pass look: the GOs waiting on a media layer's time, then the steps'
// triggers and the real-time automations on the local time of the platform clock.
void run_timed_triggers();
// The next look only reads the time (start-up and clock changes).
extern bool trigger_clock_pending;
