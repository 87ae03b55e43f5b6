// GuidString: a new random GUID (or a given one) and its text, as
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class GuidString {
 public:
  // A new random (version 4) GUID.
  GuidString();
  // A GUID from its four 32-bit parts, in the order they lie in memory.
  GuidString(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
  virtual ~GuidString() = default;

  // The 16 bytes, in memory order.
  std::array<uint8_t, 16> getGuid() const { return bytes_; }
  // The 36-character text; a separator other than 0 takes the place of every '-'.
  std::string toString(char separator = 0) const;
  std::string getText() const { return toString(); }

 private:
  std::array<uint8_t, 16> bytes_{};
};
