// Moving a caption-less window by dragging its body: a move with the left
// button down starts the drag, the window follows the pointer, and each edge
// is held so that 17 pixels of the window stay on the screen (above the
// desktop's panels at the bottom). A move or release without the button ends
// it.
#pragma once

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
  // on a screen of `screen` size with `panelHeight` taken at the bottom.
  static wxRect limited(wxRect start, wxPoint offset, wxSize screen, int panelHeight);

 private:
  void onMotion(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void end();

  wxTopLevelWindow* window_;
  bool dragging_ = false;
  wxRect startRect_;
  wxPoint startPointer_;
};
