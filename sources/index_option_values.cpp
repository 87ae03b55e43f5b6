#include "sources/index_option_values.h"

#include <algorithm>
#include <cctype>
#include <limits>

std::string idleSecondsText(std::int32_t idleMilliseconds) {
  std::string text = std::to_string(idleMilliseconds / 1000);
  if (text.size() > kIdleSecondsChars) return "5";
  return text;
}

std::int32_t idleMillisecondsFromText(std::string_view text) {
  // The leading number as atol reads it: blanks, a sign, digits.
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::int64_t seconds = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    seconds = seconds * 10 + (text[at] - '0');
    // A pasted run of digits must not overflow; it is far beyond any idle time.
    if (seconds > std::numeric_limits<std::int32_t>::max() / 1000) {
      seconds = std::numeric_limits<std::int32_t>::max() / 1000;
      break;
    }
  }
  const std::int64_t milliseconds = (negative ? -seconds : seconds) * 1000;
  return milliseconds > 0 ? static_cast<std::int32_t>(milliseconds) : kDefaultTypedIdleMilliseconds;
}

TimeOfDay buildTimeOfDay(std::int32_t hhmmss) {
  // A damaged setting still gives a time that a clock can show.
  return {std::clamp(hhmmss / 10000, 0, 23), std::clamp((hhmmss / 100) % 100, 0, 59), std::clamp(hhmmss % 100, 0, 59)};
}

std::int32_t buildTimeValue(const TimeOfDay& time) { return time.hour * 10000 + time.minute * 100 + time.second; }

std::string nextNumberText(const std::string& stored) { return stored.size() > kNextNumberChars ? "0" : stored; }
