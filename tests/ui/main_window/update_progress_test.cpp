#include "ui/update_progress.h"

#include <gtest/gtest.h>

#include "core/program_updater.h"
#include "tests/ui/main_window/lang_fixture.h"

namespace {

using Step = UpdateProgressStep;
Step line(std::string text) { return {Step::Kind::StatusLine, std::move(text)}; }
Step box(int first, int second) { return {Step::Kind::Box, {}, first, second}; }

}  // namespace

TEST(UpdateProgress, DownloadShowsBoxesAndTheVersionItGot) {
  TestLanguage language("124\tChecking\n761\tDownloading\n763\tDone\n766\tUp to date\n");
  const LangString texts = language.texts();
  UpdateProgressReport report(true);
  EXPECT_EQ(report.apply(0, 0, texts), (std::vector<Step>{box(124, 765), line(" ")}));
  EXPECT_TRUE(report.apply(5, 1034218, texts).empty());
  EXPECT_TRUE(report.apply(3, 77, texts).empty());
  EXPECT_EQ(report.value(), 77);
  EXPECT_EQ(report.apply(1, 0, texts), (std::vector<Step>{line("Downloading 1.03 / 4218")}));
  EXPECT_EQ(report.apply(4, 42, texts), (std::vector<Step>{line("42 % - 1.03 / 4218")}));
  EXPECT_EQ(report.apply(6, 0, texts), (std::vector<Step>{line("Up to date")}));
  EXPECT_EQ(report.version(), 0);
  EXPECT_EQ(report.value(), 0);
}

// The automatic check writes only news into status line 1: a server that
// cannot be reached and no newer version end the check quietly.
TEST(UpdateProgress, CheckWritesOnlyNewsIntoTheStatusLine) {
  TestLanguage language("124\tNot reached\n761\tNew version:\n763\tDone\n");
  const LangString texts = language.texts();
  UpdateProgressReport report(false);
  const Step over = [] {
    Step step;
    step.kind = Step::Kind::CheckOver;
    return step;
  }();
  EXPECT_EQ(report.apply(0, 0, texts), std::vector<Step>{over});
  EXPECT_EQ(report.apply(2, 0, texts), std::vector<Step>{over});
  EXPECT_TRUE(report.apply(5, 1040001, texts).empty());
  EXPECT_EQ(report.apply(1, 0, texts), (std::vector<Step>{line("New version: 1.04 / 0001")}));
}

// A newer version that was not installed is told for what it is, never as
// "up to date" nor as a server out of reach; the update the user asked for
// also gets a box.
TEST(UpdateProgress, ANewerVersionNotInstalledIsToldWhy) {
  TestLanguage language(
      "763\tNot downloaded\n766\tUp to date\n774\tNot the publisher's\n775\tCannot update itself\n"
      "776\tFolder not writable\n");
  const LangString texts = language.texts();
  struct Case {
    int64_t reason;
    int textId;
    const char* text;
  } cases[] = {{kInstallerNotDownloaded, 763, "Not downloaded"},
               {kInstallerNotThePublishers, 774, "Not the publisher's"},
               {kNoPublisherKey, 775, "Cannot update itself"},
               {kInstallFolderNotWritable, 776, "Folder not writable"}};
  for (const Case& c : cases) {
    UpdateProgressReport check(false);
    EXPECT_EQ(check.apply(kUpdateNotInstalled, c.reason, texts), std::vector<Step>{line(c.text)}) << c.reason;
    UpdateProgressReport download(true);
    download.apply(kUpdateDownloadEnded, 0, texts);
    EXPECT_EQ(download.apply(kUpdateNotInstalled, c.reason, texts), (std::vector<Step>{line(c.text), box(c.textId, 765)}))
        << c.reason;
  }
}

// "Update the program now" with no newer version says what the pages were:
// up to date only when a version was read, each failing answer as itself.
TEST(UpdateProgress, NoNewerVersionIsToldAsWhatThePagesWere) {
  TestLanguage language("763\tNot downloaded\n766\tUp to date\n777\tNot found\n778\tServer error\n"
                        "779\tNot an update page\n780\tBroke off\n");
  const LangString texts = language.texts();
  const struct {
    int64_t fault;
    int textId;
  } cases[] = {{kPageVersionRead, 766}, {kPageNotFound, 777}, {kPageServerError, 778}, {kPageWithoutVersion, 779},
               {kPageBrokeOff, 780}};
  for (const auto& c : cases) {
    UpdateProgressReport download(true);
    EXPECT_EQ(download.apply(kUpdateNotNewer, c.fault, texts), (std::vector<Step>{line(" "), box(c.textId, 765)}))
        << c.fault;
  }
}
