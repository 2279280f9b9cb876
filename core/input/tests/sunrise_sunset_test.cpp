/*
 * Checks the Julian day and the sunrise and sunset times against expected values, the times of day
 * to within a minute. The fixture puts in a manual clock and sets the process to UTC, so the date
 * comes from wall_base_s and the results do not depend on the machine's zone. Both are put back
 * after each test.
 */
#include "core/input/sunrise_sunset.h"

#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The computer's clock in UTC while a test runs; the console's clock is the test's.
struct SunriseSunset : ::testing::Test {
    std::string saved;
    // Tells an unset TZ from an empty one, so that TearDown can restore either.
    bool had = false;
    platform::ManualClock clock;
    void SetUp() override {
        platform::set_clock(&clock);
        if (const char* tz = std::getenv("TZ")) {
            had = true;
            // Copied, because the setenv below may invalidate the pointer from getenv.
            saved = tz;
        }
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        // The clock is a member of the fixture and must be detached before it is destroyed.
        platform::set_clock(nullptr);
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

// Seconds since 1970 of a UTC date and time.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return int64_t(timegm(&t));
}

}  // namespace

// Julian days begin at noon, so midnight falls on a half.
TEST_F(SunriseSunset, JulianDayOfTheEquinox) { EXPECT_DOUBLE_EQ(julian_day(2026, 3, 20), 2461119.5); }

TEST_F(SunriseSunset, TimesOfTheDayAtPlacesAndDates) {
    const struct {
        int year, month, day;
        double latitude, longitude;
        int rise_h, rise_m, set_h, set_m;
    } cases[] = {
        {2026, 3, 20, 0, 0, 6, 4, 18, 10},
        // London, the published almanac's 04:43 and 21:21 summer time.
        {2026, 6, 21, 51.5, 0.13, 3, 43, 20, 21},
        // The midnight sun: both at solar noon.
        {2026, 6, 21, 80, 0, 12, 1, 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        int32_t rise = 0, set = 0;
        clock.wall_base_s = utc(c.year, c.month, c.day, 9, 30);
        todays_sunrise_sunset(c.latitude, c.longitude, 0, &rise, &set);
        EXPECT_LE(std::abs(rise - utc(c.year, c.month, c.day, c.rise_h, c.rise_m)), 60);
        EXPECT_LE(std::abs(set - utc(c.year, c.month, c.day, c.set_h, c.set_m)), 60);
    }
}

TEST_F(SunriseSunset, WestwardLongitudeComesLaterAndTheTimeZoneIsAdded) {
    const double jd = julian_day(2026, 3, 20);
    const double at_zero = sunrise_utc(jd, 40, 0), west = sunrise_utc(jd, 40, 74);
    // The sun takes 4 minutes a degree: 74 x 4 = 296 minutes.
    EXPECT_NEAR(west - at_zero, 296, 2);
    int32_t rise0 = 0, set0 = 0, rise1 = 0, set1 = 0;
    clock.wall_base_s = utc(2026, 3, 20, 12);
    todays_sunrise_sunset(40, 0, 0, &rise0, &set0);
    todays_sunrise_sunset(40, 0, 1, &rise1, &set1);
    EXPECT_EQ(rise1 - rise0, 3600);
    EXPECT_EQ(set1 - set0, 3600);
}
