#include "kit/window_drag.h"

#include <algorithm>
#include <cstdlib>

#include <wx/toplevel.h>

#include "kit/monitor_areas.h"

namespace {

constexpr int kKeptOnScreen = 17;

// `value` brought to `low` .. `high` (to `low` when the range is empty).
int keptWithin(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

void WindowDrag::bind() {
  window_->Bind(wxEVT_MOTION, &WindowDrag::onMotion, this);
  window_->Bind(wxEVT_LEFT_UP, &WindowDrag::onLeftUp, this);
  window_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
}

wxRect WindowDrag::limited(wxRect start, wxPoint offset, const std::vector<wxRect>& areas) {
  const wxRect moved(start.GetPosition() + offset, start.GetSize());
  if (areas.empty()) return moved;
  // For each monitor, the nearest place that keeps the window's strip on
  // it; the monitor that asks the shortest step wins (none, when the strip
  // is on one already).
  wxRect best = moved;
  long bestStep = -1;
  for (const wxRect& area : areas) {
    const int x = keptWithin(moved.x, area.x + kKeptOnScreen - moved.width, area.GetRight() + 1 - kKeptOnScreen);
    const int y = keptWithin(moved.y, area.y + kKeptOnScreen - moved.height, area.GetBottom() + 1 - kKeptOnScreen);
    const long step = std::labs(static_cast<long>(x) - moved.x) + std::labs(static_cast<long>(y) - moved.y);
    if (bestStep < 0 || step < bestStep) {
      bestStep = step;
      best.SetPosition(wxPoint(x, y));
    }
  }
  return best;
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
  // Every monitor's, so that the window crosses from one to the next.
  window_->Move(limited(startRect_, pointer - startPointer_, monitorWorkAreas()).GetPosition());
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
