// The desktop's monitors as windows see them: the work area (the monitor
// without the desktop's panels) a window is on, and where a window stands
// centred on one.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

// The work area of the monitor `window` is on; the first monitor's when it
// is on none (or is null).
wxRect workAreaOf(const wxWindow* window);

// Every monitor's work area, in desktop coordinates.
std::vector<wxRect> monitorWorkAreas();

// The top-left corner of a window of `size` centred on `area`; a window
// larger than the area starts at its top or left edge, so that its top and
// its close box stay on the monitor.
wxPoint centredIn(const wxRect& area, wxSize size);

// The top-left corner of `window` moved as little as needed to lie within
// `area`; a window larger than the area starts at its top or left edge.
wxPoint keptInside(const wxRect& window, const wxRect& area);

// The top-left corner of a window of `size` centred over `owner`, moved as
// little as needed to lie within `area` (the owner's monitor): a box stands
// over the window that asked, even when that window sits at one side of a
// wide monitor.
wxPoint centredOver(const wxRect& owner, const wxRect& area, wxSize size);
