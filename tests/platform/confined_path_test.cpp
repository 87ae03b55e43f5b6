#include "platform/confined_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// A disc (or stick) beside the user's home, holding links that lead into
// the home, and stored paths that climb out with "..".
TEST(ConfinedPath, APathStaysUnderItsRootOrIsRefused) {
  testsupport::TempFolder temp;
  const std::string disc = temp.path() + "/media/disc";
  const std::string home = temp.path() + "/home";
  fs::create_directories(disc + "/docs/inner");
  fs::create_directories(home + "/Documents");
  std::ofstream(disc + "/docs/a.txt") << "on the disc";
  std::ofstream(home + "/Documents/taxes.txt") << "the user's own";
  fs::create_directory_symlink(home + "/Documents", disc + "/linked");
  fs::create_symlink(home + "/Documents/taxes.txt", disc + "/docs/taxes.txt");
  fs::create_symlink("a.txt", disc + "/docs/alias.txt");           // stays on the disc
  fs::create_symlink(home + "/not-yet", disc + "/docs/dangling");  // may be made later, elsewhere

  const struct {
    const char* tail;
    std::optional<std::string> expected;
  } cases[] = {
      {"/docs/a.txt", disc + "/docs/a.txt"},
      {"docs/a.txt", disc + "/docs/a.txt"},
      {"//docs/./a.txt", disc + "/docs/a.txt"},
      {"/docs/alias.txt", disc + "/docs/alias.txt"},
      {"/docs", disc + "/docs"},
      {"/", disc},
      {"", disc},
      {"/docs/gone.txt", disc + "/docs/gone.txt"},  // missing on the disc: its own error later
      {"/docs/new/deeper/gone.txt", disc + "/docs/new/deeper/gone.txt"},
      {"/../../home/Documents/taxes.txt", std::nullopt},
      {"/docs/../docs/a.txt", std::nullopt},
      {"..", std::nullopt},
      {"/linked/taxes.txt", std::nullopt},
      {"/linked", std::nullopt},
      {"/linked/gone.txt", std::nullopt},
      {"/docs/taxes.txt", std::nullopt},
      {"/docs/dangling", std::nullopt},
      {"/docs/dangling/x.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(platform::confinedPath(disc, c.tail), c.expected);
    // A root given with a trailing '/' or through a link of its own is the
    // same root.
    EXPECT_EQ(platform::confinedPath(disc + "/", c.tail).has_value(), c.expected.has_value());
  }
  fs::create_directory_symlink(disc, temp.path() + "/cdrom");
  EXPECT_EQ(platform::confinedPath(temp.path() + "/cdrom", "/docs/a.txt"), temp.path() + "/cdrom/docs/a.txt");
  EXPECT_FALSE(platform::confinedPath(temp.path() + "/cdrom", "/linked/taxes.txt"));
  EXPECT_FALSE(platform::confinedPath(temp.path() + "/no-disc", "/docs/a.txt"));
}

// A root that names no folder for sure (a viewer whose index's folder could
// not be made absolute) confines to nothing: every path, even an absolute
// one into the user's home, is refused.
TEST(ConfinedPath, AnEmptyOrRelativeRootReachesNothing) {
  testsupport::TempFolder temp;
  fs::create_directories(temp.path() + "/disc/docs");
  std::ofstream(temp.path() + "/disc/docs/a.txt") << "on the disc";
  // From the folder holding the disc, where a relative root would resolve.
  const fs::path previous = fs::current_path();
  fs::current_path(temp.path());
  for (const std::string root : {"", "disc", "./disc", "."}) {
    SCOPED_TRACE("root \"" + root + "\"");
    for (const std::string& tail :
         std::vector<std::string>{temp.path() + "/disc/docs/a.txt", "/docs/a.txt", "docs/a.txt", "/"})
      EXPECT_EQ(platform::confinedPath(root, tail), std::nullopt) << tail;
  }
  fs::current_path(previous);
}

}  // namespace
