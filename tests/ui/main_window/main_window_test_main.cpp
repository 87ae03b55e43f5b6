// The window tests (the main window's and the source dialogs') run inside a
// wxApp with the window kit installed: skin and language modules from the
// sources, the program's messages registered, a message pump for the
// windows' waits.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <glib.h>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "kit/chooser_child.h"
#include "kit/window_kit.h"
#include "ui/thumbnail_child.h"
#include "wlib/langstring.h"
#ifdef BRISVANE_OWN_MOUNT_TABLE
#include "tests/real_volumes.h"
#endif

// GTK, GLib and fontconfig keep caches for the life of the process; they are
// not ours to free. A worker given up on a medium that stopped answering
// (the close does not wait for it) ends only with the process, holding what
// the C library formatted for it with vasprintf (GLib's strings are made
// so); LeakSanitizer cannot unwind the C library's own frames, so such a
// leak's stack ends at __vasprintf_internal and names no library: exactly
// that frame is suppressed. The program itself formats nothing with it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
         "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libdbus\nleak:libatk\n"
         "leak:libharfbuzz\nleak:libgdk_pixbuf\nleak:libEGL\nleak:libGLX\nleak:libepoxy\nleak:libatspi\n"
         "leak:__vasprintf_internal\n";
}

namespace {

class MainWindowTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The window's waits dispatch the toolkit's events, and the calls workers
// queued for the main thread, as the program's pump does (one wxApp::Yield).
// Pending() sees only the display's events (it takes the toolkit's idle
// source away to tell): a call queued while no display event waits would
// otherwise stay queued through a whole wait.
class TestPump : public MessagePump {
 public:
  bool hasPendingMessages() override { return wxTheApp->Pending() || wxTheApp->HasPendingEvents(); }
  bool pumpMessage() override {
    if (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    return true;
  }
  void postQuit(int) override {}
};

#ifdef BRISVANE_PRIVATE_DESKTOP_FOLDERS
// GIO reads the desktop's folders once, when the toolkit starts. These tests
// start applications and use the trash, so the process gets folders of its
// own before that: applications, default choices and trash in a scratch
// folder, the system's file types but none of its applications.
class PrivateDesktopFolders {
 public:
  PrivateDesktopFolders() {
    char pattern[] = "/tmp/bvdesktopXXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/data/applications");
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/system");
    std::filesystem::create_directories(root_ + "/home");
    std::error_code ignored;
    std::filesystem::create_directory_symlink("/usr/share/mime", root_ + "/system/mime", ignored);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/system").c_str(), 1);
    setenv("BRISVANE_TEST_DESKTOP_FOLDERS", root_.c_str(), 1);
    // The trash looks at the home GLib found first; a test's own home goes
    // with the test, so GLib's stays here for the whole run.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", (root_ + "/home").c_str(), 1);
    g_get_home_dir();
    if (home.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", home.c_str(), 1);
    }
    // GLib keeps the folders it first finds for the whole process; the tests
    // set other homes later, for the program's own files.
    g_get_user_data_dir();
    g_get_user_config_dir();
    g_get_system_data_dirs();
  }
  ~PrivateDesktopFolders() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  // The thumbnails are decoded in children of this program, as in the program's own.
  if (argc >= 2 && std::string(argv[1]) == "-thumbnail") return runThumbnailChild({argv + 2, argv + argc});
  if (argc >= 2 && std::string(argv[1]) == "-chooser") return runChooserChild();
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

#ifdef BRISVANE_OWN_MOUNT_TABLE
  // Before any thread starts: the sticks the tests mount are this process's
  // alone (where it may mount; else those tests skip, saying why).
  (void)realvolumes::ownMountTable();
#endif
#ifdef BRISVANE_PRIVATE_DESKTOP_FOLDERS
  PrivateDesktopFolders desktopFolders;
#endif
  wxApp::SetInstance(new MainWindowTestApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    TestPump pump;
    setMainThread();
    installMessagePump(&pump);
    registerProgramMessages();
    installWindowKit(BRISVANE_SKIN_DIR);
    // The tests answer the toolkit's choosers as a user does, in this
    // process.
    runChoosersInThisProcess(true);
    status = RUN_ALL_TESTS();
    removeWindowKit();
    installMessagePump(nullptr);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
