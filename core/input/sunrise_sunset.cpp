/*
 * Works out sunrise and sunset from t, the centuries since noon on 1 January 2000. event_utc runs
 * the solar formulas twice, first for the start of the day and then for the moment just estimated,
 * with a function pointer choosing sunrise or sunset. todays_sunrise_sunset turns the resulting
 * minutes into seconds since 1970. Angles pass between functions in degrees, except the hour
 * angle, which is in radians.
 */
#include "core/input/sunrise_sunset.h"

#include <cmath>
#include <ctime>

#include "core/input/setup_options.h"
#include "core/input/system_status.h"
#include "core/platform/clock.h"

namespace {

constexpr double pi = 3.141592653589793;

double deg_to_rad(double x) { return x * pi / 180; }
double rad_to_deg(double x) { return x * 180 / pi; }
double julian_century(double jd) { return (jd - 2451545) / 36525; }
double jd_from_century(double t) { return t * 36525 + 2451545; }

double mean_obliquity(double t) { return 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60; }
double obliquity_correction(double t) { return mean_obliquity(t) + 0.00256 * std::cos(deg_to_rad(125.04 - 1934.136 * t)); }

double geom_mean_long_sun(double t) {
    // The loops leave a value from 0 to just under 361, since 360.5 truncates to 360 and stays. It
    // ends up inside sines and cosines, where an extra turn changes nothing.
    double l = 280.46646 + t * (36000.76983 + 0.0003032 * t);
    while (std::trunc(l) > 360) l -= 360;
    while (l < 0) l += 360;
    return l;
}
double geom_mean_anomaly_sun(double t) { return 357.52911 + t * (35999.05029 - 0.0001537 * t); }
double eccentricity_earth_orbit(double t) { return 0.016708634 - t * (0.000042037 + 0.0000001267 * t); }

double sun_true_long(double t) {
    const double m = deg_to_rad(geom_mean_anomaly_sun(t));
    const double c = (1.914602 - t * (0.004817 + 0.000014 * t)) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
                     0.000289 * std::sin(3 * m);
    return geom_mean_long_sun(t) + c;
}
double sun_apparent_long(double t) { return sun_true_long(t) - 0.00569 - 0.00478 * std::sin(deg_to_rad(125.04 - 1934.136 * t)); }
double sun_declination(double t) {
    return rad_to_deg(std::asin(std::sin(deg_to_rad(obliquity_correction(t))) * std::sin(deg_to_rad(sun_apparent_long(t)))));
}

double equation_of_time(double t) {
    const double e = obliquity_correction(t);
    const double l0 = deg_to_rad(geom_mean_long_sun(t));
    const double ecc = eccentricity_earth_orbit(t);
    const double m = deg_to_rad(geom_mean_anomaly_sun(t));
    double y = std::tan(deg_to_rad(e) / 2);
    y *= y;
    return 4 * rad_to_deg(y * std::sin(2 * l0) - 2 * ecc * std::sin(m) + 4 * ecc * y * std::sin(m) * std::cos(2 * l0) -
                          0.5 * y * y * std::sin(4 * l0) - 1.25 * ecc * ecc * std::sin(2 * m));
}

// Radians; 0 where the sun does not cross the horizon that day.
double hour_angle_sunrise(double latitude, double declination) {
    const double lat = deg_to_rad(latitude), dec = deg_to_rad(declination);
    // The constant is the cosine of 90.833 degrees, so at the equator with zero declination the
    // angle is 90.833 degrees.
    const double v = -0.01453808050249674 / (std::cos(lat) * std::cos(dec)) - std::tan(lat) * std::tan(dec);
    return v > -1 && v < 1 ? std::acos(v) : 0;
}

double hour_angle_sunset(double latitude, double declination) {
    const double h = hour_angle_sunrise(latitude, declination);
    return h != 0 ? -h : 0;
}

// Each degree of west longitude adds four minutes. With longitude 75, an hour angle of 90 degrees
// and a zero equation of time, sunrise is 720 + 4 * (75 - 90) = 660, or 11:00 UTC. The result is
// not wrapped to 0..1440.
double event_utc(double jd, double latitude, double longitude, double (*hour_angle)(double, double)) {
    const double t = julian_century(jd);
    double h = rad_to_deg(hour_angle(latitude, sun_declination(t)));
    const double first = 720 + 4 * (longitude - h) - equation_of_time(t);
    const double t2 = julian_century(jd_from_century(t) + first / 1440);
    h = rad_to_deg(hour_angle(latitude, sun_declination(t2)));
    return 720 + 4 * (longitude - h) - equation_of_time(t2);
}

}  // namespace

double julian_day(int year, int month, int day) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last. 1 January 2000 becomes month 13 of 1999, b is -13 and the result 2451544.5.
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int b = 2 - year / 100 + year / 400;
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

double sunrise_utc(double jd, double latitude, double longitude) { return event_utc(jd, latitude, longitude, &hour_angle_sunrise); }
double sunset_utc(double jd, double latitude, double longitude) { return event_utc(jd, latitude, longitude, &hour_angle_sunset); }

void todays_sunrise_sunset(double latitude, double longitude, double time_zone, int32_t* sunrise, int32_t* sunset) {
    const time_t now = time_t(platform::wall_time_s());
    std::tm local{};
    localtime_r(&now, &local);
    // A float steps by 0.25 at this size, so a day number ending in .5 stays exact.
    const float jd = float(julian_day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    std::tm midnight = local;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    // Makes mktime decide whether summer time applied at midnight, which can differ from now on a
    // changeover day.
    midnight.tm_isdst = -1;
    const double local_midnight = double(std::mktime(&midnight));
    // Local midnight comes time_zone hours before 00:00 UTC of that date, so adding the zone
    // cancels the shift, provided time_zone equals the offset mktime used.
    const double zone = time_zone * 3600;
    *sunrise = int32_t(int64_t(local_midnight + sunrise_utc(jd, latitude, longitude) * 60) + zone);
    *sunset = int32_t(int64_t(local_midnight + sunset_utc(jd, latitude, longitude) * 60) + zone);
}
