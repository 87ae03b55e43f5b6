/*
 * The pair options dialog: four picture buttons choose a direction and five check boxes flip
 * options, all within a SyncPairOptions value held by the dialog. The caller sets the options
 * before running it and reads options() afterwards. Choosing a direction ends the dialog with OK
 * at once, while a check box only changes the value and its drawn state. The layout comes from a
 * fixed template, and the texts and tips from tables of id pairs.
 */
#include "syncui/sync_params_dlg.h"

#include "sources/options_look.h"
#include "syncui/sync_dialog_look.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"

using namespace syncparams;

namespace {

const DialogTemplate& paramsTemplate() {
  // Each control lists its id, kind, x, y, width, height and text. The direction buttons are 40
  // high and 45 apart; the check boxes are 20 high and 27 apart.
  static const DialogTemplate dialog{614, 449, 351, {
      {kCloseBoxId, ControlKind::SkinButton, 429, 5, 13, 12, ""},
      {Title, ControlKind::SkinButton, 8, 6, 363, 16, ""},
      {ToDevice, ControlKind::SkinButton, 8, 24, 363, 40, ""},
      {ToComputer, ControlKind::SkinButton, 8, 69, 363, 40, ""},
      {Newest, ControlKind::SkinButton, 8, 114, 363, 40, ""},
      {Never, ControlKind::SkinButton, 8, 159, 363, 40, ""},
      {AskUser, ControlKind::SkinButton, 8, 214, 363, 20, ""},
      {PermitDelete, ControlKind::SkinButton, 8, 241, 363, 20, ""},
      {Freshen, ControlKind::SkinButton, 8, 268, 363, 20, ""},
      {MoveFiles, ControlKind::SkinButton, 8, 295, 363, 20, ""},
      {Subdirs, ControlKind::SkinButton, 8, 322, 363, 20, ""},
  }};
  return dialog;
}

// Pairs of control id and language text id, ended by a 0 id; setTexts walks them two at a time.
const int kTexts[] = {Title, 626, ToDevice, 627, ToComputer, 628, Newest, 629, Never, 630, AskUser, 631,
                      PermitDelete, 632, Freshen, 633, MoveFiles, 634, Subdirs, 635, 0};
// The same layout for the tips; the close box has a tip but no text.
const int kToolTips[] = {kCloseBoxId, 637, ToDevice, 653, ToComputer, 654, Newest, 655, Never, 656,
                         AskUser, 657, PermitDelete, 658, Freshen, 659, MoveFiles, 660, Subdirs, 661, 0};

struct DirectionButton {
  int id, direction, normal, hot;
};
// Each direction button: its control id, the direction it stores, and its normal and hot picture
// ids.
constexpr DirectionButton kDirections[] = {
    {ToDevice, kSyncS2ToS1, 660, 661}, {ToComputer, kSyncS1ToS2, 666, 658},
    {Newest, kSyncNewest, 663, 664},   {Never, kSyncNever, 678, 673}};

}  // namespace

SyncParamsDlg::SyncParamsDlg(wxWindow* parent) : CBVDialog(paramsTemplate(), parent) {
  extraStyle_ = wxSTAY_ON_TOP;
}

bool SyncParamsDlg::OnInitDialog() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  setUpSyncTitle(control<WButton>(Title), -1, -1);
  for (const DirectionButton& button : kDirections) {
    auto* direction = control<WButton>(button.id);
    setUpSyncPictureButton(direction, button.normal, button.hot);
    if (direction) direction->SetFixedSize(true);
    // Each lambda captures its own direction by value, so it does not depend on the loop variable.
    Bind(wxEVT_BUTTON, [this, d = button.direction](wxCommandEvent&) { chooseDirection(d); }, button.id);
  }
  for (int id : {AskUser, PermitDelete, Freshen, MoveFiles, Subdirs}) {
    setUpCheckBox(control<WButton>(id), false);
    if (auto* box = control<WButton>(id)) box->SetFixedSize(true);
  }
  // The boxes are drawn from the options already set, so setOptions must come before the dialog
  // runs, as editPairOptions does.
  showChecks();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(&SyncPairOptions::flipAskUser); }, AskUser);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(&SyncPairOptions::flipPermitDelete); }, PermitDelete);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(&SyncPairOptions::flipFreshen); }, Freshen);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(&SyncPairOptions::flipMoveFiles); }, MoveFiles);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { click(&SyncPairOptions::flipSubdirs); }, Subdirs);
  const bool done = CBVDialog::OnInitDialog();
  // It keeps the place its template gives it, not the centre of the desktop.
  if (GetParent()) Move(GetParent()->GetScreenPosition() + ConvertDialogToPixels(wxPoint(20, 20)));
  return done;
}

void SyncParamsDlg::layoutControls() {
  const int width = GetClientSize().x;
  // The close box sits 10 pixels from the right edge and 1 from the top. The title is centred
  // across the width: with a 400-pixel client and a 120-pixel title, it starts at x 140.
  if (auto* close = control<WButton>(kCloseBoxId)) close->Move(width - 10 - close->GetSize().x, 1);
  if (auto* title = control<WButton>(Title)) {
    const wxRect fitted = title->SizeToContent(true);
    title->SetSize((width - fitted.width) / 2, 1, fitted.width + 1, fitted.height + 1);
  }
}

void SyncParamsDlg::setTexts() {
  const LangWindowText texts;
  for (const int* pair = kTexts; pair[0] != 0; pair += 2) {
    // Ids with no control in this dialog are skipped.
    if (auto* button = control<WButton>(pair[0])) texts.SetButtonText(button, static_cast<std::uint32_t>(pair[1]));
  }
  Refresh();
}

void SyncParamsDlg::setToolTips() { setControlToolTips(kToolTips); }

void SyncParamsDlg::chooseDirection(int direction) {
  // The checks are redrawn from the new options before OnOK ends the dialog, so editPairOptions
  // sees the answer 1.
  options_.chooseDirection(direction);
  showChecks();
  OnOK();
}

void SyncParamsDlg::click(void (SyncPairOptions::*flip)()) {
  (options_.*flip)();
  showChecks();
}

void SyncParamsDlg::showChecks() {
  const std::pair<int, bool> boxes[] = {{AskUser, options_.askUser},
                                        {PermitDelete, options_.permitDelete},
                                        {Freshen, options_.freshen},
                                        {MoveFiles, options_.moveFiles},
                                        {Subdirs, options_.subdirs}};
  for (const auto& [id, on] : boxes) {
    auto* box = control<WButton>(id);
    // A box is redrawn only when its drawn picture differs from its flag.
    if (box && box->drawnBitmapId() != (on ? kCheckOnBitmap : kCheckOffBitmap)) showCheckState(box, on);
  }
}
