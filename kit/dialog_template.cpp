/*
 * Turns a template's control entries into live widgets: each entry's place and size, in dialog
 * units, become pixels through its parent, and its kind picks the widget class, with the style
 * bits passed on. applyDialogFont gives a dialog the scaled 8-point font those units are measured
 * in, so it has to be called on the parent before its controls are made.
 */
#include "kit/dialog_template.h"

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/treectrl.h>

#include "kit/desktop_text.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "kit/wsizer.h"

void applyDialogFont(wxWindow* dialog) { dialog->SetFont(desktopDialogFont()); }

wxWindow* createTemplateControl(wxWindow* parent, const ControlTemplate& c) {
  // The conversion reads the parent's font as it is now; a font set afterwards leaves already
  // placed controls where they are.
  const wxPoint pos = parent->ConvertDialogToPixels(wxPoint(c.x, c.y));
  const wxSize size = parent->ConvertDialogToPixels(wxSize(c.width, c.height));
  const wxString text = wxString::FromUTF8(c.text);
  switch (c.kind) {
    case ControlKind::SkinButton:
      return new WButton(parent, c.id, c.text, pos, size);
    case ControlKind::Text:
      // The label keeps the template's size instead of shrinking or growing to fit its text.
      return new wxStaticText(parent, c.id, text, pos, size, c.style | wxST_NO_AUTORESIZE);
    case ControlKind::Edit:
      return new WEdit(parent, c.id, pos, size, c.style);
    case ControlKind::EditNum:
      return new WEditNum(parent, c.id, pos, size, c.style);
    case ControlKind::Combo:
      return new WCombo(parent, c.id, pos, size);
    case ControlKind::CheckBox:
      return new wxCheckBox(parent, c.id, text, pos, size, c.style);
    case ControlKind::Radio:
      return new wxRadioButton(parent, c.id, text, pos, size, c.style);
    case ControlKind::GroupBox:
      return new wxStaticBox(parent, c.id, text, pos, size, c.style);
    case ControlKind::Progress:
      return new wxGauge(parent, c.id, 100, pos, size, c.style | wxGA_HORIZONTAL | wxGA_SMOOTH);
    case ControlKind::Sizer:
      return new WSizer(parent, c.id, pos, size);
    case ControlKind::Grid:
      // A zero style means a simple border plus wxWANTS_CHARS; any style that is given replaces
      // both.
      return new WGridReport(parent, c.id, wxRect(pos, size),
                             c.style ? c.style : static_cast<long>(wxBORDER_SIMPLE) | wxWANTS_CHARS);
    case ControlKind::List:
      return new wxListBox(parent, c.id, pos, size, 0, nullptr, c.style);
    case ControlKind::Tree:
      return new wxTreeCtrl(parent, c.id, pos, size, c.style ? c.style : static_cast<long>(wxTR_DEFAULT_STYLE));
    case ControlKind::DatePicker:
      return new wxDatePickerCtrl(parent, c.id, wxDefaultDateTime, pos, size, c.style ? c.style : static_cast<long>(wxDP_DEFAULT));
    case ControlKind::TimePicker:
      return new wxTimePickerCtrl(parent, c.id, wxDefaultDateTime, pos, size, c.style);
  }
  // Reached only with a kind value outside the enum; the caller then gets null.
  return nullptr;
}
