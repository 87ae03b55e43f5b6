// The top-level windows of the test's X display, as a user sees them: which
// are mapped under a name, which lies on top, and lowering one. The tests
// wait for a state by asking again until a deadline, never by sleeping a
// fixed time.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "tests/desktop/desktop_view.h"

namespace {

class XWindows {
 public:
  XWindows() : display_(XOpenDisplay(nullptr)) {
    // A window may go between two questions: such errors are no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XWindows() {
    if (display_) XCloseDisplay(display_);
  }
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;
  bool isOpen() const { return display_ != nullptr; }

  // The mapped top-level windows named `name`, lowest first.
  std::vector<Window> mapped(const std::string& name) {
    std::vector<Window> found;
    for (Window window : stack())
      if (isViewable(window) && testdesktop::windowName(display_, window) == name) found.push_back(window);
    return found;
  }
  // The window lies above every other mapped top-level window.
  bool isTopmost(Window window) {
    const std::vector<Window> windows = stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if (isViewable(*it)) return *it == window;
    return false;
  }
  // The window's width on the screen; 0 when it is gone.
  int width(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) ? attributes.width : 0;
  }
  // Asks the window to close, as a window manager's close button does.
  void requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }
  // Maps a plain top-level window of the test's own, so that a lowered
  // window has one above it; it goes with this object.
  void openCover() {
    const Window cover = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 200, 0, 0, 0);
    XMapWindow(display_, cover);
    XSync(display_, False);
  }
  void lower(Window window) {
    XLowerWindow(display_, window);
    XSync(display_, False);
  }
 private:
  std::vector<Window> stack() {
    XSync(display_, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      windows.assign(children, children + count);
      if (children) XFree(children);
    }
    return windows;
  }
  bool isViewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }

  Display* display_;
};

}  // namespace
