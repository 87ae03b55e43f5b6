// How the options dialog shows stored values and stores what the user
// typed: the idle time (milliseconds stored, whole seconds shown), the daily
// build time (HHMMSS stored, a time of day shown) and the next number of
// new external sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The idle time stored when the typed text gives none.
inline constexpr std::int32_t kDefaultTypedIdleMilliseconds = 400;
// The widths of the two edits.
inline constexpr std::size_t kIdleSecondsChars = 3;
inline constexpr std::size_t kNextNumberChars = 12;

// The stored milliseconds as whole seconds; "5" when that takes more than
// three characters.
std::string idleSecondsText(std::int32_t idleMilliseconds);
// The typed seconds (the leading number of the text) in milliseconds; 400
// when that is not positive (empty text, zero, no digits).
std::int32_t idleMillisecondsFromText(std::string_view text);

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// Each part kept within the clock (a damaged setting shows a valid time).
TimeOfDay buildTimeOfDay(std::int32_t hhmmss);
std::int32_t buildTimeValue(const TimeOfDay& time);

// The stored next number as the edit shows it: "0" when longer than twelve
// characters (the setting keeps its text until the user edits the field).
std::string nextNumberText(const std::string& stored);
