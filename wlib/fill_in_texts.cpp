/*
 * Copies the format character by character and puts the next value in place of each "%s". Extra
 * values are unused, and a "%" not followed by "s" is copied as is.
 */
#include "wlib/fill_in_texts.h"

std::string fillInTexts(const std::string& format, std::initializer_list<std::string> values) {
  std::string text;
  auto value = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (value != values.end()) text += *value++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}
