// The rows of the results grid and the cell that draws them. The grid's
// table (ResultsTable) holds, for each row the search feed has added, its
// result and what the cell keeps about it: the size it last needed, the
// thumbnail, whether the file was opened and whether the finished snippet
// has been shown, and the places of the clickable pictures. ResultCell is
// the renderer of every cell: the icon or thumbnail, the name in bold with
// the found words highlighted, the location, and the snippet with each word
// on its colour. It only draws and measures: it never lets messages
// through and never waits for a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/grid.h>

#include "kit/wgridreport.h"

class ResultItem;
class ResultList;
class ThumbnailLoader;

// What the cell keeps about one row, in the row's own coordinates.
struct ResultRow {
  ResultItem* item = nullptr;  // not owned
  int neededHeight = 0;        // as the last draw found it
  int neededWidth = 0;
  bool sizeChanged = false;    // the row's height differs from what it needs
  // -1 not yet decided, 0 none, 1 being decoded, otherwise its width + 2.
  int thumbnailState = -1;
  std::uint32_t thumbnailTicket = 0;  // the request being decoded
  wxBitmap thumbnail;
  bool opened = false;        // opened from the grid: the name shows purple
  bool contextShown = false;  // refreshed with its finished snippet
  bool gone = false;          // the file was deleted or moved: the name shows grey, struck through
  wxRect icon, location, missingSign, playPause, stop;
};

class ResultsTable : public ReportTable {
 public:
  explicit ResultsTable(ResultList& results);
  ~ResultsTable() override;

  int rowCount() const override { return static_cast<int>(rows_.size()); }
  int columnCount() const override { return 1; }
  std::string heading(int) const override { return {}; }
  std::string cellText(int row, int column) const override;

  // A new row for `item` at the end; a folder's context is ready at once.
  void appendRow(ResultItem* item);
  // The rows appended since the table was last cleared, removed ones
  // included: the feed's count of the results it has handed over.
  int fedRows() const { return fedRows_; }
  // Forgets the rows of `rows` (row numbers, any order); the grid must be
  // told.
  void removeRows(std::vector<int> rows);

  // The order of the rows: the comparison and the data it is given (the
  // window's sort key). With `text`, the rows go in the order of that text
  // of each, ignoring case, written once per row for a sort rather than
  // twice for each comparison.
  using RowCompare = int (*)(const ResultRow& a, const ResultRow& b, const void* data);
  using RowText = std::string (*)(const ResultRow& row);
  void setCompare(RowCompare compare, const void* data, RowText text = nullptr) {
    compare_ = compare;
    compareData_ = data;
    text_ = text;
  }
  // Puts the rows in the comparison's order (equal rows keep theirs).
  bool sortRows(int column, bool ascending) override;
  // Forgets every row (the grid must be told).
  void clear();
  ResultRow* row(int index);
  // The generation of the results the rows belong to.
  std::uint32_t generation() const { return generation_; }

  // Told by the cell when it drew a row at a height other than the one it
  // needs, or one not measured at the column's width: rows are measured
  // as they come into view, never by a paint itself.
  void setSizeWanted(std::function<void()> wanted) { sizeWanted_ = std::move(wanted); }
  void tellSizeWanted() const {
    if (sizeWanted_) sizeWanted_();
  }

  // The decoder of the rows' thumbnails; without one, pictures show their
  // icon.
  void setThumbnailLoader(ThumbnailLoader* loader) { thumbnails_ = loader; }
  // Called by the loader's delivery: the thumbnail of a request arrived (an
  // invalid image: it has none). The row that took it, -1 when none did
  // (its rows are gone or were sorted since).
  int takeThumbnail(std::uint64_t key, const wxImage& image);
  void requestThumbnail(int row, const std::string& path, int height);

 private:
  ResultList& results_;
  std::vector<ResultRow> rows_;
  std::uint32_t generation_ = 0;
  std::uint32_t lastTicket_ = 0;
  int fedRows_ = 0;
  ThumbnailLoader* thumbnails_ = nullptr;
  std::function<void()> sizeWanted_;
  RowCompare compare_ = nullptr;
  const void* compareData_ = nullptr;
  RowText text_ = nullptr;
};

// The results' order for the sort keys: 1 the names ignoring case, 2 the
// full paths ignoring case, 3 the sizes, any other the last-write times. A
// row without a result compares equal. `key` points to the sort key.
int compareResultCells(const ResultRow& a, const ResultRow& b, const void* key);
// A row's text as it reads (name, date, size): the text of the order by
// names, which compareResultCells keeps too.
std::string resultRowText(const ResultRow& row);

// The fonts of the rows: a normal and a bold face 10 pixels high on the
// standard desktop, as much higher as the desktop's texts are.
wxFont resultNormalFont();
wxFont resultBoldFont();

class ResultCell : public wxGridCellRenderer {
 public:
  explicit ResultCell(ResultsTable& table) : table_(table) {}

  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override;
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
  wxGridCellRenderer* Clone() const override { return new ResultCell(table_); }

  // Draws row `row` into `dc` at `rect` and returns the height it needs;
  // with `measuring` the row's needed size is taken as it is and its
  // size-changed flag cleared. `topColour` is the selected rows' colour.
  static int drawRow(ResultsTable& table, wxDC& dc, const wxRect& rect, int row, bool selected, bool focused,
                     bool measuring, std::uint32_t topColour);
  // The height row `row` needs at `width` pixels, measured in a memory
  // device context.
  static int measureRow(ResultsTable& table, int row, int width);

 private:
  ResultsTable& table_;
};

// Draws `text` at (x, y) in runs of equal highlight code, each found word
// on its colour; returns the width drawn.
int drawHighlighted(wxDC& dc, int x, int y, const std::string& text, const std::vector<std::uint8_t>& codes);
