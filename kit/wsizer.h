// WSizer: a thin vertical bar between two sibling controls that the user
// drags sideways; the left neighbour's right edge and the right neighbour's
// left edge follow it, each neighbour keeping more than 10 pixels of its own
// width. A callback hears of every move and of the end of a drag.
#pragma once

#include <functional>

#include <wx/window.h>

#include "kit/control_listing.h"

class WSizer : public wxWindow, public ListedControl {
 public:
  using MovedCallback = std::function<void(bool dragging, wxWindow* left, wxWindow* right)>;

  WSizer(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(6, -1));

  // Each argument is stored only when it is not 0 (empty), so a later call
  // can change one alone.
  void SetNeighbours(int leftId, int rightId, MovedCallback moved = {});
  void Redraw();
  bool isDragging() const { return dragging_; }

  // The drag steps, as the mouse delivers them (x in the bar's client
  // coordinates); public so tests can drive a drag exactly.
  void dragTo(int x, bool buttonDown);
  void endDrag();

  void describe(ControlInfo& info) const override;

 private:
  void onPaint(wxPaintEvent& event);
  void onMouse(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  void captureGone();

  bool dragging_ = false;
  int leftId_ = 0;
  int rightId_ = 0;
  MovedCallback moved_;
  // The drag: where it began and the three rectangles then.
  int startX_ = 0;
  wxRect bar_, left_, right_;
  wxWindow* leftWindow_ = nullptr;
  wxWindow* rightWindow_ = nullptr;
};
