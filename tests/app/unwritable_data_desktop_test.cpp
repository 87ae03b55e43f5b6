// The data folder, which holds the index, cannot be written while the
// program runs (made read-only, or deleted) and a change waits to be
// applied: the user is told which folder, and "-stop" ends the program
// by itself within its usual time, the change still waiting.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/app/desktop_fixture.h"

namespace {

class UnwritableDataDesktopTest : public DesktopProgramTest {
 protected:
  void TearDown() override {
    ::chmod(dataFolder().c_str(), 0755);
    DesktopProgramTest::TearDown();
  }

  const std::string docs_ = dir_ + "/docs";
};

TEST_F(UnwritableDataDesktopTest, StopEndsPromptlyWithAChangeWaiting) {
  struct Case {
    const char* what;
    std::function<bool()> takeAway;  // false: this user may write it all the same
  };
  const std::vector<Case> cases = {
      {"read-only",
       [&] {
         ::chmod(dataFolder().c_str(), 0555);
         return ::access(dataFolder().c_str(), W_OK) != 0;
       }},
      {"deleted",
       [&] {
         std::filesystem::remove_all(dataFolder());
         return true;
       }},
  };
  std::filesystem::create_directories(docs_);
  std::ofstream(docs_ + "/festival.txt") << "the festival of tea\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(dataFolder().c_str(), 0755);
    writeQuietSettings();
    buildLocalIndexOf(docs_);
    startProgram();
    ASSERT_TRUE(main_);
    if (!c.takeAway()) {
      std::cerr << "Passed over (" << c.what << "): this user may write any folder\n";
      ASSERT_TRUE(run({"-stop"}).succeeded());
      ASSERT_TRUE(program_->waitForEnd(60s));
      continue;
    }
    std::ofstream(docs_ + "/new-" + std::string(c.what) + ".txt") << "a wombat came\n";
    // The change is taken up: the user is told that the folder cannot be
    // written.
    const auto box = waitForNewWindow(pid(), {*main_});
    ASSERT_TRUE(box) << "nobody was told";

    // "-stop" returns once the program has ended, or once it killed it
    // after its grace period.
    const auto asked = std::chrono::steady_clock::now();
    const platform::ChildRunResult stop = run({"-stop"});
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(stop.succeeded()) << stop.output;
    std::cerr << "-stop (" << c.what << ") ended the program after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    const std::optional<int> status = program_->waitForEnd(60s);
    ASSERT_TRUE(status) << "-stop did not end the program";
    EXPECT_TRUE(WIFEXITED(*status)) << "killed: it did not end by itself";
    // Well below the time after which "-stop" kills a program: a busy
    // machine may slow a stop, never hold it that long.
    EXPECT_LT(took, kStopGracePeriod / 2);
    program_.reset();
  }
}

}  // namespace
