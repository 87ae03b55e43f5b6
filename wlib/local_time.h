// The time value of a local date and time given by its parts, as the
// program's stored dates are read back (settings, saved searches).
#pragma once

#include <ctime>

// The local time of the parts (month 1-12, day 1-31), the daylight-saving
// state left to the system. 0 when the parts name no real time (month 13,
// 30 February, hour 24, a year before 1, a time the clocks skip when
// daylight saving begins): never a time the calendar conversion would shift.
std::time_t localTimeOrZero(int year, int month, int day, int hour, int minute, int second);
