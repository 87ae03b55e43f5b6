// The user's own locale for texts that are meant for the user (dates), kept
// apart from the process locale: the program formats numbers and stored
// values independently of any locale.
#pragma once

#include <string>

namespace platform {

// Full or abbreviated name of a month (1 to 12) in the user's LC_TIME locale.
std::string monthName(int month, bool abbreviated);

// Full or abbreviated name of a weekday (0 Sunday to 6 Saturday) in the
// user's LC_TIME locale.
std::string weekdayName(int weekday, bool abbreviated);

// The date in the user's own short date form (strftime's %x).
std::string shortDateText(int year, int month, int day);

}  // namespace platform
