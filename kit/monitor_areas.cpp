/*
 * Finds each monitor's work area through wxDisplay and works out where a window's top-left corner
 * goes inside one; centredOver centres first and then uses keptInside, so both clamp the same way.
 */
#include "kit/monitor_areas.h"

#include <algorithm>

#include <wx/display.h>

wxRect workAreaOf(const wxWindow* window) {
  const int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

std::vector<wxRect> monitorWorkAreas() {
  std::vector<wxRect> areas;
  for (unsigned display = 0; display < wxDisplay::GetCount(); ++display)
    areas.push_back(wxDisplay(display).GetClientArea());
  return areas;
}

wxPoint centredIn(const wxRect& area, wxSize size) {
  // Example: an area 1000 wide and a window 1200 wide give (1000 - 1200) / 2 = -100, clamped to 0,
  // so the window starts at area.x.
  return wxPoint(area.x + std::max(0, (area.width - size.x) / 2), area.y + std::max(0, (area.height - size.y) / 2));
}

wxPoint keptInside(const wxRect& window, const wxRect& area) {
  // Example: a window at 900, 300 long, in an area from 0 that is 1000 long: min(900, 700) = 700,
  // then max(0, 700) = 700. A window 1200 long gives min(900, -200) = -200, and max lifts it to 0.
  const auto kept = [](int start, int length, int areaStart, int areaLength) {
    // Larger than the area: its top or left edge on it.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
  };
  return wxPoint(kept(window.x, window.width, area.x, area.width), kept(window.y, window.height, area.y, area.height));
}

wxPoint centredOver(const wxRect& owner, const wxRect& area, wxSize size) {
  // The centred corner may fall off the monitor here; keptInside pulls it back in.
  return keptInside(wxRect(wxPoint(owner.x + (owner.width - size.x) / 2, owner.y + (owner.height - size.y) / 2), size),
                    area);
}
