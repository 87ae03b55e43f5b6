// Names shown with the bytes that are not UTF-8 marked.
#include <gtest/gtest.h>

#include <string>

#include "wlib/shown_name.h"

namespace {

TEST(ShownNameTest, BytesThatAreNotUtf8AreMarkedAndTheRestKept) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"report & notes.txt", "report & notes.txt"},
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},                 // UTF-8 é
      {"caf\xE9.txt", "caf\\xE9.txt"},                        // Latin-1 é
      {"\xE9\xE8", "\\xE9\\xE8"},                             // nothing but stray bytes
      {"\xE2\x82", "\\xE2\\x82"},                             // a sequence cut by the end
      {"\xC0\xAF", "\\xC0\\xAF"},                             // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                    // a surrogate
      {"\xF0\x9F\x93\x84 d\xFCn.txt", "\xF0\x9F\x93\x84 d\\xFCn.txt"},  // 4-byte UTF-8 kept beside a stray byte
  };
  for (const auto& name : cases) EXPECT_EQ(shownName(name.bytes), name.shown) << name.shown;
}

TEST(ShownNameTest, ALatin1NameNeverShowsLikeItsUtf8Twin) {
  EXPECT_NE(shownName("caf\xE9.txt"), shownName("caf\xC3\xA9.txt"));
  EXPECT_FALSE(shownName("\xE9").empty());
}

}  // namespace
