/*
 * Formats text for WString. Dates go through a picture interpreter that reads runs of d, M and y,
 * taking names and the short date from the platform locale. Numbers get a fixed European layout
 * built from a locale-independent conversion. WString keeps its text in a std::string and keeps a
 * separate buffer for CopyText. Copies and moves transfer only the text. format sizes its output
 * with a first vsnprintf pass before writing it.
 */
#include "wlib/wstring.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/user_locale.h"

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The calendar dates the system's date formatter accepts.
bool isValidDate(int year, int month, int day) {
  // The month range is tested first; daysInMonth indexes its table by month - 1, and the && order
  // keeps a bad month from reaching it.
  return year >= 1601 && year <= 30827 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

// 0 Sunday to 6 Saturday (Sakamoto's method).
int weekdayOf(int year, int month, int day) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the counted year.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

std::string twoDigits(int value) {
  char buffer[8];
  // Only the last two digits are kept: 123 gives "23" and 7 gives "07".
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

// Length of the run of `c` starting at `p`.
size_t runLength(const char* p, char c) {
  size_t n = 0;
  while (p[n] == c) ++n;
  return n;
}

}  // namespace

std::string formatDatePicture(int year, int month, int day, const char* picture) {
  if (!isValidDate(year, month, day)) return {};
  // An absent or empty picture gives the platform's short date layout instead.
  if (picture == nullptr || *picture == '\0') return platform::shortDateText(year, month, day);

  std::string out;
  const char* p = picture;
  while (*p) {
    const char c = *p;
    if (c == '\'') {
      // Quoted literal; two quotes inside stand for one.
      ++p;
      // An unclosed quote copies the rest of the picture as literal text.
      while (*p) {
        if (*p == '\'') {
          if (p[1] == '\'') {
            out += '\'';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        out += *p++;
      }
      continue;
    }
    // A run of one letter is a single field, so "dddd" is one field rather than two "dd".
    const size_t n = runLength(p, c);
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(day);
        else if (n == 2) out += twoDigits(day);
        else out += platform::weekdayName(weekdayOf(year, month, day), n == 3);
        break;
      case 'M':
        if (n == 1) out += std::to_string(month);
        else if (n == 2) out += twoDigits(month);
        else out += platform::monthName(month, n == 3);
        break;
      case 'y':
        // A year ending in 05 gives "5" with y and "05" with yy; three or more letters give the
        // full year.
        if (n == 1) out += std::to_string(year % 100);
        else if (n == 2) out += twoDigits(year);
        else out += std::to_string(year);
        break;
      case 'g':
        break;  // Era: the Gregorian calendar needs none.
      default:
        // Any other run, letters included, is copied as it stands.
        out.append(n, c);
        break;
    }
    p += n;
  }
  return out;
}

std::string formatEuropeanNumber(double value, int decimals) {
  // Negative decimals count as 0.
  if (decimals < 0) decimals = 0;
  // value != value holds only for NaN.
  if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "- Infinity" : "Infinity");

  // Locale-independent "%.*f".
  char buffer[400];
  // Too many decimals for the buffer make to_chars fail, and the result is then the empty text.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  std::string_view text(buffer, static_cast<size_t>(end - buffer));

  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

  // No leading zero: "0.5" becomes ",5", but a plain 0 stays "0".
  if (whole == "0" && !fraction.empty()) whole = {};

  // A value that rounds to zero has no sign.
  if (negative && whole.find_first_not_of('0') == std::string_view::npos &&
      fraction.find_first_not_of('0') == std::string_view::npos)
    negative = false;

  // -0.004 with two decimals becomes "-0.00". It loses its "0" whole part and, being all zeros,
  // its sign, giving ",00". With no decimals, 0 stays "0" because the fraction is empty.
  std::string out;
  if (negative) out += "- ";
  for (size_t i = 0; i < whole.size(); ++i) {
    // A dot goes before each digit that has a multiple of three digits after it. 1234567 becomes
    // "1.234.567", so -1234567.891 with two decimals gives "- 1.234.567,89".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (!fraction.empty()) {
    out += ',';
    out += fraction;
  }
  return out;
}

WString::WString(const char* text) : text_(text ? text : "") {}
WString::WString(std::string text) : text_(std::move(text)) {}
WString::WString(std::string_view text) : text_(text) {}
// Only the text is copied; the new object starts with no CopyText buffer.
WString::WString(const WString& other) : text_(other.text_) {}

WString& WString::operator=(const WString& other) {
  if (this != &other) {
    copy_.reset();
    text_ = other.text_;
  }
  return *this;
}

// The moved-from object keeps its own buffer; only the text moves.
WString::WString(WString&& other) noexcept : text_(std::move(other.text_)) {}

WString& WString::operator=(WString&& other) noexcept {
  if (this != &other) {
    copy_.reset();
    text_ = std::move(other.text_);
  }
  return *this;
}

WString::~WString() = default;

WString::WString(double value, int decimals) : text_(formatEuropeanNumber(value, decimals)) {}

WString::WString(int32_t value, uint16_t width, bool leadingZeros) {
  if (!leadingZeros) {
    text_ = std::to_string(value);
    return;
  }
  // The sign takes one of the width's characters, and "%*.*d" pads the digits with zeros to that
  // precision, so -42 at width 5 gives "-0042". The precision is a minimum, so 12345 at width 3
  // keeps all five digits.
  int effective = value >= 0 ? width : width - 1;
  // A negative value at width 0 or 1 still gets at least one digit.
  if (effective < 1) effective = 1;
  format("%*.*d", effective, effective, static_cast<int>(value));
}

WString::WString(int year, int month, int day, const char* picture)
    : text_(formatDatePicture(year, month, day, picture)) {}

WString::WString(std::time_t time, const char* picture) {
  struct tm local {};
  // If the conversion fails, the text stays empty. tm counts years from 1900 and months from 0.
  if (localtime_r(&time, &local) == nullptr) return;
  text_ = formatDatePicture(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, picture);
}

WString::WString(const WString& shortDate, int kind, const char* picture) {
  if (kind != 1) return;
  const std::string& s = shortDate.text_;
  // Only the digit pairs at 0, 3 and 6 are read, and the separators are not checked. An impossible
  // day or month makes formatDatePicture return "".
  if (s.size() < 8) return;
  auto pair = [&s](size_t at) -> int {
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  const int day = pair(0), month = pair(3), shortYear = pair(6);
  if (day < 0 || month < 0 || shortYear < 0) return;
  // A short year of 69 gives 2069, and 70 gives 1970.
  const int year = shortYear < 70 ? 2000 + shortYear : 1900 + shortYear;
  text_ = formatDatePicture(year, month, day, picture);
}

const char* WString::CopyText() {
  if (text_.empty()) return "";
  // Each call allocates a new buffer and frees the previous one, so only the latest pointer stays
  // valid.
  copy_ = std::make_unique<char[]>(text_.size() + 1);
  std::memcpy(copy_.get(), text_.c_str(), text_.size() + 1);
  return copy_.get();
}

void WString::format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The first vsnprintf pass consumes `args`, so the second pass needs its own copy.
  va_copy(again, args);
  // A null buffer of size 0 only measures, and the count excludes the NUL. A negative count marks
  // a formatting error and clears the text.
  const int needed = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    text_.clear();
    return;
  }
  // One extra byte holds the NUL that vsnprintf writes; the resize trims it off afterwards.
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), pattern, again);
  va_end(again);
  out.resize(static_cast<size_t>(needed));
  text_ = std::move(out);
}

void WString::RemoveChar(char c) { std::erase(text_, c); }
