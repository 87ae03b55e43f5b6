// Helpers of the window kit's tests: waiting on events with a deadline, and
// running a modal dialog while a script acts on it.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/window.h>

// How long a test waits at most for a state that the desktop, a worker or
// another process brings about: far longer than any of them takes on a
// machine whose cores are all busy, so that reaching it fails the test
// rather than hangs it.
inline constexpr int kStateBoundMs = 60000;

// Dispatches events until `done` holds or `timeoutMs` passed; whether it
// holds.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = kStateBoundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
      loop->DispatchTimeout(20);
      wxTheApp->ProcessPendingEvents();
    }
  }
  return true;
}

// The top-level windows still there, for a failure message: the type and
// title of each, whether it is shown and whether it waits to be deleted.
inline std::string topLevelWindowsLeft() {
  std::string left;
  for (const wxWindow* window : wxTopLevelWindows) {
    left += std::string(typeid(*window).name()) + " \"" + window->GetLabel().utf8_string() + "\"" +
            (window->IsShown() ? " shown" : " hidden") + (window->IsBeingDeleted() ? " being deleted" : "") +
            (wxPendingDelete.Member(const_cast<wxWindow*>(window)) ? " pending delete" : "") + "; ";
  }
  return left;
}

// Waits until the toolkit has handled every event that the simulated input
// sent so far made (wxUIActionSimulator has the X server take each key or
// button before it returns): a mark then written to a window of the test's
// own comes back as an event behind those, and the toolkit handles its
// events in order. What a handler starts on a later turn, or what the window
// manager does about it, is not waited for. Whether the mark came back.
inline bool inputHandled() {
  static GtkWidget* marker = nullptr;
  static GdkAtom mark = GDK_NONE;
  static unsigned long sent = 0, returned = 0;
  if (!marker) {
    marker = gtk_invisible_new();
    gtk_widget_realize(marker);
    GdkWindow* window = gtk_widget_get_window(marker);
    gdk_window_set_events(window, static_cast<GdkEventMask>(gdk_window_get_events(window) | GDK_PROPERTY_CHANGE_MASK));
    mark = gdk_atom_intern_static_string("BRISVANE_TEST_INPUT_MARK");
    g_signal_connect(marker, "property-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventProperty* event, gpointer) -> gboolean {
                       if (event->atom == mark) ++returned;
                       return TRUE;
                     }),
                     nullptr);
  }
  const unsigned long mine = ++sent;
  const long value = static_cast<long>(mine);
  gdk_property_change(gtk_widget_get_window(marker), mark, gdk_atom_intern_static_string("INTEGER"), 32,
                      GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(&value), 1);
  gdk_display_flush(gdk_display_get_default());
  return pumpUntil([mine] { return returned >= mine; });
}

// Dispatches the events of the input sent so far and what is pending now (a
// window shown gets painted and placed).
inline void settle(int rounds = 20) {
  inputHandled();
  for (int i = 0; i < rounds; ++i) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(5);
    wxTheApp->ProcessPendingEvents();
  }
}

// The centre of a window on the screen.
inline wxPoint screenCentre(const wxWindow& window) {
  const wxRect r = window.GetScreenRect();
  return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// Moves the pointer to `at`, waiting until the desktop has it there.
inline void movePointer(wxUIActionSimulator& input, wxPoint at) {
  input.MouseMove(at);
  pumpUntil([&] { return wxGetMousePosition() == at; });
  settle(5);
}

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

// Whether the X server has mapped the top-level window: shown by the
// toolkit is not yet on the screen, and on a busy machine the map can come
// late, so that a click meant for the window lands on the one under it.
inline bool mappedOnScreen(const wxWindow& top) {
  GtkWidget* widget = static_cast<GtkWidget*>(top.GetHandle());
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN);
}

// Runs `action` once on the first top-level window of type T that is shown
// and on the screen, from a timer, so it also runs inside a modal loop that
// another call started.
template <class T>
class WhenShown : public wxTimer {
 public:
  explicit WhenShown(std::function<void(T&)> action) : action_(std::move(action)) { Start(30); }
  bool done() const { return done_; }
  void Notify() override {
    if (done_) return;
    for (wxWindow* top : wxTopLevelWindows) {
      auto* window = dynamic_cast<T*>(top);
      if (!window || !window->IsShown() || !mappedOnScreen(*window)) continue;
      done_ = true;
      Stop();
      settle();
      action_(*window);
      return;
    }
  }

 private:
  std::function<void(T&)> action_;
  bool done_ = false;
};

// Presses keys in the popup menus that `owner` opens: each group once a menu
// (or a submenu) has opened, when it holds the keyboard; never before, so
// that no key goes to the window underneath and the menu waits for ever.
// `beforeKeys`, when given, runs first with the number of the menu (from 0),
// such as to photograph it. A menu still open after the bound of a test's
// wait is closed, so the test fails rather than hangs.
class MenuKeys {
 public:
  MenuKeys(wxWindow& owner, std::vector<std::vector<int>> groups, std::function<void(int)> beforeKeys = {})
      : owner_(owner), groups_(std::move(groups)), beforeKeys_(std::move(beforeKeys)) {
    owner_.Bind(wxEVT_MENU_OPEN, &MenuKeys::onOpen, this);
    guard_.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      wxUIActionSimulator input;
      for (int i = 0; i < 3; ++i) input.Char(WXK_ESCAPE);
    });
    guard_.StartOnce(kStateBoundMs);
  }
  ~MenuKeys() { owner_.Unbind(wxEVT_MENU_OPEN, &MenuKeys::onOpen, this); }
  MenuKeys(const MenuKeys&) = delete;
  MenuKeys& operator=(const MenuKeys&) = delete;
  // How many menus have opened.
  int opened() const { return opened_; }

 private:
  void onOpen(wxMenuEvent& event) {
    event.Skip();
    const int menu = opened_++;
    if (static_cast<std::size_t>(menu) >= groups_.size()) return;
    owner_.CallAfter([menu, keys = groups_[static_cast<std::size_t>(menu)], before = beforeKeys_] {
      if (before) before(menu);
      wxUIActionSimulator input;
      for (int key : keys) input.Char(key);
    });
  }

  wxWindow& owner_;
  std::vector<std::vector<int>> groups_;
  std::function<void(int)> beforeKeys_;
  int opened_ = 0;
  wxTimer guard_;
};

// Photographs the whole screen into a PNG file; whether that worked.
// `import` reads what each window shows: on Xvfb, `xwd -root` gives black
// where a window overlaps another one (a box over the main window), although
// the screen itself shows the box painted.
inline bool photographScreen(const std::string& file) {
  const std::string command = "import -display \"$DISPLAY\" -window root \"" + file + "\"";
  return std::system(command.c_str()) == 0;
}
