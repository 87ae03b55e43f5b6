#include "ui/main_window_layout.h"

#include <algorithm>

std::array<int, 4> statusLineWidths(int width, const std::array<int, 4>& needed) {
  static constexpr std::array<int, 4> kShares = {30, 25, 15, 30};
  std::array<int, 4> widths;
  for (std::size_t i = 0; i < kShares.size(); ++i) widths[i] = width * kShares[i] / 100;
  // A line short of room takes what the others don't use, first from the
  // line with the most to spare; lower lines are served first.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    while (needed[i] > widths[i]) {
      std::size_t donor = i;
      int spare = 0;
      for (std::size_t k = 0; k < widths.size(); ++k) {
        const int free = widths[k] - std::max(needed[k], 0);
        if (k != i && free > spare) donor = k, spare = free;
      }
      if (donor == i) break;
      const int moved = std::min(spare, needed[i] - widths[i]);
      widths[donor] -= moved;
      widths[i] += moved;
    }
  }
  return widths;
}

std::array<wxRect, 4> statusLineRects(const wxRect& grid, int clientBottom, const std::array<int, 4>& needed) {
  const int top = grid.GetBottom() + 1;
  const int height = std::max(0, clientBottom - 4 - top);
  const std::array<int, 4> widths = statusLineWidths(grid.GetWidth(), needed);
  std::array<wxRect, 4> rects;
  int x = grid.GetLeft();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    rects[i] = wxRect(x, top, widths[i], height);
    x += widths[i];
  }
  return rects;
}

std::array<wxRect, 2> treeTabRects(int x, int gridTop, int gridBottom) {
  constexpr int kFirst = 98, kHeight = 182, kGap = 2, kWidth = 20;
  const int top = gridTop + kFirst;
  const int height = std::clamp((gridBottom - top - kGap) / 2, 1, kHeight);
  return {wxRect(x, top, kWidth, height), wxRect(x, top + height + kGap, kWidth, height)};
}

int clampTreeWidth(int storedWidth, int gridWidth) {
  if (storedWidth < 30 || storedWidth > gridWidth - 30) return 130;
  return storedWidth;
}

wxSize minimumWindowSize(const MinimumSizeRule& rule) {
  if (rule.maximised) return rule.workArea;
  const wxSize least = rule.viewMode != 1 ? rule.startupSize : rule.advancedOpen ? wxSize(600, 560) : wxSize(600, 315);
  // Never larger than the monitor's work area: the window must fit it.
  if (rule.workArea.x <= 0 || rule.workArea.y <= 0) return least;
  return wxSize(std::min(least.x, rule.workArea.x), std::min(least.y, rule.workArea.y));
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

  // The header's left piece stands in the bottom-left corner, below the
  // criteria panel, and only whole: in a window too low for it, a stub of
  // its logo would stick out under the panel as if the panel lay over it.
  const int pieceTop = cBottom - bh > in.panelBottom ? cBottom - bh : cBottom;
  addBand(plan, edges(bw, y, cRight, cBottom), in.middle, in.bottom);
  addBand(plan, edges(c.GetLeft(), g.GetTop(), g.GetLeft(), pieceTop), in.top, in.middle);
  addBand(plan, edges(c.GetLeft(), c.GetTop(), cRight, g.GetTop()), in.top, in.top);
  addBand(plan, edges(searchPage ? gRight : in.picture.GetWidth(), g.GetTop(), cRight, y), in.top, in.bottom);
  addBand(plan, edges(bw, pieceTop - 1, std::max(bw, g.GetLeft()), y), in.middle, in.middle);

  // The header picture: its left part in the bottom-left corner, and its
  // part right of the grid's left edge under the grid, bottom row on the
  // window's bottom.
  const int pieceRows = cBottom - pieceTop;
  if (pieceRows > 0)
    addCopy(plan.headerCopies, wxRect(0, bh - pieceRows, g.GetLeft(), pieceRows), wxPoint(c.GetLeft(), pieceTop),
            in.header);
  const int rows = cBottom - gBottom - 1;
  if (rows > 0 && bw > g.GetLeft())
    addCopy(plan.headerCopies, wxRect(g.GetLeft(), bh - rows, bw - g.GetLeft(), rows),
            wxPoint(c.GetLeft() + g.GetLeft(), gBottom), in.header);

  plan.gridFill = g;
  if (!searchPage) addCopy(plan.pictureCopies, wxRect(wxPoint(0, 0), g.GetSize()), g.GetTopLeft(), in.picture);
  plan.overlayAt = wxPoint(in.tabs.GetRight() + 1, c.GetTop() + 12);
  // In a narrow window the header's buttons come over the overlay's place:
  // then it is left out rather than drawn under them.
  const wxRect overlay(plan.overlayAt, in.overlay);
  for (const wxRect& control : in.keepClear) {
    if (!overlay.IsEmpty() && overlay.Intersects(control)) plan.overlayShown = false;
  }
  return plan;
}
