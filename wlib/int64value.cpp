/*
 * Gives division and remainder a signed reading of the unsigned store. Also parses and formats
 * decimal text, and asks POSIX for a file's position and size, writing the answer back into the
 * value.
 */
#include "wlib/int64value.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kSignedMax = 0x7FFFFFFFFFFFFFFFull;

bool isNegative(uint64_t v) { return (v >> 63) != 0; }
uint64_t magnitude(uint64_t v) { return isNegative(v) ? 0 - v : v; }

}  // namespace

Int64Value operator/(Int64Value a, Int64Value b) {
  const uint64_t x = a.value_, y = b.value_;
  // Division by zero does not trap: it gives the largest signed value with the sign of the
  // dividend.
  if (y == 0) return Int64Value::fromU64(isNegative(x) ? 0 - kSignedMax : kSignedMax);
  // Magnitudes are divided and the sign applied afterwards, truncating toward zero: -7 / 2 gives
  // 3, then -3.
  const uint64_t q = magnitude(x) / magnitude(y);
  return Int64Value::fromU64(isNegative(x) != isNegative(y) ? 0 - q : q);
}

// The remainder takes the dividend's sign: -7 % 2 = -7 - (-3 * 2) = -1. With b zero the product is
// 0, so the result is a.
Int64Value operator%(Int64Value a, Int64Value b) { return a - (a / b) * b; }

Int64Value& Int64Value::Parse(const char* text) {
  value_ = 0;
  if (text == nullptr) return *this;
  return Parse(std::string_view(text));
}

Int64Value& Int64Value::Parse(std::string_view text) {
  value_ = 0;
  // "123" gives ((0 * 10 + 1) * 10 + 2) * 10 + 3 = 123.
  for (char c : text) value_ = value_ * 10 + (static_cast<uint64_t>(static_cast<unsigned char>(c)) - 48u);
  return *this;
}

std::string Int64Value::Format() const {
  char buffer[22];
  return Format(buffer, sizeof buffer);
}

const char* Int64Value::Format(char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return "";
  // The 22 bytes of Format() hold the 20 digits of 2^64 - 1 plus the NUL.
  buffer[size - 1] = '\0';
  if (size == 1) return buffer;
  // Values of 2^63 and above have no signed text; they are written unsigned.
  uint64_t v = value_;
  size_t at = size - 1;
  // The do-while writes at least one digit, so 0 gives "0".
  do {
    buffer[--at] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && at > 0);
  // Places before the first digit are filled with '0': 42 in a 5-byte buffer gives "0042" and
  // returns a pointer to "42".
  const char* first = buffer + at;
  while (at > 0) buffer[--at] = '0';
  return first;
}

bool Int64Value::SeekFile(int fd, SeekFrom from) {
  const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  // A value of 2^63 or more becomes a negative offset, which moves back from the current position
  // or the end.
  const off_t result = lseek(fd, static_cast<off_t>(value_), whence);
  if (result < 0) return false;
  // The value becomes the absolute position, not the distance moved.
  value_ = static_cast<uint64_t>(result);
  return true;
}

bool Int64Value::GetFileSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  value_ = static_cast<uint64_t>(info.st_size);
  return true;
}
