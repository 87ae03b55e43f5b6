// WGridReport: the report grid of the dialogs, a wxGrid over a ReportTable
// that reads the dialog's own rows (the grid copies nothing). The table's
// heading row is the grid's column labels. It offers what the dialogs use of
// a grid: list mode (whole rows selected), sorting by the dialog's compare,
// per-cell colours and tips, spreading the free width over chosen columns
// and finding the focused or selected cell.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "kit/control_listing.h"

// Cell states FindCellWithState looks for.
inline constexpr std::uint32_t GVIS_FOCUSED = 0x0001;
inline constexpr std::uint32_t GVIS_SELECTED = 0x0002;

// The keys that open a control's menu from the keyboard: the menu key and
// Shift+F10.
bool isMenuKey(const wxKeyEvent& event);

struct ReportCellLook {
  std::optional<wxColour> text;
  std::optional<wxColour> background;
  bool bold = false;
  // A picture of the location image list drawn centred in place of the
  // text; -1 none.
  int image = -1;
};

// The rows of a report, supplied by its dialog.
class ReportTable : public wxGridTableBase {
 public:
  virtual int rowCount() const = 0;
  virtual int columnCount() const = 0;
  virtual std::string heading(int column) const = 0;
  virtual std::string cellText(int row, int column) const = 0;
  virtual ReportCellLook cellLook(int /*row*/, int /*column*/) const { return {}; }
  virtual std::string cellTip(int /*row*/, int /*column*/) const { return {}; }
  // Puts the rows in the order of `column` (the dialog's compare); false
  // when the column doesn't sort.
  virtual bool sortRows(int /*column*/, bool /*ascending*/) { return false; }

  // wxGridTableBase over the above (read-only).
  int GetNumberRows() override { return rowCount(); }
  int GetNumberCols() override { return columnCount(); }
  wxString GetValue(int row, int col) override;
  void SetValue(int, int, const wxString&) override {}
  wxString GetColLabelValue(int col) override;
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
};

class WGridReport : public wxGrid, public ListedControl {
 public:
  WGridReport(wxWindow* parent, int id, const wxRect& rect, long style = wxBORDER_SIMPLE | wxWANTS_CHARS);

  // The grid reads `table` from now on; the dialog keeps it alive, unless
  // `owned` gives it to the grid, which then deletes it with itself.
  void setTable(ReportTable* table, bool owned = false);
  ReportTable* table() const { return table_; }
  // Tells the grid that the table's rows changed (count or content).
  void refreshRows();
  // Draws every cell again with the look the table gives it now (picture,
  // colours, tip). The grid keeps the look of the cell it used last, which
  // ForceRefresh alone would draw again unchanged.
  void refreshCells();
  // The picture that cell (row, column) is drawn with; -1 when none.
  int drawnImage(int row, int column);

  // Whole rows are selected (the kit's list mode).
  void SetListMode(bool on);
  // Headings in `headingBackground` (a COLORREF) with text readable on it,
  // and cells black on white, whatever the desktop's theme: colours the
  // rows set for their text are chosen for that white.
  void useOwnColours(std::uint32_t headingBackground);
  // Sorts by `column` through the table and marks the heading.
  void SortBy(int column, bool ascending);
  // A click on a heading sorts by it (again: the other way).
  void SetHeaderSort(bool on) { headerSort_ = on; }
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }

  // The chosen columns take the width the others leave, now and whenever
  // the grid's size changes.
  void StretchColumns(std::span<const int> columns);
  void StretchColumns(const int* columns, int n) { StretchColumns(std::span<const int>(columns, n > 0 ? n : 0)); }
  void StretchColumn(int column) { StretchColumns(std::span<const int>(&column, 1)); }
  // Widens or narrows every column in proportion so that they fill the
  // grid's width, none below its heading. The proportions are those the
  // columns had before the grid first fitted them (or since last set
  // otherwise), so a grid squeezed below its headings and widened again
  // gets its columns' widths back.
  void ExpandColumnsToFit();
  // The first cell, row by row, whose state has any of `state`'s bits;
  // -1, -1 and false when none.
  bool FindCellWithState(int& row, int& column, std::uint32_t state) const;

  void describe(ControlInfo& info) const override;
  // Tab passes over a grid without rows: no cell could show the keys. The
  // grid joins its window's Tab order with its first rows (tabStopFollowsAnswer).
  bool AcceptsFocusFromKeyboard() const override { return GetNumberRows() > 0 && wxGrid::AcceptsFocusFromKeyboard(); }

 protected:
  // While the grid has the keys, the cell they are on is framed, and in
  // list mode its whole row too, in the cells' text colour (a grid whose
  // owner draws the focus itself sets the highlight pen's width to 0).
  void DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr) override;

 private:
  // The current row's rectangle on the cells' window (scrolled); empty
  // when no row is framed now.
  wxRect framedRowOnScreen() const;
  void refreshRowOnScreen(int row);
  // The paint of the framed row asked last, until it comes.
  wxRect rowRepaint_;
  void onLabelClick(wxGridEvent& event);
  void onGridMotion(wxMouseEvent& event);

  ReportTable* table_ = nullptr;
  wxGridSelectionModes selectionMode_ = wxGridSelectCells;
  int shownRows_ = 0;
  int shownColumns_ = 0;
  bool headerSort_ = false;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  wxGridCellCoords tipCell_;
  std::vector<int> stretchColumns_;
  // The widths ExpandColumnsToFit scales from, and the ones it set last.
  std::vector<int> expandFrom_, expandedTo_;
};
