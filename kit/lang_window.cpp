/*
 * Sets window labels, tooltips and skinned button captions from language texts by id, each text
 * loaded into a fixed-size buffer and cut to the length the loader reports. Tooltip texts first go
 * through plainToolTipText, which walks the text once, drops the tags, turns <br> and any <p>
 * after the start into line breaks, and resolves six entities.
 */
#include "kit/lang_window.h"

#include <array>
#include <cctype>

#include <wx/window.h>

#include "kit/wbutton.h"

namespace {

constexpr int kWindowTextSize = 1024;
constexpr int kToolTipSize = 4096;

std::string loaded(const LangString& texts, std::uint32_t id, int size) {
  std::string buffer(static_cast<std::size_t>(size), '\0');
  const int length = texts.Load(id, buffer.data(), size);
  // Cuts the buffer to the length Load reports, dropping the unused zero bytes.
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

// The tag's name, lower case, without '/' and attributes.
std::string tagName(std::string_view tag) {
  std::string name;
  for (char c : tag) {
    // A leading '/' is skipped, so a closing tag gives the same name: "</P>" gives "p".
    if (c == '/' && name.empty()) continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) break;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

std::string plainToolTipText(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities{{
      {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&apos;", "'"}}};
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    // A '<' with no later '>' is kept as an ordinary character.
    if (text[i] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        const std::string name = tagName(text.substr(i + 1, end - i - 1));
        // A <p> at the very start adds no empty first line; "</p>" breaks too, since its name is
        // also "p".
        if (name == "br" || (name == "p" && !plain.empty())) plain += '\n';
        i = end + 1;
        continue;
      }
    }
    if (text[i] == '&') {
      bool replaced = false;
      for (const auto& [entity, character] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          plain += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    plain += text[i++];
  }
  return plain;
}

void LangWindowText::SetWindowText(wxWindow* window, std::uint32_t id) const {
  if (!window) return;
  window->SetLabel(wxString::FromUTF8(loaded(*this, id, kWindowTextSize)));
}

void LangWindowText::AddToolTip(wxWindow* control, std::uint32_t id) const {
  if (!control) return;
  // Id 0 is never loaded; a text made only of markup ends up empty and also removes the tip.
  const std::string tip = id == 0 ? std::string() : plainToolTipText(loaded(*this, id, kToolTipSize));
  if (tip.empty()) {
    control->UnsetToolTip();
  } else {
    control->SetToolTip(wxString::FromUTF8(tip));
  }
}

void LangWindowText::SetButtonText(WButton* button, std::uint32_t id) const {
  if (!button) return;
  button->SetText(loaded(*this, id, kWindowTextSize));
}
