// The geometry of the main window that needs no window: the status strip
// under the grid, the width a tree pane opens at, the smallest size the
// window may take, and the plan of its skin background (bands of colour,
// the header picture, the page picture and the overlay).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

// The widths of the four status lines across `width`: the shares 30:25:15:30,
// except that a line whose text needs more (`needed`, in pixels) takes the
// room the other lines' texts leave over.
std::array<int, 4> statusLineWidths(int width, const std::array<int, 4>& needed);
// The four status lines across the grid's width by statusLineWidths, from the
// bottom of `grid` down to 4 pixels above `clientBottom`.
std::array<wxRect, 4> statusLineRects(const wxRect& grid, int clientBottom, const std::array<int, 4>& needed = {});

// The two tree tabs at `x` beside a grid from `gridTop` to `gridBottom`
// (exclusive): 98 and 282 pixels below its top, 182 high, or, in a grid
// too low for both, sharing alike the height left below the first.
std::array<wxRect, 2> treeTabRects(int x, int gridTop, int gridBottom);

// A stored tree width, or 130 when it is below 30 or above the grid's width
// less 30.
int clampTreeWidth(int storedWidth, int gridWidth);

struct MinimumSizeRule {
  bool advancedOpen = false;
  int viewMode = 1;
  wxSize startupSize;      // the window's size at start-up
  bool maximised = false;
  wxSize workArea;
};
// 600 x 315, or 600 x 560 with the advanced panel open; on a picture page the
// start-up size; while maximised the work area. Never larger than the work
// area (when known).
wxSize minimumWindowSize(const MinimumSizeRule& rule);

// One gradient band: top colour to bottom colour (COLORREFs).
struct SkinBand {
  wxRect rect;
  std::uint32_t topColour = 0;
  std::uint32_t bottomColour = 0;
};
// A piece of a picture copied to the window: `source` in the picture,
// drawn with its top-left corner at `at`.
struct PictureCopy {
  wxRect source;
  wxPoint at;
};

struct MainBackgroundInput {
  wxRect client;
  wxRect grid;          // the results grid (the client when there is none)
  wxRect tabs;          // tree toggle 1047 (1037, or the client when neither)
  wxSize header;        // the header picture; 0 x 0 when not loaded
  wxSize picture;       // the page picture (view modes 2-4)
  wxSize overlay;       // the overlay picture; 0 x 0 when not loaded
  // The lowest pixel row the criteria panel covers (0 without a panel): the
  // header's left piece stays below it.
  int panelBottom = 0;
  // Controls the overlay must not lie under (the header row's buttons).
  std::vector<wxRect> keepClear;
  int viewMode = 1;
  std::uint32_t top = 0, middle = 0, bottom = 0;
};

struct MainBackgroundPlan {
  std::vector<SkinBand> bands;           // in painting order, none empty
  std::vector<PictureCopy> headerCopies; // the header picture's two pieces
  wxRect gridFill;                       // filled with the top colour
  std::vector<PictureCopy> pictureCopies;  // the page picture (modes 2-4)
  wxPoint overlayAt;
  bool overlayShown = true;  // false where it would lie under a control
};

// What the window paints, in order: the bands, the header pieces, the grid's
// area, the page picture, the overlay. Every copy stays inside its picture.
MainBackgroundPlan planMainBackground(const MainBackgroundInput& in);
