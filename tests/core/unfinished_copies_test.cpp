#include "core/unfinished_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "tests/core/app_start_fixture.h"

namespace {

namespace fs = std::filesystem;

class UnfinishedCopies : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
    fs::create_directories(getDataFolder());
    std::ofstream(source_) << "a report";
  }
  std::string journal() const {
    std::string text;
    platform::readWholeFile(getDataFolder() + "/unfinishedCopies.txt", &text);
    return text;
  }
  const std::string source_ = dir_ + "/report.txt";
};

TEST_F(UnfinishedCopies, ACopyThatEndsLeavesNoLine) {
  const platform::CopyTemporaryNotes notes = unfinishedCopyNotes(source_);
  const platform::CopyOutcome outcome = platform::copyWithoutOverwrite(source_, stick_, nullptr, &notes);
  ASSERT_TRUE(outcome.copied) << outcome.error;
  EXPECT_EQ(journal(), "");
  EXPECT_FALSE(fs::exists(getDataFolder() + "/unfinishedCopies.txt"));
}

// What an earlier run left, as the program's end cut its copies: the
// temporaries of media that answer go and their copies are told; a line of
// a medium that is not there stays for a later start; a line naming no
// copy's temporary removes nothing.
TEST_F(UnfinishedCopies, TheNextStartRemovesWhatAnswersAndKeepsWhatIsNotThere) {
  const std::string held = stick_ + "/.brisvane-copy-AbC123";
  std::ofstream(held) << "half a rep";
  const std::string gone = dir_ + "/pulled/.brisvane-copy-XyZ789";
  const std::string foreign = stick_ + "/notes.txt";
  std::ofstream(foreign) << "the user's own";
  std::ofstream(getDataFolder() + "/unfinishedCopies.txt")
      << held << "\t" << source_ << "\n" << gone << "\t" << source_ << "\n" << foreign << "\t" << source_ << "\n";

  const std::vector<UnfinishedCopy> settled = settleUnfinishedCopies();
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].temporary, held);
  EXPECT_EQ(settled[0].source, source_);
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_EQ(journal(), gone + "\t" + source_ + "\n");

  // The pulled stick comes back, its temporary on it.
  fs::create_directories(dir_ + "/pulled");
  std::ofstream(gone) << "half";
  EXPECT_EQ(settleUnfinishedCopies().size(), 1u);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(journal(), "");
}

}  // namespace
