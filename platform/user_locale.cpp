/*
 * Gives month and weekday names and a short date text in the user's LC_TIME locale. Each call
 * builds a TimeLocale from the environment and reads through the *_l functions that take the
 * locale explicitly, so the process's global locale is neither read nor changed.
 */
#include "platform/user_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <array>

namespace platform {
namespace {

// A locale object for the user's LC_TIME settings, released when done.
// Built anew per call: the environment may change between calls, and dates
// are formatted rarely enough that this costs nothing noticeable.
class TimeLocale {
 public:
  TimeLocale() {
    // The empty name takes LC_TIME from the environment (LC_ALL, then LC_TIME, then LANG). When
    // that locale cannot be loaded, "C" is tried, and the handle stays 0 only if that fails too.
    handle_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (handle_ == static_cast<locale_t>(0))
      handle_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }
  ~TimeLocale() {
    if (handle_ != static_cast<locale_t>(0)) freelocale(handle_);
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;

  // nl_langinfo_l's text belongs to the locale, so it is copied into a string before the
  // destructor frees the handle.
  std::string item(nl_item what) const {
    const char* text = nl_langinfo_l(what, handle_);
    return text ? text : "";
  }
  locale_t get() const { return handle_; }

 private:
  locale_t handle_ = static_cast<locale_t>(0);
};

// Index 0 holds the first month, so month 3 reads kMonths[2], which is MON_3.
constexpr std::array<nl_item, 12> kMonths = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                             MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
constexpr std::array<nl_item, 12> kAbbrMonths = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,
                                                 ABMON_5, ABMON_6, ABMON_7, ABMON_8,
                                                 ABMON_9, ABMON_10, ABMON_11, ABMON_12};
// DAY_1 is Sunday, so weekday 0 is Sunday and 6 is Saturday, the same numbering as struct tm's
// tm_wday.
constexpr std::array<nl_item, 7> kDays = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
constexpr std::array<nl_item, 7> kAbbrDays = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                              ABDAY_5, ABDAY_6, ABDAY_7};

}  // namespace

std::string monthName(int month, bool abbreviated) {
  // A number out of range gives an empty string before any locale is built.
  if (month < 1 || month > 12) return {};
  TimeLocale locale;
  return locale.item(abbreviated ? kAbbrMonths[month - 1] : kMonths[month - 1]);
}

std::string weekdayName(int weekday, bool abbreviated) {
  if (weekday < 0 || weekday > 6) return {};
  TimeLocale locale;
  return locale.item(abbreviated ? kAbbrDays[weekday] : kDays[weekday]);
}

std::string shortDateText(int year, int month, int day) {
  TimeLocale locale;
  struct tm parts {};
  // struct tm counts years from 1900 and months from 0: for example, year 2000 gives tm_year 100
  // and month 12 gives tm_mon 11. All other fields stay zero.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  char buffer[128];
  // strftime_l returns 0 when the text does not fit in 128 bytes, which gives an empty string, and
  // only `length` bytes of the buffer are read.
  size_t length = strftime_l(buffer, sizeof buffer, "%x", &parts, locale.get());
  return std::string(buffer, length);
}

}  // namespace platform
