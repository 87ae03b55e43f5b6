#include "kit/wcombo.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace {

// GTK gives a click on the text of a read-only list to its entry, which
// only takes the focus there: the list would stay shut, and arrow keys
// would change the shown item without committing it. The click opens the
// list instead, as a click on its arrow does, so that the choice made in it
// with the mouse or the keys is committed when it closes.
gboolean openListOnPress(GtkWidget*, GdkEventButton* event, gpointer combo) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
  auto* list = static_cast<WCombo*>(combo);
  list->SetFocus();
  list->Popup();
  return TRUE;
}

// GTK puts the list's arrow in the Tab order as a stop of its own beside the
// text, where its focus barely shows and the toolkit's focus loss never
// comes: an item changed there by the arrow keys would stay shown after
// Tab, though never committed. The list keeps one stop, its text, where
// Alt+Down opens it and the arrow keys work as well.
void keepArrowOutOfTabOrder(GtkWidget* widget) {
  if (GTK_IS_TOGGLE_BUTTON(widget)) gtk_widget_set_can_focus(widget, FALSE);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { keepArrowOutOfTabOrder(child); }, nullptr);
}

}  // namespace

bool ComboCommitState::onSelectionChange() {
  const bool commit = closedUp_;
  if (commit) committed();
  selectionChanged_ = true;
  return commit;
}

bool ComboCommitState::onCloseUp() {
  closedUp_ = true;
  return selectionChanged_;
}

WCombo::WCombo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, wxCB_READONLY | wxCB_DROPDOWN) {
  wxComboBox::Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    onSelectionChange();
    e.Skip();
  });
  wxComboBox::Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
    onDropDown();
    e.Skip();
  });
  wxComboBox::Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
    onCloseUp();
    e.Skip();
  });
  wxComboBox::Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    onFocusLost();
    e.Skip();
  });
  hideTextCaret();
  keepArrowOutOfTabOrder(static_cast<GtkWidget*>(GetHandle()));
  if (GtkEntry* entry = GetEntry()) g_signal_connect(entry, "button-press-event", G_CALLBACK(openListOnPress), this);
}

void WCombo::hideTextCaret() {
  // GTK shows the list's text in an entry that draws a text caret once
  // clicked, although nothing can be typed there.
  GtkEntry* entry = GetEntry();
  if (!entry) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, "* { caret-color: transparent; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(entry)), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void WCombo::Bind(std::string* key, std::function<void(WCombo&)> onChange, bool autoDropWidth) {
  key_ = key;
  onChange_ = std::move(onChange);
  autoDropWidth_ = autoDropWidth;
}

void WCombo::AddItem(const char* key, const char* text) {
  if (!key || !text) return;
  Append(wxString::FromUTF8(text));
  keys_.emplace_back(key);
}

void WCombo::ResetContent() {
  Clear();
  keys_.clear();
}

int WCombo::GetCurSel() const {
  const int selected = GetSelection();
  return selected == wxNOT_FOUND ? -1 : selected;
}

std::optional<std::string> WCombo::GetItemKey(int index) const {
  if (index < 0 || index >= count()) return std::nullopt;
  return keys_[static_cast<std::size_t>(index)];
}

std::optional<std::string> WCombo::GetItemText(int index) const {
  if (index < 0 || index >= count()) return std::nullopt;
  return std::string(GetString(static_cast<unsigned>(index)).utf8_str());
}

std::optional<std::string> WCombo::GetSelectedKey() const { return GetItemKey(GetCurSel()); }
std::optional<std::string> WCombo::GetSelectedText() const { return GetItemText(GetCurSel()); }

int WCombo::FindKey(const char* text) const {
  if (!text) return -1;
  for (int i = 0; i < count(); ++i) {
    if (keys_[static_cast<std::size_t>(i)] == text) return i;
  }
  return -1;
}

int WCombo::FindText(const char* text) const {
  if (!text) return -1;
  for (int i = 0; i < count(); ++i) {
    if (GetItemText(i) == text) return i;
  }
  return -1;
}

void WCombo::SelectIndex(int index) {
  if (index < 0 || index >= count()) return;
  SetSelection(index);
  CommitSelection();
}

void WCombo::SelectKey(const char* key) { SelectIndex(FindKey(key)); }
void WCombo::SelectText(const char* text) { SelectIndex(FindText(text)); }

void WCombo::ShowKey(const char* key) {
  const int index = FindKey(key);
  if (index >= 0) SetSelection(index);
}

void WCombo::SetItemText(int index, const char* text) {
  if (index < 0 || index >= count() || !text) return;
  const bool selected = GetCurSel() == index;
  SetString(static_cast<unsigned>(index), wxString::FromUTF8(text));
  // The box's own text is the item's as it was when it was selected, and
  // selecting the same item again changes nothing: it is selected anew.
  if (selected) {
    SetSelection(wxNOT_FOUND);
    SetSelection(index);
  }
}

int WCombo::CommitSelection() {
  const int selected = GetCurSel();
  if (selected < 0 || selected >= count()) return -1;
  const std::string& key = keys_[static_cast<std::size_t>(selected)];
  if (key_) {
    changed_ = *key_ != key;
    *key_ = key;
  }
  if (onChange_) onChange_(*this);
  state_.committed();
  return selected;
}

void WCombo::onSelectionChange() {
  if (state_.onSelectionChange()) CommitSelection();
}

void WCombo::onCloseUp() {
  if (state_.onCloseUp()) CommitSelection();
}

void WCombo::onDropDown() {
  if (autoDropWidth_) FitDroppedWidth();
}

// Losing the focus undoes an uncommitted change: the bound key's item is
// selected again. A key the list lacks (a stored value without its item)
// and an unbound combo are left alone, so tabbing through a dialog never
// changes a setting. The key stays as it was, so the change callback does
// not run: it may redo a whole window (the language list sets every text
// again), and Tab would wait for it before the next control gets the keys.
void WCombo::onFocusLost() {
  if (!key_ || count() == 0) return;
  const int index = FindKey(key_->c_str());
  if (index < 0) return;
  if (GetCurSel() != index) SetSelection(index);
  state_.committed();
}

void WCombo::ShowSelectedPrefix(int n) {
  const auto text = GetSelectedText();
  const wxString shown = text ? wxString::FromUTF8(*text).Left(static_cast<std::size_t>(std::max(0, n))) : "";
  SetValue(shown);
}

void WCombo::SetWidth(int width) { SetSize(width, GetSize().y); }

void WCombo::describe(ControlInfo& info) const {
  info.text = GetSelectedText().value_or("");
  // The closed list shows any of its items: the widest must fit.
  if (count() == 0) return;
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    widest = std::max(widest, GetTextExtent(wxString::FromUTF8(GetItemText(i).value_or(""))).x);
  }
  info.textNeeded = wxSize(GetSizeFromTextSize(widest).x, GetSize().y);
  info.textRoom = GetSize();
}
