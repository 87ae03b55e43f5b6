#include "ui/result_cell.h"

#include <strings.h>

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include "core/brisvane_app.h"
#include "search/result_item.h"
#include "search/result_list.h"
#include "kit/shown_text.h"
#include "kit/desktop_text.h"
#include "kit/file_icon_images.h"
#include "kit/skin.h"
#include "ui/result_cell_text.h"
#include "ui/thumbnail_loader.h"

namespace {

constexpr std::uint32_t kEvenRow = 0xFFFFFF;
constexpr std::uint32_t kOddRow = 0xC0FFFF;
constexpr std::uint32_t kOpenedName = 0x800080;
constexpr std::uint32_t kGoneName = 0x808080;
// The shared pictures of the rows.
constexpr int kFolderBitmap = 547, kMissingSign = 474;
constexpr int kPlay = 542, kStopIdle = 544, kPause = 539, kStopPlaying = 536;
// Pixels under a row's last line: the focus frame's one and two of air.
constexpr int kRowBottomMargin = 3;

// A name that is not UTF-8 shows with its stray bytes marked, never blank,
// and with its control characters marked too: on one line.
wxString text(const std::string& bytes) { return shownOnOneLineText(bytes); }

int textHeight(wxDC& dc, const std::string& s) {
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(s.empty() ? wxString("Yy") : text(s), &w, &h);
  return h;
}

int textWidth(wxDC& dc, std::string_view s) {
  if (s.empty()) return 0;
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(shownOnOneLineText(s), &w, &h);
  return w;
}

// The key of a thumbnail request: the generation of the rows and the
// request's own ticket, so that a picture decoded for a row that has moved
// since (sorted, deleted) finds no row.
std::uint64_t thumbnailKey(std::uint32_t generation, std::uint32_t ticket) {
  return packResultRow(generation, static_cast<std::int32_t>(ticket & 0x7FFFFFFF));
}

int compareNoCase(const std::string& a, const std::string& b) {
  const int c = strcasecmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The rows' texts ignoring case (name, then date and size), as they read.
// The names decide alone unless one begins the other; only then are the
// details written, which takes far longer than comparing two names.
int compareShownNames(const ResultItem& a, const ResultItem& b) {
  const std::string& x = a.name();
  const std::string& y = b.name();
  const int c = strncasecmp(x.c_str(), y.c_str(), std::min(x.size(), y.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  if (x.size() == y.size()) return compareNoCase(a.detailsText(), b.detailsText());
  return compareNoCase(a.displayName(), b.displayName());
}

}  // namespace

wxFont resultNormalFont() { return wxFont(wxFontInfo(wxSize(0, desktopTextPixels(10))).FaceName("Arial")); }
wxFont resultBoldFont() { return wxFont(wxFontInfo(wxSize(0, desktopTextPixels(10))).FaceName("Arial").Bold()); }

int drawHighlighted(wxDC& dc, int x, int y, const std::string& s, const std::vector<std::uint8_t>& codes) {
  int drawn = 0;
  const int oldMode = dc.GetBackgroundMode();
  const wxColour oldBackground = dc.GetTextBackground();
  for (const HighlightRun& run : highlightRuns(codes, s.size())) {
    const std::string_view piece(s.data() + run.begin, run.end - run.begin);
    if (const auto colour = highlightColour(run.code)) {
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
      dc.SetTextBackground(colourFromRef(*colour));
    } else {
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
    dc.DrawText(shownOnOneLineText(piece), x + drawn, y);
    drawn += textWidth(dc, piece);
  }
  dc.SetBackgroundMode(oldMode);
  dc.SetTextBackground(oldBackground);
  return drawn;
}

// The table.

ResultsTable::ResultsTable(ResultList& results) : results_(results), generation_(results.generation()) {}

ResultsTable::~ResultsTable() = default;

std::string ResultsTable::cellText(int row, int) const {
  if (row < 0 || row >= rowCount() || !rows_[static_cast<std::size_t>(row)].item) return {};
  return rows_[static_cast<std::size_t>(row)].item->displayName();
}

void ResultsTable::appendRow(ResultItem* item) {
  if (rows_.empty()) generation_ = results_.generation();
  // A folder has no snippet to wait for.
  if (item && item->isFolder()) item->context.setReady();
  ResultRow row;
  row.item = item;
  rows_.push_back(std::move(row));
  ++fedRows_;
}

void ResultsTable::removeRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it >= 0 && *it < rowCount()) rows_.erase(rows_.begin() + *it);
  }
}

bool ResultsTable::sortRows(int, bool ascending) {
  if (text_) {
    std::vector<std::string> texts;
    texts.reserve(rows_.size());
    for (const ResultRow& row : rows_) texts.push_back(text_(row));
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return ascending ? compareNoCase(texts[a], texts[b]) < 0 : compareNoCase(texts[b], texts[a]) < 0;
    });
    std::vector<ResultRow> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i : order) sorted.push_back(std::move(rows_[i]));
    rows_ = std::move(sorted);
    return true;
  }
  if (!compare_) return false;
  const RowCompare compare = compare_;
  const void* data = compareData_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const ResultRow& a, const ResultRow& b) {
    return ascending ? compare(a, b, data) < 0 : compare(b, a, data) < 0;
  });
  return true;
}

int compareResultCells(const ResultRow& a, const ResultRow& b, const void* key) {
  if (!a.item || !b.item) return 0;
  switch (key ? *static_cast<const int*>(key) : 0) {
    case 1: return compareShownNames(*a.item, *b.item);
    case 2: return compareNoCase(a.item->fullPathText(), b.item->fullPathText());
    case 3: return a.item->size() < b.item->size() ? -1 : a.item->size() > b.item->size() ? 1 : 0;
    default: {
      const std::uint64_t x = a.item->lastWriteTime(), y = b.item->lastWriteTime();
      return x < y ? -1 : x > y ? 1 : 0;
    }
  }
}

std::string resultRowText(const ResultRow& row) { return row.item ? row.item->displayName() : std::string(); }

void ResultsTable::clear() {
  rows_.clear();
  fedRows_ = 0;
  generation_ = results_.generation();
  if (thumbnails_) thumbnails_->clear();
}

ResultRow* ResultsTable::row(int index) {
  if (index < 0 || index >= rowCount()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

void ResultsTable::requestThumbnail(int row, const std::string& path, int height) {
  ResultRow* r = this->row(row);
  if (!r) return;
  if (!thumbnails_) {
    r->thumbnailState = 0;
    return;
  }
  r->thumbnailState = 1;
  r->thumbnailTicket = ++lastTicket_;
  thumbnails_->request(thumbnailKey(generation_, r->thumbnailTicket), path, height);
}

int ResultsTable::takeThumbnail(std::uint64_t key, const wxImage& image) {
  if (resultRowGeneration(key) != generation_) return -1;
  const auto ticket = static_cast<std::uint32_t>(resultRowNumber(key));
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const ResultRow& r) {
    return r.thumbnailState == 1 && (r.thumbnailTicket & 0x7FFFFFFF) == ticket;
  });
  if (found == rows_.end()) return -1;
  ResultRow* r = &*found;
  if (!image.IsOk()) {
    r->thumbnailState = 0;
    return static_cast<int>(found - rows_.begin());
  }
  r->thumbnail = wxBitmap(image);
  r->thumbnailState = r->thumbnail.GetWidth() + 2;
  r->sizeChanged = true;
  return static_cast<int>(found - rows_.begin());
}

// The cell.

void ResultCell::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int, bool isSelected) {
  const bool focused = grid.GetGridCursorRow() == row && grid.HasFocus();
  const int needed = drawRow(table_, dc, rect, row, isSelected, focused, false,
                             static_cast<std::uint32_t>(theApp.settings.getTopBgColor()));
  ResultRow* r = table_.row(row);
  if (!r) return;
  // The cell's rectangle leaves out the grid lines: the row fits when its
  // own height is what the cell needs at the column's width. One that does
  // not is measured once the paint is over.
  if (needed == grid.GetRowSize(row)) {
    r->sizeChanged = false;
    r->neededHeight = needed;
    r->neededWidth = grid.GetColSize(0);
  } else {
    table_.tellSizeWanted();
  }
}

wxSize ResultCell::GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int row, int) {
  const ResultRow* r = table_.row(row);
  return wxSize(grid.GetColSize(0), r && r->neededHeight > 0 ? r->neededHeight : grid.GetDefaultRowSize());
}

int ResultCell::measureRow(ResultsTable& table, int row, int width) {
  wxBitmap canvas(1, 1);
  wxMemoryDC dc(canvas);
  if (!dc.IsOk()) return 0;
  return drawRow(table, dc, wxRect(0, 0, width, 10), row, false, false, true, 0);
}

namespace {

// Where a row is drawn: its rectangle's edges and the corner of its
// contents, one pixel in from the top and three from the left.
struct RowFrame {
  int L, T, R, B;
  int x0, y0;
  explicit RowFrame(const wxRect& rect)
      : L(rect.x), T(rect.y), R(rect.GetRight() + 1), B(rect.GetBottom() + 1), x0(rect.x + 3), y0(rect.y + 1) {}
};

// The background, with a frame round the focused row.
void paintRowBackground(wxDC& dc, const wxRect& rect, int rowIndex, bool selected, bool focused,
                        std::uint32_t topColour) {
  const std::uint32_t background = selected ? topColour : (rowIndex % 2 == 0 ? kEvenRow : kOddRow);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (focused) {
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(rect);
    dc.SetBrush(wxBrush(colourFromRef(background)));
    dc.DrawRectangle(wxRect(rect).Deflate(1));
  } else {
    dc.SetBrush(wxBrush(colourFromRef(background)));
    dc.DrawRectangle(rect);
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
}

// A folder's picture; returns the height the left column takes.
int drawFolderPicture(wxDC& dc, ResultRow& row, const RowFrame& f) {
  const wxBitmap folder = Skin::bitmap(kFolderBitmap, kMagentaKey);
  if (folder.IsOk()) dc.DrawBitmap(folder, f.x0, f.y0, true);
  const wxSize size = folder.IsOk() ? folder.GetSize() : wxSize(16, 16);
  row.icon = wxRect(3, 1, size.x, size.y);
  return size.y + 3;
}

// Asks once for the thumbnail of a picture, two lines of text high.
void requestThumbnailOnce(ResultsTable& table, wxDC& dc, ResultRow& row, int rowIndex) {
  if (row.thumbnailState != -1) return;
  row.thumbnailState = 0;
  const ResultItem& item = *row.item;
  if (!isThumbnailPicture(item.fullPathText())) return;
  const auto usable = item.mediumPath();
  const std::string path = item.isOnMedium() ? usable.value_or(std::string()) : item.fullPathText();
  if (!path.empty()) table.requestThumbnail(rowIndex, path, 2 * textHeight(dc, "Yy"));
}

// The play (or pause) and stop buttons under the icon of a playable file;
// returns the height they add to the left column.
int drawMediaButtons(wxDC& dc, ResultRow& row, const RowFrame& f, int top) {
  const bool playing = row.item->playing;
  const wxBitmap play = Skin::bitmap(playing ? kPause : kPlay, kMagentaKey);
  const wxBitmap stop = Skin::bitmap(playing ? kStopPlaying : kStopIdle, kMagentaKey);
  const wxSize p = play.IsOk() ? play.GetSize() : wxSize(16, 16);
  const wxSize s = stop.IsOk() ? stop.GetSize() : wxSize(16, 16);
  if (play.IsOk()) dc.DrawBitmap(play, f.x0, f.y0 + top, true);
  if (stop.IsOk()) dc.DrawBitmap(stop, f.x0 + p.x + 2, f.y0 + top, true);
  row.playPause = wxRect(0, top, p.x, p.y);
  row.stop = wxRect(p.x + 2, top, s.x, s.y);
  return s.y + 4;
}

// A file's thumbnail, or its icon with the media buttons of a playable
// file; returns the height the left column takes.
int drawFilePicture(ResultsTable& table, wxDC& dc, ResultRow& row, int rowIndex, const RowFrame& f, bool playable) {
  requestThumbnailOnce(table, dc, row, rowIndex);
  if (row.thumbnailState > 1 && row.thumbnail.IsOk()) {
    dc.DrawBitmap(row.thumbnail, f.x0, f.y0, true);
    row.icon = wxRect(3, 1, row.thumbnail.GetWidth(), row.thumbnail.GetHeight());
    return row.thumbnail.GetHeight() + 3;
  }
  const ResultItem& item = *row.item;
  wxSize size(16, 16);
  if (wxImageList* icons = fileIconImages(false);
      icons && item.iconIndex() >= 0 && item.iconIndex() < icons->GetImageCount()) {
    icons->GetSize(item.iconIndex(), size.x, size.y);
    icons->Draw(item.iconIndex(), dc, f.x0, f.y0, wxIMAGELIST_DRAW_TRANSPARENT);
  }
  row.icon = wxRect(3, 1, size.x, size.y);
  int bottom = size.y + 2;
  if (playable) bottom += drawMediaButtons(dc, row, f, size.y + 2);
  return bottom;
}

// The name, bold, with the found words highlighted, then the date and the
// size; returns the line's height with the pixel above and below it.
int drawNameLine(wxDC& dc, const ResultRow& row, const WordContext::Shown* shown, int x, int y) {
  const ResultItem& item = *row.item;
  wxFont nameFont = resultBoldFont();
  if (row.gone) nameFont.SetStrikethrough(true);
  dc.SetFont(nameFont);
  dc.SetTextForeground(row.gone ? colourFromRef(kGoneName) : row.opened ? colourFromRef(kOpenedName) : *wxBLACK);
  int height = 1;
  // The date and the size are written anew at every draw, in the language
  // the window speaks now; the highlighted name keeps only its name part.
  const std::string details = item.detailsText();
  if (shown && !shown->name.empty() && shown->name.starts_with(item.name())) {
    const std::string name = item.name();
    const int drawn = drawHighlighted(dc, x, y, name, shown->nameCodes);
    dc.DrawText(text(details), x + drawn, y);
    height += textHeight(dc, name + details);
  } else {
    dc.DrawText(text(item.name() + details), x, y);
    height += textHeight(dc, item.name() + details);
  }
  dc.SetTextForeground(*wxBLACK);
  return height + 1;
}

// The sign of a snippet still to come (a file's; a folder has none), at the
// row's right end.
void drawMissingSign(wxDC& dc, ResultRow& row, const WordContext::Shown* shown, const RowFrame& f) {
  row.missingSign = wxRect();
  if (row.item->isFolder() || (shown && !shown->snippet.empty())) return;
  const wxBitmap sign = Skin::bitmap(kMissingSign, kMagentaKey);
  if (!sign.IsOk()) return;
  dc.DrawBitmap(sign, f.R - sign.GetWidth() - 1, f.y0, true);
  row.missingSign = wxRect(f.R - f.L - sign.GetWidth() - 1, 1, sign.GetWidth(), sign.GetHeight());
}

// The location: its picture and the folder (with the medium's name), `top`
// pixels below the row's contents; returns the height it takes.
int drawLocationLine(wxDC& dc, ResultRow& row, const RowFrame& f, int textLeft, int top) {
  const ResultItem& item = *row.item;
  dc.SetFont(resultNormalFont());
  row.location = wxRect();
  const wxBitmap place = item.locationBitmap() > 0 ? Skin::bitmap(item.locationBitmap(), kGreenKey) : wxBitmap();
  int x = f.L + textLeft;
  int lineHeight = 0;
  if (place.IsOk()) {
    dc.DrawBitmap(place, x, f.y0 + top, true);
    row.location =
        wxRect(textLeft, row.icon.GetBottom() + 1 - place.GetHeight(), place.GetWidth(), place.GetHeight());
    x += place.GetWidth() + 1;
    lineHeight = place.GetHeight();
  }
  const std::string where =
      item.isRemovableLocation() ? "[" + item.description() + "]:" + item.folder() : item.folder();
  dc.DrawText(text(where), x, f.y0 + top);
  // The line stands one pixel below the name's gap (y0 is T + 1).
  return 1 + std::max(lineHeight, textHeight(dc, where));
}

// The body from `top` (in the row's coordinates) on: the snippet wrapped
// to the width, or the description of a file on a medium. Returns where
// the body ends.
int drawBody(wxDC& dc, const ResultRow& row, const WordContext::Shown* shown, const RowFrame& f, int left, int top,
             bool measuring) {
  const ResultItem& item = *row.item;
  const int width = std::max(1, f.R - 15 - left);
  const bool noThumbnail = row.thumbnailState <= 1;
  if (shown && !shown->snippet.empty() && noThumbnail && item.contextRequested) {
    const TextMeasure measure = [&dc](std::string_view s) { return textWidth(dc, s); };
    std::string_view rest(shown->snippet);
    std::size_t offset = 0;
    while (!rest.empty()) {
      const std::size_t n = fitLine(rest, width, measure);
      const std::string line(rest.substr(0, n));
      std::vector<std::uint8_t> codes;
      for (std::size_t i = 0; i < n; ++i)
        codes.push_back(offset + i < shown->snippetCodes.size() ? shown->snippetCodes[offset + i] : 0);
      if (f.T + top < f.B || measuring) drawHighlighted(dc, left, f.T + top, line, codes);
      top += textHeight(dc, line);
      rest.remove_prefix(n);
      offset += n;
    }
  } else if (!item.isFolder() && item.isOnMedium() && noThumbnail && item.contextRequested) {
    // Until its snippet comes, a file on a medium names the medium it is
    // on; a local file's index has nothing to tell the user there.
    for (const std::string& line : mediumLines(item.description(), item.label())) {
      dc.DrawText(text(line), left, f.T + top);
      top += textHeight(dc, line);
    }
  }
  return top;
}

// Keeps the height the row needs: measured, it is the row's size from now
// on; drawn at another height, the feed resizes the row later (a paint
// never does).
void keepNeededSize(ResultRow& row, const wxRect& rect, int needed, bool measuring) {
  if (measuring) {
    row.neededHeight = needed;
    row.neededWidth = rect.width;
    row.sizeChanged = false;
  } else if (needed != rect.height) {
    row.sizeChanged = true;
    row.neededHeight = needed;
    row.neededWidth = rect.width;
  }
}

}  // namespace

int ResultCell::drawRow(ResultsTable& table, wxDC& dc, const wxRect& rect, int rowIndex, bool selected, bool focused,
                        bool measuring, std::uint32_t topColour) {
  ResultRow* row = table.row(rowIndex);
  if (!row || !row->item) return 0;
  ResultItem& item = *row->item;
  const RowFrame f(rect);
  paintRowBackground(dc, rect, rowIndex, selected, focused, topColour);

  // A snapshot of the snippet: the context thread may replace it meanwhile.
  const std::shared_ptr<const WordContext::Shown> shown = item.context.shown();
  dc.SetFont(resultNormalFont());

  // The left column: folder picture, thumbnail or icon with media buttons.
  const bool playable = item.playable && !item.isFolder();
  row->playPause = row->stop = wxRect();
  const int leftBottom =
      item.isFolder() ? drawFolderPicture(dc, *row, f) : drawFilePicture(table, dc, *row, rowIndex, f, playable);
  const int textLeft = row->icon.GetRight() + 1 + 3;

  // The text column: the name line, the location line, the body.
  int height = drawNameLine(dc, *row, shown.get(), f.L + textLeft, f.y0);
  drawMissingSign(dc, *row, shown.get(), f);
  height += drawLocationLine(dc, *row, f, textLeft, height);
  const int bodyTop = std::max(height, playable ? row->stop.y : leftBottom);
  const int bodyLeft = playable ? f.x0 + row->stop.GetRight() + 1 : f.x0;
  const int bodyBottom = drawBody(dc, *row, shown.get(), f, bodyLeft, bodyTop, measuring);
  height += bodyBottom - bodyTop;

  // Room under the last line for the focus frame and a pixel of air, so
  // that no descender touches the frame or the grid line.
  const int needed = std::max(std::max(height, bodyBottom), leftBottom) + kRowBottomMargin;
  keepNeededSize(*row, rect, needed, measuring);
  return needed;
}
