// Resizing a caption-less window by its edges: a press within a few pixels
// of an edge or a corner starts the resize, the dragged sides follow the
// pointer and the window never goes below its least size (SetMinSize); the
// pointer shows the sizing cursor over the edges. It works the same with
// and without a window manager, which draws no frame round these windows.
// The window manager's own resize (its keys, a _NET_WM_MOVERESIZE) is
// allowed too: allowWindowManagerResize.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxMouseEvent;
class wxMouseCaptureLostEvent;

class WindowEdgeResize {
 public:
  // How near an edge of the window a press starts a resize.
  static constexpr int kBorder = 5;

  explicit WindowEdgeResize(wxTopLevelWindow* window) : window_(window) {}
  // Binds the window's press, motion, release and capture-lost events;
  // bind after the window's drag, so that a press on an edge resizes
  // rather than moves. `allowed` says whether the edges resize now (a
  // maximised window keeps its size); null: always.
  void bind(std::function<bool()> allowed = {});
  bool isResizing() const { return edges_ != 0; }

  // The edges (ControlAnchor flags) under `point` of a client area of `size`.
  static int edgesAt(wxPoint point, wxSize size);
  // The window's rectangle once the `edges` of `start` are dragged by
  // `shift`, kept at `least` (a side too far in grows back on the dragged
  // side).
  static wxRect dragged(wxRect start, int edges, wxPoint shift, wxSize least);

 private:
  void onLeftDown(wxMouseEvent& event);
  void onMotion(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  bool allowed() const { return !allowed_ || allowed_(); }

  wxTopLevelWindow* window_;
  std::function<bool()> allowed_;
  int edges_ = 0;
  wxRect startRect_;
  wxPoint startPointer_;
};

// Lets the window manager resize a window that it draws no frame for (the
// toolkit tells it "move only" for a window without a border of its own).
void allowWindowManagerResize(wxTopLevelWindow& window);
