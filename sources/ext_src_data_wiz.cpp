/*
 * Runs the dialog that builds an index for a removable or CD medium: the user picks a drive, gets
 * a proposed name, chooses file types and presses Build, which starts an ExtSourceBuild worker.
 * The worker's progress and end come back as registered window messages that OnWindowMessage hands
 * to onBuildProgress and onBuildEnded on the dialog's thread. A built index is recorded with
 * commitExternalSource, and only then do the done actions run (sound, eject, number advance,
 * close). A close asked while a box, the type chooser or a build is active is held in
 * closeRequested_ and carried out later by endIfCloseRequested, and ending_ keeps EndDialog from
 * running twice. A stop is polled by a 100 ms timer, which finishes the build once the worker has
 * ended or gives the worker up after kBuildGiveUpDelay.
 */
#include "sources/ext_src_data_wiz.h"

#include <unistd.h>

#include <cmath>

#include <wx/gauge.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/file_type_list.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "core/volume_id.h"
#include "core/warning_box.h"
#include "index/live/index_starters.h"
#include "index/live/media_poller.h"
#include "platform/files.h"
#include "search/drive_list.h"
#include "sources/drive_combo.h"
#include "sources/eject_run.h"
#include "sources/ext_source_naming.h"
#include "sources/extensions_win.h"
#include "sources/options_look.h"
#include "kit/skin.h"
#include "kit/sound_file_dialog.h"
#include "kit/sound_playback.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "wlib/langstring.h"

using namespace extwizids;

namespace {

// Ids of language strings fetched through text(). The two limits cap the name and number edits,
// and the number limit is also applied to the stored number in the constructor.
constexpr int kBoxTitle = 276;
constexpr int kTextNameNeeded = 277, kTextKnownMedium = 278, kTextUnreadable = 600;
constexpr int kTextBuild = 274, kTextStop = 275, kTextStopped = 1051, kTextListing = 1062;
constexpr int kTextNothingOnMedium = 1065, kTextNotBuilt = 1055, kTextNotSaved = 1066, kTextReady = 1056;
constexpr int kTextSoundTitle = 383, kTextMediumNeeded = 9463;
constexpr std::size_t kNameLimit = 1023, kNumberLimit = 12;

// The drives the wizard offers: the removable and CD drives.
constexpr int kDriveMask = kRemovableOrCdRom;

// Each entry gives a control id, its kind, and its position and size. DriveCombo and DriveText
// take the same place, and OnMediaChanged shows only one of them. Status and Progress share the
// bottom row.
const DialogTemplate& wizardTemplate() {
  static const DialogTemplate dialog{160, 468, 236, {
      {Title, ControlKind::SkinButton, 7, 7, 339, 38, ""},
      {kCloseBoxId, ControlKind::SkinButton, 448, 7, 13, 12, ""},
      {DriveLabel, ControlKind::SkinButton, 7, 48, 62, 11, ""},
      {DriveCombo, ControlKind::Combo, 82, 47, 266, 11, ""},
      {DriveText, ControlKind::SkinButton, 82, 47, 266, 11, ""},
      {Eject, ControlKind::SkinButton, 356, 47, 58, 12, ""},
      {KnownSign, ControlKind::SkinButton, 356, 69, 94, 11, ""},
      {NameLabel, ControlKind::SkinButton, 7, 67, 62, 11, ""},
      {Name, ControlKind::Edit, 82, 67, 266, 11, ""},
      {TypesLabel, ControlKind::SkinButton, 7, 88, 62, 11, ""},
      {ChooseTypes, ControlKind::SkinButton, 82, 87, 13, 12, ""},
      {TypesText, ControlKind::SkinButton, 99, 86, 351, 18, ""},
      {EjectWhenDone, ControlKind::SkinButton, 7, 112, 309, 11, ""},
      {CloseWhenDone, ControlKind::SkinButton, 7, 128, 310, 11, ""},
      {SoundWhenDone, ControlKind::SkinButton, 7, 144, 255, 11, ""},
      {ChooseSound, ControlKind::SkinButton, 21, 157, 57, 12, ""},
      {Numbering, ControlKind::SkinButton, 7, 177, 203, 11, ""},
      {NumberLabel, ControlKind::SkinButton, 21, 190, 105, 11, ""},
      {NextNumber, ControlKind::Edit, 129, 189, 75, 12, ""},
      {Build, ControlKind::SkinButton, 346, 166, 115, 34, ""},
      {Status, ControlKind::SkinButton, 7, 217, 454, 11, ""},
      {Progress, ControlKind::Progress, 31, 216, 400, 14, ""},
  }};
  return dialog;
}

// Hooks that can be replaced, held in function-local statics. An empty hook means the real sound
// file dialog or playSound is used instead.
CExtSrcDataWiz::SoundChooser& soundChooser() {
  static CExtSrcDataWiz::SoundChooser hook;
  return hook;
}
CExtSrcDataWiz::SoundPlayer& soundPlayer() {
  static CExtSrcDataWiz::SoundPlayer hook;
  return hook;
}

// Each number is registered by name once and then cached, so the worker's posts and the
// comparisons in OnWindowMessage always use the same values.
std::uint32_t buildProgressMessage() {
  static const std::uint32_t number = platform::registerWindowMessage("BrisvaneExtSourceBuildProgress");
  return number;
}
std::uint32_t buildEndMessage() {
  static const std::uint32_t number = platform::registerWindowMessage("BrisvaneExtSourceBuildEnd");
  return number;
}

std::string text(int id) { return LangString().Get(static_cast<std::uint32_t>(id)); }

}  // namespace

void CExtSrcDataWiz::setSoundChooser(SoundChooser hook) { soundChooser() = std::move(hook); }
void CExtSrcDataWiz::setSoundPlayer(SoundPlayer hook) { soundPlayer() = std::move(hook); }

// Marks the wizard as open with no wizard build running and copies the done options from the
// settings. A stored next number longer than kNumberLimit is replaced by "0", so it fits the limit
// of its edit.
CExtSrcDataWiz::CExtSrcDataWiz(wxWindow* parent) : CBVDialog(wizardTemplate(), parent) {
  theApp.extSourceWizardOpen = true;
  theApp.extSourceIndexRunning = false;
  ejectWhenDone_ = theApp.settings.getIsEjectWhenIndexDone();
  closeWhenDone_ = theApp.settings.getIsCloseWhenIndexDone();
  soundWhenDone_ = theApp.settings.getIsPlaySoundWhenIndexDone();
  nextSeqNum_ = theApp.settings.getNextSeqNum();
  if (nextSeqNum_.size() > kNumberLimit) nextSeqNum_ = "0";
}

// The poller and the stop timer are ended first, so no media or timer events arrive while the
// window is torn down. Afterwards the status line goes back to broadcast, and automatic index
// updates are released (wParam 0 undoes the hold with 1 posted in OnInitDialog).
CExtSrcDataWiz::~CExtSrcDataWiz() {
  if (poller_) poller_->end();
  stopTimer_.Stop();
  if (build_.isRunning()) {
    // Only when the window went without its modal run's end: the worker is
    // stopped and its result dropped (the build's end waits for it a
    // moment, then gives it up).
    build_.requestStop();
    theApp.extSourceIndexRunning = false;
  }
  theApp.extSourceWizardOpen = false;
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 0, 0);
}

// The keys start in the name: the first thing a user gives.
wxWindow* CExtSrcDataWiz::initialFocus() { return FindWindow(Name); }

// The drives are read once before the poller starts, so root_ already names the drive the poller
// is told to watch.
bool CExtSrcDataWiz::OnInitDialog() {
  // Automatic index updates wait while the wizard is open.
  platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 1, 0);
  CBVDialog::OnInitDialog();
  SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
  centreOnOwnersMonitor();
  // The drive part is filled now; the poller then tells of every change.
  OnMediaChanged();
  poller_ = std::make_unique<MediaPoller>();
  poller_->start(windowHandle(), UWM_MEDIA_CHANGED, root_);
  poller_->control().resume(false);
  return false;
}

// Sets the looks, binds the edits and the combo to members, and wires the button and timer events.
// Each change in the NextNumber edit is written straight to the settings, which is why
// OnMediaChanged and OnBuildIndex read the number from the settings and not from nextSeqNum_.
void CExtSrcDataWiz::initControls() {
  auto button = [this](int id) { return control<WButton>(id); };
  button(Title)->SetFlatBitmaps(559, kMagentaKey, 560);
  button(Title)->SetHotLook(false);
  button(Title)->SetTakesFocus(false);
  setUpCloseBox(button(kCloseBoxId));
  for (int id : {DriveLabel, NameLabel, TypesLabel, NumberLabel, DriveText, Status, KnownSign}) setUpLabel(button(id));
  button(KnownSign)->SetTextColour(0x0000FF);
  // Stays hidden until OnMediaChanged finds the medium in the source list.
  button(KnownSign)->Hide();
  button(TypesText)->SetFlat();
  button(TypesText)->SetHotLook(false);
  button(TypesText)->SetTakesFocus(false);
  button(TypesText)->SetFixedSize(true);
  button(TypesText)->SetTextFormat(DT_LEFT | DT_WORDBREAK);
  button(Eject)->SetBitmaps(489, 490, -1, kMagentaKey);
  button(ChooseTypes)->SetBitmaps(339, -1, -1, kMagentaKey);
  button(ChooseSound)->SetBitmaps(410, 412, -1, kMagentaKey, 411, 413);
  setUpCheckBox(button(EjectWhenDone), ejectWhenDone_);
  setUpCheckBox(button(CloseWhenDone), closeWhenDone_);
  setUpCheckBox(button(SoundWhenDone), soundWhenDone_);
  setUpCheckBox(button(Numbering), theApp.settings.getIsNextSeqNumChk());
  for (int id : {Eject, ChooseTypes, ChooseSound, Build}) button(id)->SetHoverCursor(IDC_HAND);
  button(Status)->Hide();
  if (auto* gauge = control<wxGauge>(Progress)) gauge->Hide();

  if (auto* edit = control<WEdit>(NextNumber)) {
    edit->SetLimitText(kNumberLimit);
    edit->Bind(&nextSeqNum_, [](WEdit& changed) { theApp.settings.setNextSeqNum(changed.GetText()); });
    edit->SetText(nextSeqNum_.c_str());
    edit->Enable(theApp.settings.getIsNextSeqNumChk());
  }
  if (auto* edit = control<WEdit>(Name)) {
    edit->SetLimitText(kNameLimit);
    edit->Bind(&name_, nullptr);
  }
  if (auto* combo = control<WCombo>(DriveCombo)) {
    // A change of choice runs onDriveChanged once root_ holds the new key. The combo stays hidden
    // until OnMediaChanged finds two or more drives.
    combo->Bind(&root_, [this](WCombo&) { onDriveChanged(); }, true);
    combo->Hide();
  }
  soundPath_ = theApp.settings.getIndexingDoneSoundFile();
  showBuildLook();
  showFileTypes();
  sizeControls();
  // Every button goes through onButton, and the timer handler is bound to stopTimer_'s id only.
  Bind(wxEVT_BUTTON, &CExtSrcDataWiz::onButton, this);
  stopTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &CExtSrcDataWiz::onStopTimer, this, stopTimer_.GetId());
}

// The list holds pairs of control id and text id and ends with 0. Build's text is set on its own
// because it depends on whether a build runs. Sizes are redone because the texts change the
// widths.
void CExtSrcDataWiz::setTexts() {
  const int texts[] = {Title, 272, DriveLabel, 263, Eject, 267, KnownSign, 273, NameLabel, 262, TypesLabel, 265,
                       EjectWhenDone, 281, CloseWhenDone, 282, SoundWhenDone, 283, ChooseSound, 266,
                       Numbering, 330, NumberLabel, 331, 0};
  setControlTexts(texts);
  if (auto* build = control<WButton>(Build)) build->SetText(text(build_.isRunning() ? kTextStop : kTextBuild));
  sizeControls();
}

void CExtSrcDataWiz::sizeControls() {
  // To their bitmaps and texts (once the bitmaps are set).
  for (int id : {Title, EjectWhenDone, CloseWhenDone, SoundWhenDone, Numbering, ChooseSound, Eject, NumberLabel})
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
  // The number's edit stands just right of its label.
  auto* label = control<WButton>(NumberLabel);
  auto* edit = control<WEdit>(NextNumber);
  if (label && edit) edit->Move(label->GetRect().GetRight() + 4, edit->GetPosition().y);
}

// Eject's tip is added only while Eject is shown, so selectDrive calls this again each time
// Eject's visibility changes. The list is ended with 0.
void CExtSrcDataWiz::setToolTips() {
  std::vector<int> tips = {Name, 372, ChooseTypes, 379, Build, 380, kCloseBoxId, 381, EjectWhenDone, 284,
                           CloseWhenDone, 285, SoundWhenDone, 286, ChooseSound, 383, Numbering, 356, NextNumber, 356};
  if (auto* eject = control<WButton>(Eject); eject && eject->IsShown()) tips.insert(tips.end(), {Eject, 382});
  tips.push_back(0);
  setControlToolTips(tips.data());
}

// Returns the current text of the name edit, or an empty string when the edit is missing.
std::string CExtSrcDataWiz::nameText() const {
  auto* edit = control<WEdit>(Name);
  return edit ? const_cast<WEdit*>(edit)->GetText() : std::string();
}

// Returns the roots found by the last OnMediaChanged, in the order of the listing.
std::vector<std::string> CExtSrcDataWiz::offeredRoots() const {
  std::vector<std::string> roots;
  for (const Drive& drive : drives_) roots.push_back(drive.root);
  return roots;
}

// Runs at dialog start, on each poller message, after a drive change and after each build. It
// reads the drives again, keeps or picks the chosen one, switches between the combo and the label,
// and proposes a name.
void CExtSrcDataWiz::OnMediaChanged() {
  // A build keeps its drive; the drives are read again when it has ended.
  if (build_.isRunning() || ending_) return;
  drives_.clear();
  // The first drive with a medium is the fallback when the chosen root is gone.
  int firstWithMedium = -1;
  for (const std::string& root : listDriveRoots(kDriveMask)) {
    VolumeDescriptionDetails details;
    Drive drive{root, getVolumeDescription(root, &details), details.readable};
    if (firstWithMedium < 0 && drive.mediaPresent) firstWithMedium = static_cast<int>(drives_.size());
    drives_.push_back(std::move(drive));
  }
  // The chosen drive stays chosen, by its root, while it is there.
  const auto find = [this](const std::string& root) {
    for (std::size_t i = 0; i < drives_.size(); ++i)
      if (drives_[i].root == root) return static_cast<int>(i);
    return -1;
  };
  int chosen = find(root_);
  // Example: drives A (empty) and B (with a medium), and root_ no longer listed; the choice
  // becomes B at index 1. If neither has a medium, index 0 is picked. With no drives, root_
  // becomes empty.
  if (chosen < 0) {
    chosen = drives_.empty() ? -1 : firstWithMedium >= 0 ? firstWithMedium : 0;
    root_ = chosen >= 0 ? drives_[static_cast<std::size_t>(chosen)].root : std::string();
    // lastRoot_ is the root the poller watches, so the poller moves only when the picked root
    // differs from it.
    if (root_ != lastRoot_) {
      lastRoot_ = root_;
      // The chosen drive went: a name of ours was made for its medium and
      // goes with it; a name the user typed stays.
      if (nameText() == proposed_)
        if (auto* edit = control<WEdit>(Name)) edit->SetText("");
      proposed_.clear();
      if (poller_) poller_->changeDrive(windowHandle(), UWM_MEDIA_CHANGED, root_);
    }
  }
  const Drive* drive = chosen >= 0 ? &drives_[static_cast<std::size_t>(chosen)] : nullptr;
  mediaPresent_ = drive && drive->mediaPresent;
  // typeMask_ decides whether Eject is shown, and OnBuildIndex copies it for eject when done.
  typeMask_ = root_.empty() ? 0 : getDriveTypeMask(root_.c_str());

  // One drive (or none) shows as a text, several as the combo: the control
  // follows the number every time it changes.
  auto* combo = control<WCombo>(DriveCombo);
  auto* label = control<WButton>(DriveText);
  const bool several = drives_.size() >= 2;
  if (combo) {
    combo->ResetContent();
    if (several) {
      fillDriveCombo(combo, kDriveMask, nullptr);
      combo->ShowKey(root_.c_str());
    }
    combo->Show(several);
  }
  if (label) {
    // No drive at all: the row says what is needed rather than nothing.
    label->SetText(drive ? drive->description : text(kTextMediumNeeded));
    label->Show(!several);
  }
  selectDrive();

  // The name: what the user typed stays whole; a proposal of ours is made
  // again for the medium now in the drive.
  std::string typed = nameText();
  // A proposal of ours still in the edit counts as not typed, so a new medium gets a fresh
  // proposal instead of keeping the old one.
  if (typed == proposed_) typed.clear();
  known_ = false;
  std::string name = typed;
  if (mediaPresent_) {
    SourceNameInput input;
    input.typed = typed;
    input.description = drive->description;
    input.numbering = theApp.settings.getIsNextSeqNumChk();
    input.number = theApp.settings.getNextSeqNum();
    // An empty volume id skips the source list, so the medium is treated as a new one.
    const std::string id = getVolumeId(root_);
    if (!id.empty()) {
      DataSourceList sources;
      // The list is read from its file every time, so a source that a build has just committed is
      // found.
      sources.load(getSourceListPath(), std::nullopt, true);
      if (const DataSourceBase* source = sources.findByMedium(id)) {
        input.knownName = source->getName();
        known_ = true;
      }
    }
    name = proposeSourceName(input);
  }
  // proposed_ holds our proposal only when nothing was typed. A typed name leaves it empty, so
  // that name is never cleared as if it were ours.
  proposed_ = typed.empty() ? name : std::string();
  if (auto* sign = control<WButton>(KnownSign)) sign->Show(known_);
  if (auto* edit = control<WEdit>(Name)) {
    if (edit->GetText() != name) edit->SetText(name.c_str());
    // A proposal is selected, so that typing replaces it; the user's own
    // name keeps the caret where the user left it.
    if (typed.empty()) edit->SelectAll();
  }
  showBuildLook();
  Refresh();
}

// Choosing the same root again does nothing. Unlike a drive that goes away in OnMediaChanged, here
// the name is cleared even when the user typed it.
void CExtSrcDataWiz::onDriveChanged() {
  if (root_ == lastRoot_) return;
  lastRoot_ = root_;
  // Another drive: its own name is proposed.
  proposed_.clear();
  if (auto* edit = control<WEdit>(Name)) edit->SetText("");
  if (poller_) poller_->changeDrive(windowHandle(), UWM_MEDIA_CHANGED, root_);
  OnMediaChanged();
}

// Eject is shown only when the drive's type mask is exactly the CD-ROM type.
void CExtSrcDataWiz::selectDrive() {
  if (auto* eject = control<WButton>(Eject)) {
    const bool cd = typeMask_ == static_cast<int>(platform::kDriveCdRom);
    if (eject->IsShown() != cd) {
      eject->Show(cd);
      setToolTips();
    }
  }
}

// Three looks: stop while a build runs, build when a medium is present, and a single-bitmap look
// when there is nothing to build.
void CExtSrcDataWiz::showBuildLook() {
  auto* build = control<WButton>(Build);
  if (!build) return;
  if (build_.isRunning()) {
    build->SetBitmaps(486, 488, -1, kMagentaKey, 487, 485);
  } else if (mediaPresent_) {
    build->SetBitmaps(397, 399, -1, kMagentaKey, 398, 400);
  } else {
    build->SetBitmaps(494, 494, -1, kMagentaKey);
  }
  build->SetText(text(build_.isRunning() ? kTextStop : kTextBuild));
  build->Redraw();
}

// An empty display text gets one bitmap on the chooser button, and a list of chosen types gets the
// other.
void CExtSrcDataWiz::showFileTypes() {
  const std::string shown = fileTypeListDisplayText(fileTypes_);
  if (auto* description = control<WButton>(TypesText)) {
    description->SetText(shown);
    description->Redraw();
  }
  if (auto* choose = control<WButton>(ChooseTypes)) {
    choose->SetBitmaps(shown.empty() ? 339 : 338, -1, -1, kMagentaKey);
    choose->Redraw();
  }
}

// An empty text hides the status line.
void CExtSrcDataWiz::showStatus(const std::string& shown) {
  auto* status = control<WButton>(Status);
  if (!status) return;
  status->SetText(shown);
  status->Show(!shown.empty());
  status->Redraw();
}

// The drive, name, types and eject controls are disabled while a build runs. The bar starts again
// at 0 of 1000 for the listing, and onBuildProgress scales it again once the count is known.
void CExtSrcDataWiz::setBuildingControls(bool building) {
  for (int id : {DriveCombo, Name, ChooseTypes, Eject})
    if (wxWindow* window = FindWindow(id)) window->Enable(!building);
  if (auto* gauge = control<wxGauge>(Progress)) {
    gauge->SetRange(1000);
    gauge->SetValue(0);
    gauge->Show(building);
  }
  if (building) showStatus({});
  showBuildLook();
}

// box_ is handed to the warning box so that OnCloseButton can cancel the open box. An empty first
// line is passed as null.
int CExtSrcDataWiz::box(int textId, int kind, const std::string& firstLine) {
  return showWarningDlg(textId, kBoxTitle, kind, &box_, firstLine.empty() ? nullptr : firstLine.c_str(), nullptr,
                        nullptr, nullptr);
}

// Tells whether a close was asked. While a build runs, the dialog stays open but true still tells
// the caller to return. Otherwise the first call ends the dialog with IDCANCEL, and ending_ blocks
// a second EndDialog.
bool CExtSrcDataWiz::endIfCloseRequested() {
  if (!closeRequested_ || build_.isRunning()) return closeRequested_;
  if (!ending_) {
    ending_ = true;
    EndDialog(IDCANCEL);
  }
  return true;
}

// The first press checks the input and starts the worker. A press while a build runs asks the
// worker to stop and arms the give-up timer.
void CExtSrcDataWiz::OnBuildIndex() {
  if (build_.isRunning()) {
    // The second press: the worker stops at its next step.
    build_.requestStop();
    noteStopAsked();
    return;
  }
  if (!mediaPresent_ || ending_) return;
  // The medium asked about: media events go on while a box is open.
  const std::string root = root_;
  std::string name = nameText();
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.empty()) {
    box(kTextNameNeeded, 3);
    // After each box, a close that was asked while the box was open is carried out.
    endIfCloseRequested();
    return;
  }
  const std::string id = getVolumeId(root);
  if (id.empty()) {
    box(kTextUnreadable, 3);
    endIfCloseRequested();
    return;
  }
  // replacedKey_ is set only on a Yes answer, and it is cleared after every end of a build or
  // give-up.
  replacedKey_.clear();
  {
    DataSourceList sources;
    sources.load(getSourceListPath(), std::nullopt, true);
    const DataSourceBase* known = sources.findByMedium(id);
    // Only a medium that is not in the list gets a number. A known medium keeps its name as it was
    // typed or stored.
    if (!known && theApp.settings.getIsNextSeqNumChk() && nameText() != proposed_) {
      // A name typed since the last media event gets its number too (once);
      // the wizard's own proposal is taken as shown.
      name = proposeSourceName({name, {}, std::nullopt, true, theApp.settings.getNextSeqNum()});
      if (auto* edit = control<WEdit>(Name)) edit->SetText(name.c_str());
      proposed_ = name;
    }
    if (known) {
      // IDYES replaces the known source, IDNO builds a second source beside it, and any other
      // answer builds nothing.
      const int answer = box(kTextKnownMedium, 7);
      if (endIfCloseRequested()) return;
      // A medium that went or changed while the question was open is not
      // the one the answer is about: nothing is built or replaced.
      if (root_ != root || !mediaPresent_ || getVolumeId(root) != id) return;
      if (answer == IDYES) {
        // The old source and its index stay until the new index is in place.
        replacedKey_ = known->getSourceKey();
      } else if (answer != IDNO) {
        return;
      }
    }
  }
  ExtSourceBuildRequest request;
  request.root = root_;
  request.name = name;
  request.volumeId = id;
  request.fileTypes = fileTypes_;
  // The root and the type mask are copied, so eject when done acts on the drive that was built
  // even if the choice changes later.
  builtRoot_ = root_;
  builtTypeMask_ = typeMask_;
  fileCount_ = 0;
  // Status lines are kept, not posted, while the wizard builds.
  setStatusTarget(0, 0);
  // The poller is paused during the build, and each path that ends the build resumes it.
  if (poller_) poller_->control().pause(false);
  theApp.extSourceIndexRunning = true;
  cancelIndexThread(false);
  theApp.progress.setText(text(kTextListing));
  // The controls switch to their building state only once the worker has started.
  if (!build_.start(request, windowHandle(), buildProgressMessage(), buildEndMessage())) return;
  setBuildingControls(true);
}

void CExtSrcDataWiz::onBuildProgress(const platform::WindowMessage& message) {
  auto* gauge = control<wxGauge>(Progress);
  if (!gauge || !build_.isRunning()) return;
  const auto count = static_cast<int32_t>(message.lParam);
  if (message.wParam == static_cast<std::uint64_t>(ExtSourceBuild::Phase::Listing)) {
    // The listing moves the bar slowly: it does not know how far it has to go.
    if (count > 0) gauge->SetValue(std::min(1000, static_cast<int>(std::log10(count) * 20)));
    return;
  }
  // The first fill message fixes the count and widens the range so that the listing's share comes
  // before the fill. With 1000 files the share is 63, the range becomes 1063, and 500 files filled
  // set the bar to 563.
  if (fileCount_ == 0) {
    // The minimum of 1 keeps the range and the share away from a count of zero.
    fileCount_ = std::max(1, build_.fileCount());
    gauge->SetRange(listingShare(fileCount_) + fileCount_);
  }
  gauge->SetValue(std::min(gauge->GetRange(), listingShare(fileCount_) + count));
}

// The deadline is set once per stop, so pressing Stop or Close again does not push it back. The
// timer then checks every 100 ms.
void CExtSrcDataWiz::noteStopAsked() {
  if (stopTimer_.IsRunning()) return;
  giveUpAt_ = std::chrono::steady_clock::now() + kBuildGiveUpDelay;
  stopTimer_.Start(100);
}

// On each tick: with no build there is nothing to wait for, so the timer stops; a worker that has
// ended is finished as if its end message had come; a worker still running past giveUpAt_ is given
// up.
void CExtSrcDataWiz::onStopTimer(wxTimerEvent&) {
  if (!build_.isRunning()) {
    stopTimer_.Stop();
  } else if (build_.hasEnded()) {
    onBuildEnded();
  } else if (std::chrono::steady_clock::now() >= giveUpAt_) {
    giveUpBuild();
  }
}

// Undoes what OnBuildIndex changed (progress text, controls, running flag, status target, poller)
// without waiting for the worker.
void CExtSrcDataWiz::giveUpBuild() {
  stopTimer_.Stop();
  build_.giveUp();
  theApp.progress.setText({});
  setBuildingControls(false);
  theApp.extSourceIndexRunning = false;
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  if (poller_) poller_->control().resume(false);
  // The old index of the medium stays; nothing was replaced.
  showStatus(text(kTextStopped));
  replacedKey_.clear();
  if (endIfCloseRequested()) return;
  // A dialog that is already ending needs no new reading of the drives.
  if (!ending_) OnMediaChanged();
}

void CExtSrcDataWiz::onBuildEnded() {
  // An end message of a worker given up earlier is not this build's end.
  if (!build_.isRunning() || !build_.hasEnded()) return;
  stopTimer_.Stop();
  // finish() is reached only after hasEnded, so it waits just for the worker's last instructions.
  const IndexBuildResult result = build_.finish();
  // A stop request counts even over a finished index, which is then removed below.
  const bool stopped = build_.isStopRequested() || result.outcome == IndexBuildResult::Outcome::Cancelled;
  // A copy of the record is taken for the commit and for the index path used on a stop.
  const std::unique_ptr<DataSourceBase> record(new DataSourceBase(*build_.record()));
  theApp.progress.setText({});
  setBuildingControls(false);
  theApp.extSourceIndexRunning = false;
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  if (poller_) poller_->control().resume(false);

  // done becomes true only after a successful commit, and only then do the done actions run.
  bool done = false;
  if (stopped) {
    // A stop after the last step leaves a whole index that nobody asked for.
    if (result.built()) ::unlink(getIndexFilePath(record->getSourceKey()).c_str());
    showStatus(text(kTextStopped));
  } else if (result.outcome == IndexBuildResult::Outcome::NothingToIndex) {
    showStatus(text(kTextNothingOnMedium));
    box(kTextNothingOnMedium, 3);
  } else if (!result.built()) {
    showStatus(text(kTextNotBuilt));
    box(kTextNotBuilt, 3, text(kTextNotBuilt) + "\n" + result.error);
  } else {
    std::string error;
    if (commitExternalSource(*record, replacedKey_, &error)) {
      done = true;
      showStatus(text(kTextReady));
    } else {
      showStatus(text(kTextNotSaved));
      box(kTextNotSaved, 3, text(kTextNotSaved) + "\n" + error);
    }
  }
  replacedKey_.clear();
  // A close asked during the build ends the dialog here, before the done actions, so no sound,
  // eject or number advance follows it.
  if (endIfCloseRequested()) return;
  if (done) runDoneActions();
  if (!ending_) OnMediaChanged();
}

// Runs only after a committed build.
void CExtSrcDataWiz::runDoneActions() {
  if (soundWhenDone_) {
    const std::string sound = theApp.settings.getIndexingDoneSoundFile();
    // An empty sound setting plays nothing, even with the option on. The setting is read here, not
    // soundPath_.
    if (!sound.empty()) {
      if (soundPlayer()) {
        soundPlayer()(sound);
      } else {
        // Played while the window goes on, and on after it has closed. A
        // file that is missing, special or no sound plays nothing and says
        // nothing.
        playSound(sound);
      }
    }
  }
  // The medium built is the one ejected, whatever the combo shows now.
  if (ejectWhenDone_ && builtTypeMask_ == static_cast<int>(platform::kDriveCdRom)) {
    // A failure is told also when the wizard has closed meanwhile.
    startEject(nullptr, true, builtRoot_, [root = builtRoot_](const EjectResult& result) {
      showEjectFailure(result, root);
    });
  }
  // The number advances only after a commit with numbering on, and the edit is updated to show the
  // new value.
  if (theApp.settings.getIsNextSeqNumChk()) {
    advanceNextSeqNum();
    nextSeqNum_ = theApp.settings.getNextSeqNum();
    if (auto* edit = control<WEdit>(NextNumber)) edit->SetText(nextSeqNum_.c_str());
  }
  // Close when done ends with IDOK, while a close by the user ends with IDCANCEL.
  if (closeWhenDone_ && !ending_) {
    ending_ = true;
    EndDialog(IDOK);
  }
}

// chooser_ lets OnCloseButton cancel the modal chooser. On such a close the chooser's list is
// dropped and fileTypes_ stays as it was.
void CExtSrcDataWiz::OnFileTypes() {
  if (build_.isRunning()) return;
  CExtensionsWin chooser(this);
  chooser.setExtensions(fileTypes_.c_str());
  chooser_ = &chooser;
  chooser.DoModal();
  chooser_ = nullptr;
  if (endIfCloseRequested()) return;
  fileTypes_ = chooser.getExtensions();
  showFileTypes();
}

void CExtSrcDataWiz::OnSoundFile() {
  const std::string start = theApp.settings.getIndexingDoneSoundFile();
  std::optional<std::string> chosen;
  if (soundChooser()) {
    chosen = soundChooser()(this, start);
  } else {
    chosen = chooseSoundFile(this, start, text(kTextSoundTitle));
  }
  if (endIfCloseRequested()) return;
  // A cancelled dialog keeps the file it was opened on.
  if (!chosen) chosen = start;
  // An empty choice clears only this window's path. The stored setting and the option are left as
  // they were.
  if (chosen->empty()) {
    soundPath_.clear();
    return;
  }
  // Choosing a file also turns sound when done on and shows the box as checked.
  soundPath_ = *chosen;
  theApp.settings.setIndexingDoneSoundFile(soundPath_);
  soundWhenDone_ = true;
  theApp.settings.setIsPlaySoundWhenIndexDone(true);
  showCheckState(control<WButton>(SoundWhenDone), true);
}

// The medium's presence is passed along with the root, and a failure is reported for the root
// captured at the press.
void CExtSrcDataWiz::OnEject() {
  if (build_.isRunning() || root_.empty()) return;
  startEject(this, mediaPresent_, root_, [root = root_](const EjectResult& result) { showEjectFailure(result, root); });
}

// Each done option is written to the settings at once, so it carries over to later wizards.
// OnCloseWhenDone and OnPlaySoundWhenDone work the same way.
void CExtSrcDataWiz::OnEjectWhenDone() {
  ejectWhenDone_ = !ejectWhenDone_;
  theApp.settings.setIsEjectWhenIndexDone(ejectWhenDone_);
  showCheckState(control<WButton>(EjectWhenDone), ejectWhenDone_);
}

void CExtSrcDataWiz::OnCloseWhenDone() {
  closeWhenDone_ = !closeWhenDone_;
  theApp.settings.setIsCloseWhenIndexDone(closeWhenDone_);
  showCheckState(control<WButton>(CloseWhenDone), closeWhenDone_);
}

void CExtSrcDataWiz::OnPlaySoundWhenDone() {
  soundWhenDone_ = !soundWhenDone_;
  theApp.settings.setIsPlaySoundWhenIndexDone(soundWhenDone_);
  showCheckState(control<WButton>(SoundWhenDone), soundWhenDone_);
}

// The numbering state is kept only in the settings, not in a member, and the number edit is
// enabled with it.
void CExtSrcDataWiz::OnNextSeqNumChk() {
  const bool on = !theApp.settings.getIsNextSeqNumChk();
  theApp.settings.setIsNextSeqNumChk(on);
  showCheckState(control<WButton>(Numbering), on);
  if (auto* edit = control<WEdit>(NextNumber)) edit->Enable(on);
}

// A close is put off while something is open: an open chooser or box is cancelled, and its caller
// then ends the dialog through endIfCloseRequested. A running build is stopped, and the dialog
// ends once the build ends or is given up.
void CExtSrcDataWiz::OnCloseButton() {
  if (ending_) return;
  closeRequested_ = true;
  if (chooser_) {
    chooser_->OnCancel();
    return;
  }
  if (box_) {
    box_->OnCancel();
    return;
  }
  if (build_.isRunning()) {
    // The wizard ends when its worker has, or once it is given up.
    build_.requestStop();
    noteStopAsked();
    return;
  }
  endIfCloseRequested();
}

// A handled message returns its own number, message 0 returns 0, and any other message goes to the
// base dialog. The registered numbers are known only at run time, so they are compared one by one.
std::uint32_t CExtSrcDataWiz::OnWindowMessage(const platform::WindowMessage& message) {
  if (message.message == 0) return 0;
  if (message.message == UWM_MEDIA_CHANGED) {
    OnMediaChanged();
    return message.message;
  }
  if (message.message == buildProgressMessage()) {
    onBuildProgress(message);
    return message.message;
  }
  if (message.message == buildEndMessage()) {
    onBuildEnded();
    return message.message;
  }
  if (message.message == UWM_WIZARD_STATUS_TEXT) {
    showStatus(message.text);
    return message.message;
  }
  if (message.message == UWM_CLOSE_CHILD_DIALOG) {
    OnCloseButton();
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

// Any other id, the close box included, is skipped on to the default handling.
void CExtSrcDataWiz::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case Build: OnBuildIndex(); return;
    case ChooseTypes: OnFileTypes(); return;
    case ChooseSound: OnSoundFile(); return;
    case Eject: OnEject(); return;
    case EjectWhenDone: OnEjectWhenDone(); return;
    case CloseWhenDone: OnCloseWhenDone(); return;
    case SoundWhenDone: OnPlaySoundWhenDone(); return;
    case Numbering: OnNextSeqNumChk(); return;
    default: event.Skip();
  }
}
