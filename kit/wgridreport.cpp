#include "kit/wgridreport.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include <wx/dc.h>
#include <wx/settings.h>

#include "kit/column_stretch.h"
#include "kit/location_images.h"
#include "kit/shown_text.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/tab_order.h"

namespace {

// The room a heading takes besides its text: the margins the toolkit
// draws it with and the sort mark.
constexpr int kHeadingMargins = 16;
// The least room round the text of a heading without the sort mark: its
// frame and padding.
constexpr int kHeadingFrame = 8;

// Draws a cell's picture centred over its background.
class PictureRenderer : public wxGridCellStringRenderer {
 public:
  explicit PictureRenderer(int image) : image_(image) {}
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override {
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    const wxBitmap& picture = locationImage(image_);
    if (!picture.IsOk()) return;
    dc.DrawBitmap(picture, rect.x + (rect.width - picture.GetWidth()) / 2,
                  rect.y + (rect.height - picture.GetHeight()) / 2, true);
  }
  wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override {
    const wxBitmap& picture = locationImage(image_);
    return picture.IsOk() ? wxSize(picture.GetWidth() + 8, picture.GetHeight() + 4) : wxSize(20, 20);
  }
  wxGridCellRenderer* Clone() const override { return new PictureRenderer(image_); }
  int image() const { return image_; }

 private:
  int image_;
};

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

bool isMenuKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  return key == WXK_MENU || key == WXK_WINDOWS_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
}

wxString ReportTable::GetValue(int row, int col) { return shownText(cellText(row, col)); }

wxString ReportTable::GetColLabelValue(int col) { return wxString::FromUTF8(heading(col)); }

wxGridCellAttr* ReportTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) {
  wxGridCellAttr* attr = wxGridTableBase::GetAttr(row, col, kind);
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return attr;
  const ReportCellLook look = cellLook(row, col);
  if (!look.text && !look.background && !look.bold && look.image < 0) return attr;
  wxGridCellAttr* own = attr ? attr->Clone() : new wxGridCellAttr;
  if (attr) attr->DecRef();
  if (look.text) own->SetTextColour(*look.text);
  if (look.background) own->SetBackgroundColour(*look.background);
  if (look.bold && GetView()) own->SetFont(GetView()->GetDefaultCellFont().Bold());
  if (look.image >= 0) own->SetRenderer(new PictureRenderer(look.image));
  return own;
}

WGridReport::WGridReport(wxWindow* parent, int id, const wxRect& rect, long style)
    : wxGrid(parent, id, rect.GetPosition(), rect.GetSize(), style) {
  SetRowLabelSize(0);
  EnableEditing(false);
  DisableDragRowSize();
  // The cell the keys are on is framed while the grid has the focus
  // (DrawCellHighlight).
  SetCellHighlightPenWidth(2);
  SetCellHighlightROPenWidth(2);
  Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &WGridReport::onLabelClick, this);
  // Tab goes on to the next control, Shift+Tab back: the arrows move
  // between the cells, and the grid's own Tab would hold the focus for good.
  Bind(wxEVT_GRID_TABBING, [this](wxGridEvent& event) { focusNextControl(*this, !event.ShiftDown()); });
  // Tab from the control before the grid gives the keys to the grid
  // itself, where its keys work but no cell shows them: they go on to the
  // cells' window, which frames the focus cell.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    if (wxWindow* cells = GetGridWindow()) cells->SetFocus();
  });
  // The frame follows the keys: the row they leave is drawn again without
  // it (the toolkit draws again only the cell they leave), and so is the
  // row when the keys come or go.
  Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
    event.Skip();
    refreshRowOnScreen(GetGridCursorRow());
    refreshRowOnScreen(event.GetRow());
  });
  const auto refreshFocusRow = [this](wxFocusEvent& event) {
    event.Skip();
    refreshRowOnScreen(GetGridCursorRow());
  };
  GetGridWindow()->Bind(wxEVT_SET_FOCUS, refreshFocusRow);
  GetGridWindow()->Bind(wxEVT_KILL_FOCUS, refreshFocusRow);
  // A paint of part of the framed row (where a tip went away, a sideways
  // scroll) draws the frame only there, and the toolkit tells a paint's
  // bounds, not its parts: a paint that reaches the row has the whole row
  // painted again once it is over, unless it holds the repaint asked here.
  GetGridWindow()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
    event.Skip();
    const wxRect row = framedRowOnScreen();
    const wxRect painted = GetGridWindow()->GetUpdateRegion().GetBox();
    const wxRect asked = std::exchange(rowRepaint_, wxRect());
    if (row.IsEmpty() || !painted.Intersects(row) || (!asked.IsEmpty() && painted.Contains(asked))) return;
    CallAfter([this] {
      rowRepaint_ = framedRowOnScreen();
      if (!rowRepaint_.IsEmpty()) GetGridWindow()->RefreshRect(rowRepaint_, false);
    });
  });
  GetGridWindow()->Bind(wxEVT_MOTION, &WGridReport::onGridMotion, this);
  // Its first rows make it a Tab stop, whenever they come.
  tabStopFollowsAnswer(*this);
  // The selection stays readable while the keys are elsewhere (another
  // control, or another window in front): the grid then draws it on the
  // desktop's shadow colour, on which the highlight's own text colour
  // (white in most themes) hardly shows.
  const auto selectionTextFor = [this](bool focused) {
    SetSelectionForeground(wxSystemSettings::GetColour(focused ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT));
  };
  selectionTextFor(false);
  GetGridWindow()->Bind(wxEVT_SET_FOCUS, [selectionTextFor](wxFocusEvent& event) {
    event.Skip();
    selectionTextFor(true);
  });
  GetGridWindow()->Bind(wxEVT_KILL_FOCUS, [selectionTextFor](wxFocusEvent& event) {
    event.Skip();
    selectionTextFor(false);
  });
  // A dialog resized by the user resizes its grid: the stretched columns
  // follow, so that the others keep their headings whole.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (!stretchColumns_.empty()) StretchColumns(std::vector<int>(stretchColumns_));
  });
}

namespace {

// The rectangle of `row` across every column (unscrolled).
wxRect rowRect(const wxGrid& grid, int row) {
  wxRect whole = grid.CellToRect(row, grid.GetColAt(0));
  whole.SetRight(grid.CellToRect(row, grid.GetColAt(grid.GetNumberCols() - 1)).GetRight());
  return whole;
}

}  // namespace

void WGridReport::DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr) {
  const int row = GetGridCursorRow(), col = GetGridCursorCol();
  const int pen = attr && attr->IsReadOnly() ? GetCellHighlightROPenWidth() : GetCellHighlightPenWidth();
  if (!HasFocus() || pen <= 0 || row < 0 || col < 0 || row >= GetNumberRows() || col >= GetNumberCols() ||
      GetRowSize(row) <= 0 || GetColSize(col) <= 0)
    return;
  // In the cells' text colour, which reads on their background whatever
  // the theme (the toolkit frames a selected cell in the selection's text
  // colour, white on the grid's white cells), and a pixel inside the
  // grid's lines, which a dark theme draws as dark as the frame.
  dc.SetPen(wxPen(GetDefaultCellTextColour(), pen));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const auto frame = [&](wxRect r) {
    r.Deflate(1);
    // The pen's width lies inside the rectangle.
    r.x += pen / 2;
    r.y += pen / 2;
    r.width -= pen - 1;
    r.height -= pen - 1;
    dc.DrawRectangle(r);
  };
  frame(CellToRect(row, col));
  if (selectionMode_ == wxGridSelectRows) frame(rowRect(*this, row));
}

wxRect WGridReport::framedRowOnScreen() const {
  const int row = GetGridCursorRow();
  if (selectionMode_ != wxGridSelectRows || GetCellHighlightPenWidth() <= 0 || !HasFocus() || row < 0 ||
      row >= GetNumberRows() || GetNumberCols() <= 0)
    return {};
  wxRect shown = rowRect(*this, row);
  shown.SetPosition(CalcScrolledPosition(shown.GetPosition()));
  // Only the part on the window: a wider row is never painted whole.
  return shown.Intersect(wxRect(GetGridWindow()->GetClientSize()));
}

void WGridReport::refreshRowOnScreen(int row) {
  if (row < 0 || row >= GetNumberRows() || GetNumberCols() <= 0) return;
  wxRect shown = rowRect(*this, row);
  shown.SetPosition(CalcScrolledPosition(shown.GetPosition()));
  GetGridWindow()->RefreshRect(shown.Inflate(1), false);
}

void WGridReport::useOwnColours(std::uint32_t headingBackground) {
  SetLabelBackgroundColour(colourFromRef(headingBackground));
  SetLabelTextColour(readableTextOn(headingBackground));
  SetDefaultCellBackgroundColour(*wxWHITE);
  SetDefaultCellTextColour(*wxBLACK);
}

void WGridReport::setTable(ReportTable* table, bool owned) {
  table_ = table;
  SetTable(table, owned, selectionMode_);
  shownRows_ = table ? table->rowCount() : 0;
  shownColumns_ = table ? table->columnCount() : 0;
  refreshCells();
}

void WGridReport::refreshRows() {
  if (!table_) return;
  auto tell = [this](int message, int first, int count) {
    wxGridTableMessage note(table_, message, first, count);
    ProcessTableMessage(note);
  };
  BeginBatch();
  const int rows = table_->rowCount();
  if (rows > shownRows_) tell(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - shownRows_, 0);
  if (rows < shownRows_) tell(wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, shownRows_ - rows);
  const int columns = table_->columnCount();
  if (columns > shownColumns_) tell(wxGRIDTABLE_NOTIFY_COLS_APPENDED, columns - shownColumns_, 0);
  if (columns < shownColumns_) tell(wxGRIDTABLE_NOTIFY_COLS_DELETED, columns, shownColumns_ - columns);
  shownRows_ = rows;
  shownColumns_ = columns;
  EndBatch();
  refreshCells();
}

void WGridReport::refreshCells() {
  ClearAttrCache();
  ForceRefresh();
  // The tip of the cell under the pointer follows its new state too.
  if (table_ && tipCell_.GetRow() >= 0 && tipCell_.GetCol() >= 0) {
    tipCell_ = wxGridCellCoords();
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(GetGridWindow()->ScreenToClient(wxGetMousePosition()));
    onGridMotion(motion);
  }
}

int WGridReport::drawnImage(int row, int column) {
  // As the drawing finds it: through the grid's own look-up, cache included.
  wxGridCellAttrPtr attr = GetCellAttrPtr(row, column);
  wxGridCellRendererPtr renderer = attr->GetRendererPtr(this, row, column);
  const auto* picture = dynamic_cast<const PictureRenderer*>(renderer.get());
  return picture ? picture->image() : -1;
}

void WGridReport::SetListMode(bool on) {
  selectionMode_ = on ? wxGridSelectRows : wxGridSelectCells;
  if (table_) SetSelectionMode(selectionMode_);
}

void WGridReport::SortBy(int column, bool ascending) {
  if (!table_ || !table_->sortRows(column, ascending)) return;
  sortColumn_ = column;
  sortAscending_ = ascending;
  SetSortingColumn(column, ascending);
  refreshCells();
}

void WGridReport::onLabelClick(wxGridEvent& event) {
  if (!headerSort_ || event.GetCol() < 0) {
    event.Skip();
    return;
  }
  SortBy(event.GetCol(), event.GetCol() == sortColumn_ ? !sortAscending_ : true);
}

void WGridReport::StretchColumns(std::span<const int> columns) {
  stretchColumns_.assign(columns.begin(), columns.end());
  const int count = GetNumberCols();
  std::vector<int> widths(static_cast<std::size_t>(count));
  for (int col = 0; col < count; ++col) widths[static_cast<std::size_t>(col)] = GetColSize(col);
  // A stretched column keeps room for its heading: with large desktop
  // texts in a small dialog the columns may then be wider than the grid,
  // which scrolls sideways to them.
  std::vector<int> least(static_cast<std::size_t>(count));
  const wxFont headingFont = GetLabelFont();
  for (int col : columns) {
    if (col < 0 || col >= count || widths[static_cast<std::size_t>(col)] == 0) continue;
    int text = 0;
    GetTextExtent(GetColLabelValue(col), &text, nullptr, nullptr, nullptr, &headingFont);
    least[static_cast<std::size_t>(col)] = text + kHeadingMargins;
  }
  const int client = GetClientSize().x - GetRowLabelSize();
  const std::vector<int> stretched = stretchColumnWidths(widths, columns, client, least);
  int total = 0;
  for (int width : stretched) total += width;
  ShowScrollbars(total > client ? wxSHOW_SB_DEFAULT : wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
  if (stretched == widths) return;
  BeginBatch();
  for (int col = 0; col < count; ++col) SetColSize(col, stretched[static_cast<std::size_t>(col)]);
  EndBatch();
  ForceRefresh();
}

void WGridReport::ExpandColumnsToFit() {
  const int count = GetNumberCols();
  std::vector<int> widths(static_cast<std::size_t>(count));
  for (int col = 0; col < count; ++col) widths[static_cast<std::size_t>(col)] = GetColSize(col);
  // Columns that keep their headings lose their proportions: they are
  // scaled again from the widths they had before, unless they were set
  // otherwise since (by the user or the program).
  if (widths != expandedTo_) expandFrom_ = widths;
  // No column is squeezed below its heading (one without a heading keeps
  // its width): with large desktop texts in a small dialog the columns may
  // then be wider than the grid, which scrolls sideways to them.
  std::vector<int> least(static_cast<std::size_t>(count));
  const wxFont headingFont = GetLabelFont();
  for (int col = 0; col < count; ++col) {
    const wxString heading = GetColLabelValue(col);
    int text = 0;
    if (!heading.empty()) GetTextExtent(heading, &text, nullptr, nullptr, nullptr, &headingFont);
    const int room = col == sortColumn_ ? kHeadingMargins : kHeadingFrame;
    least[static_cast<std::size_t>(col)] = heading.empty() ? expandFrom_[static_cast<std::size_t>(col)] : text + room;
  }
  const int client = GetClientSize().x - GetRowLabelSize();
  const std::vector<int> expanded = expandColumnWidths(expandFrom_, client, least);
  expandedTo_ = expanded;
  int total = 0;
  for (int width : expanded) total += width;
  if (total > client) ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
  if (expanded == widths) return;
  BeginBatch();
  for (int col = 0; col < count; ++col) SetColSize(col, expanded[static_cast<std::size_t>(col)]);
  EndBatch();
}

bool WGridReport::FindCellWithState(int& row, int& column, std::uint32_t state) const {
  const int cursorRow = GetGridCursorRow();
  const int cursorCol = GetGridCursorCol();
  for (int r = 0; r < GetNumberRows(); ++r) {
    for (int c = 0; c < GetNumberCols(); ++c) {
      const bool focused = (state & GVIS_FOCUSED) && r == cursorRow && c == cursorCol;
      const bool selected = (state & GVIS_SELECTED) && IsInSelection(r, c);
      if (focused || selected) {
        row = r;
        column = c;
        return true;
      }
    }
  }
  row = column = -1;
  return false;
}

void WGridReport::onGridMotion(wxMouseEvent& event) {
  event.Skip();
  if (!table_) return;
  const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
  const wxGridCellCoords cell = XYToCell(at);
  if (cell == tipCell_) return;
  tipCell_ = cell;
  const std::string tip = cell.GetRow() >= 0 && cell.GetCol() >= 0 ? table_->cellTip(cell.GetRow(), cell.GetCol())
                                                                   : std::string();
  if (tip.empty()) {
    GetGridWindow()->UnsetToolTip();
  } else {
    GetGridWindow()->SetToolTip(shownText(tip));
  }
}

void WGridReport::describe(ControlInfo& info) const {
  info.text.clear();
  for (int col = 0; col < GetNumberCols(); ++col) {
    if (col) info.text += '\t';
    info.text += std::string(GetColLabelValue(col).utf8_str());
  }
}
