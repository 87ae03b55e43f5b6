// WEdit: an edit bound to a std::string of the dialog that it keeps equal to
// its text, with a change callback and a flag for Enter. The text limit and
// the bound size count UTF-8 bytes: what is typed or pasted beyond them is
// cut at a character boundary in the window too, so the edit shows exactly
// what the program uses. WEditNum accepts only digits, backspace and one
// minus sign anywhere (or digits only, for numbers that are never negative);
// anything else typed is refused with a beep (pasted text is not filtered).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <wx/textctrl.h>

#include "kit/control_listing.h"

// At most `bytes` bytes of `text`, never splitting a UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t bytes);

class WEdit : public wxTextCtrl, public ListedControl {
 public:
  WEdit(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
        long style = 0);

  // `size` counts the terminating zero of the stored form: the bound text
  // holds at most size - 1 bytes.
  void BindBuffer(std::string* buffer, std::size_t size, std::function<void(WEdit&)> onChange);
  // The size is the edit's text limit + 1. Hides wxEvtHandler::Bind;
  // events are bound as wxTextCtrl::Bind(...).
  void Bind(std::string* buffer, std::function<void(WEdit&)> onChange);

  // The text limit in bytes (30000 by default).
  void SetLimitText(std::size_t limit);
  std::size_t GetLimitText() const { return limit_; }

  // Stores at most size - 1 bytes of `text` in the bound string and shows
  // that; nothing for null. Runs the change callback.
  void SetText(const char* text);
  // Reads the window text into the bound string (cut) and returns it.
  std::string GetText();
  void Commit();
  bool isEnterPressed() const { return enterPressed_; }

  void describe(ControlInfo& info) const override;

 protected:
  virtual void onChar(wxKeyEvent& event);
  std::size_t boundSize() const { return size_; }

 private:
  void onTextChange(wxCommandEvent& event);
  // The most bytes the window may hold: the limit, and the bound size less
  // one.
  std::size_t byteLimit() const;
  // Cuts the window's text back to byteLimit, taking off what came in last.
  void keepWithinLimit();
  // A text the program puts in (SetValue, ChangeValue) is what came in
  // last: beyond the limit its end goes, and typing then starts from it.
  void DoSetValue(const wxString& value, int flags) override;
  void onEnter(wxCommandEvent& event);

  std::string* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::size_t limit_ = 30000;
  std::function<void(WEdit&)> onChange_;
  bool enterPressed_ = false;
  wxString accepted_;  // the text as it last stood within the limit
};

class WEditNum : public WEdit {
 public:
  using WEdit::WEdit;
  // Whether a typed character is taken, given the current text; with
  // `digitsOnly` the minus sign is refused too.
  static bool acceptsKey(int keyCode, const std::string& current, bool digitsOnly = false);
  // For numbers that are never negative.
  void setDigitsOnly(bool on) { digitsOnly_ = on; }
  void describe(ControlInfo& info) const override;

 protected:
  void onChar(wxKeyEvent& event) override;

 private:
  bool digitsOnly_ = false;
};
