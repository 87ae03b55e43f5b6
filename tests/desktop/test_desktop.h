// A desktop for window tests on the test's own X display (scripts/
// with_display.sh gives each test one): a small window manager (openbox)
// and, when a test asks, a stand-alone tray host (trayer), both from
// Debian's archive, started for the test and ended with it. Every start
// waits until the desktop has taken the program up (the window manager
// owns the screen, the tray host owns the tray selection) within a
// generous bound, and fails rather than hangs; nothing waits a fixed time.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  // Reserves the screen's right and bottom edges as a desktop panel does
  // (a dock window with a strut, shown along the bottom): the work area
  // becomes the screen less those edges. True once the window manager
  // gives that work area.
  bool reserveEdges(int right, int bottom, std::string* why) {
    if (!display_) return fail(why, "no display");
    const int screen = DefaultScreen(display_);
    const int width = DisplayWidth(display_, screen), height = DisplayHeight(display_, screen);
    const Window root = RootWindow(display_, screen);
    panel_ = XCreateSimpleWindow(display_, root, 0, height - bottom, static_cast<unsigned>(width),
                                 static_cast<unsigned>(std::max(1, bottom)), 0, 0, 0x303030);
    const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, panel_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[4] = {0, right, 0, bottom};
    XChangeProperty(display_, panel_, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    // Where it asked to be: the window manager keeps a place the program gave.
    XSizeHints place{};
    place.flags = USPosition | USSize;
    place.x = 0, place.y = height - bottom, place.width = width, place.height = std::max(1, bottom);
    XSetWMNormalHints(display_, panel_, &place);
    const long wanted[4] = {0, 0, width - right, height - bottom};
    // A window manager that has just taken the screen may still be
    // starting and miss the panel: it is shown again until its edges are
    // taken, as a panel restarted by the user would be.
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (std::chrono::steady_clock::now() < deadline) {
      XMapWindow(display_, panel_);
      XFlush(display_);
      if (waitFor([&] { return workAreaIs(root, wanted); }, 2s)) return true;
      XUnmapWindow(display_, panel_);
      XFlush(display_);
    }
    return fail(why, "the window manager did not give the panel its edges");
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
  // The root window's _NET_WORKAREA (of the first desktop) is `wanted`.
  bool workAreaIs(Window root, const long (&wanted)[4]) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool same = false;
    if (XGetWindowProperty(display_, root, XInternAtom(display_, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 4 && format == 32) {
      const auto* area = reinterpret_cast<const long*>(data);
      same = std::equal(area, area + 4, wanted);
    }
    if (data) XFree(data);
    return same;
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
  Window panel_ = None;
};

}  // namespace testdesktop
