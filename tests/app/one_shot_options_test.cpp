// The options that need no display, run by the real program without one.
#include <gtest/gtest.h>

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

TEST_F(OneShotOptionsTest, StatsWithoutALocalIndexWritesTheDashes) {
  const std::string path = dir_ + "/stats.txt";
  const platform::ChildRunResult result = run({"-stats", path});
  EXPECT_TRUE(result.succeeded()) << result.output;
  const std::string dashes(68, '-');
  EXPECT_EQ(fileText(path), dashes + "\n" + dashes + "\n");
}

TEST_F(OneShotOptionsTest, StopWithNothingRunningEndsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  const platform::ChildRunResult result = run({"-stop"});
  EXPECT_TRUE(result.succeeded()) << result.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(OneShotOptionsTest, CdViewerWithAMissingIndexSaysSoAndEnds) {
  const std::string path = dir_ + "/cd/BVindex.bvt";
  const platform::ChildRunResult result = run({path});
  EXPECT_TRUE(result.succeeded()) << result.output;
  EXPECT_NE(result.output.find("ERROR - Cannot open: " + path), std::string::npos) << result.output;
}

TEST_F(OneShotOptionsTest, WindowsWithoutADisplaySaySoAndEndWithOne) {
  const platform::ChildRunResult result = run({});
  ASSERT_EQ(result.outcome, platform::ChildRunResult::Outcome::Exited) << result.output;
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("cannot open the display"), std::string::npos) << result.output;
}

}  // namespace
