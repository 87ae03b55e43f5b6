// IndexHeader: the 204-byte header at offset 4 of every index file, with its
// encoding. All integers are little-endian; texts are NUL-terminated UTF-8.
//
//   0 i32 version        4 i16 table count     6 u8 token index flag
//   7 u8 min word length 8 u8 max word length  9 u8 drive-less paths flag
//  10 reserved (2)      12 GUID (16, Windows byte order)
//  28 description (128) 156 u32 volume serial  160 volume label (33)
// 193 reserved (3)     196 u64 root folder time (FILETIME)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct IndexHeader {
  static constexpr size_t kSize = 204;
  // The program version written into new files; a reader accepts any
  // version whose millions part is 1.
  static constexpr int32_t kVersion = 1034218;
  static constexpr size_t kDescriptionBytes = 127;
  static constexpr size_t kLabelBytes = 32;

  int32_t version = 0;
  int16_t tableCount = 0;
  uint8_t tokenIndex = 0;
  uint8_t minWordLength = 0;
  uint8_t maxWordLength = 0;
  uint8_t drivelessPaths = 0;
  std::array<uint8_t, 16> guid{};
  std::string description;
  uint32_t volumeSerial = 0;
  std::string volumeLabel;
  uint64_t rootFolderTime = 0;

  bool versionAccepted() const { return version / 1000000 == 1; }
  // The GUID in its text form (GuidString): 36 characters of lower-case
  // hexadecimal, no braces.
  std::string guidText() const;

  // Writes the 204 bytes; texts too long are cut at a character boundary.
  void encode(uint8_t* out) const;
  static IndexHeader decode(const uint8_t* in);
};
