// Not a test (CTest does not run it; bench/window_build.sh does): a first
// build of a tree through the real program's window ("Build the index now"
// on the welcome page, the question answered with OK, the window in the
// tray until the index is in place) beside `bvbench index` of the same tree,
// in turns, so that their ratio holds on a machine whose speed drifts.
//
// BRISVANE_BUILD_TREE names the tree (required), BRISVANE_BVBENCH the
// bvbench program (the one built beside this by default). Each repetition
// (--gtest_repeat=N) runs the engine's build, then the window's, in a fresh
// home, and prints both times and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/app/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `bvbench index TREE OUT`; its seconds from start to exit, none when it failed.
std::optional<double> engineBuild(const std::string& tree, const std::string& out) {
  const char* bvbench = std::getenv("BRISVANE_BVBENCH");
  std::string program = bvbench ? bvbench : BRISVANE_BVBENCH;
  std::string command = "index";
  std::string treeArgument = tree;
  std::string outArgument = out;
  char* argv[] = {program.data(), command.data(), treeArgument.data(), outArgument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return secondsSince(start);
}

class WindowBuild : public DesktopProgramTest {};

TEST_F(WindowBuild, FirstBuildBesideTheEngine) {
  const char* tree = std::getenv("BRISVANE_BUILD_TREE");
  ASSERT_TRUE(tree && fs::is_directory(tree)) << "BRISVANE_BUILD_TREE names no folder";
  startTrayHost();

  const std::optional<double> engine = engineBuild(tree, dir_ + "/engine-index");
  ASSERT_TRUE(engine) << "bvbench index failed";

  writeLocalSource(tree);
  startProgram();
  ASSERT_TRUE(clickPicture(*main_, picture::BuildIndex));
  const auto question = waitForNewWindow(pid(), {*main_});
  ASSERT_TRUE(question) << "no question before the build";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(clickPicture(*question, picture::BoxOk));
  ASSERT_TRUE(testdesktop::waitFor([&] { return fs::exists(localIndexPath()); }, std::chrono::hours(1)))
      << "the build did not end";
  const double window = secondsSince(start);

  std::printf("engine %.2f s, window %.2f s, window/engine %.2f (index %ju bytes, engine's %ju)\n", *engine, window,
              window / *engine, static_cast<uintmax_t>(fs::file_size(localIndexPath())),
              static_cast<uintmax_t>(fs::file_size(dir_ + "/engine-index.bvt")));
  std::fflush(stdout);
  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
}

}  // namespace
