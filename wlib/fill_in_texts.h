// Fills the "%s" of a language text with values.
#pragma once

#include <initializer_list>
#include <string>

// A text with each "%s" replaced by the next value, in order; "%s" beyond
// the values is left out.
std::string fillInTexts(const std::string& format, std::initializer_list<std::string> values);
