/*
 * Decides which scheduled automations are due and which comes next. Both passes walk
 * automation_list and decode each trigger_mode word, whose low bits hold a time and whose high
 * bits say how to read it, then apply the date text. The first runs what falls in the window it is
 * given; the second changes nothing and keeps the smallest time left. Sunrise and sunset come in
 * as local seconds of the day.
 */
#include "core/remote/scheduled_automations.h"

#include <cstdio>
#include <ctime>

#include "core/files/small_show_records.h"
#include "core/input/system_status.h"
#include "core/platform/clock.h"
#include "core/remote/automations.h"
#include "core/programmer/timed_triggers.h"

namespace {

// Flags sit above the low 24 bits, which hold the time in hundredths of a second.
constexpr uint32_t any_second = 1u << 29, any_minute = 1u << 30, any_hour = 1u << 31;
constexpr uint32_t sun_relative = 1u << 28, from_sunset = 1u << 27, after_sun = 1u << 26;

int second_of_day(const LocalTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

LocalTime local_now(int64_t wall) {
    const std::time_t t = std::time_t(wall);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalTime now;
    now.year = tm.tm_year + 1900;
    now.month = tm.tm_mon + 1;
    now.day = tm.tm_mday;
    // The C library counts from Sunday as 0; this makes Monday 0 and Sunday 6.
    now.weekday = (tm.tm_wday + 6) % 7;
    now.hour = tm.tm_hour;
    now.minute = tm.tm_min;
    now.second = tm.tm_sec;
    return now;
}

int local_second_of_day(int32_t epoch) {
    const std::time_t t = epoch;
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// The automation's date text is read no further than its 16 characters.
bool date_text_matches(const Automation& a, int day, int month, int year, int weekday) {
    // The field may be full with no terminating NUL, so the copy has room for one more byte.
    char bounded[sizeof a.name + 1];
    std::snprintf(bounded, sizeof bounded, "%.*s", int(sizeof a.name), a.name);
    return !bounded[0] || date_filter_matches(bounded, day, month, year, weekday) != 0;
}

}  // namespace

// A low part of 4320000 is 43200, noon. Relative to a sunset at 72000, 180000 without after_sun
// gives 70200, half an hour before. Sun times are held within the day, whereas a fixed time past
// its end gives -1.
int scheduled_second_of_day(uint32_t word, int sunrise, int sunset) {
    const int offset = int((word & 0xffffff) / 100);
    if (!(word & sun_relative)) return offset >= 86400 ? -1 : offset;
    int s = (word & from_sunset) ? sunset : sunrise;
    s += (word & after_sun) ? offset : -offset;
    return s < 0 ? 0 : s > 86399 ? 86399 : s;
}

int run_real_time_automations(const TimedTriggerWindow& w) {
    int run = 0;
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_scheduled) continue;
        if (!trigger_time_matches(w.start, w.now, a->trigger_mode, w.sunrise, w.sunset)) continue;
        if (!date_text_matches(*a, w.day, w.month, w.year, w.weekday)) continue;
        // The next pointer is read after this call, so the automation must still exist when it
        // returns.
        run_automation(a, 0);
        ++run;
    }
    return run;
}

const Automation* next_timed_event_at(const LocalTime& now, int sunrise, int sunset, int* hours, int* minutes,
                                      int* seconds) {
    const int s = second_of_day(now);
    const Automation* next = nullptr;
    int best = 0;
    for (const Automation* a = automation_list; a; a = a->next) {
        // Any-minute and any-hour times give no single moment to count down to.
        if (automation_trigger_type(*a) != trigger_scheduled || (a->trigger_mode & (any_minute | any_hour))) continue;
        const int at = scheduled_second_of_day(a->trigger_mode, sunrise, sunset);
        if (at < 0) continue;
        int left = at - s;
        if (a->name[0]) {
            // A dated event is today's only: once passed there is none.
            if (left < 0 || !date_text_matches(*a, now.day, now.month, now.year, now.weekday)) continue;
        } else if (left < 0) {
            // At 23:00 an event at 01:00 gives -79200, which becomes 7200, two hours.
            left += 86400;   // a daily event that has passed comes again tomorrow
        }
        // On a tie the automation earlier in the list stays.
        if (!next || left < best) {
            best = left;
            next = a;
        }
    }
    // Without a next event the outputs keep their old values, so callers must test the result.
    // 3725 seconds come out as 1, 2 and 5.
    if (next) {
        if (hours) *hours = best / 3600;
        if (minutes) *minutes = best / 60 % 60;
        if (seconds) *seconds = best % 60;
    }
    return next;
}

const Automation* next_timed_event(int* hours, int* minutes, int* seconds) {
    return next_timed_event_at(local_now(platform::wall_time_s()), local_second_of_day(sunrise_time),
                               local_second_of_day(sunset_time), hours, minutes, seconds);
}
