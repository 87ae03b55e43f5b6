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
  return wxPoint(area.x + std::max(0, (area.width - size.x) / 2), area.y + std::max(0, (area.height - size.y) / 2));
}
