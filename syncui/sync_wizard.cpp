/*
 * Walks the user through making a new sync pair in up to two modal pages, each run as the pairs
 * dialog's open child. runPairWizard loops on page 1, whose kind buttons store the chosen id and
 * close the page. The three folder kinds go on to page 2, set up by syncWizardPageSetup, while
 * Manually goes straight to the folder choosers and the options editor. Page 2 keeps the two
 * chosen folders and enables Finish only when both are set. Its result decides between making the
 * pair, showing page 1 again, or ending the wizard.
 */
#include "syncui/sync_wizard.h"

#include <algorithm>

#include "core/machine_identity.h"
#include "core/run_mode.h"
#include "sources/options_look.h"
#include "syncui/sync_dialog_look.h"
#include "syncui/sync_files_maint.h"
#include "syncui/sync_pair_editing.h"
#include "sync/sync_pair.h"
#include "kit/lang_window.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "wlib/langstring.h"

using namespace syncwizard;

namespace {

// The picture of the device side; chooseFolder compares a side's picture with it to decide whether
// that side's chooser stays on the device's drive.
constexpr int kDevicePicture = 1210;
// The kinds page: the first kind's least top, the close box's top and the
// room left under the close box.
constexpr int kFirstKindTop = 30, kCloseBoxTop = 1, kCloseBoxGap = 6;
// What the folder buttons say before a folder is chosen.
constexpr int kTextDeviceFolder = 617, kTextComputerFolder = 622;

// Page 1 holds the close box and the five kind buttons; layoutControls moves and sizes most of
// them again at run time.
const DialogTemplate& kindsTemplate() {
  static const DialogTemplate dialog{691, 449, 270, {
      {kCloseBoxId, ControlKind::SkinButton, 429, 5, 13, 12, ""},
      {Briefcase, ControlKind::SkinButton, 8, 24, 363, 40, "Briefcase"},
      {Exchange, ControlKind::SkinButton, 8, 69, 363, 40, "App file exchange"},
      {ToDevice, ControlKind::SkinButton, 8, 114, 363, 40, "Backup PC to U3"},
      {ToComputer, ControlKind::SkinButton, 8, 159, 363, 40, "Backup U3 to PC"},
      {Manually, ControlKind::SkinButton, 8, 241, 363, 20, "Manually"},
  }};
  return dialog;
}

// The side pictures and folder buttons may share starting places here, because layoutControls
// places them all from the client width.
const DialogTemplate& foldersTemplate() {
  static const DialogTemplate dialog{708, 449, 278, {
      {kCloseBoxId, ControlKind::SkinButton, 429, 5, 13, 12, ""},
      {Heading, ControlKind::SkinButton, 8, 24, 363, 40, ""},
      {Side1Picture, ControlKind::SkinButton, 8, 69, 40, 40, ""},
      {DirectionPicture, ControlKind::SkinButton, 8, 69, 40, 40, ""},
      {Side2Picture, ControlKind::SkinButton, 8, 159, 40, 40, ""},
      {Side1Folder, ControlKind::SkinButton, 8, 69, 363, 40, ""},
      {Side2Folder, ControlKind::SkinButton, 8, 159, 363, 40, ""},
      {Back, ControlKind::SkinButton, 220, 249, 100, 20, ""},
      {Finish, ControlKind::SkinButton, 340, 249, 100, 20, ""},
  }};
  return dialog;
}

// One kind button: its id, its normal and hot pictures, its text and its tooltip. Manually has no
// hot picture (-1).
struct Kind {
  int id, normal, hot, text, tip;
};
constexpr Kind kKinds[] = {{Briefcase, 439, 441, 664, 669},
                           {Exchange, 663, 664, 665, 670},
                           {ToDevice, 393, 395, 666, 671},
                           {ToComputer, kDevicePicture, 1211, 667, 672},
                           {Manually, 695, -1, 668, 673}};

// Moves a control that may be missing from the template.
void place(wxWindow* window, int x, int y) {
  if (window) window->Move(x, y);
}

// The identity written as side 1 of a new pair: the device's serial in U3 or portable mode,
// otherwise the same Windows product id that side 2 gets.
std::string deviceIdentity() {
  if (isU3Mode()) return getU3DeviceSerial();
  if (isPortableMode()) return getPortableDeviceSerial();
  return getWindowsProductId();
}

}  // namespace

// ---- Page 1 ----

SyncWizDlg::SyncWizDlg(wxWindow* parent) : CBVDialog(kindsTemplate(), parent) { extraStyle_ = wxSTAY_ON_TOP; }

bool SyncWizDlg::OnInitDialog() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // ClosedByBox tells runPairWizard to end the wizard, which it also does on a choice of 0.
        choice_ = ClosedByBox;
        cancelled_ = true;
        OnOK();
      },
      kCloseBoxId);
  for (const Kind& kind : kKinds) {
    auto* button = control<WButton>(kind.id);
    setUpSyncPictureButton(button, kind.normal, kind.hot);
    Bind(
        wxEVT_BUTTON,
        [this, id = kind.id](wxCommandEvent&) {
          // Any kind closes the page at once, with its id as the choice.
          choice_ = id;
          OnOK();
        },
        kind.id);
  }
  // Briefcase stays in kKinds for its texts and pictures but is hidden; runPairWizard shows page 1
  // again should it still be chosen.
  if (auto* briefcase = FindWindow(Briefcase)) briefcase->Hide();
  return CBVDialog::OnInitDialog();
}

void SyncWizDlg::setTexts() {
  const LangWindowText texts;
  for (const Kind& kind : kKinds)
    if (auto* button = control<WButton>(kind.id)) texts.SetButtonText(button, static_cast<std::uint32_t>(kind.text));
  Refresh();
}

void SyncWizDlg::setToolTips() {
  static const int tips[] = {kCloseBoxId, 637, Briefcase, 669, Exchange, 670, ToDevice, 671,
                             ToComputer, 672, Manually,  673, 0};
  setControlToolTips(tips);
}

void SyncWizDlg::layoutControls() {
  // The kinds' texts line up whatever the width of their pictures.
  int pictureColumn = 0;
  // The widest normal picture of all five kinds, Briefcase included, sets the column where every
  // kind's text begins.
  for (const Kind& kind : kKinds) pictureColumn = std::max(pictureColumn, Skin::image(kind.normal).GetWidth());
  for (const Kind& kind : kKinds)
    if (auto* button = control<WButton>(kind.id)) button->SetPictureColumn(pictureColumn);
  // The first kind starts under the close box, whose height follows the
  // desktop's text size, so that the kind's focus frame stays clear of it.
  auto* close = control<WButton>(kCloseBoxId);
  // Example: a close box 20 pixels high gives 1 + 20 + 6 = 27, so the first kind stays at 30; a
  // close box 30 high pushes it to 37.
  int y = std::max(kFirstKindTop, close ? kCloseBoxTop + close->GetSize().y + kCloseBoxGap : 0);
  int widest = 0;
  for (int id : {Exchange, ToDevice, ToComputer, Manually}) {
    auto* button = control<WButton>(id);
    if (!button) continue;
    // Manually's width counts toward the page's width, but Manually is placed later against the
    // page's bottom, so the loop ends before moving it.
    const wxRect fitted = button->SizeToContent(true);
    widest = std::max(widest, fitted.width);
    if (id == Manually) break;
    button->Move(fitted.x, y);
    // Each kind sits 30 pixels below the last: three 40-pixel kinds starting at 30 take tops 30,
    // 100 and 170, leaving y at 240.
    y += fitted.height + 30;
  }
  // The stack's bottom is 30 pixels above y.
  const wxSize page(widest + 30 + (control<WButton>(Exchange) ? control<WButton>(Exchange)->GetPosition().x : 0),
                    y - 30 + 70);
  SetClientSize(page);
  if (auto* manually = control<WButton>(Manually))
    manually->Move(manually->GetPosition().x, page.y - 10 - manually->GetSize().y);
  // The close box keeps its top and sits 10 pixels in from the new right edge.
  if (close) close->Move(page.x - 10 - close->GetSize().x, kCloseBoxTop);
}

// Exchange, the first visible kind, takes the focus because Briefcase is hidden.
wxWindow* SyncWizDlg::initialFocus() { return FindWindow(Exchange); }

// ---- Page 2 ----

SyncWiz3Dlg::SyncWiz3Dlg(wxWindow* parent) : CBVDialog(foldersTemplate(), parent) { extraStyle_ = wxSTAY_ON_TOP; }

wxWindow* SyncWiz3Dlg::initialFocus() { return FindWindow(Side1Folder); }

bool SyncWiz3Dlg::OnInitDialog() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  // The heading is a button used as wrapping text: flat, with no hover look or focus, and sized by
  // layoutControls rather than by its content.
  if (auto* heading = control<WButton>(Heading)) {
    heading->SetFlat();
    heading->SetHotLook(false);
    heading->SetTakesFocus(false);
    heading->SetFixedSize(true);
    heading->SetTextFormat(DT_LEFT | DT_WORDBREAK);
  }
  // Each control's normal picture is setup_[first] and its hot one setup_[first + 1];
  // syncWizardPageSetup lists the fourteen values in this order.
  const std::pair<int, int> pictures[] = {{Side1Picture, 4}, {DirectionPicture, 6}, {Side2Picture, 8},
                                          {Side1Folder, 10}, {Side2Folder, 12}};
  for (const auto& [id, first] : pictures) {
    auto* button = control<WButton>(id);
    setUpSyncPictureButton(button, setup_[static_cast<std::size_t>(first)],
                           setup_[static_cast<std::size_t>(first + 1)]);
    if (!button) continue;
    // Folder buttons keep a fixed size because layoutControls stretches them to the page's width;
    // the pictures fit their images.
    if (id == Side1Folder || id == Side2Folder) {
      button->SetFixedSize(true);
    } else {
      button->SizeToContent(true);
    }
  }
  // The direction arrow only shows the way the pair copies, so it can't be clicked or focused.
  if (auto* direction = control<WButton>(DirectionPicture)) {
    direction->Enable(false);
    direction->SetTakesFocus(false);
  }
  if (auto* back = control<WButton>(Back)) {
    back->SetFlatBitmaps(698, kPictureKey, 696);
    back->SetHoverCursor(IDC_HAND);
  }
  if (auto* finish = control<WButton>(Finish)) finish->SetHoverCursor(IDC_HAND);
  // Finish starts disabled, since neither folder is chosen yet.
  showFinish();

  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // -1 is neither Finish, Back nor 0, so runPairWizard ends without a pair.
        result_ = -1;
        cancelled_ = true;
        OnOK();
      },
      kCloseBoxId);
  // Clicking a side's picture does the same as clicking that side's folder button.
  for (int id : {Side1Picture, Side1Folder}) Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseFolder(1); }, id);
  for (int id : {Side2Picture, Side2Folder}) Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseFolder(2); }, id);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Back makes runPairWizard build a fresh kinds page.
        result_ = Back;
        OnOK();
      },
      Back);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Finish is disabled until both folders are chosen.
        if (folder1_.empty() || folder2_.empty()) return;
        result_ = Finish;
        OnOK();
      },
      Finish);
  return CBVDialog::OnInitDialog();
}

void SyncWiz3Dlg::setTexts() {
  const LangWindowText texts;
  // setup_[0] is the heading's text, chosen by kind in syncWizardPageSetup.
  if (auto* heading = control<WButton>(Heading)) texts.SetButtonText(heading, static_cast<std::uint32_t>(setup_[0]));
  if (auto* back = control<WButton>(Back)) texts.SetButtonText(back, 682);
  if (auto* finish = control<WButton>(Finish)) texts.SetButtonText(finish, 683);
  showFolders();
  Refresh();
}

// Each folder button shows its folder, or, before one is chosen, which
// side it stands for, as the pairs' grid heads them.
void SyncWiz3Dlg::showFolders() {
  const LangString texts;
  for (int side : {1, 2}) {
    auto* button = control<WButton>(side == 1 ? Side1Folder : Side2Folder);
    if (!button) continue;
    const std::string& folder = side == 1 ? folder1_ : folder2_;
    button->SetText(folder.empty() ? texts.Get(side == 1 ? kTextDeviceFolder : kTextComputerFolder) : folder);
    button->Refresh();
  }
}

void SyncWiz3Dlg::setToolTips() {
  // Each side's picture and folder button share one tip, setup_[2] or setup_[3]; the heading's tip
  // is setup_[1].
  const int tips[] = {kCloseBoxId, 637,       Side1Picture, setup_[2], Side1Folder, setup_[2],
                      Heading,     setup_[1], Side2Picture, setup_[3], Side2Folder, setup_[3],
                      Back,        697,       Finish,       698,       0};
  setControlToolTips(tips);
}

void SyncWiz3Dlg::layoutControls() {
  const int width = GetClientSize().x;
  int y = 30;
  if (auto* heading = control<WButton>(Heading)) {
    // The heading wraps to the page's width less 9 and is as tall as its wrapped text plus 6.
    const wxSize text = heading->CaptionExtent(width - 9);
    heading->SetSize(3, y, width - 9, text.y + 6);
    y += heading->GetSize().y + 10;
  }
  auto* direction = control<WButton>(DirectionPicture);
  auto* side1 = control<WButton>(Side1Picture);
  auto* side2 = control<WButton>(Side2Picture);
  if (direction && side1 && side2) {
    // The arrow is centred, with side 1 to its left and side 2 to its right: at a width of 400
    // with 40-pixel pictures, they take x 180, 140 and 220.
    const int centreX = (width - direction->GetSize().x) / 2;
    place(direction, centreX, y);
    place(side1, centreX - side1->GetSize().x, y);
    place(side2, centreX + direction->GetSize().x, y);
    // The row's height is taken from side 2's picture alone.
    y += side2->GetSize().y + 10;
  }
  for (int id : {Side1Folder, Side2Folder}) {
    if (auto* folder = control<WButton>(id)) {
      folder->SetSize(3, y, width - 6, folder->GetSize().y);
      y += folder->GetSize().y + 10;
    }
  }
  // The 70 pixels below the last folder hold Back and Finish.
  const wxSize page(width, y + 70);
  SetClientSize(page);
  if (auto* finish = control<WButton>(Finish)) {
    finish->SizeToContent(true);
    // Finish sits 10 pixels in from the bottom-right corner and Back 10 pixels left of it, each
    // fitted to its text first.
    finish->Move(page.x - 10 - finish->GetSize().x, page.y - 10 - finish->GetSize().y);
    if (auto* back = control<WButton>(Back)) {
      back->SizeToContent(true);
      back->Move(finish->GetPosition().x - 10 - back->GetSize().x, finish->GetPosition().y);
    }
  }
  if (auto* close = control<WButton>(kCloseBoxId)) close->Move(page.x - 10 - close->GetSize().x, 1);
}

void SyncWiz3Dlg::chooseFolder(int side) {
  // result_ holds this folder id until Back, Finish or the close box replaces it; runPairWizard
  // ends without a pair on a folder id.
  result_ = side == 1 ? Side1Folder : Side2Folder;
  // A copy, so a cancelled chooser leaves the stored folder unchanged.
  std::string folder = side == 1 ? folder1_ : folder2_;
  // The device side stays on the device's drive in U3 and portable mode.
  const int picture = setup_[side == 1 ? 4 : 8];
  // Only a side shown with the device picture qualifies, and syncWizardPageSetup gives that
  // picture to side 1 alone.
  const bool rootAtDrive = picture == kDevicePicture && (isU3Mode() || isPortableMode());
  // The other side's folder goes to the chooser too.
  if (chooseSyncFolder(side, nullptr, &folder, this, rootAtDrive, side == 1 ? folder2_ : folder1_)) {
    (side == 1 ? folder1_ : folder2_) = folder;
    showFolders();
  }
  // Finish is checked again whether or not a folder was chosen.
  showFinish();
}

void SyncWiz3Dlg::showFinish() {
  auto* finish = control<WButton>(Finish);
  if (!finish) return;
  const bool ready = !folder1_.empty() && !folder2_.empty();
  // When ready, Finish shows its active pictures; otherwise picture 700 serves for both states.
  if (ready) {
    finish->SetFlatBitmaps(701, kPictureKey, 699);
  } else {
    finish->SetFlatBitmaps(700, kPictureKey, 700);
  }
  finish->Enable(ready);
  finish->Refresh();
}

// ---- The sequence ----

SyncWiz3Dlg::Setup syncWizardPageSetup(int choice) {
  // Exchange and any other choice keep these defaults; the folder kinds differ only in heading,
  // tip and the arrow picture between the sides.
  int heading = 687, tip = 694, direction = 1221;
  if (choice == ToDevice) {
    heading = 688;
    tip = 695;
    direction = 1220;
  } else if (choice == ToComputer) {
    heading = 689;
    tip = 696;
    direction = 1222;
  }
  // In setup_ order: heading text, heading tip, the two sides' tips, then the normal and hot
  // pictures of side 1, the arrow, side 2 and the two folder buttons.
  return {heading, tip, 652, 652, kDevicePicture, 1211, direction, direction, 393, 395, 1223, 1224, 1225, 1226};
}

// The sync type written into the new pair, in the same strings as the direction options of
// SyncParamsDlg.
const char* syncWizardType(int choice) {
  if (choice == ToDevice) return "S2-S1";
  if (choice == ToComputer) return "S1-S2";
  return "Newest";
}

std::unique_ptr<SyncFileRecord> makeNewSyncPair(const std::string& sync1, const std::string& sync2,
                                                const std::string& syncType) {
  // A new pair has Ask and Subdirs on and delete, freshen and move off, and it starts selected and
  // available.
  auto pair = std::make_unique<SyncFileRecord>(SyncFileRecord::Texts{.sync1 = sync1,
                                                                     .sync2 = sync2,
                                                                     .s1 = deviceIdentity(),
                                                                     .s2 = getWindowsProductId(),
                                                                     .syncType = syncType,
                                                                     .askUser = "Y",
                                                                     .permitDelete = "N",
                                                                     .freshen = "N",
                                                                     .moveFiles = "N",
                                                                     .subdirs = "Y"});
  pair->setSelected(true);
  pair->setAvailable(true);
  return pair;
}

namespace {

// Runs a page as the dialog's open child.
int runPage(CSyncFilesMaint& dialog, CBVDialog& page) {
  *dialog.openChildSlot() = &page;
  // While the page runs modal, the dialog's open-child slot points at it; the slot is cleared
  // afterwards so the dialog never holds a page that has gone out of scope.
  const int answer = page.DoModal();
  *dialog.openChildSlot() = nullptr;
  return answer;
}

}  // namespace

std::unique_ptr<SyncFileRecord> runPairWizard(CSyncFilesMaint& dialog) {
  // Each turn starts over at page 1. The pairs dialog may start closing while any modal window is
  // up, so this is checked again after each one.
  while (!dialog.isClosing()) {
    SyncWizDlg kinds(&dialog);
    runPage(dialog, kinds);
    const int choice = kinds.getChoice();
    // The close box and Escape (0) end the wizard.
    if (choice == ClosedByBox || choice == 0 || dialog.isClosing()) return nullptr;
    // The three folder kinds go through page 2.
    if (choice == Exchange || choice == ToDevice || choice == ToComputer) {
      SyncWiz3Dlg folders(&dialog);
      folders.setup(syncWizardPageSetup(choice));
      runPage(dialog, folders);
      const int result = folders.getResult();
      if (result == Finish) return makeNewSyncPair(folders.getFolder1(), folders.getFolder2(), syncWizardType(choice));
      // Back or 0 returns to page 1; the close box's -1 or a folder id left in result_ ends the
      // wizard.
      if (result == Back || result == 0) continue;
      return nullptr;
    }
    if (choice == Manually) {
      std::unique_ptr<SyncFileRecord> pair = makeNewSyncPair({}, {}, "Newest");
      // Manually builds the pair first and lets the choosers write each folder into it; a
      // cancelled chooser goes back to page 1.
      if (!chooseSyncFolder(1, pair.get(), nullptr, &dialog, isU3Mode() || isPortableMode())) continue;
      if (dialog.isClosing()) return nullptr;
      if (!chooseSyncFolder(2, pair.get(), nullptr, &dialog, false)) continue;
      if (dialog.isClosing()) return nullptr;
      // The options editor's answer isn't checked, so the pair is returned whatever closed the
      // editor.
      editPairOptions(*pair, &dialog, dialog.openChildSlot());
      if (dialog.isClosing()) return nullptr;
      return pair;
    }
    // The hidden Briefcase: page 1 again.
  }
  return nullptr;
}
