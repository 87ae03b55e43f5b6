// WString: the text type of the program's own interfaces (paths, names,
// setting values, control texts). It holds UTF-8 and can hand out a plain
// NUL-terminated copy of its text that stays valid until the next copy
// request, an assignment or its destruction. Besides the plain constructors
// it formats numbers and dates into its text.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

class WString {
 public:
  WString() = default;
  WString(const char* text);  // NOLINT: implicit like the texts it replaces
  WString(std::string text);  // NOLINT
  WString(std::string_view text);  // NOLINT
  WString(const WString& other);
  WString& operator=(const WString& other);
  WString(WString&& other) noexcept;
  WString& operator=(WString&& other) noexcept;
  virtual ~WString();

  // Number with decimals in the fixed European style whatever the locale:
  // "." groups thousands, "," separates decimals, no zero before the comma
  // of values below 1, and a negative value as "- " followed by the number.
  WString(double value, int decimals);

  // Whole number. With leading zeros the text is filled with zeros to
  // exactly `width` characters, the sign included; without, it is the plain
  // decimal value.
  WString(int32_t value, uint16_t width, bool leadingZeros);

  // A date laid out by a date picture (d dd ddd dddd, M MM MMM MMMM, y yy
  // yyyy, 'quoted text') with the names of the user's locale; an empty
  // picture gives the locale's short date. An invalid date gives "".
  WString(int year, int month, int day, const char* picture);
  // The local date of a time.
  WString(std::time_t time, const char* picture);
  // A short date text "dd?mm?yy" (kind 1 only; any other kind, or a text
  // that is not such a date, gives ""). Years below 70 are 20yy.
  WString(const WString& shortDate, int kind, const char* picture);

  // The text as a NUL-terminated copy (see the class comment). An empty
  // text gives a constant "" and leaves an earlier copy valid.
  const char* CopyText();
  const char* c_str() { return CopyText(); }
  operator const char*() { return CopyText(); }  // NOLINT

  // Replaces the text with the printf-style formatted text.
  void format(const char* pattern, ...) __attribute__((format(printf, 2, 3)));

  // Removes every occurrence of `c` from the text.
  void RemoveChar(char c);

  const std::string& str() const { return text_; }
  std::string& str() { return text_; }
  bool empty() const { return text_.empty(); }
  size_t length() const { return text_.size(); }

  friend bool operator==(const WString& a, const WString& b) { return a.text_ == b.text_; }
  friend bool operator==(const WString& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const WString& a, const char* b) { return a.text_ == std::string_view(b ? b : ""); }

 private:
  std::string text_;
  std::unique_ptr<char[]> copy_;
};

// The date picture interpreter behind WString's date constructors; exposed
// for the places that lay out dates without a WString.
std::string formatDatePicture(int year, int month, int day, const char* picture);

// The fixed European number layout of WString(double, int).
std::string formatEuropeanNumber(double value, int decimals);
