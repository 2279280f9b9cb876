#pragma once
// Scheduled automations: a time of day (or an offset from sunrise or sunset, or any second,
// minute or hour) and an optional date text, checked once per change of the local second over
// the seconds passed since the last check. GUI thread.
#include <cstdint>

struct Automation;

struct LocalTime {
    int year = 2000, month = 1, day = 1;
    int weekday = 0;   // 0 Monday .. 6 Sunday
    int hour = 0, minute = 0, second = 0;
};

// Whether an automation's date text allows the day: weekday letters A-G (Monday-Sunday), then
// day, month and year separated by '.', '/' or ':'; 'Z' ends the text; empty allows every day.
bool schedule_date_matches(const char* text, const LocalTime& today);
// The second of the day a time word names, sunrise and sunset given as seconds of the day;
// -1 for a fixed time at or beyond the end of the day.
int scheduled_second_of_day(uint32_t time_word, int sunrise, int sunset);
// Runs every Scheduled automation whose time lies in (last checked second, now]; the first call
// only notes the time. Returns the number run.
int check_scheduled_automations(const LocalTime& now, int sunrise, int sunset);
// The Scheduled automation that runs next and the time left until it, as hours, minutes and
// seconds. An event without a date text that has passed today counts from tomorrow; one with a
// text counts only when the text allows today and the time is still to come. Any-minute and
// any-hour times take no part; any-second ones count at their time of day. Null when none.
const Automation* next_timed_event_at(const LocalTime& now, int sunrise, int sunset, int* hours, int* minutes,
                                      int* seconds);
// The same from the wall clock and today's sunrise and sunset.
const Automation* next_timed_event(int* hours, int* minutes, int* seconds);
// The same from the wall clock and today's sunrise and sunset, once per change of the second.
int scheduled_automations_stage();
void reset_scheduled_automations();
