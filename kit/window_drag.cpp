#include "kit/window_drag.h"

#include <wx/display.h>
#include <wx/toplevel.h>

namespace {

constexpr int kKeptOnScreen = 17;

}  // namespace

void WindowDrag::bind() {
  window_->Bind(wxEVT_MOTION, &WindowDrag::onMotion, this);
  window_->Bind(wxEVT_LEFT_UP, &WindowDrag::onLeftUp, this);
  window_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
}

wxRect WindowDrag::limited(wxRect start, wxPoint offset, wxSize screen, int panelHeight) {
  int left = start.x + offset.x;
  int top = start.y + offset.y;
  int right = left + start.width;
  int bottom = top + start.height;
  // Each edge is held on its own: past a limit the window stretches
  // towards it and takes its size again when the pointer comes back.
  if (bottom < kKeptOnScreen) bottom = kKeptOnScreen;
  if (top > screen.y - kKeptOnScreen - panelHeight) top = screen.y - kKeptOnScreen - panelHeight;
  if (right < kKeptOnScreen) right = kKeptOnScreen;
  if (left > screen.x - kKeptOnScreen) left = screen.x - kKeptOnScreen;
  return wxRect(left, top, right - left, bottom - top);
}

void WindowDrag::onMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown()) {
    end();
    return;
  }
  const wxPoint pointer = wxGetMousePosition();
  if (!dragging_) {
    startRect_ = window_->GetScreenRect();
    startPointer_ = pointer;
    dragging_ = true;
    window_->SetCursor(wxCursor(wxCURSOR_SIZING));
    if (!window_->HasCapture()) window_->CaptureMouse();
    return;
  }
  const int display = wxDisplay::GetFromWindow(window_);
  const wxDisplay screen(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display));
  const wxRect whole = screen.GetGeometry();
  const wxRect work = screen.GetClientArea();
  const int panelHeight = whole.GetBottom() - work.GetBottom();  // the desktop's panels at the bottom
  const wxRect moved = limited(startRect_, pointer - startPointer_, whole.GetSize(), panelHeight);
  window_->SetSize(moved);
}

void WindowDrag::onLeftUp(wxMouseEvent& event) {
  event.Skip();
  end();
  window_->SetCursor(wxNullCursor);
}

void WindowDrag::end() {
  if (!dragging_) return;
  dragging_ = false;
  if (window_->HasCapture()) window_->ReleaseMouse();
}
