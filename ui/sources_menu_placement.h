// Where the data-sources menu opens: under the sources button, kept on the
// screen near its right and bottom edges.
#pragma once

#include <wx/gdicmn.h>

// The menu's size in pixels.
inline constexpr int kSourcesMenuWidth = 424, kSourcesMenuHeight = 406;

// Left at the button's left, or the screen's width less 428 when the menu
// would pass the right edge; top one pixel below the button, or the screen's
// height less 426 when it would pass the bottom edge.
wxRect sourcesMenuRect(const wxRect& button, const wxSize& screen);
