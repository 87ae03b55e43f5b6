// WCombo: a drop-down list whose items carry a key beside the shown text. It
// writes the key of the item the user chose into a bound std::string and
// calls a change callback. A choice in the open list commits once, after
// both its selection change and its close-up, in whichever order they come;
// a change by arrow keys on the closed list commits nothing and is undone
// when the list loses the focus. A click on its text opens the list; the
// list is one Tab stop, its text (its arrow is none).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "kit/control_listing.h"

// The commit rule, apart from the window, so that event orders can be
// tested as tables.
class ComboCommitState {
 public:
  // Each returns true when the event commits the selection.
  bool onSelectionChange();
  bool onCloseUp();
  void committed() { selectionChanged_ = closedUp_ = false; }
  bool selectionChanged() const { return selectionChanged_; }
  bool closedUp() const { return closedUp_; }

 private:
  bool selectionChanged_ = false;
  bool closedUp_ = false;
};

class WCombo : public wxComboBox, public ListedControl {
 public:
  WCombo(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Hides wxEvtHandler::Bind; events are bound as wxComboBox::Bind(...).
  // `key` (may be null) receives the committed item's key; the callback
  // runs after each commit. Both belong to the dialog and must outlive the
  // combo's use of them.
  void Bind(std::string* key, std::function<void(WCombo&)> onChange, bool autoDropWidth);

  // Appends an item; nothing when either is null.
  void AddItem(const char* key, const char* text);
  void ResetContent();
  // GetCount is the list's own (its items and keys stay paired).
  int GetCurSel() const;
  // Nothing for an index outside the list, or when nothing is selected.
  std::optional<std::string> GetItemKey(int index) const;
  std::optional<std::string> GetItemText(int index) const;
  std::optional<std::string> GetSelectedKey() const;
  std::optional<std::string> GetSelectedText() const;
  // First item whose key (text) equals `text` exactly, case counting; -1.
  int FindKey(const char* text) const;
  int FindText(const char* text) const;
  // Select and commit; nothing for an index outside the list or a text not
  // found.
  void SelectIndex(int index);
  void SelectKey(const char* key);
  void SelectText(const char* text);
  // Select without committing, for a value the window holds already (its
  // texts redrawn in another language); nothing for a key not found.
  void ShowKey(const char* key);
  // Renames an item; the box shows the new text when the item is the one
  // selected. Nothing for an index outside the list or a null text.
  void SetItemText(int index, const char* text);
  // Writes the selected key into the bound string and calls the callback;
  // -1 (and nothing changed) when nothing is selected.
  int CommitSelection();
  // Whether the last commit changed the bound key.
  bool changed() const { return changed_; }
  // GTK sizes its drop-down list to the items itself.
  void FitDroppedWidth() {}
  void ShowSelectedPrefix(int n);
  void SetWidth(int width);

  const ComboCommitState& commitState() const { return state_; }
  // The events as the window delivers them (public for tests that replay
  // orders the desktop may choose).
  void onSelectionChange();
  void onCloseUp();
  void onDropDown();
  void onFocusLost();

  void describe(ControlInfo& info) const override;

 private:
  void hideTextCaret();
  int count() const { return static_cast<int>(keys_.size()); }

  bool changed_ = false;
  std::vector<std::string> keys_;
  std::string* key_ = nullptr;
  std::function<void(WCombo&)> onChange_;
  bool autoDropWidth_ = false;
  ComboCommitState state_;
};
