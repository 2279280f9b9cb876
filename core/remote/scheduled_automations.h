#pragma once
// Scheduled automations: a time of day (or an offset from sunrise or sunset, or any second,
// minute or hour) and an optional date text, checked by the real-time trigger pass over the
// seconds passed since its last look. GUI thread.
#include <cstdint>

struct Automation;
struct TimedTriggerWindow;

struct LocalTime {
    int year = 2000, month = 1, day = 1;
    int weekday = 0;   // 0 Monday .. 6 Sunday
    int hour = 0, minute = 0, second = 0;
};

// The second of the day a time word names, sunrise and sunset given as seconds of the day;
// -1 for a fixed time at or beyond the end of the day.
int scheduled_second_of_day(uint32_t time_word, int sunrise, int sunset);
// Runs every Scheduled automation whose time lies in the pass's window and whose date text
// (empty, or weekday letters A-G from Monday, then day.month.year) allows today. Returns the
// number run.
int run_real_time_automations(const TimedTriggerWindow& window);
// The Scheduled automation that runs next and the time left until it, as hours, minutes and
// seconds. An event without a date text that has passed today counts from tomorrow; one with a
// text counts only when the text allows today and the time is still to come. Any-minute and
// any-hour times take no part; any-second ones count at their time of day. Null when none.
const Automation* next_timed_event_at(const LocalTime& now, int sunrise, int sunset, int* hours, int* minutes,
                                      int* seconds);
// The same from the wall clock and today's sunrise and sunset.
const Automation* next_timed_event(int* hours, int* minutes, int* seconds);
