// The start when the runtime folder, where the single-instance lock lives,
// cannot be used (XDG_RUNTIME_DIR naming a folder that is missing or not
// this user's, as after `su`): the lock moves to a private folder in the
// user's cache folder (a folder in /tmp could be another user's), and a
// second start still finds the first. When no folder
// can hold the lock, the start says so on standard error and in a box, and
// ends with 1.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/program_update_run.h"
#include "platform/named_mutex.h"
#include "tests/app/desktop_fixture.h"

namespace {

class SingleInstanceStartTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    putLocalIndex();
    std::filesystem::create_directories(temp());
    env_.set("TMPDIR", temp());
    env_.set("XDG_RUNTIME_DIR", dir_ + "/run-of-another-user");
    env_.set("XDG_CACHE_HOME", cache());
    // A folder where a temp folder of a fixed name would be (as another
    // user could make it): it is left alone.
    std::filesystem::create_directories(temp() + "/brisvane-" + std::to_string(::getuid()));
    std::filesystem::permissions(temp() + "/brisvane-" + std::to_string(::getuid()), std::filesystem::perms::all);
  }
  std::string temp() const { return dir_ + "/tmp"; }
  std::string cache() const { return dir_ + "/cache"; }
  std::string fallback() const { return cache() + "/brisvane/run"; }
};

TEST_F(SingleInstanceStartTest, WithoutItsRuntimeFolderTheProgramStartsAndASecondStartFindsIt) {
  startProgram();
  EXPECT_TRUE(std::filesystem::exists(platform::namedMutexPath(fallback(), kProgramMutexName)));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/run-of-another-user"));

  const platform::ChildRunResult second = run({});
  EXPECT_TRUE(second.succeeded()) << second.output;
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "the first start ended";
  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
  EXPECT_EQ(waitForCleanEnd(*program_), 0);
}

TEST_F(SingleInstanceStartTest, WhenNoFolderCanHoldTheLockTheStartSaysWhyAndEnds) {
  // The fallback's place is taken too (by a file).
  std::filesystem::create_directories(cache() + "/brisvane");
  std::ofstream(fallback()) << "not a folder";
  program_ = std::make_unique<RunningProgram>(std::vector<std::string>{}, dir_, errorFile());
  ASSERT_TRUE(program_->started());
  const auto box = waitForNewWindow(pid(), {});
  ASSERT_TRUE(box) << "no box; the program wrote:\n" << programErrors();
  EXPECT_LT(box->rect.width, kMainWindowMinWidth) << "the main window showed";
  const std::string said = programErrors();
  EXPECT_NE(said.find("the lock that keeps it from running twice could not be made"), std::string::npos) << said;
  EXPECT_NE(said.find(fallback()), std::string::npos) << said;
  view_.activate(box->id);
  ASSERT_TRUE(testdesktop::waitFor([&] { return view_.hasFocus(box->id); }, 60s));
  view_.pressKey("Return");
  const std::optional<int> status = program_->waitForEnd(60s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

}  // namespace
