/*
 * Checks that extensionOf and extensionDotOf look only past the last dot of the last path
 * component, giving the text after it and that dot's index in the whole path, or npos when the
 * component has no dot.
 */
#include "wlib/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathText, ExtensionOfTheLastComponentOnly) {
  struct Case { const char* path; const char* extension; size_t dot; };
  const Case cases[] = {
      {"/a/b/report.doc", "doc", 11},
      {"/a/b.d/readme", "", std::string_view::npos},
      {"/a/archive.tar.gz", "gz", 14},
      {"/a/name.", "", 7},
      {"file.TXT", "TXT", 4},
      {"", "", std::string_view::npos},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(extensionOf(k.path), k.extension) << k.path;
    EXPECT_EQ(extensionDotOf(k.path), k.dot) << k.path;
  }
}

}  // namespace
