// CExtSrcMaint: the external-source maintenance (template 163), the dialog
// in which the user keeps the external sources. One grid row per external
// source whose index opens, showing that index's header: name, date and
// time of the medium's root, volume label and serial. A click on the first
// column switches whether the source is searched; the user removes sources,
// adds one through the external-source wizard, copies reports of the
// indexes to the clipboard and sorts the rows. It works on a copy of the
// source list (SourceListEdit); the close box saves the changes into the
// file as it is then, so that a source another dialog added meanwhile
// stays. Escape and a close request drop them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/source_list_edit.h"
#include "sources/close_chain.h"
#include "sources/source_cell_menu.h"
#include "kit/bv_dialog.h"

class ExternalSourceTable;
class wxGridEvent;

namespace extmaintids {
inline constexpr int Title = 1054, Grid = 1129, AddSource = 1031, RemoveSource = 1032, CancelChanges = 1105;
}

// Commands of the grid's menu.
namespace extmaintmenu {
inline constexpr int AddSource = 11250, RemoveSource = 11251, ReportSummary = 11252, ReportFiles = 11253,
                     ReportAll = 11254, SortByDate = 11256, SortByName = 11257, SortBySearched = 11258,
                     Ascending = 11259, Descending = 11260, Close = 11261;
}

class CExtSrcMaint : public CBVDialog {
 public:
  // Sort modes: by the date of the medium, by name, by searched or not.
  enum SortMode { ByDate = 0, ByName = 1, BySearched = 2 };

  explicit CExtSrcMaint(wxWindow* parent = nullptr);
  ~CExtSrcMaint() override;

  SourceListEdit& edit() { return edit_; }
  WGridReport* sourceGrid() const;
  // The list place of a row as shown; -1 for none.
  int positionOfRow(int shownRow) const;

  // The close box and the menu's close: saves the changes and ends the
  // dialog; a failed save is told and the dialog stays with its changes.
  void OnSaveClose();
  void OnOK() override { OnSaveClose(); }
  void OnAddSource();
  void OnRemoveSource();
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

  // A click ending on a cell (row as shown): the first column switches
  // whether the row's source is searched.
  void OnCellClick(int shownRow, int column);
  // The grid's menu (for the focus row where it matters).
  std::vector<CellMenuEntry> cellMenu() const;
  void runMenuCommand(int id);

  // The report of the focus row (or of every row, in the order shown): its
  // summary lines and/or one line per file. What it made also goes to the
  // clipboard; an index that can't be opened is told and passed over.
  std::string copyReport(bool allRows, bool summaryLines, bool fileLines);

  int sortMode() const { return sortMode_; }
  bool sortAscending() const { return sortAscending_; }
  void setSort(int mode, bool ascending);

 protected:
  void setTexts() override;
  void setToolTips() override;
  void initControls() override;
  // The keyboard starts in the grid, where the work is.
  wxWindow* initialFocus() override;

 private:
  void fillGrid();
  void sortGrid();
  void sizeButtons();
  int focusRow() const;
  // The box of `textId` (its "%s" filled with `value` when given).
  int box(int textId, int kind, const std::optional<std::string>& value = std::nullopt,
          const std::string& secondLine = {});
  bool saveChanges();
  void reportWithWarning(int warning1, int warning2, bool allRows, bool fileLines);
  void onButton(wxCommandEvent& event);
  void onRightClick(wxGridEvent& event);
  void showCellMenu();

  SourceListEdit edit_;
  std::unique_ptr<ExternalSourceTable> table_;
  int sortMode_ = ByName;
  bool sortAscending_ = true;
  CloseChain chain_{*this};
};
