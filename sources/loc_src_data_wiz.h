// CLocSrcDataWiz: the local-source editor (template 161), the dialog in
// which the user keeps the folders of this computer that the index covers.
// One grid row per local source (its location picture, its folder, an
// indexed tick and its file types); the user adds and removes folders,
// changes a folder by a click on it, switches its indexing and chooses its
// file types with the extension chooser. It works on a copy of the source
// list (SourceListEdit); closing with changes saves them and offers to bring
// the index up to date.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/source_list_edit.h"
#include "sources/close_chain.h"
#include "sources/source_cell_menu.h"
#include "kit/bv_dialog.h"

class CExtensionsWin;
class wxGridEvent;
class SourceTable;

namespace locids {
inline constexpr int Title = 1054, Grid = 1022, AddFolder = 1106, RemoveFolder = 1103, Undo = 1142,
                     SaveAndClose = 1163;
}

class CLocSrcDataWiz : public CBVDialog {
 public:
  explicit CLocSrcDataWiz(wxWindow* parent = nullptr);
  ~CLocSrcDataWiz() override;

  SourceListEdit& edit() { return edit_; }
  WGridReport* sourceGrid() const;
  // The list place of a shown row; -1 for none.
  int positionOfRow(int shownRow) const;

  void OnAddFolder();
  void OnRemoveFolder();
  void OnUndo();
  // Close box, save-and-close and the menu's close: saves changes first.
  void OnCloseButton();
  void OnOK() override { OnCloseButton(); }
  // Escape ends the editor without saving; with changes pending it asks
  // first, as Undo does, and stays open on No.
  void OnEscape() override;
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

  // A click ending on a data cell (row as shown): the folder changes it,
  // the tick switches indexing, the file types run the chooser.
  void OnCellClick(int shownRow, int column);
  // The menu of the grid's focus row; empty when the focus is on no row.
  std::vector<CellMenuEntry> cellMenu() const;
  void runMenuCommand(int id);
  // The chooser for the focus row's file types.
  void chooseExtensions(int shownRow);

 protected:
  void setTexts() override;
  void setToolTips() override;
  void initControls() override;
  // The keys start where the work is.
  wxWindow* initialFocus() override;

 private:
  void fillGrid();
  // Sizes the buttons to their pictures and texts, then lays out their row.
  void sizeButtons();
  // Places the bottom row and sets the least size it needs.
  void layOutButtonRow();
  void updateUndoButtons();
  int focusRow() const;
  int box(int textId, int titleId, int kind, const std::string& text = {});
  void onButton(wxCommandEvent& event);
  void onRightClick(wxGridEvent& event);

  SourceListEdit edit_;
  std::unique_ptr<SourceTable> table_;
  CloseChain chain_{*this};
  // The buttons are anchored: their row can be laid out.
  bool buttonRowReady_ = false;
};
