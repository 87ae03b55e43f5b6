// Int64Value: the library's unsigned 64-bit number for sizes, counts and
// offsets inside index files, seen as two 32-bit words. Comparisons are
// unsigned; division and the text form treat the value as signed, so the
// program keeps its values below 2^63. FilePos is the same value used as a
// position in a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Int64Value {
 public:
  constexpr Int64Value() = default;
  constexpr Int64Value(uint32_t low) : value_(low) {}  // NOLINT: words convert freely
  constexpr Int64Value(uint32_t low, uint32_t high) : value_((uint64_t{high} << 32) | low) {}
  // Constructor from decimal text (see Parse).
  explicit Int64Value(std::string_view text) { Parse(text); }

  static constexpr Int64Value fromU64(uint64_t v) {
    Int64Value r;
    r.value_ = v;
    return r;
  }

  void Set(uint32_t low, uint32_t high) { value_ = (uint64_t{high} << 32) | low; }
  constexpr uint32_t Low() const { return static_cast<uint32_t>(value_); }
  constexpr uint32_t High() const { return static_cast<uint32_t>(value_ >> 32); }
  constexpr uint64_t U64() const { return value_; }
  double ToDouble() const { return static_cast<double>(value_); }

  // Reads decimal digits: value = value * 10 + digit for every character,
  // modulo 2^64. A null text gives 0.
  Int64Value& Parse(const char* text);
  Int64Value& Parse(std::string_view text);

  // The decimal text of the value (each call returns its own text).
  std::string Format() const;
  // Writes the value right-aligned and zero-filled into `buffer`, which ends
  // in a NUL at buffer[size - 1]; returns the first significant digit. A
  // buffer too small keeps the lowest size - 1 digits.
  const char* Format(char* buffer, size_t size) const;

  void AddInPlace(uint32_t low, uint32_t high) { value_ += Int64Value(low, high).value_; }
  void SubInPlace(uint32_t low, uint32_t high) { value_ -= Int64Value(low, high).value_; }
  void AddInPlace(const Int64Value& v) { value_ += v.value_; }
  void SubInPlace(const Int64Value& v) { value_ -= v.value_; }
  Int64Value& operator+=(const Int64Value& v) { value_ += v.value_; return *this; }
  Int64Value& operator+=(uint32_t v) { value_ += v; return *this; }
  Int64Value& operator-=(const Int64Value& v) { value_ -= v.value_; return *this; }

  enum class SeekFrom { Start, Current, End };
  // Moves the file position of `fd` by the value; on success the value
  // becomes the resulting position. A failed seek leaves the value as it
  // was and returns false.
  bool SeekFile(int fd, SeekFrom from);
  // The value becomes the size of the open file; false when it can't be read.
  bool GetFileSize(int fd);

  friend constexpr Int64Value operator+(Int64Value a, Int64Value b) { return fromU64(a.value_ + b.value_); }
  friend constexpr Int64Value operator-(Int64Value a, Int64Value b) { return fromU64(a.value_ - b.value_); }
  friend constexpr Int64Value operator*(Int64Value a, Int64Value b) { return fromU64(a.value_ * b.value_); }
  friend Int64Value operator/(Int64Value a, Int64Value b);
  friend Int64Value operator%(Int64Value a, Int64Value b);

  friend constexpr bool operator==(Int64Value a, Int64Value b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Int64Value a, Int64Value b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(Int64Value a, Int64Value b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(Int64Value a, Int64Value b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(Int64Value a, Int64Value b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(Int64Value a, Int64Value b) { return a.value_ >= b.value_; }

 private:
  uint64_t value_ = 0;
};

// An offset in a file; a new one is 0.
class FilePos : public Int64Value {
 public:
  using Int64Value::Int64Value;
  constexpr FilePos() = default;
  constexpr FilePos(const Int64Value& v) : Int64Value(v) {}  // NOLINT
};
