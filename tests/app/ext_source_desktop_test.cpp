// A new external source built in the real program and stopped by mouse:
// the wizard's Build button turns into its Stop while the build runs, a
// press on it stops the build, and nothing of the build is kept.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/desktop_fixture.h"
#include "tests/real_volumes.h"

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
  // Opens "New external source..." from the tray menu, the fourth item
  // from the bottom (counted from the top, the keys would skip Open, which
  // is off while the window shows, and land on the CD/DVD wizard, whose
  // Build looks the same), presses Build and waits until the build has
  // reached the files. The wizard's window; nothing after a failure.
  std::optional<ShownWindow> startBuildInTheWizard() {
    const auto failed = [](const char* why) {
      ADD_FAILURE() << why;
      return std::optional<ShownWindow>();
    };
    if (!chooseFromTrayMenu(pid(), {"Up", "Up", "Up", "Up", "Return"})) return failed("the tray menu took no keys");
    const auto wizard = waitForNewWindow(pid(), {*main_});
    if (!wizard) return failed("no wizard");
    // The stick is offered: the button shows Build (not the no-medium look).
    if (!clickPicture(*wizard, picture::BuildIndex)) return failed("no Build button");
    if (!testdesktop::waitFor([&] { return conversions() > 0; }, 60s))
      return failed("the build did not reach the files");
    return wizard;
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
  const auto wizard = startBuildInTheWizard();
  ASSERT_TRUE(wizard);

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

// The same wizard with a real stick: exFAT through exfat-fuse on a loop
// device marked removable, as a desktop mounts a USB stick, found through
// the system's mount table.
class RealStickDesktopTest : public ExtSourceDesktopTest {
 protected:
  void SetUp() override {
    ExtSourceDesktopTest::SetUp();
    leaveLeaksUncheckedAtTheEnd();
    env_.set("BRISVANE_VOLUMES", std::nullopt);
    if (!realStick_.whyNot().empty()) GTEST_SKIP() << realStick_.whyNot();
    const std::string why = realStick_.mount(mountPoint_);
    if (!why.empty()) GTEST_SKIP() << why;
    for (int i = 0; i < kDocuments; ++i) std::ofstream(mountPoint_ + "/doc" + std::to_string(i) + ".pdf") << "%PDF-1.4\n";
  }

  const std::string mountPoint_ = dir_ + "/media/ann/MYSTICK";
  realvolumes::ExfatStick realStick_{dir_, "MYSTICK"};
};

// Pulled out while its files are listed: the build fails, a box says so,
// and nothing of it is kept.
TEST_F(RealStickDesktopTest, AStickPulledWhileItsFilesAreListedKeepsNothing) {
  startTrayHost();
  startProgram();
  const std::string listBefore = contentOf(dataFolder() + "/sourcelist.xml");
  const auto wizard = startBuildInTheWizard();
  ASSERT_TRUE(wizard);

  realStick_.pull();
  const auto box = waitForNewWindow(pid(), {*main_, *wizard});
  ASSERT_TRUE(box) << "no box says that the index could not be built";
  EXPECT_LT(conversions(), kDocuments) << "the build ran to its end";
  ASSERT_TRUE(clickPicture(*box, picture::BoxOk));
  EXPECT_TRUE(waitUntilNotShown(pid(), box->id));
  EXPECT_FALSE(anyExternalIndex()) << "an index of the build was left";
  EXPECT_EQ(contentOf(dataFolder() + "/sourcelist.xml"), listBefore) << "a source was recorded";
  EXPECT_FALSE(program_->waitForEnd(0ms)) << "the program ended";
}

// The stick stops answering while its files are indexed (its driver stopped
// with SIGSTOP): "-stop" still ends the program, the build given up, and
// nothing of the build is kept.
TEST_F(RealStickDesktopTest, StopEndsTheProgramWhileTheStickHangsInTheBuild) {
  startTrayHost();
  startProgram();
  const std::string listBefore = contentOf(dataFolder() + "/sourcelist.xml");
  const auto wizard = startBuildInTheWizard();
  ASSERT_TRUE(wizard);
  realvolumes::DriverResumer resumer;
  resumer.stop(realStick_.driverPid());
  ASSERT_TRUE(testdesktop::waitFor([&] { return realvolumes::isStopped(realStick_.driverPid()); }, 60s));

  const auto asked = std::chrono::steady_clock::now();
  RunningProgram stop({"-stop"}, dir_);
  ASSERT_TRUE(stop.started());
  EXPECT_TRUE(testdesktop::waitFor([&] { return programHasEnded(); }, 60s)) << "-stop did not end the program";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopGracePeriod / 2) << "the program waited for the stick";
  EXPECT_TRUE(realvolumes::isStopped(realStick_.driverPid()));
  EXPECT_FALSE(anyExternalIndex()) << "files of the build were left";
  EXPECT_EQ(contentOf(dataFolder() + "/sourcelist.xml"), listBefore) << "a source was recorded";
  resumer.resume();
  EXPECT_TRUE(program_->waitForEnd(60s)) << "the program did not end once the stick answered";
  EXPECT_TRUE(stop.waitForEnd(3 * kStopGracePeriod));
}

}  // namespace
