/*
 * Keeps the edit's text within a byte limit and copies it into a bound std::string. Each text
 * change runs keepWithinLimit, which cuts what came in last to the room left, then Commit writes
 * the cut text to the bound string and runs the callback. DoSetValue clears accepted_, so text the
 * program puts in loses its end. WEditNum refuses typed keys before the base onChar clears the
 * Enter flag.
 */
#include "kit/wedit.h"

#include <algorithm>

#include <wx/utils.h>

namespace {

std::size_t utf8Size(const wxString& text) { return std::string(text.utf8_str()).size(); }

}  // namespace

// Steps back while text[end] is a continuation byte (10xxxxxx), so the cut lands before a lead
// byte: "aé" is 61 C3 A9, and a cut to 2 sees A9, steps to 1 and returns "a".
std::string cutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

WEdit::WEdit(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size, style | wxTE_PROCESS_ENTER) {
  // SetMaxLength counts characters; the byte limit is kept by keepWithinLimit.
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
  // size_ is fixed here, so a later SetLimitText leaves the bound size as it was; byteLimit takes
  // the smaller of the two.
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

std::size_t WEdit::byteLimit() const {
  std::size_t bytes = limit_;
  // The size_ > 0 guard keeps size_ - 1 from wrapping round.
  if (buffer_ && size_ > 0) bytes = std::min(bytes, size_ - 1);
  return bytes;
}

void WEdit::keepWithinLimit() {
  const wxString now = GetValue();
  const std::size_t limit = byteLimit();
  if (utf8Size(now) <= limit) {
    accepted_ = now;
    return;
  }
  // What was typed or pasted (the part between what stayed before and after
  // it) is cut to the room that is left, at a character boundary.
  std::size_t head = 0;
  while (head < accepted_.length() && head < now.length() && accepted_[head] == now[head]) ++head;
  // Both bounds leave out the head, so the common tail never overlaps the common head in either
  // text.
  std::size_t tail = 0;
  while (tail < accepted_.length() - head && tail < now.length() - head &&
         accepted_[accepted_.length() - 1 - tail] == now[now.length() - 1 - tail])
    ++tail;
  const wxString before = now.Left(head), after = now.Right(tail);
  const std::size_t kept = utf8Size(before) + utf8Size(after);
  const std::string typed(now.Mid(head, now.length() - head - tail).utf8_str());
  // Example: limit 5, accepted_ "abc", now "abXYZc": head 2, tail 1, kept 3, typed "XYZ", taken
  // "XY", shown "abXYc", cursor at 4.
  const wxString taken = wxString::FromUTF8(kept < limit ? cutUtf8(typed, limit - kept) : std::string());
  wxString shown = before + taken + after;
  // When before and after alone exceed the limit, the whole text is cut from its end.
  if (utf8Size(shown) > limit) shown = wxString::FromUTF8(cutUtf8(std::string(shown.utf8_str()), limit));
  accepted_ = shown;
  // ChangeValue sends no wxEVT_TEXT, so onTextChange does not run again.
  ChangeValue(shown);
  SetInsertionPoint(static_cast<long>(std::min(before.length() + taken.length(), shown.length())));
}

void WEdit::DoSetValue(const wxString& value, int flags) {
  // With accepted_ empty, head and tail are 0: the whole value counts as typed.
  accepted_.clear();
  wxTextCtrl::DoSetValue(value, flags);
  keepWithinLimit();
}

void WEdit::onTextChange(wxCommandEvent& event) {
  keepWithinLimit();
  Refresh();
  // Runs after the cut, so the bound string and the callback see the text as shown.
  Commit();
  event.Skip();
}

void WEdit::onEnter(wxCommandEvent&) {
  // Enter commits and presses no button of the dialog.
  enterPressed_ = true;
  Commit();
}

void WEdit::onChar(wxKeyEvent& event) {
  // A key that reaches here clears the flag that onEnter sets.
  enterPressed_ = false;
  event.Skip();
}

void WEdit::describe(ControlInfo& info) const { info.text = std::string(GetValue().utf8_str()); }

bool WEditNum::acceptsKey(int keyCode, const std::string& current, bool digitsOnly) {
  if (keyCode >= '0' && keyCode <= '9') return true;
  if (keyCode == WXK_BACK) return true;
  // One minus sign is allowed, at any place in the text.
  if (keyCode == '-') return !digitsOnly && current.find('-') == std::string::npos;
  return false;
}

void WEditNum::onChar(wxKeyEvent& event) {
  // Keys with no Unicode value, such as the arrows, are identified by their key code.
  const int key = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
  // Moving and deleting keys are not characters: they pass, Tab moves on
  // to the next control as in any edit of a dialog, and Enter commits as in
  // every edit.
  const bool passes = event.GetUnicodeKey() == WXK_NONE || key == WXK_DELETE || key == WXK_TAB ||
                      key == WXK_RETURN || key == WXK_NUMPAD_ENTER || event.HasModifiers();
  if (passes || acceptsKey(key, std::string(GetValue().utf8_str()), digitsOnly_)) {
    WEdit::onChar(event);
    return;
  }
  // The refused key is not skipped, so the control never receives it.
  wxBell();
}

void WEditNum::describe(ControlInfo& info) const { WEdit::describe(info); }
