#include "kit/wedit.h"

#include <wx/utils.h>

std::string cutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

WEdit::WEdit(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size, style | wxTE_PROCESS_ENTER) {
  SetMaxLength(static_cast<unsigned long>(limit_));
  wxTextCtrl::Bind(wxEVT_TEXT, &WEdit::onTextChange, this);
  wxTextCtrl::Bind(wxEVT_TEXT_ENTER, &WEdit::onEnter, this);
  wxTextCtrl::Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { onChar(e); });
}

void WEdit::BindBuffer(std::string* buffer, std::size_t size, std::function<void(WEdit&)> onChange) {
  buffer_ = buffer;
  size_ = size;
  onChange_ = std::move(onChange);
  enterPressed_ = false;
}

void WEdit::Bind(std::string* buffer, std::function<void(WEdit&)> onChange) {
  BindBuffer(buffer, limit_ + 1, std::move(onChange));
}

void WEdit::SetLimitText(std::size_t limit) {
  limit_ = limit;
  SetMaxLength(static_cast<unsigned long>(limit));
}

void WEdit::SetText(const char* text) {
  if (!text) return;
  std::string shown = text;
  if (buffer_ && size_ > 0) {
    shown = cutUtf8(shown, size_ - 1);
    *buffer_ = shown;
  }
  SetValue(wxString::FromUTF8(shown));  // the change commits, as typing does
}

std::string WEdit::GetText() {
  std::string text(GetValue().utf8_str());
  if (buffer_ && size_ > 0) {
    text = cutUtf8(text, size_ - 1);
    *buffer_ = text;
  }
  return text;
}

void WEdit::Commit() {
  GetText();
  if (onChange_) onChange_(*this);
}

void WEdit::onTextChange(wxCommandEvent& event) {
  Refresh();
  Commit();
  event.Skip();
}

void WEdit::onEnter(wxCommandEvent&) {
  // Enter commits and presses no button of the dialog.
  enterPressed_ = true;
  Commit();
}

void WEdit::onChar(wxKeyEvent& event) {
  enterPressed_ = false;
  event.Skip();
}

void WEdit::describe(ControlInfo& info) const { info.text = std::string(GetValue().utf8_str()); }

bool WEditNum::acceptsKey(int keyCode, const std::string& current) {
  if (keyCode >= '0' && keyCode <= '9') return true;
  if (keyCode == WXK_BACK) return true;
  if (keyCode == '-') return current.find('-') == std::string::npos;
  return false;
}

void WEditNum::onChar(wxKeyEvent& event) {
  const int key = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
  // Moving and deleting keys are not characters: they pass, Tab moves on
  // to the next control as in any edit of a dialog, and Enter commits as in
  // every edit.
  const bool passes = event.GetUnicodeKey() == WXK_NONE || key == WXK_DELETE || key == WXK_TAB ||
                      key == WXK_RETURN || key == WXK_NUMPAD_ENTER || event.HasModifiers();
  if (passes || acceptsKey(key, std::string(GetValue().utf8_str()))) {
    WEdit::onChar(event);
    return;
  }
  wxBell();
}

void WEditNum::describe(ControlInfo& info) const { WEdit::describe(info); }
