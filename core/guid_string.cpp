#include "core/guid_string.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

GuidString::GuidString() {
  size_t got = 0;
  while (got < bytes_.size()) {
    const ssize_t n = ::getrandom(bytes_.data() + got, bytes_.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < bytes_.size()) {
    std::random_device device;
    for (auto& byte : bytes_) byte = static_cast<uint8_t>(device());
  }
  // Version 4 (random) and the standard variant. Byte 7 holds the high byte
  // of the third group, which lies little-endian in memory.
  bytes_[7] = static_cast<uint8_t>((bytes_[7] & 0x0F) | 0x40);
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);
}

GuidString::GuidString(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3) {
  const uint32_t parts[4] = {part0, part1, part2, part3};
  for (int i = 0; i < 16; ++i) bytes_[i] = static_cast<uint8_t>(parts[i / 4] >> (8 * (i % 4)));
}

std::string GuidString::toString(char separator) const {
  const auto& b = bytes_;
  // The first three groups are little-endian numbers; the last eight bytes
  // are written in memory order.
  char text[40];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  std::string result = text;
  if (separator)
    for (char& c : result)
      if (c == '-') c = separator;
  return result;
}
