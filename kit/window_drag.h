// Moving a caption-less window by dragging its body: a move with the left
// button down starts the drag, the window follows the pointer, and it is held
// so that 17 pixels of it stay inside one monitor's work area (above and
// beside the desktop's panels). It keeps its size all the way, from one
// monitor to the next too. A move or release without the button ends it.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxMouseEvent;

class WindowDrag {
 public:
  explicit WindowDrag(wxTopLevelWindow* window) : window_(window) {}
  // Binds the window's motion, release and capture-lost events.
  void bind();
  bool isDragging() const { return dragging_; }

  // The rectangle the window takes for a start rectangle moved by `offset`
  // on a desktop whose monitors have the work areas `areas` (in desktop
  // coordinates; none: no limit): the start's size, at the place nearest to
  // the moved one that keeps 17 pixels of it on a monitor each way.
  static wxRect limited(wxRect start, wxPoint offset, const std::vector<wxRect>& areas);

 private:
  void onMotion(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void end();

  wxTopLevelWindow* window_;
  bool dragging_ = false;
  wxRect startRect_;
  wxPoint startPointer_;
};
