#include "core/unfinished_copies.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/core/app_start_fixture.h"
#include "tests/real_volumes.h"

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

// A copy cut between the empty file that holds its name and the rename of
// its temporary: the next start removes that empty file with the temporary.
// Whatever else stands under the name stays: a file with data, the copy
// itself once the rename came (an empty file copied), a file outside the
// temporary's folder.
TEST_F(UnfinishedCopies, TheNextStartRemovesTheEmptyFileACutCopyLeftUnderItsName) {
  struct Case {
    const char* what;
    bool temporaryThere;
    const char* underName;
    bool besideTemporary;
    bool nameStays;
  } cases[] = {
      {"cut before the rename", true, "", true, false},
      {"a file with data under the name", true, "the user's own", true, true},
      {"the rename came with an empty copy", false, "", true, true},
      {"a name outside the temporary's folder", true, "", false, true},
  };
  // The lines of all cases, as one earlier run would leave them.
  std::vector<std::pair<std::string, std::string>> made;  // temporary, name
  std::ofstream lines(getDataFolder() + "/unfinishedCopies.txt");
  for (const Case& c : cases) {
    const std::string folder = stick_ + "/case" + std::to_string(made.size());
    fs::create_directories(folder + "/other");
    const std::string temporary = folder + "/.brisvane-copy-Pl4ce" + std::to_string(made.size());
    const std::string name = (c.besideTemporary ? folder : folder + "/other") + "/report.txt";
    if (c.temporaryThere) std::ofstream(temporary) << "a whole report";
    std::ofstream(name) << c.underName;
    lines << temporary << "\t" << source_ << "\t" << name << "\n";
    made.emplace_back(temporary, name);
  }
  lines.close();

  EXPECT_EQ(settleUnfinishedCopies().size(), std::size(cases));
  EXPECT_EQ(journal(), "");
  for (size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_FALSE(fs::exists(made[n].first)) << cases[n].what;
    EXPECT_EQ(fs::exists(made[n].second), cases[n].nameStays) << cases[n].what;
  }
}

// The same as the program meets it: a copy to an exFAT stick through its
// FUSE driver ends (the program is killed, or ends while the stick does
// not answer) once its empty file holds the name. The note kept of it lets
// the next start remove it.
TEST_F(UnfinishedCopies, ACopyEndedBeforeItsRenameLeavesNoEmptyFileUnderTheNameAfterTheNextStart) {
  const std::string exfat = dir_ + "/exfat";
  fs::create_directories(exfat);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::ExFat, dir_, exfat);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::CopyTemporaryNotes notes = unfinishedCopyNotes(source_);
    notes.placeholder = [noted = notes.placeholder](const std::string& temporary, const std::string& placeholder) {
      noted(temporary, placeholder);
      ::_exit(0);
    };
    platform::copyWithoutOverwrite(source_, exfat, nullptr, &notes);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy never made its placeholder";
  ASSERT_TRUE(fs::exists(exfat + "/report.txt"));
  ASSERT_EQ(fs::file_size(exfat + "/report.txt"), 0u);

  const std::vector<UnfinishedCopy> settled = settleUnfinishedCopies();
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].source, source_);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(exfat)) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_EQ(journal(), "");
}

}  // namespace
