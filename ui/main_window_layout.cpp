#include "ui/main_window_layout.h"

#include <algorithm>

std::array<wxRect, 4> statusLineRects(const wxRect& grid, int clientBottom) {
  static constexpr std::array<int, 4> kShares = {30, 25, 15, 30};
  const int top = grid.GetBottom() + 1;
  const int height = std::max(0, clientBottom - 4 - top);
  std::array<wxRect, 4> rects;
  int x = grid.GetLeft();
  for (std::size_t i = 0; i < kShares.size(); ++i) {
    const int width = grid.GetWidth() * kShares[i] / 100;
    rects[i] = wxRect(x, top, width, height);
    x += width;
  }
  return rects;
}

int clampTreeWidth(int storedWidth, int gridWidth) {
  if (storedWidth < 30 || storedWidth > gridWidth - 30) return 130;
  return storedWidth;
}

wxSize minimumWindowSize(const MinimumSizeRule& rule) {
  if (rule.maximised) return rule.workArea;
  if (rule.viewMode != 1) return rule.startupSize;
  return rule.advancedOpen ? wxSize(600, 560) : wxSize(600, 315);
}

namespace {

// A rectangle from its edges (right and bottom exclusive); empty when the
// edges cross.
wxRect edges(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return {};
  return wxRect(left, top, right - left, bottom - top);
}

void addBand(MainBackgroundPlan& plan, const wxRect& rect, std::uint32_t top, std::uint32_t bottom) {
  if (rect.IsEmpty()) return;
  plan.bands.push_back({rect, top, bottom});
}

// `source` cut to a picture of `size`, keeping where its pixels land.
void addCopy(std::vector<PictureCopy>& copies, const wxRect& source, wxPoint at, const wxSize& size) {
  const wxRect inside = source.Intersect(wxRect(wxPoint(0, 0), size));
  if (inside.IsEmpty()) return;
  copies.push_back({inside, at + (inside.GetTopLeft() - source.GetTopLeft())});
}

}  // namespace

MainBackgroundPlan planMainBackground(const MainBackgroundInput& in) {
  MainBackgroundPlan plan;
  const wxRect& c = in.client;
  const wxRect& g = in.grid;
  const int cRight = c.GetRight() + 1, cBottom = c.GetBottom() + 1;
  const int gRight = g.GetRight() + 1, gBottom = g.GetBottom() + 1;
  const int bw = in.header.GetWidth(), bh = in.header.GetHeight();
  const bool searchPage = in.viewMode == 1;
  const int y = searchPage ? gBottom : in.picture.GetHeight();

  addBand(plan, edges(bw, y, cRight, cBottom), in.middle, in.bottom);
  addBand(plan, edges(c.GetLeft(), g.GetTop(), g.GetLeft(), cBottom - bh), in.top, in.middle);
  addBand(plan, edges(c.GetLeft(), c.GetTop(), cRight, g.GetTop()), in.top, in.top);
  addBand(plan, edges(searchPage ? gRight : in.picture.GetWidth(), g.GetTop(), cRight, y), in.top, in.bottom);
  addBand(plan, edges(bw, cBottom - bh - 1, std::max(bw, g.GetLeft()), y), in.middle, in.middle);

  // The header picture: its left part in the bottom-left corner, and its
  // part right of the grid's left edge under the grid, bottom row on the
  // window's bottom.
  addCopy(plan.headerCopies, wxRect(0, 0, g.GetLeft(), bh), wxPoint(c.GetLeft(), cBottom - bh), in.header);
  const int rows = cBottom - gBottom - 1;
  if (rows > 0 && bw > g.GetLeft())
    addCopy(plan.headerCopies, wxRect(g.GetLeft(), bh - rows, bw - g.GetLeft(), rows),
            wxPoint(c.GetLeft() + g.GetLeft(), gBottom), in.header);

  plan.gridFill = g;
  if (!searchPage) addCopy(plan.pictureCopies, wxRect(wxPoint(0, 0), g.GetSize()), g.GetTopLeft(), in.picture);
  plan.overlayAt = wxPoint(in.tabs.GetRight() + 1, c.GetTop() + 12);
  return plan;
}
