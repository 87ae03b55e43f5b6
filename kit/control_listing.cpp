/*
 * Builds a flat listing of a window's descendant controls by walking its children depth first, so
 * each child's entry comes just before those of its own children. Each entry copies the window's
 * id, class name, visibility, enabled state, rectangle, label and tooltip. A static text with a
 * label also gets the extent the label needs in its font and its client size. Controls that
 * implement ListedControl then add or overwrite fields through describe, which runs after the
 * generic fields are filled.
 */
#include "kit/control_listing.h"

#include <functional>

#include <wx/dcmemory.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/window.h>

namespace {

void listChildren(const wxWindow& parent, std::vector<ControlInfo>& out) {
  for (const wxWindow* child : parent.GetChildren()) {
    if (child->IsTopLevel()) continue;  // owned dialogs list themselves
    ControlInfo info;
    info.id = child->GetId();
    info.kind = child->GetClassInfo() ? std::string(wxString(child->GetClassInfo()->GetClassName()).utf8_str()) : "";
    info.shown = child->IsShown();
    info.enabled = child->IsEnabled();
    info.rect = child->GetRect();
    info.text = std::string(child->GetLabel().utf8_str());
    if (const wxToolTip* tip = child->GetToolTip()) info.toolTip = std::string(tip->GetTip().utf8_str());
    if (const auto* label = dynamic_cast<const wxStaticText*>(child); label && !info.text.empty()) {
      wxMemoryDC dc;
      dc.SetFont(label->GetFont());
      info.textNeeded = dc.GetMultiLineTextExtent(label->GetLabel());
      info.textRoom = label->GetClientSize();
    }
    if (const auto* listed = dynamic_cast<const ListedControl*>(child)) listed->describe(info);
    out.push_back(std::move(info));
    listChildren(*child, out);
  }
}

}  // namespace

std::vector<ControlInfo> listControls(const wxWindow& dialog) {
  std::vector<ControlInfo> controls;
  listChildren(dialog, controls);
  return controls;
}

std::optional<ControlInfo> findControl(const std::vector<ControlInfo>& controls, int id) {
  for (const ControlInfo& info : controls) {
    // The first match in listing order wins when ids repeat, and it is returned as a copy.
    if (info.id == id) return info;
  }
  return std::nullopt;
}
