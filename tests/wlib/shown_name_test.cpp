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

// A name drawn on one line (a result row) marks its control characters as
// it marks stray bytes: a line break or a tab in a name never breaks the
// row or pushes its columns. Names keep them elsewhere as they are.
TEST(ShownNameTest, OnOneLineControlCharactersAreMarkedToo) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"a\nb.txt", "a\\x0Ab.txt"},
      {"tab\there\r", "tab\\x09here\\x0D"},
      {std::string("nul\0.txt", 8), "nul\\x00.txt"},
      {"del\x7F", "del\\x7F"},
      {"c1 \xC2\x85 next line", "c1 \\xC2\\x85 next line"},
      {"caf\xC3\xA9 \xC2\xA0 nbsp", "caf\xC3\xA9 \xC2\xA0 nbsp"},  // é and a no-break space stay
      {"caf\xE9\n", "caf\\xE9\\x0A"},
  };
  for (const auto& name : cases) {
    EXPECT_EQ(shownOnOneLine(name.bytes), name.shown) << name.shown;
  }
  EXPECT_EQ(shownName("a\nb"), "a\nb");
}

}  // namespace
