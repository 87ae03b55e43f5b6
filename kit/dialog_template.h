// A dialog template: the controls of a dialog with their ids, kinds, texts
// and places in dialog units, from which the window is built in code.
#pragma once

#include <string>
#include <vector>

class wxWindow;

enum class ControlKind {
  SkinButton,   // WButton
  Text,         // wxStaticText
  Edit,         // WEdit
  EditNum,      // WEditNum
  Combo,        // WCombo
  CheckBox,     // wxCheckBox
  Radio,        // wxRadioButton
  GroupBox,     // wxStaticBox
  Progress,     // wxGauge
  Sizer,        // WSizer
  Grid,         // WGridReport
  List,         // wxListBox
  Tree,         // wxTreeCtrl
  DatePicker,   // wxDatePickerCtrl
  TimePicker,   // wxTimePickerCtrl
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::SkinButton;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::string text;
  long style = 0;  // extra wx style bits of the control
};

struct DialogTemplate {
  int id = 0;
  int width = 0, height = 0;  // dialog units
  std::vector<ControlTemplate> controls;
};

// Makes the control of `control` in `parent`, placed by the parent's dialog
// units.
wxWindow* createTemplateControl(wxWindow* parent, const ControlTemplate& control);
// The font every dialog's units are measured in (the desktop's sans, 8 pt).
void applyDialogFont(wxWindow* dialog);
