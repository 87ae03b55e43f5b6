// A new external source built in the real program and stopped by mouse:
// the wizard's Build button turns into its Stop while the build runs, a
// press on it stops the build, and nothing of the build is kept.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

// The wizard's Build button while a build runs (its Stop).
constexpr int kStopPicture = 486;
// Enough documents that the build cannot end by itself while the test
// looks on: each conversion takes a second at least.
constexpr int kDocuments = 200;

class ExtSourceDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    fs::create_directories(stick_);
    fs::create_directories(tools_);
    for (int i = 0; i < kDocuments; ++i) std::ofstream(stick_ + "/doc" + std::to_string(i) + ".pdf") << "%PDF-1.4\n";
    // A converter that notes each file it is given and takes its time: the
    // build is held in its fill for as long as the test needs.
    const std::string tool = tools_ + "/pdftotext";
    std::ofstream(tool) << "#!/bin/sh\necho \"$4\" >> '" << converted_ << "'\nsleep 1\necho text\n";
    ::chmod(tool.c_str(), 0755);
    const char* path = std::getenv("PATH");
    env_.set("PATH", tools_ + ":" + (path ? path : "/usr/bin:/bin"));
    std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B3C41\tvfat\n";
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
    // The local index covers an empty folder of its own: no conversion but
    // the wizard's is counted.
    fs::create_directories(dir_ + "/docs");
    writeLocalSource(dir_ + "/docs");
    putLocalIndex();
  }
  static std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The files the conversions were asked for so far.
  int conversions() const {
    const std::string text = contentOf(converted_);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  bool anyExternalIndex() const {
    for (const auto& entry : fs::directory_iterator(dataFolder()))
      if (entry.path().filename().string().starts_with("ext{")) return true;
    return false;
  }

  const std::string stick_ = dir_ + "/STICK";
  const std::string tools_ = dir_ + "/tools";
  const std::string converted_ = dir_ + "/converted.txt";
};

// Stop clicked while the build runs, the pointer moved off at once.
TEST_F(ExtSourceDesktopTest, TheBuildButtonsStopEndsTheBuildAndKeepsNothing) {
  startTrayHost();
  startProgram();
  const std::string listBefore = contentOf(dataFolder() + "/sourcelist.xml");

  // "New external source...": the fourth item from the bottom (counted
  // from the top, the keys would skip Open, which is off while the window
  // shows, and land on the CD/DVD wizard, whose Build looks the same).
  ASSERT_TRUE(chooseFromTrayMenu(pid(), {"Up", "Up", "Up", "Up", "Return"}));
  const auto wizard = waitForNewWindow(pid(), {*main_});
  ASSERT_TRUE(wizard) << "no wizard";
  // The stick is offered: the button shows Build (not the no-medium look).
  ASSERT_TRUE(clickPicture(*wizard, picture::BuildIndex)) << "no Build button";
  ASSERT_TRUE(testdesktop::waitFor([&] { return conversions() > 0; }, 60s)) << "the build did not reach the files";

  // The button shows its own picture with the pointer off it (over it, it
  // lights up).
  const auto pointerOff = [&] { view_.moveTo(wizard->rect.x + 5, wizard->rect.y + wizard->rect.height - 5); };
  pointerOff();
  ASSERT_TRUE(clickPicture(*wizard, kStopPicture)) << "no Stop button while the build runs";
  pointerOff();
  // The build has ended once the button shows Build again.
  EXPECT_FALSE(waitForPicture(*wizard, picture::BuildIndex).empty()) << "the build went on";
  EXPECT_LT(conversions(), kDocuments) << "the build ran to its end";
  EXPECT_FALSE(anyExternalIndex()) << "an index of the build was left";
  EXPECT_EQ(contentOf(dataFolder() + "/sourcelist.xml"), listBefore) << "a source was recorded";

  // The wizard ends by its close box, and the program goes on.
  ASSERT_TRUE(clickPicture(*wizard, picture::CloseBox));
  EXPECT_TRUE(waitUntilNotShown(pid(), wizard->id));
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "the program ended";
}

}  // namespace
