// How long the main window takes to come up over a local index of a real
// tree (a copy of /usr/include, an index of about 13 MB, then with
// /usr/share/doc added), against the same start without an index; the
// figures go to the test's log, for a person to read (bench/README.md keeps
// them). Run with
// --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/app_paths.h"
#include "tests/ui/main_window/main_window_fixture.h"

namespace {

class StartUpTime : public MainWindowTest {
 protected:
  // Seconds from the window's making to its first settled paint.
  double openSeconds() {
    const auto started = std::chrono::steady_clock::now();
    open();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    closeWindow();
    return seconds;
  }
};

}  // namespace

TEST_F(StartUpTime, DISABLED_WindowOverALargeIndex) {
  ASSERT_TRUE(startInstalled());
  // The first window of a run also loads the theme and the fonts: it is not
  // counted.
  openSeconds();
  const double bare = openSeconds();
  const std::string docs = dir_ + "/home/docs";
  // Two trees: the second index (both trees) is about half as large again.
  for (const char* tree : {"/usr/include", "/usr/share/doc"}) {
    std::filesystem::create_directories(docs + tree);
    std::filesystem::copy(tree, docs + tree,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks);
    indexFolder(docs, ".*");
    const auto indexBytes = std::filesystem::file_size(getIndexFilePath(getLocalIndexBase()));
    for (int round = 0; round < 3; ++round) {
      const double seconds = openSeconds();
      std::printf("start-up: without an index %.3f s; with an index of %.1f MB %.3f s\n", bare,
                  static_cast<double>(indexBytes) / 1e6, seconds);
    }
  }
}
