// The base-88 groups in which the update page carries the installer: five
// characters from '!' (digit 0) to 'x' (digit 87), most significant first,
// stand for one 32-bit word that goes to the file lowest byte first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr size_t kBase88GroupLength = 5;
inline constexpr int kBase88Digits = 88;
inline constexpr char kBase88Zero = '!';

// The value of the first five characters of `group`. Nothing when there are
// fewer than five, a character lies outside '!' to 'x', or the value does not
// fit in 32 bits (five digits reach 88^5 - 1, beyond 2^32 - 1).
std::optional<uint32_t> decodeBase88Group(std::string_view group);
