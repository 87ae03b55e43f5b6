/*
 * Paints and drives a splitter bar between two sibling controls named by id. A left press looks
 * the neighbours up, records the pointer and the three rectangles, and takes the mouse. Each
 * motion with the button then moves the bar and resizes both neighbours. moved_ hears true after
 * each step and false when the drag ends.
 */
#include "kit/wsizer.h"

#include <wx/dcbuffer.h>

namespace {

constexpr int kKeptWidth = 10;

}  // namespace

WSizer::WSizer(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_SIZEWE));
  Bind(wxEVT_PAINT, &WSizer::onPaint, this);
  Bind(wxEVT_LEFT_DOWN, &WSizer::onMouse, this);
  Bind(wxEVT_LEFT_UP, &WSizer::onMouse, this);
  Bind(wxEVT_MOTION, &WSizer::onMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &WSizer::onCaptureLost, this);
  // Capture passing to another window ends the drag, as a lost capture does.
  Bind(wxEVT_MOUSE_CAPTURE_CHANGED, [this](wxMouseCaptureChangedEvent& event) {
    if (event.GetCapturedWindow() != this) captureGone();
  });
}

void WSizer::SetNeighbours(int leftId, int rightId, MovedCallback moved) {
  if (leftId != 0) leftId_ = leftId;
  if (rightId != 0) rightId_ = rightId;
  if (moved) moved_ = std::move(moved);
}

void WSizer::Redraw() {
  Refresh();
  Update();
}

void WSizer::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  // Lines that fall outside the bar are skipped, so a bar narrower than three pixels still paints.
  auto line = [&dc, &size](int x, const wxColour& colour) {
    if (x < 0 || x >= size.x) return;
    dc.SetPen(wxPen(colour));
    dc.DrawLine(x, 0, x, size.y);
  };
  line(0, wxColour(0x80, 0x80, 0x80));
  line(size.x - 1, wxColour(0x80, 0x80, 0x80));
  line(1, wxColour(0xC0, 0xC0, 0xC0));
  line(size.x - 2, wxColour(0xC0, 0xC0, 0xC0));
  line(2, wxColour(0xE0, 0xE0, 0xE0));
}

void WSizer::onMouse(wxMouseEvent& event) {
  // Skipped first, so other handlers still see every mouse event.
  event.Skip();
  const bool wasDragging = dragging_;
  dragTo(event.GetX(), event.LeftIsDown());
  if (dragging_ && !wasDragging && !HasCapture()) CaptureMouse();
}

// A drag starts only when both neighbours exist: a neighbour id that names
// no control leaves the bar inert instead of failing mid-drag.
void WSizer::dragTo(int x, bool buttonDown) {
  if (!dragging_) {
    if (!buttonDown) return;
    wxWindow* parent = GetParent();
    leftWindow_ = parent ? parent->FindWindow(leftId_) : nullptr;
    rightWindow_ = parent ? parent->FindWindow(rightId_) : nullptr;
    if (!leftWindow_ || !rightWindow_ || leftId_ == 0 || rightId_ == 0) return;
    startX_ = x;
    bar_ = GetRect();
    left_ = leftWindow_->GetRect();
    right_ = rightWindow_->GetRect();
    dragging_ = true;
    return;
  }
  if (!buttonDown) {
    endDrag();
    return;
  }
  // startX_ never changes. Once the bar has shifted by dx, the pointer sits at startX_ again in
  // the bar's own coordinates, so each dx is the step since the last move.
  const int dx = x - startX_;  // the bar moves with the pointer
  if (dx == 0) return;
  // A step that would leave either neighbour 10 pixels or less is dropped whole, not clamped.
  // Example: with the left neighbour at 0 and the bar at 100, dx -95 tests 10 < 5, which fails.
  if (!(left_.GetLeft() + kKeptWidth < bar_.GetLeft() + dx)) return;
  if (!(bar_.GetRight() + 1 + dx < right_.GetRight() + 1 - kKeptWidth)) return;
  bar_.x += dx;
  Move(bar_.GetPosition());
  left_.SetRight(bar_.GetLeft() - 1);
  // The right neighbour keeps its right edge and starts just after the bar.
  const int rightEdge = right_.GetRight();
  right_.x = bar_.GetRight() + 1;
  right_.SetRight(rightEdge);
  leftWindow_->SetSize(left_);
  rightWindow_->SetSize(right_);
  Redraw();
  if (moved_) moved_(true, leftWindow_, rightWindow_);
}

void WSizer::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
  if (moved_) moved_(false, leftWindow_, rightWindow_);
}

void WSizer::onCaptureLost(wxMouseCaptureLostEvent&) { captureGone(); }

void WSizer::captureGone() {
  // Another window took the mouse mid-drag: the drag ends as on release.
  if (!dragging_) return;
  // The capture is already gone, so unlike endDrag nothing is released.
  dragging_ = false;
  if (moved_) moved_(false, leftWindow_, rightWindow_);
}

void WSizer::describe(ControlInfo& info) const { info.down = dragging_; }
