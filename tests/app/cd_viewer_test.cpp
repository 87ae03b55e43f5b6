// A disc prepared by the CD/DVD index wizard's build, copied elsewhere as a
// burnt disc would be, is searched by the real program started as the CD
// viewer on its "BVindex.bvt": a word typed into the viewer's search box
// finds the file that holds it, which the viewer then reads below the
// disc's root for its snippet.
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "sources/cd_index_build.h"
#include "tests/app/program_fixture.h"
#include "tests/app/x_windows.h"
// After gtest: the X headers define names that it uses.
#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The names of the files opened in one folder, as inotify reports them.
class OpenedFiles {
 public:
  explicit OpenedFiles(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenedFiles() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  const std::set<std::string>& names() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while (fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len) names_.insert(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names_;
  }

 private:
  int fd_;
  std::set<std::string> names_;
};

// Types lower-case letters into the window, which takes the keyboard focus
// first, as the user's click on it would give it.
void typeInto(Window window, const std::string& letters) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(200ms);  // the toolkit takes the focus change
  for (char letter : letters) {
    const char name[2] = {letter, 0};
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
}

class CdViewerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(windows_.isOpen()) << "no display";
  }
  XWindows windows_;
};

}  // namespace

TEST_F(CdViewerTest, TheViewerOnABurntCopyFindsAWordOfTheFolder) {
  const std::string staging = dir_ + "/staging";
  fs::create_directories(staging + "/letters");
  std::ofstream(staging + "/letters/found.txt") << "a note about brisvanecdword and more\n";
  std::ofstream(staging + "/other.txt") << "nothing to see here\n";
  const std::atomic<bool> stop{false};
  const IndexBuildResult built = buildCdIndex({staging, "Test disc", cdIndexFileTypes(std::nullopt), {}}, stop);
  ASSERT_TRUE(built.built()) << built.error;

  // The disc: the folder as burnt, somewhere else, with the staging folder
  // gone, so that only paths below the disc's root can be found.
  const std::string disc = dir_ + "/disc";
  fs::copy(staging, disc, fs::copy_options::recursive);
  fs::remove_all(staging);
  // The viewer keeps its settings in a private folder of the user: no
  // update check.
  const std::string settings = home_ + "/.local/share/brisvane/viewer";
  fs::create_directories(settings);
  std::ofstream(settings + "/UserPars.xml")
      << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
         "<Entry name=\"IsUpdatedAutomatically\" value=\"false\" default=\"true\"/>\n</Section>\n</Settings>\n";

  OpenedFiles opened(disc + "/letters");
  RunningProgram viewer({disc + "/BVindex.bvt"}, dir_);
  ASSERT_TRUE(viewer.started());
  Window main = 0;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const std::vector<Window> shown = windows_.mapped("Brisvane");
        main = shown.size() == 1 && windows_.width(shown[0]) >= 700 ? shown[0] : 0;
        return main != 0;
      },
      60s));
  typeInto(main, "brisvanecdword");
  EXPECT_TRUE(testsupport::waitUntil([&] { return opened.names().count("found.txt") != 0; }, 60s))
      << "the viewer did not find the word's file on the disc";
  EXPECT_FALSE(viewer.waitForEnd(0ms));
  // Nothing was written where the viewer was started, nor on the disc.
  for (const char* name : {"FixedPars.xml", "UserPars.xml", "sourcelist.xml", "FixedSel.xml", "ActiveFolders.xml"}) {
    EXPECT_FALSE(fs::exists(dir_ + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(disc + "/" + name)) << name;
  }
  EXPECT_TRUE(fs::exists(settings + "/FixedPars.xml"));
}
