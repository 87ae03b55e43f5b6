// What the source dialogs' grids share: the look of the grid (lines,
// heading colour, sorting by a heading click), a click ending on a cell
// handed to the dialog once the grid has moved its focus there, and a new
// set of rows shown with rows and columns sized to them.
#pragma once

#include <functional>

class ReportTable;
class WGridReport;

// `onClick` gets the row (as shown) and column of a left click on a cell,
// or of the focus cell when Space or Enter is pressed.
void setUpDialogGrid(WGridReport& grid, std::function<void(int row, int column)> onClick);
// Shows `table` (owned by the dialog), sized to its rows, with
// `stretchColumn` taking the width left.
void showGridTable(WGridReport& grid, ReportTable* table, int stretchColumn);
