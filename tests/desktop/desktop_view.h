// What a user of the test's desktop sees and does: the windows of a
// program as the desktop shows them (managed, iconified, withdrawn, docked
// in the tray, a popup menu), the pictures on the screen (a skinned control
// is found by its picture, as the user finds it), and the user's pointer
// and keys through the XTest extension (never posted events).
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testdesktop {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
  bool operator==(const ScreenRect&) const = default;
};

// A top-level window (or a tray icon) as the desktop shows it.
struct ShownWindow {
  Window id = None;
  std::string name;
  ScreenRect rect;           // on the screen
  bool viewable = false;     // mapped and on the screen
  long state = -1;           // WM_STATE: 1 normal, 3 iconic, 0 withdrawn; -1 never managed
  bool embedded = false;     // docked in a tray (XEmbed)
  bool popupMenu = false;    // an open popup menu
};

// A picture of the skin: its opaque pixels are what the screen must show.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool ok() const { return width > 0 && rgba.size() == static_cast<std::size_t>(width * height * 4); }
};

// The window's title (WM_NAME); empty when it has none.
inline std::string windowName(Display* display, Window window) {
  XTextProperty property{};
  std::string name;
  if (XGetWMName(display, window, &property) && property.value) {
    name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
  }
  return name;
}

// A PNG file's pixels (through ImageMagick's convert); empty when it does
// not load.
inline Picture loadPicture(const std::string& png) {
  Picture picture;
  std::ifstream file(png, std::ios::binary);
  unsigned char header[24] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return picture;
  const auto big = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  const int width = big(16), height = big(20);
  const std::string command = "convert \"" + png + "\" -depth 8 rgba:-";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return picture;
  picture.rgba.resize(static_cast<std::size_t>(width * height * 4));
  const std::size_t got = std::fread(picture.rgba.data(), 1, picture.rgba.size(), pipe);
  ::pclose(pipe);
  if (got == picture.rgba.size()) {
    picture.width = width;
    picture.height = height;
  }
  return picture;
}

class DesktopView {
 public:
  DesktopView() : display_(XOpenDisplay(nullptr)) {}
  ~DesktopView() {
    if (display_) XCloseDisplay(display_);
  }
  DesktopView(const DesktopView&) = delete;
  DesktopView& operator=(const DesktopView&) = delete;
  bool isOpen() const { return display_ != nullptr; }

  // Every window of the process `pid` (by its _NET_WM_PID), managed or not,
  // and of the processes it started: the program shows its file and folder
  // choosers from a child.
  std::vector<ShownWindow> windowsOf(pid_t pid) {
    std::vector<ShownWindow> found;
    const std::vector<long> processes = processTree(pid);
    withErrorsIgnored([&] { walk(DefaultRootWindow(display_), processes, found); });
    return found;
  }
  // Its top-level windows that show (not its tray icon, not a menu).
  std::vector<ShownWindow> shownWindowsOf(pid_t pid) {
    std::vector<ShownWindow> shown;
    for (const ShownWindow& window : windowsOf(pid))
      if (window.viewable && !window.embedded && !window.popupMenu && window.state == 1) shown.push_back(window);
    return shown;
  }
  // Its window `id` as it is now; nothing once the window has gone.
  std::optional<ShownWindow> window(pid_t pid, Window id) {
    for (const ShownWindow& window : windowsOf(pid))
      if (window.id == id) return window;
    return std::nullopt;
  }
  // Its icon docked in the tray.
  std::optional<ShownWindow> dockedIcon(pid_t pid) {
    for (const ShownWindow& window : windowsOf(pid))
      if (window.embedded && window.viewable && window.rect.width > 1) return window;
    return std::nullopt;
  }
  // The popup menu that is open on the screen (menus carry no process id).
  std::optional<ShownWindow> openMenu() {
    std::vector<ShownWindow> all;
    withErrorsIgnored([&] { walk(DefaultRootWindow(display_), {}, all); });
    for (const ShownWindow& window : all)
      if (window.popupMenu && window.viewable) return window;
    return std::nullopt;
  }

  // Where `picture` shows inside `within`, top to bottom, left to right.
  std::vector<ScreenRect> findPicture(const Picture& picture, const ScreenRect& within) {
    std::vector<ScreenRect> found;
    if (!picture.ok()) return found;
    const ScreenRect area = clipToScreen(within);
    if (area.width < picture.width || area.height < picture.height) return found;
    XImage* image = nullptr;
    withErrorsIgnored([&] {
      image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                        static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    });
    if (!image) return found;
    // The opaque pixels inside the picture carry it: its rim blends with
    // what lies under the control, and a raised or sunken button draws its
    // edges over it.
    struct Pixel {
      int x, y;
      int r, g, b;
    };
    std::vector<Pixel> opaque;
    constexpr int kRim = 2;
    for (int y = kRim; y < picture.height - kRim; ++y)
      for (int x = kRim; x < picture.width - kRim; ++x) {
        const std::uint8_t* p = &picture.rgba[static_cast<std::size_t>((y * picture.width + x) * 4)];
        if (p[3] == 255) opaque.push_back({x, y, p[0], p[1], p[2]});
      }
    const auto matchesAt = [&](int left, int top) {
      for (const Pixel& pixel : opaque) {
        const unsigned long value = XGetPixel(image, left + pixel.x, top + pixel.y);
        const int r = static_cast<int>(value >> 16 & 0xFF), g = static_cast<int>(value >> 8 & 0xFF),
                  b = static_cast<int>(value & 0xFF);
        if (std::abs(r - pixel.r) > 24 || std::abs(g - pixel.g) > 24 || std::abs(b - pixel.b) > 24) return false;
      }
      return !opaque.empty();
    };
    for (int top = 0; top + picture.height <= area.height; ++top)
      for (int left = 0; left + picture.width <= area.width; ++left)
        if (matchesAt(left, top)) found.push_back({area.x + left, area.y + top, picture.width, picture.height});
    XDestroyImage(image);
    return found;
  }

  // A tooltip that shows on the screen, anyone's.
  std::optional<ScreenRect> shownTooltip() { return shownWindowOfType("_NET_WM_WINDOW_TYPE_TOOLTIP"); }
  // A notification window that shows on the screen (a balloon a program
  // draws itself), anyone's.
  std::optional<ScreenRect> shownNotification() { return shownWindowOfType("_NET_WM_WINDOW_TYPE_NOTIFICATION"); }

  // How many pixels inside `within` show the colour (r, g, b), each channel
  // within `tolerance`.
  int countPixels(const ScreenRect& within, int r, int g, int b, int tolerance) {
    const ScreenRect area = clipToScreen(within);
    if (area.width <= 0 || area.height <= 0) return 0;
    XImage* image = nullptr;
    withErrorsIgnored([&] {
      image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                        static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    });
    if (!image) return 0;
    int count = 0;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const unsigned long value = XGetPixel(image, x, y);
        count += std::abs(static_cast<int>(value >> 16 & 0xFF) - r) <= tolerance &&
                 std::abs(static_cast<int>(value >> 8 & 0xFF) - g) <= tolerance &&
                 std::abs(static_cast<int>(value & 0xFF) - b) <= tolerance;
      }
    XDestroyImage(image);
    return count;
  }
  // The whole screen.
  ScreenRect screen() {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
  }

  // The keyboard's focus is in the window `id` (or a window inside it).
  bool hasFocus(Window id) {
    bool inside = false;
    withErrorsIgnored([&] {
      Window focus = None;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      while (focus != None && focus != PointerRoot && !inside) {
        inside = focus == id;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, focus, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        focus = parent == root ? None : parent;
      }
    });
    return inside;
  }

  // The user's pointer and keys.
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
  }
  void click(int x, int y, unsigned button = 1) {
    moveTo(x, y);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
  }
  void click(const ScreenRect& rect, unsigned button = 1) { click(rect.centreX(), rect.centreY(), button); }
  // A click as a hand makes it: the button stays down a moment before it
  // is let go (the server lets it go; nothing here waits on the program).
  void heldClick(const ScreenRect& rect, unsigned button = 1) {
    constexpr unsigned long kHeldMs = 200;
    moveTo(rect.centreX(), rect.centreY());
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, kHeldMs);
    XSync(display_, False);
  }
  // A key by its X name ("Return", "Down", "a", "slash"), shifted when the
  // keyboard has it on its shifted level.
  void pressKey(const std::string& name) {
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) return;
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XSync(display_, False);
  }
  // A key pressed while `modifier` ("Shift_L", "Alt_L", "Control_L") is
  // held: Shift+Tab, Shift+F10.
  void pressKeyWith(const std::string& modifier, const std::string& name) {
    const KeyCode held = XKeysymToKeycode(display_, XStringToKeysym(modifier.c_str()));
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
    if (held == 0 || code == 0) return;
    XTestFakeKeyEvent(display_, held, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XTestFakeKeyEvent(display_, held, False, CurrentTime);
    XSync(display_, False);
  }
  // A drag with `button` held from one place to another, at a hand's
  // pace, while `modifier` is held when one is named (the window
  // manager's Alt+right-button drag resizes).
  void drag(int fromX, int fromY, int toX, int toY, unsigned button = 1, const std::string& modifier = {}) {
    const KeyCode held = modifier.empty() ? 0 : XKeysymToKeycode(display_, XStringToKeysym(modifier.c_str()));
    moveTo(fromX, fromY);
    if (held) XTestFakeKeyEvent(display_, held, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
    constexpr int kSteps = 24;
    constexpr unsigned long kStepMs = 15;
    // A hand rests a moment on the press before it moves (the window
    // manager's click-to-focus grab holds the pointer at a press).
    constexpr unsigned long kRestMs = 150;
    for (int step = 1; step <= kSteps; ++step)
      XTestFakeMotionEvent(display_, DefaultScreen(display_), fromX + (toX - fromX) * step / kSteps,
                           fromY + (toY - fromY) * step / kSteps, step == 1 ? kRestMs : kStepMs);
    XTestFakeButtonEvent(display_, button, False, kStepMs);
    if (held) XTestFakeKeyEvent(display_, held, False, CurrentTime);
    XSync(display_, False);
  }
  // The pixels inside `within` as they show now (empty when off the screen).
  std::vector<std::uint32_t> pixels(const ScreenRect& within) {
    std::vector<std::uint32_t> values;
    const ScreenRect area = clipToScreen(within);
    if (area.width <= 0 || area.height <= 0) return values;
    XImage* image = nullptr;
    withErrorsIgnored([&] {
      image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                        static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    });
    if (!image) return values;
    values.reserve(static_cast<std::size_t>(area.width * area.height));
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) values.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return values;
  }

  // Types printable ASCII text.
  void type(const std::string& text) {
    for (char c : text) {
      const std::string name = c == '/' ? "slash" : c == '.' ? "period" : c == '_' ? "underscore"
                               : c == '-' ? "minus" : c == ' ' ? "space" : std::string(1, c);
      pressKey(name);
    }
  }
  // Asks the window manager to show the window and give it the focus, as a
  // taskbar button does (an iconified window comes back).
  void activate(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display_, False);
  }

 private:
  template <class Work>
  void withErrorsIgnored(Work work) {
    // A window may go between two questions: such errors are no failure.
    XSync(display_, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    work();
    XSync(display_, False);
    XSetErrorHandler(previous);
  }
  // A top-level window of the window type `type` that shows, anyone's.
  std::optional<ScreenRect> shownWindowOfType(const char* type) {
    std::optional<ScreenRect> found;
    withErrorsIgnored([&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return;
      const Atom wanted = XInternAtom(display_, type, False);
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (static_cast<Atom>(cardinal(children[i], "_NET_WM_WINDOW_TYPE", 0)) != wanted) continue;
        found = ScreenRect{attributes.x, attributes.y, attributes.width, attributes.height};
      }
      if (children) XFree(children);
    });
    return found;
  }
  ScreenRect clipToScreen(const ScreenRect& rect) {
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    const int left = std::max(0, rect.x), top = std::max(0, rect.y);
    const int right = std::min(screenWidth, rect.x + rect.width), bottom = std::min(screenHeight, rect.y + rect.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
  long cardinal(Window window, const char* name, long none = -1) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = none;
    const Atom property = XInternAtom(display_, name, False);
    if (XGetWindowProperty(display_, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count >= 1 && format == 32)
      value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return value;
  }
  bool hasProperty(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
  }
  // Collects the windows of `pid` (0: the popup menus of anyone).
  // `pid` and the processes it started, theirs, and so on; nothing for 0.
  static std::vector<long> processTree(pid_t pid) {
    std::vector<long> tree;
    if (pid != 0) tree.push_back(pid);
    for (std::size_t at = 0; at < tree.size(); ++at) {
      std::error_code gone;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(tree[at]) + "/task", gone)) {
        std::ifstream list(task.path() / "children");
        for (long child = 0; list >> child;) tree.push_back(child);
      }
    }
    return tree;
  }
  void walk(Window window, const std::vector<long>& pids, std::vector<ShownWindow>& found) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
    const std::vector<Window> below(children, children + count);
    if (children) XFree(children);
    for (Window child : below) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_, child, &attributes)) continue;
      const bool menu = attributes.override_redirect && isPopupMenu(child);
      const bool ours = !pids.empty() && std::find(pids.begin(), pids.end(), cardinal(child, "_NET_WM_PID")) != pids.end();
      if (ours || (pids.empty() && menu)) {
        ShownWindow shown;
        shown.id = child;
        shown.name = windowName(display_, child);
        int x = 0, y = 0;
        Window ignored = 0;
        XTranslateCoordinates(display_, child, DefaultRootWindow(display_), 0, 0, &x, &y, &ignored);
        shown.rect = {x, y, attributes.width, attributes.height};
        shown.viewable = attributes.map_state == IsViewable;
        shown.state = cardinal(child, "WM_STATE");
        shown.embedded = hasProperty(child, "_XEMBED_INFO");
        shown.popupMenu = menu;
        found.push_back(shown);
      }
      walk(child, pids, found);
    }
  }
  bool isPopupMenu(Window window) {
    const long type = cardinal(window, "_NET_WM_WINDOW_TYPE", 0);
    return type != 0 && (static_cast<Atom>(type) == XInternAtom(display_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False) ||
                         static_cast<Atom>(type) == XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False));
  }

  Display* display_;
};

}  // namespace testdesktop
