/*
 * Decodes one five-character base-88 group, most significant digit first, into a 32-bit word; the
 * digits add up in 64 bits so that a value above 32 bits can be seen and refused.
 */
#include "core/base88_group.h"

std::optional<uint32_t> decodeBase88Group(std::string_view group) {
  if (group.size() < kBase88GroupLength) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < kBase88GroupLength; ++i) {
    const int digit = static_cast<unsigned char>(group[i]) - kBase88Zero;
    if (digit < 0 || digit >= kBase88Digits) return std::nullopt;
    value = value * kBase88Digits + static_cast<uint64_t>(digit);
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}
