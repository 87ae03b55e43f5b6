#include "sources/dialog_grid.h"

#include "kit/location_images.h"
#include "kit/skin_background.h"
#include "kit/wgridreport.h"

void setUpDialogGrid(WGridReport& grid, std::function<void(int row, int column)> onClick) {
  createLocationImageList();
  grid.EnableGridLines(true);
  grid.SetGridLineColour(wxColour(0xD0, 0xD0, 0xD0));
  // The heading row in the skin's top colour (TopBgColor).
  grid.useOwnColours(skinColours().top);
  grid.SetHeaderSort(true);
  grid.Bind(wxEVT_GRID_CELL_LEFT_CLICK, [&grid, onClick](wxGridEvent& event) {
    event.Skip();
    const int row = event.GetRow(), column = event.GetCol();
    // After the grid's own handling, which moves the focus to the cell.
    grid.CallAfter([onClick, row, column] { onClick(row, column); });
  });
  // The keyboard's click: Space or Enter on the focus cell.
  grid.Bind(wxEVT_KEY_DOWN, [&grid, onClick](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool click = (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasModifiers();
    if (!click || grid.GetGridCursorRow() < 0) {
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
