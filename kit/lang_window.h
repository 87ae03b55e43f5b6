// The window half of the language texts: setting a window's text, a
// control's tooltip and a skinned button's caption from the language module
// by string id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wlib/langstring.h"

class wxWindow;
class WButton;

class LangWindowText : public LangString {
 public:
  using LangString::LangString;

  // At most 1023 bytes of the text (never splitting a character).
  void SetWindowText(wxWindow* window, std::uint32_t id) const;
  // At most 4095 bytes; id 0 or an empty text leaves the control without a
  // tip. The tooltip markup of the texts is taken out (plain tips).
  void AddToolTip(wxWindow* control, std::uint32_t id) const;
  // Sets the caption through WButton::SetText, which may resize the button.
  void SetButtonText(WButton* button, std::uint32_t id) const;
};

// A tooltip text of the language module as plain text: the markup tags
// (<b>, <br>, <font ...>, ...) out, <br> and <p> as line breaks, the entities
// &lt; &gt; &amp; &quot; &nbsp; resolved.
std::string plainToolTipText(std::string_view text);
