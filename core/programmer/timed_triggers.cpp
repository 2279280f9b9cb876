/*
 * Fires cue steps and automations at times of the local day, and releases GOs that wait for a
 * media layer. Each pass first expires old tap tempos and checks the media waits, then goes on to
 * the clock work only when the second has changed. The seconds since the previous look form a
 * window, kept continuous through last_trigger_time, and each timed step of an active playback is
 * matched against it and then against its date filter. The same window is handed on to the
 * real-time automations.
 */
#include "core/programmer/timed_triggers.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "core/input/setup_options.h"
#include "core/input/sunrise_sunset.h"
#include "core/input/system_status.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"

// Starts true so that the first pass takes the current time as its starting point. Without that
// the window would reach back to midnight and fire the steps timed since then.
bool trigger_clock_pending = true;

namespace {

constexpr int day_seconds = 86400;
constexpr uint32_t stack_has_timed_steps = 0x20;   // CueStack::stack_flags
// playback_state.media_wait_flags: a GO waits on a media layer's time, and that time has been
// seen past the target.
constexpr int32_t media_wait_armed = 0x20, media_wait_passed = 0x40;

// The last second already covered. The next window starts one second after it, so no second is
// tested twice or left out.
TimeOfDay last_trigger_time{0, 0, 0};

int seconds_of(TimeOfDay t) { return t.hour * 3600 + t.minute * 60 + t.second; }

TimeOfDay local_time_of(int64_t when, struct tm* out) {
    const time_t t = time_t(when);
    struct tm parts {};
    localtime_r(&t, &parts);
    if (out) *out = parts;
    return {parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// A GO armed by "G0/1/time/layer" goes once the layer's time has risen past the target and come
// back to it or below (the clip looped or restarted); every pass, not once a second.
void run_media_waits() {
    for (uint16_t p = 0; p < playback_count; ++p) {
        // A reference, so the changes below land in the playback's own state.
        int32_t& flags = playback_state.media_wait_flags[p];
        if (!playback_state.active[p] || !(flags & media_wait_armed)) continue;
        const uint32_t m = playback_hooks().player_layer_time(playback_state.media_wait_layer[p]);
        if (flags & media_wait_passed) {
            if (m > playback_state.media_wait_time[p]) continue;
            // The flags are cleared before the GO, so a new wait armed by that GO is not wiped
            // out.
            flags &= ~(media_wait_armed | media_wait_passed);
            go_playback(p);
        } else if (m > playback_state.media_wait_time[p]) {
            flags |= media_wait_passed;
        }
    }
}

}  // namespace

// The window is walked second by second, both ends included. With the any-hour bit and a time of
// 00:15:00, it matches whenever the window holds a quarter past some hour.
int trigger_time_matches(TimeOfDay start, TimeOfDay now, uint32_t word, TimeOfDay sunrise, TimeOfDay sunset) {
    int at = int((word & trigger_time_mask) / 100);
    if (word & trigger_sun_relative) {
        const int sun = seconds_of(word & trigger_sunset ? sunset : sunrise);
        // A sun offset stays within the day: one hour after a sunset at 23:30 becomes 23:59:59,
        // not 00:30.
        at = std::clamp(word & trigger_after_sun ? sun + at : sun - at, 0, day_seconds - 1);
    }
    const int th = at / 3600, tm = at / 60 % 60, ts = at % 60;
    // Each second the window covers, not each field on its own: 11:00:00 must not fire at 12:00:00.
    const int from = seconds_of(start);
    // The modulo carries the window over midnight: from 23:59:58 to 00:00:01 the length is 3, and
    // four seconds are tested.
    const int length = std::min((seconds_of(now) - from + day_seconds) % day_seconds, day_seconds - 1);
    for (int i = 0; i <= length; ++i) {
        const int t = (from + i) % day_seconds;
        if (((word & trigger_any_hour) || t / 3600 == th) && ((word & trigger_any_minute) || t / 60 % 60 == tm) &&
            ((word & trigger_any_second) || t % 60 == ts))
            return 1;
    }
    return 0;
}

// Null or empty text accepts every date. Reading stops at a Z of either case or at a fourth
// number, and parts that were not given are not compared.
int date_filter_matches(const char* text, int day, int month, int year, int weekday) {
    if (!text) return 1;
    bool letters = false, weekday_listed = false;
    int numbers[3] = {0, 0, 0};
    int count = 0;
    bool in_number = false;
    for (const char* c = text; *c && *c != 'Z' && *c != 'z'; ++c) {
        const char u = char(std::toupper(static_cast<unsigned char>(*c)));
        if (u >= 'A' && u <= 'G') {
            letters = true;
            weekday_listed = weekday_listed || u - 'A' == weekday;
            in_number = false;
        } else if (*c >= '0' && *c <= '9') {
            if (!in_number) {
                if (count == 3) break;
                ++count;
                in_number = true;
            }
            // The cap keeps a long run of digits from overflowing, and is still far above a real
            // day, month or year.
            numbers[count - 1] = std::min(numbers[count - 1] * 10 + (*c - '0'), 100000);
        } else {
            in_number = false;   // ".", "/" and ":" separate the numbers
        }
    }
    if (count >= 3) {
        // Two-digit years belong to the 2000s, so 25 means 2025.
        const int y = numbers[2] < 100 ? 2000 + numbers[2] : numbers[2];
        if (y != year) return 0;
    }
    if (count >= 2 && numbers[1] != month) return 0;
    // Weekday letters take the place of the day number, while month and year have already been
    // checked: "A 24.12" accepts Mondays in December.
    if (letters) return weekday_listed ? 1 : 0;
    if (count >= 1) return numbers[0] == day ? 1 : 0;
    return 1;
}

void run_timed_triggers() {
    // A pause of two beats ends a playback's tapping, so the next tap starts a new tempo.
    for (uint16_t p = 0; p < playback_count && p < tap_playback_count; ++p)
        if (playback_state.active[p]) expire_tap_tempo(playback_tap_records[p]);
    run_media_waits();
    const int64_t now_s = platform::wall_time_s();
    struct tm parts {};
    const TimeOfDay now = local_time_of(now_s, &parts);
    if (trigger_clock_pending) {
        last_trigger_time = now;
        trigger_clock_pending = false;
        return;
    }
    // Passes come more often than once a second. last_trigger_time is left alone here, so the next
    // window loses nothing.
    if (now.second == last_trigger_time.second) return;
    todays_sunrise_sunset(setup_float_value(opt_latitude), setup_float_value(opt_longitude),
                          setup_float_value(opt_time_zone), &sunrise_time, &sunset_time);
    const TimeOfDay sunrise = local_time_of(sunrise_time, nullptr), sunset = local_time_of(sunset_time, nullptr);
    const int next = (seconds_of(last_trigger_time) + 1) % day_seconds;
    const TimeOfDay start{next / 3600, next / 60 % 60, next % 60};
    last_trigger_time = now;
    // tm_wday counts from Sunday as 0, so Monday's 1 becomes 0 and Sunday becomes 6.
    const int weekday = (parts.tm_wday + 6) % 7;   // Monday first
    for (uint16_t p = 0; p < playback_count; ++p) {
        CueStack* s = playback_state.stack[p];
        if (!playback_state.active[p] || !s || !s->steps || !(s->stack_flags & stack_has_timed_steps)) continue;
        for (uint16_t i = 0; i < s->step_count; ++i) {
            const CueStep& st = s->steps[i];
            if (!(st.step_flags & step_trigger_b)) continue;
            if (!trigger_time_matches(start, now, st.trigger_time, sunrise, sunset)) continue;
            const char* text = st.macro_text;
            // Only a macro text that opens with Z carries a date filter; the filter itself ends at
            // the next Z. Other texts leave the time match to decide alone.
            if (text && (text[0] == 'Z' || text[0] == 'z') &&
                !date_filter_matches(text + 1, parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900, weekday))
                continue;
            // The loop carries on after a match, so several steps due in one window are set in
            // step order.
            set_playback_step(p, i, false);
        }
    }
    playback_hooks().run_real_time_automations(
        {start, now, sunrise, sunset, parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900, weekday});
}
