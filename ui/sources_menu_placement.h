// Where the data-sources menu opens: under the sources button, kept on the
// screen near its right and bottom edges and inside the main window.
#pragma once

#include <wx/gdicmn.h>

// The menu's size in pixels.
inline constexpr int kSourcesMenuWidth = 424, kSourcesMenuHeight = 406;

// Left at the button's left, or the screen's width less 428 when the menu
// would pass the right edge; top one pixel below the button, or the screen's
// height less 426 when it would pass the bottom edge. Then moved left and up
// as far as it passes the right and bottom edges of `window` (the main
// window, in the same coordinates; none when empty), never past its left
// and top edges.
wxRect sourcesMenuRect(const wxRect& button, const wxSize& screen, const wxRect& window = wxRect());
