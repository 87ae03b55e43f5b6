/*
 * Checks MD5 and HMAC-MD5 against fixed text/digest pairs. It also compares the streaming
 * Md5Init/Md5Update/Md5Final sequence with the one-call Md5, covers the Md5Digest wrapper before
 * any text is set, and tests how HMAC handles keys at the block-size boundary. The hex helper
 * turns a raw Md5Hash into hex digits through hexDigits.
 */
#include "wlib/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "wlib/hmac_md5.h"

namespace {

std::string hex(const Md5Hash& hash) { return hexDigits(hash.data(), hash.size()); }

TEST(Md5Test, ReproducesTheSuiteOfRfc1321) {
  const struct {
    const char* text;
    const char* hex;
  } suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& vector : suite) {
    // Md5Digest yields a C string and Md5 a byte array; both routes must give the same digest.
    EXPECT_STREQ(Md5Digest(vector.text).GetHex(), vector.hex) << vector.text;
    EXPECT_EQ(hex(Md5(vector.text)), vector.hex);
  }
}

TEST(Md5Test, UpdatesInPiecesLikeOneCallAndFinalClearsTheContext) {
  const std::string text(1000, 'q');
  Md5Context context;
  Md5Init(&context);
  // With 7-byte pieces the last one is 1000 - 994 = 6 bytes, and pieces straddle 64-byte block
  // edges at odd offsets, so the buffering of partial blocks is exercised.
  for (size_t i = 0; i < text.size(); i += 7) Md5Update(&context, text.data() + i, std::min<size_t>(7, text.size() - i));
  Md5Hash pieces;
  Md5Final(pieces.data(), &context);
  EXPECT_EQ(pieces, Md5(text));
  const Md5Context zero{};
  // Md5Final must zero the whole context, leaving no state derived from the hashed text.
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof(context)), 0);
}

TEST(Md5Test, DigestIsAbsentUntilATextIsSet) {
  Md5Digest digest;
  // Before Set, GetHex returns a null pointer, not an empty string.
  EXPECT_EQ(digest.GetHex(), nullptr);
  EXPECT_TRUE(digest.Set("abc"));
  EXPECT_STREQ(digest.GetHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HmacMd5Test, ReproducesTheCasesOfRfc2202) {
  const struct {
    std::string key, data;
    const char* hex;
  } cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
       std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(HmacMd5(c.data, c.key)), c.hex) << c.data;
}

TEST(HmacMd5Test, HashesOnlyKeysLongerThanOneBlock) {
  const std::string key65(65, 'k');
  const Md5Hash hashed = Md5(key65);
  const std::string hashedKey(reinterpret_cast<const char*>(hashed.data()), hashed.size());
  // A 65-byte key is longer than the 64-byte block, so it is first replaced by its 16-byte MD5;
  // passing that hash directly as the key must give the same result.
  EXPECT_EQ(HmacMd5("data", key65), HmacMd5("data", hashedKey));

  const std::string key64(64, 'k');
  const Md5Hash hashed64 = Md5(key64);
  // A key of exactly 64 bytes is used as it is, so using its hash as the key must give a different
  // result.
  EXPECT_NE(HmacMd5("data", key64),
            HmacMd5("data", std::string(reinterpret_cast<const char*>(hashed64.data()), hashed64.size())));
}

}  // namespace
