// CExtensionsWin: the extension chooser (template 239). It edits a file-type
// list over a grid of the extensions our filter table reads: a click on a
// row's tick or extension ticks or unticks it, a click on its type or
// description every row that shares it; Select All and Select None tick
// everything or nothing; Undo goes back to the list it opened with. It
// always hands back a list of something: nothing ticked is refused (411)
// by its close box, Escape, Enter and Accept, and a close request ends it
// at once with the list it opened with.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/extension_choice.h"
#include "kit/bv_dialog.h"

class CWarningDlg;
class ExtensionTable;

// Control ids of the chooser.
namespace extids {
inline constexpr int Title = 1054, Explanation = 1055, Grid = 1162, ListLabel = 1072, ListText = 1071,
                     SelectAll = 1178, SelectNone = 1144, Undo = 1142, Accept = 1143;
}

class CExtensionsWin : public CBVDialog {
 public:
  explicit CExtensionsWin(wxWindow* parent = nullptr);
  ~CExtensionsWin() override;

  // The rows every chooser offers: the filter table's catalogue unless set
  // (tests give their own; empty restores it).
  using Catalogue = std::function<std::vector<ExtensionRow>()>;
  static void setCatalogue(Catalogue catalogue);

  // The list to edit (before the dialog runs); null gives the empty list.
  void setExtensions(const char* list);
  // The list as it is now (every way out of the dialog leaves one).
  const std::string& getExtensions() const { return choice_.list(); }
  // The display text of the list (".DOC .PDF ."; 428 for all, 429 for none).
  std::string formatExtensions() const;
  const ExtensionChoice& choice() const { return choice_; }

  // The commands, as the buttons and the keys run them.
  void OnAccept();
  void OnUndo();
  void OnSelectAll();
  void OnSelectNone();
  // Close box, Escape and Enter: refuses the none marker, asks whether
  // changes are kept.
  void OnCloseButton();
  void OnOK() override { OnCloseButton(); }
  void OnCancel() override { OnCloseButton(); }
  bool OnEnterKey() override;
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

  // A click ending on a data cell of the grid (row as shown).
  void OnCellClick(int shownRow, int column);
  WGridReport* extensionGrid() const;
  // The box open over the chooser, if any.
  CWarningDlg* openBox() const { return box_; }

 protected:
  bool OnInitDialog() override;
  void setTexts() override;
  void setToolTips() override;
  void initControls() override;
  // The keys start where the work is.
  wxWindow* initialFocus() override;

 private:
  // On a monitor too low for the chooser, the explanation's empty lines
  // are the first height it gives up.
  void giveUpExplanationsSpareHeight();
  void fillGrid();
  void sizeButtons();
  void showList();
  // A long list's tip: the whole list broken into lines.
  void showListTip();
  void updateUndoButtons();
  int ask(int textId, int kind);
  void end();
  void onButton(wxCommandEvent& event);

  ExtensionChoice choice_;
  std::unique_ptr<ExtensionTable> table_;
  CWarningDlg* box_ = nullptr;
  bool ending_ = false;
  bool closeRequested_ = false;
};
