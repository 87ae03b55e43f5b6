#include "sources/dialog_grid.h"

#include <algorithm>
#include <vector>

#include "kit/location_images.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/wgridreport.h"

namespace {

// Gives the focus to the next (or previous) control after `from` among its
// siblings that takes it from the keyboard, wrapping at the ends.
void focusNextControl(wxWindow& from, bool forward) {
  wxWindow* parent = from.GetParent();
  if (!parent) return;
  const wxWindowList& siblings = parent->GetChildren();
  const std::vector<wxWindow*> order(siblings.begin(), siblings.end());
  const auto at = std::find(order.begin(), order.end(), &from);
  if (at == order.end()) return;
  const std::size_t count = order.size(), start = static_cast<std::size_t>(at - order.begin());
  for (std::size_t step = 1; step < count; ++step) {
    wxWindow* next = order[(forward ? start + step : start + count - step) % count];
    if (next->IsShown() && next->IsEnabled() && next->CanAcceptFocusFromKeyboard()) {
      next->SetFocus();
      return;
    }
  }
}

}  // namespace

void setUpDialogGrid(WGridReport& grid, std::function<void(int row, int column)> onClick) {
  createLocationImageList();
  grid.EnableGridLines(true);
  grid.SetGridLineColour(wxColour(0xD0, 0xD0, 0xD0));
  // The heading row in the skin's top colour (TopBgColor).
  grid.SetLabelBackgroundColour(colourFromRef(skinColours().top));
  grid.SetHeaderSort(true);
  grid.Bind(wxEVT_GRID_CELL_LEFT_CLICK, [&grid, onClick](wxGridEvent& event) {
    event.Skip();
    const int row = event.GetRow(), column = event.GetCol();
    // After the grid's own handling, which moves the focus to the cell.
    grid.CallAfter([onClick, row, column] { onClick(row, column); });
  });
  // Tab goes on to the buttons: the arrows move between the cells, and the
  // grid's own Tab would hold the focus for good.
  grid.Bind(wxEVT_GRID_TABBING, [&grid](wxGridEvent& event) { focusNextControl(grid, !event.ShiftDown()); });
  // The keyboard's click: Space on the focus cell.
  grid.Bind(wxEVT_KEY_DOWN, [&grid, onClick](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_SPACE || grid.GetGridCursorRow() < 0) {
      event.Skip();
      return;
    }
    onClick(grid.GetGridCursorRow(), grid.GetGridCursorCol());
  });
}

void showGridTable(WGridReport& grid, ReportTable* table, int stretchColumn) {
  grid.setTable(nullptr);
  grid.setTable(table);
  grid.SetListMode(true);
  if (!table) return;
  // Without rows the headings alone set the widths: they show whole.
  if (table->rowCount() > 0) grid.AutoSizeRows();
  grid.AutoSizeColumns();
  grid.StretchColumn(stretchColumn);
}
