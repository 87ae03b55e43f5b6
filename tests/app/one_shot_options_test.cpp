// The options that need no display, run by the real program without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/app/program_fixture.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file held without sharing, as the running program holds its index.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_;
};

class OneShotOptionsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    withoutDisplay();
  }
};

TEST_F(OneShotOptionsTest, VersionWritesTheNumberAndALineEnd) {
  for (const char* option : {"-version", "-Version", "-versionXYZ"}) {
    const std::string path = dir_ + "/version " + option + ".txt";
    const platform::ChildRunResult result = run({option, path});
    EXPECT_TRUE(result.succeeded()) << result.output;
    EXPECT_EQ(fileText(path), "1034218\n") << option;
  }
}

TEST_F(OneShotOptionsTest, VersionIntoAnUnwritableFileWritesNothing) {
  const platform::ChildRunResult result = run({"-version", dir_ + "/no such folder/v.txt"});
  EXPECT_TRUE(result.succeeded()) << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no such folder"));
}

TEST_F(OneShotOptionsTest, FilterChildPrintsTheTextOfAFile) {
  std::ofstream(dir_ + "/notes.txt") << "Brisvane finds words\nin text files\n";
  const platform::ChildRunResult result = run({"-ifilter", dir_ + "/notes.txt", "-"});
  EXPECT_TRUE(result.succeeded()) << result.output;
  EXPECT_NE(result.output.find("Brisvane finds words"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("in text files"), std::string::npos) << result.output;
  // The filter child starts nothing else: no settings are written.
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config/brisvane"));
}

// An index that cannot be read (none yet, or the running program's, which
// it holds without sharing) gives its reason on a line of its own between
// the dashes and on standard error, and the option fails.
TEST_F(OneShotOptionsTest, StatsOfAnIndexThatCannotBeReadSayWhyAndFail) {
  const std::string index = dataFolder() + "/local.bvt";
  const struct {
    bool held;
    const char* reason;
  } cases[] = {{false, "No such file"}, {true, "the index is in use"}};
  for (const auto& c : cases) {
    std::filesystem::create_directories(dataFolder());
    std::optional<HeldFile> holder;
    if (c.held) holder.emplace(index);
    const std::string path = dir_ + "/stats.txt";
    const platform::ChildRunResult result = run({"-stats", path});
    ASSERT_EQ(result.outcome, platform::ChildRunResult::Outcome::Exited) << result.output;
    EXPECT_EQ(result.exitCode, 1) << c.reason;
    const std::string dashes(68, '-');
    const std::string text = fileText(path);
    const std::string line = "The statistics cannot be read: cannot open " + index + ": ";
    EXPECT_EQ(text.rfind(dashes + "\n" + line, 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - dashes.size() - 2), "\n" + dashes + "\n") << text;
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Err-wfdb"), std::string::npos) << result.output;
  }
}

TEST_F(OneShotOptionsTest, StopWithNothingRunningEndsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  const platform::ChildRunResult result = run({"-stop"});
  EXPECT_TRUE(result.succeeded()) << result.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// A missing index, and a FIFO named like one (which an open would wait on
// for good), both get the box and the program ends.
TEST_F(OneShotOptionsTest, CdViewerWithAMissingOrSpecialIndexSaysSoAndEnds) {
  std::filesystem::create_directories(dir_ + "/cd");
  const std::string fifo = dir_ + "/cd/fifo.bvt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir_ + "/cd/BVindex.bvt", fifo}) {
    const platform::ChildRunResult result = run({path});
    EXPECT_TRUE(result.succeeded()) << result.output;
    EXPECT_NE(result.output.find("ERROR - Cannot open: " + path), std::string::npos) << result.output;
  }
}

TEST_F(OneShotOptionsTest, WindowsWithoutADisplaySaySoAndEndWithOne) {
  const platform::ChildRunResult result = run({});
  ASSERT_EQ(result.outcome, platform::ChildRunResult::Outcome::Exited) << result.output;
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("cannot open the display"), std::string::npos) << result.output;
}

}  // namespace
