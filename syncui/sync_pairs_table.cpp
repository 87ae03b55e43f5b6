/*
 * Supplies the sync pairs grid's content from the dialog's pair list. Each Row holds a position in
 * that list and one picture index per column. Sorting reorders rows_ only, never the list, and
 * pairOf maps a grid row back through its position. The folder columns show the pair's paths as
 * text, while GetAttr gives every pair cell a renderer carrying the row's picture index and the
 * highlight colours for a selected or unselected pair.
 */
#include "syncui/sync_pairs_table.h"

#include <algorithm>

#include <wx/dc.h>

#include "core/brisvane_app.h"
#include "core/location_kind.h"
#include "sources/options_look.h"
#include "syncui/sync_dialog_look.h"
#include "syncui/sync_texts.h"
#include "sync/sync_grid_images.h"
#include "sync/sync_pair_list.h"
#include "kit/skin.h"

namespace {

// Draws a cell's picture centred, and a highlighted cell in its own colours.
class SyncCellRenderer : public wxGridCellStringRenderer {
 public:
  SyncCellRenderer(int image, wxColour highlightBack, wxColour highlightText)
      : image_(image), back_(highlightBack), text_(highlightText) {}

  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override {
    // A highlighted cell draws with a copy of the attribute carrying the pair's colours, so the
    // shared attribute keeps its own. The base always draws as unselected, so the grid's selection
    // colours never apply.
    if (isSelected) {
      wxGridCellAttr* own = attr.Clone();
      own->SetBackgroundColour(back_);
      own->SetTextColour(text_);
      wxGridCellStringRenderer::Draw(grid, *own, dc, rect, row, col, false);
      own->DecRef();
    } else {
      wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, false);
    }
    const std::vector<wxBitmap>& list = SyncPairsTable::images();
    // An index of -1, one past the list's end, or a bitmap that did not load leaves the cell as
    // text only.
    if (image_ < 0 || image_ >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(image_)].IsOk())
      return;
    const wxBitmap& picture = list[static_cast<std::size_t>(image_)];
    // Centred: a 16-pixel picture in a 40 by 20 cell at (100, 50) lands at (112, 52).
    dc.DrawBitmap(picture, rect.x + (rect.width - picture.GetWidth()) / 2,
                  rect.y + (rect.height - picture.GetHeight()) / 2, true);
  }
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
    const wxSize text = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
    if (image_ < 0) return text;
    // A picture cell asks for at least 28 by 20 pixels: 16 for the picture plus 12 across and 4
    // down.
    return wxSize(std::max(text.x, 16 + 12), std::max(text.y, 16 + 4));
  }
  wxGridCellRenderer* Clone() const override { return new SyncCellRenderer(image_, back_, text_); }

 private:
  int image_;
  wxColour back_, text_;
};

}  // namespace

const std::vector<wxBitmap>& SyncPairsTable::images() {
  // Built on the first call and kept: the location pictures first, at 0 to kLocationEntryCount -
  // 1, then the twelve direction and option pictures in the order listed. A picture index is a
  // position in this list.
  static const std::vector<wxBitmap> list = [] {
    std::vector<wxBitmap> made;
    for (int entry = 0; entry < kLocationEntryCount; ++entry)
      made.push_back(Skin::bitmap(locationEntryBitmapId(entry), Skin::kNoColourKey));
    for (int id : {652, 655, 651, 654, 650, 653, 675, 674, 684, 688, 685, 687})
      made.push_back(Skin::bitmap(id, kCheckImageKey));
    return made;
  }();
  return list;
}

SyncPairsTable::SyncPairsTable(SyncFileListStore& pairs) : pairs_(pairs) {}

SyncPairsTable::Row SyncPairsTable::makeRow(int position) const {
  Row row;
  row.position = position;
  // A position with no pair gets a row without pictures; columns 1 and 6 never get one, as they
  // show the folder paths.
  row.images.fill(kSyncNoImage);
  if (const SyncFileRecord* pair = pairs_.pairAt(position)) {
    const SyncRowImages images = syncRowImages(*pair);
    row.images = {images.selected, kSyncNoImage, images.direction, images.askUser, images.remove, images.fileTypes,
                  kSyncNoImage};
  }
  return row;
}

SyncFileRecord* SyncPairsTable::pairOf(int row) const {
  // An out-of-range row gives null, so callers may pass any grid row.
  if (row < 0 || row >= rowCount()) return nullptr;
  return pairs_.pairAt(rows_[static_cast<std::size_t>(row)].position);
}

std::string SyncPairsTable::heading(int column) const {
  return column >= 0 && column < kSyncGridColumns ? headings_[static_cast<std::size_t>(column)] : std::string();
}

std::string SyncPairsTable::cellText(int row, int column) const {
  const SyncFileRecord* pair = pairOf(row);
  if (!pair) return {};
  if (column == 1) return pair->getSync1();
  if (column == 6) return pair->getSync2();
  // The picture columns get a single space as their text.
  return " ";
}

ReportCellLook SyncPairsTable::cellLook(int row, int column) const {
  ReportCellLook look;
  const SyncFileRecord* pair = pairOf(row);
  // The selection cell and the file-type cell keep the grid's own colour.
  if (pair && column != 0 && column != 5) look.text = pair->isSelected() ? *wxBLACK : wxColour(0xA0, 0xA0, 0xA0);
  return look;
}

std::string SyncPairsTable::cellTip(int row, int column) const {
  if (!pairOf(row) || column < 0 || column >= kSyncGridColumns) return {};
  return syncText(tipIds_[static_cast<std::size_t>(column)]);
}

bool SyncPairsTable::sortRows(int column, bool ascending) {
  if (column < 0 || column >= kSyncGridColumns) return false;
  // Folder columns compare paths as plain strings; the others compare picture indices, so their
  // order follows the image list. The stable sort keeps the current order of equal rows, so an
  // earlier sort survives within ties.
  const auto less = [&](const Row& a, const Row& b) {
    if (column == 1 || column == 6) {
      const SyncFileRecord* pa = pairs_.pairAt(a.position);
      const SyncFileRecord* pb = pairs_.pairAt(b.position);
      const std::string& ta = column == 1 ? pa->getSync1() : pa->getSync2();
      const std::string& tb = column == 1 ? pb->getSync1() : pb->getSync2();
      return ascending ? ta < tb : tb < ta;
    }
    const int ia = a.images[static_cast<std::size_t>(column)], ib = b.images[static_cast<std::size_t>(column)];
    return ascending ? ia < ib : ib < ia;
  };
  std::stable_sort(rows_.begin(), rows_.end(), less);
  return true;
}

wxGridCellAttr* SyncPairsTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) {
  wxGridCellAttr* attr = ReportTable::GetAttr(row, col, kind);
  const SyncFileRecord* pair = pairOf(row);
  if (!pair || col < 0 || col >= kSyncGridColumns) return attr;
  wxGridCellAttr* own = attr ? attr : new wxGridCellAttr;
  // An attribute shared with other cells is cloned before it is changed, and the clone takes over
  // the reference handed to this call. When the base gives none, a fresh one is made.
  if (attr && attr->GetRefCount() > 1) {
    own = attr->Clone();
    attr->DecRef();
  }
  BrisvaneSettings& settings = theApp.settings;
  const bool enabled = pair->isSelected();
  const wxColour back =
      syncColour(enabled ? settings.getGridHighlightBgColor() : settings.getGridHighlightDisabledBgColor());
  const wxColour text =
      syncColour(enabled ? settings.getGridHighlightFgColor() : settings.getGridHighlightDisabledFgColor());
  // Each call sets a new renderer with this row's picture for the column and the highlight colours
  // of the pair's selected or unselected state.
  own->SetRenderer(new SyncCellRenderer(rows_[static_cast<std::size_t>(row)].images[static_cast<std::size_t>(col)],
                                        back, text));
  // Folder paths are aligned left; pictures are centred.
  if (col == 1 || col == 6) {
    own->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
  } else {
    own->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  }
  return own;
}
