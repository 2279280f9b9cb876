#pragma once
// Today's sunrise and sunset at the console's location (the NOAA solar calculator's method with
// the sunrise altitude of -0.833 degrees and one refinement step), for the scheduler and status.
#include <cstdint>

double julian_day(int year, int month, int day);
// Minutes after 00:00 UTC of the day jd starts; latitude north, longitude positive to the west.
// Where the sun neither rises nor sets both fall at solar noon.
double sunrise_utc(double jd, double latitude, double longitude);
double sunset_utc(double jd, double latitude, double longitude);

// Today's times (the local date of the clock's now) as seconds since 1970; time_zone in hours
// added to UTC.
void todays_sunrise_sunset(double latitude, double longitude, double time_zone, int32_t* sunrise, int32_t* sunset);
