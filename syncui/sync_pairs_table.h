// SyncPairsTable: the rows of the sync pairs grid over the dialog's pair
// list, one row per shown pair: its position in the list and the pictures
// of its cells (the cells change them one by one). It draws each cell's
// picture centred, and a highlighted cell in the colours of its pair
// (enabled or disabled) rather than the grid's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "kit/wgridreport.h"

class SyncFileListStore;
class SyncFileRecord;

inline constexpr int kSyncGridColumns = 7;
inline constexpr int kSyncNoImage = -1;

class SyncPairsTable : public ReportTable {
 public:
  struct Row {
    int position = 0;  // in the pair list
    std::array<int, kSyncGridColumns> images{};
  };

  explicit SyncPairsTable(SyncFileListStore& pairs);

  // The row of the pair at `position`, with the pictures of its state.
  Row makeRow(int position) const;
  std::vector<Row>& rows() { return rows_; }
  const std::vector<Row>& rows() const { return rows_; }
  SyncFileRecord* pairOf(int row) const;
  void setHeadings(const std::array<std::string, kSyncGridColumns>& headings) { headings_ = headings; }
  // The tip of each column's cells (a language text id).
  void setTips(const std::array<int, kSyncGridColumns>& tipIds) { tipIds_ = tipIds; }

  int rowCount() const override { return static_cast<int>(rows_.size()); }
  int columnCount() const override { return kSyncGridColumns; }
  std::string heading(int column) const override;
  std::string cellText(int row, int column) const override;
  ReportCellLook cellLook(int row, int column) const override;
  std::string cellTip(int row, int column) const override;
  // Folder columns by their texts, the others by their pictures.
  bool sortRows(int column, bool ascending) override;
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

  // The grid's image list: the location pictures, then the directions and
  // the option boxes.
  static const std::vector<wxBitmap>& images();

 private:
  SyncFileListStore& pairs_;
  std::vector<Row> rows_;
  std::array<std::string, kSyncGridColumns> headings_;
  std::array<int, kSyncGridColumns> tipIds_{};
};
