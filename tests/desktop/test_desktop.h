// A desktop for window tests on the test's own X display (scripts/
// with_display.sh gives each test one): a small window manager (openbox)
// and, when a test asks, a stand-alone tray host (trayer), both from
// Debian's archive, started for the test and ended with it. Every start
// waits until the desktop has taken the program up (the window manager
// owns the screen, the tray host owns the tray selection) within a
// generous bound, and fails rather than hangs; nothing waits a fixed time.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testdesktop {

using namespace std::chrono_literals;

// How long a desktop program may take to come up on a machine whose cores
// are all busy.
inline constexpr std::chrono::seconds kStartBound{60};

// Asks `condition` again until it holds or `bound` has passed.
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A program of the desktop, its output in `log`; ended with the object.
class DesktopProcess {
 public:
  DesktopProcess(std::vector<std::string> words, const std::string& log) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), ::environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DesktopProcess() { end(); }
  DesktopProcess(const DesktopProcess&) = delete;
  DesktopProcess& operator=(const DesktopProcess&) = delete;

  bool isRunning() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
    return pid_ > 0;
  }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!waitFor([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10s)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

class TestDesktop {
 public:
  // The programs' output goes into files of `logFolder`.
  explicit TestDesktop(std::string logFolder)
      : logFolder_(std::move(logFolder)), display_(XOpenDisplay(nullptr)) {}
  ~TestDesktop() {
    trayHost_.reset();
    windowManager_.reset();
    if (display_) XCloseDisplay(display_);
  }
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // Starts openbox; true once it manages the screen.
  bool startWindowManager(std::string* why) {
    if (!display_) return fail(why, "no display");
    windowManager_ = std::make_unique<DesktopProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"}, logFolder_ + "/openbox.log");
    if (waitFor([&] { return !windowManager_->isRunning() || managesScreen(); }, kStartBound) &&
        windowManager_->isRunning())
      return true;
    return fail(why, "openbox did not take the screen (see " + logFolder_ + "/openbox.log)");
  }
  // Starts trayer at the bottom right; true once it owns the tray.
  bool startTrayHost(std::string* why) {
    if (!display_) return fail(why, "no display");
    trayHost_ = std::make_unique<DesktopProcess>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                 "--height", "32", "--SetDockType", "true"},
        logFolder_ + "/trayer.log");
    if (waitFor([&] { return !trayHost_->isRunning() || hasTray(); }, kStartBound) && trayHost_->isRunning())
      return true;
    return fail(why, "trayer did not take the tray (see " + logFolder_ + "/trayer.log)");
  }
  bool hasTray() {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
    return XGetSelectionOwner(display_, XInternAtom(display_, name.c_str(), False)) != None;
  }

 private:
  static bool fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
  }
  // The window manager names a live window of its own on the root window.
  bool managesScreen() {
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    Window own = windowProperty(DefaultRootWindow(display_), check);
    return own != None && windowProperty(own, check) == own;
  }
  Window windowProperty(Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = None;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
      value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return value;
  }

  std::string logFolder_;
  Display* display_;
  std::unique_ptr<DesktopProcess> windowManager_;
  std::unique_ptr<DesktopProcess> trayHost_;
};

}  // namespace testdesktop
