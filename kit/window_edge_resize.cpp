/*
 * Resizes a caption-less window from its edges with the mouse. A left press within kBorder pixels
 * of an edge records which edges are held, along with the window's screen rectangle and the
 * pointer's screen position, and takes the mouse. Each later motion recomputes the rectangle from
 * those start values through dragged. A release, a motion without the button, or a lost capture
 * clears edges_, the only state that says a resize runs. Presses away from the edges are skipped
 * on to the window's other handlers.
 */
#include "kit/window_edge_resize.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include "kit/control_anchor.h"

void WindowEdgeResize::bind(std::function<bool()> allowed) {
  allowed_ = std::move(allowed);
  window_->Bind(wxEVT_LEFT_DOWN, &WindowEdgeResize::onLeftDown, this);
  window_->Bind(wxEVT_MOTION, &WindowEdgeResize::onMotion, this);
  window_->Bind(wxEVT_LEFT_UP, &WindowEdgeResize::onLeftUp, this);
  window_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &WindowEdgeResize::onCaptureLost, this);
}

// Example: for size 200×100 and point (2,98), 2 < 5 adds Left and 98 ≥ 95 adds Bottom.
int WindowEdgeResize::edgesAt(wxPoint point, wxSize size) {
  int edges = 0;
  if (point.x < kBorder) edges |= ControlAnchor::Left;
  if (point.x >= size.x - kBorder) edges |= ControlAnchor::Right;
  if (point.y < kBorder) edges |= ControlAnchor::Top;
  if (point.y >= size.y - kBorder) edges |= ControlAnchor::Bottom;
  return edges;
}

wxRect WindowEdgeResize::dragged(wxRect r, int edges, wxPoint shift, wxSize least) {
  // The opposite side stays put. For x 100 and width 300 (right 399), shift.x -20 gives width 320
  // and x 80; with least.x 200, shift.x 150 stops the width at 200 and x at 200. Left wins over
  // Right when both are set.
  if (edges & ControlAnchor::Left) {
    const int right = r.GetRight();
    r.width = std::max(least.x, r.width - shift.x);
    r.x = right - r.width + 1;
  } else if (edges & ControlAnchor::Right) {
    r.width = std::max(least.x, r.width + shift.x);
  }
  if (edges & ControlAnchor::Top) {
    const int bottom = r.GetBottom();
    r.height = std::max(least.y, r.height - shift.y);
    r.y = bottom - r.height + 1;
  } else if (edges & ControlAnchor::Bottom) {
    r.height = std::max(least.y, r.height + shift.y);
  }
  return r;
}

void WindowEdgeResize::onLeftDown(wxMouseEvent& event) {
  const int edges = allowed() ? edgesAt(event.GetPosition(), window_->GetClientSize()) : 0;
  if (edges == 0) {
    event.Skip();
    return;
  }
  edges_ = edges;
  startRect_ = window_->GetScreenRect();
  // Start and shift are in screen coordinates because the window itself moves while its left or
  // top edge is dragged; client coordinates would slide under the pointer.
  startPointer_ = window_->ClientToScreen(event.GetPosition());
  if (!window_->HasCapture()) window_->CaptureMouse();
}

void WindowEdgeResize::onMotion(wxMouseEvent& event) {
  if (edges_ != 0) {
    // A motion without the button means the release never reached this handler, so the resize ends
    // as on release.
    if (!event.LeftIsDown()) {
      wxMouseEvent up(wxEVT_LEFT_UP);
      onLeftUp(up);
      return;
    }
    const wxPoint shift = window_->ClientToScreen(event.GetPosition()) - startPointer_;
    // Each step starts again from startRect_, so the result never drifts over many motions.
    window_->SetSize(dragged(startRect_, edges_, shift, window_->GetMinSize()));
    return;
  }
  if (!event.LeftIsDown()) {
    const int edges = allowed() ? edgesAt(event.GetPosition(), window_->GetClientSize()) : 0;
    const bool horizontal = edges & (ControlAnchor::Left | ControlAnchor::Right);
    const bool vertical = edges & (ControlAnchor::Top | ControlAnchor::Bottom);
    window_->SetCursor(horizontal && vertical ? wxCursor(wxCURSOR_SIZING)
                       : horizontal           ? wxCursor(wxCURSOR_SIZEWE)
                       : vertical             ? wxCursor(wxCURSOR_SIZENS)
                                              : wxNullCursor);
  }
  event.Skip();
}

void WindowEdgeResize::onLeftUp(wxMouseEvent& event) {
  if (edges_ == 0) {
    event.Skip();
    return;
  }
  edges_ = 0;
  if (window_->HasCapture()) window_->ReleaseMouse();
}

void WindowEdgeResize::onCaptureLost(wxMouseCaptureLostEvent& event) {
  edges_ = 0;
  event.Skip();
}

void allowWindowManagerResize(wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  if (!widget) return;
  gtk_window_set_resizable(GTK_WINDOW(widget), TRUE);
  // The toolkit tells the window manager the functions it keeps for the
  // window whenever it realises or shows it: resizing joins them.
  window.m_gdkFunc |= GDK_FUNC_MOVE | GDK_FUNC_RESIZE;
  if (GdkWindow* own = gtk_widget_get_window(widget))
    gdk_window_set_functions(own, static_cast<GdkWMFunction>(window.m_gdkFunc));
}
