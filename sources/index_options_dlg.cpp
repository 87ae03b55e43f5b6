#include "sources/index_options_dlg.h"

#include <algorithm>

#include <wx/dateevt.h>
#include <wx/timectrl.h>

#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_starters.h"
#include "platform/autostart.h"
#include "platform/message_bus.h"
#include "sources/data_sources_menu_dlg.h"
#include "sources/index_option_values.h"
#include "sources/options_look.h"
#include "kit/lang_window.h"
#include "kit/main_window_link.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"

using namespace indexoptions;

namespace {

// Text of the warning when starting at login can't be set up.
constexpr int kTextRunAtLoginFailed = 9340;
// The question before "Index now" deletes the index, and its title.
constexpr int kTextRebuildQuestion = 9341;
constexpr int kTextIndexNow = 326;

const DialogTemplate& optionsTemplate() {
  // In the order the keyboard visits them; the labels take no focus.
  static const DialogTemplate dialog{612, 419, 289, {
      {Title, ControlKind::SkinButton, 7, 7, 302, 40, ""},
      {DailyBuild, ControlKind::SkinButton, 7, 55, 300, 11, ""},
      {BuildTimeLabel, ControlKind::SkinButton, 236, 55, 66, 11, ""},
      {BuildTime, ControlKind::TimePicker, 328, 53, 69, 15, ""},
      {ChangedFiles, ControlKind::SkinButton, 7, 71, 300, 11, ""},
      {WhenIdle, ControlKind::SkinButton, 7, 87, 300, 11, ""},
      {IdleLabel, ControlKind::SkinButton, 236, 87, 66, 11, ""},
      {IdleSeconds, ControlKind::EditNum, 336, 87, 25, 12, ""},
      {UpdateCheck, ControlKind::SkinButton, 7, 103, 300, 11, ""},
      {NumberSources, ControlKind::SkinButton, 7, 119, 300, 11, ""},
      {NextNumber, ControlKind::Edit, 350, 119, 75, 11, ""},
      {HideSplash, ControlKind::SkinButton, 7, 135, 275, 11, ""},
      {HideWarning, ControlKind::SkinButton, 7, 150, 300, 11, ""},
      {RunAtLogin, ControlKind::SkinButton, 7, 165, 300, 11, ""},
      {LanguageLabel, ControlKind::SkinButton, 59, 179, 200, 17, ""},
      {Language, ControlKind::Combo, 144, 181, 74, 11, ""},
      {IndexNow, ControlKind::SkinButton, 7, 245, 202, 40, ""},
      {kCloseBoxId, ControlKind::SkinButton, 399, 7, 13, 12, ""},
  }};
  return dialog;
}

constexpr int kCheckBoxes[] = {DailyBuild, ChangedFiles, WhenIdle, UpdateCheck, NumberSources,
                               HideSplash, HideWarning, RunAtLogin};

const int kTexts[] = {Title, 250, DailyBuild, 321, BuildTimeLabel, 322, ChangedFiles, 325, WhenIdle, 323,
                      IdleLabel, 324, UpdateCheck, 327, NumberSources, 332, HideSplash, 333, HideWarning, 334,
                      RunAtLogin, 335, LanguageLabel, 261, IndexNow, 326, 0};

const int kToolTips[] = {kCloseBoxId, 337, DailyBuild, 348, BuildTime, 349, ChangedFiles, 352, WhenIdle, 350,
                         IdleSeconds, 351, UpdateCheck, 353, NumberSources, 356, NextNumber, 356, HideSplash, 357,
                         HideWarning, 358, RunAtLogin, 359, Language, 345, IndexNow, 344, 0};

}  // namespace

IndexOptionsDlg::IndexOptionsDlg(wxWindow* parent) : CBVDialog(optionsTemplate(), parent) {
  extraStyle_ = wxSTAY_ON_TOP;
  BrisvaneSettings& settings = theApp.settings;
  dailyBuild_ = settings.getIsIndexBuiltAuto();
  changedFiles_ = settings.getIsIndexBuiltAutoOnChangedFiles();
  whenIdle_ = settings.getIsIndexBuiltWhenIdle();
  updateCheck_ = settings.getIsUpdatedAutomatically();
  numberSources_ = settings.getIsNextSeqNumChk();
  hideSplash_ = settings.getIsHideSplash();
  hideWarning_ = settings.getIsHideWarning();
  // Nothing writes the autostart entry but this option: a setting that is
  // on without its entry (the first start of a new installation) starts
  // nothing, and the box says so.
  runAtLogin_ = settings.getIsRunAtStartup() && platform::autostartEntryExists();
  idleText_ = idleSecondsText(settings.getIndexBuildIdleTime());
  nextNumberText_ = nextNumberText(settings.getNextSeqNum());
}

bool IndexOptionsDlg::OnInitDialog() {
  setUpControls();
  return CBVDialog::OnInitDialog();
}

void IndexOptionsDlg::setUpControls() {
  setUpCloseBox(control<WButton>(kCloseBoxId));
  setUpTitle(control<WButton>(Title));
  const bool states[] = {dailyBuild_, changedFiles_, whenIdle_, updateCheck_, numberSources_,
                         hideSplash_, hideWarning_, runAtLogin_};
  for (std::size_t i = 0; i < std::size(kCheckBoxes); ++i) {
    setUpCheckBox(control<WButton>(kCheckBoxes[i]), states[i]);
    Bind(wxEVT_BUTTON, [this, id = kCheckBoxes[i]](wxCommandEvent&) { toggle(id); }, kCheckBoxes[i]);
  }
  for (int id : {BuildTimeLabel, IdleLabel, LanguageLabel}) setUpLabel(control<WButton>(id));

  if (auto* index = control<WButton>(IndexNow)) {
    index->SetFlatBitmapsAlt(397, 399, -1, kPictureKey, 398, 400, -1);
    index->SetHoverCursor(IDC_HAND);
    index->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onIndexNow(); }, IndexNow);
  }

  // The edits show the stored values without storing them again.
  if (auto* idle = control<WEditNum>(IdleSeconds)) {
    idle->SetLimitText(kIdleSecondsChars);
    idle->ChangeValue(wxString::FromUTF8(idleText_));
    idle->BindBuffer(&idleText_, kIdleSecondsChars + 1, [](WEdit& edit) {
      theApp.settings.setIndexBuildIdleTime(idleMillisecondsFromText(edit.GetText()));
    });
  }
  if (auto* number = control<WEdit>(NextNumber)) {
    number->SetLimitText(kNextNumberChars);
    number->ChangeValue(wxString::FromUTF8(nextNumberText_));
    number->BindBuffer(&nextNumberText_, kNextNumberChars + 1,
                       [](WEdit& edit) { theApp.settings.setNextSeqNum(edit.GetText()); });
  }
  if (auto* picker = control<wxTimePickerCtrl>(BuildTime)) {
    const TimeOfDay time = buildTimeOfDay(theApp.settings.getIndexBuildHour());
    picker->SetTime(time.hour, time.minute, time.second);
    picker->Bind(wxEVT_TIME_CHANGED, [this](wxDateEvent&) { onBuildTimeChanged(); });
  }

  languageCode_ = getUILanguage();
  if (auto* language = control<WCombo>(Language)) {
    language->ResetContent();
    for (ListNode* node = theApp.languages.GetHead(); node; node = node->GetNext()) {
      const auto* entry = static_cast<const LanguageEntry*>(node);
      language->AddItem(entry->code.c_str(), entry->name.c_str());
    }
    language->Bind(&languageCode_, [this](WCombo&) { onLanguageChanged(); }, true);
    const int chosen = language->FindKey(languageCode_.c_str());
    if (chosen >= 0) language->SetSelection(chosen);
  }
}

void IndexOptionsDlg::initControls() {
  showLine(BuildTime, BuildTimeLabel, dailyBuild_);
  showLine(IdleLabel, IdleSeconds, whenIdle_);
  // The number is edited only while numbering is on.
  if (wxWindow* number = FindWindow(NextNumber)) number->Enable(numberSources_);
  // A portable or U3 copy neither starts at login nor updates itself.
  if (isU3Mode() || isPortableMode()) {
    for (int id : {RunAtLogin, UpdateCheck}) {
      if (wxWindow* box = FindWindow(id)) box->Hide();
    }
  }
}

void IndexOptionsDlg::setTexts() {
  const LangWindowText texts;
  for (const int* pair = kTexts; pair[0] != 0; pair += 2) {
    if (auto* button = control<WButton>(pair[0])) texts.SetButtonText(button, static_cast<std::uint32_t>(pair[1]));
  }
  placeLines();
  setToolTips();
  if (wxWindow* number = FindWindow(NextNumber)) number->Refresh();
  Refresh();
}

void IndexOptionsDlg::placeLines() {
  for (int id : {Title, DailyBuild, BuildTimeLabel, NumberSources, LanguageLabel, WhenIdle, IdleLabel}) {
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
  }
  // Each control starts a fixed step to the right of the one before it,
  // so the lines follow the length of the texts.
  auto startAfter = [this](int id, int before, int gap) {
    wxWindow* window = FindWindow(id);
    wxWindow* left = FindWindow(before);
    if (window && left) window->Move(left->GetRect().GetRight() + 1 + gap, window->GetPosition().y);
  };
  startAfter(BuildTimeLabel, DailyBuild, 10);
  startAfter(BuildTime, BuildTimeLabel, 3);
  // The desktop's time picker needs more room than the template gave it
  // to show the seconds beside its buttons.
  if (wxWindow* picker = FindWindow(BuildTime)) {
    picker->SetSize(std::max(picker->GetSize().x, picker->GetBestSize().x), picker->GetSize().y);
  }
  startAfter(NextNumber, NumberSources, 10);
  if (wxWindow* label = FindWindow(LanguageLabel); label && FindWindow(DailyBuild))
    label->Move(FindWindow(DailyBuild)->GetPosition().x, label->GetPosition().y);
  startAfter(Language, LanguageLabel, 3);
  startAfter(IdleLabel, WhenIdle, 10);
  startAfter(IdleSeconds, IdleLabel, 3);
}

void IndexOptionsDlg::setToolTips() { setControlToolTips(kToolTips); }

std::uint32_t IndexOptionsDlg::OnWindowMessage(const platform::WindowMessage& message) {
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG && openBox_) {
    // The box's run ends first; the dialog ends once it has returned.
    openBox_->OnCancel();
    closeRequested_ = true;
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

void IndexOptionsDlg::showLine(int first, int second, bool shown) {
  for (int id : {first, second}) {
    if (wxWindow* window = FindWindow(id)) window->Show(shown);
  }
}

void IndexOptionsDlg::toggle(int id) {
  switch (id) {
    case DailyBuild: onDailyBuild(); break;
    case ChangedFiles: onChangedFiles(); break;
    case WhenIdle: onWhenIdle(); break;
    case UpdateCheck: onUpdateCheck(); break;
    case NumberSources: onNumberSources(); break;
    case HideSplash: onHideSplash(); break;
    case HideWarning: onHideWarning(); break;
    case RunAtLogin: onRunAtLogin(); break;
    default: break;
  }
}

void IndexOptionsDlg::onDailyBuild() {
  dailyBuild_ = !dailyBuild_;
  theApp.settings.setIsIndexBuiltAuto(dailyBuild_);
  startIndexScheduleThread(dailyBuild_ ? theApp.settings.getIndexBuildHour() : -1);
  showCheckState(control<WButton>(DailyBuild), dailyBuild_);
  showLine(BuildTime, BuildTimeLabel, dailyBuild_);
}

void IndexOptionsDlg::onBuildTimeChanged() {
  auto* picker = control<wxTimePickerCtrl>(BuildTime);
  if (!picker) return;
  TimeOfDay time;
  if (!picker->GetTime(&time.hour, &time.minute, &time.second)) return;
  theApp.settings.setIndexBuildHour(buildTimeValue(time));
  startIndexScheduleThread(theApp.settings.getIndexBuildHour());
}

void IndexOptionsDlg::onChangedFiles() {
  changedFiles_ = !changedFiles_;
  // The setter starts or stops the folder watcher.
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(changedFiles_);
  showCheckState(control<WButton>(ChangedFiles), changedFiles_);
}

void IndexOptionsDlg::onWhenIdle() {
  whenIdle_ = !whenIdle_;
  theApp.settings.setIsIndexBuiltWhenIdle(whenIdle_);
  showCheckState(control<WButton>(WhenIdle), whenIdle_);
  showLine(IdleLabel, IdleSeconds, whenIdle_);
}

void IndexOptionsDlg::onUpdateCheck() {
  updateCheck_ = !updateCheck_;
  theApp.settings.setIsUpdatedAutomatically(updateCheck_);
  if (updateCheck_) {
    startUpdateCheckThread(true, nullptr);
  } else {
    pauseUpdateCheckThread();
  }
  showCheckState(control<WButton>(UpdateCheck), updateCheck_);
}

void IndexOptionsDlg::onNumberSources() {
  numberSources_ = !numberSources_;
  theApp.settings.setIsNextSeqNumChk(numberSources_);
  showCheckState(control<WButton>(NumberSources), numberSources_);
  if (wxWindow* number = FindWindow(NextNumber)) number->Enable(numberSources_);
}

void IndexOptionsDlg::onHideSplash() {
  hideSplash_ = !hideSplash_;
  theApp.settings.setIsHideSplash(hideSplash_);
  showCheckState(control<WButton>(HideSplash), hideSplash_);
  if (MainWindowLink* main = mainWindowLink()) {
    main->updateHideSplashBtn();
    main->setTexts();
  }
}

void IndexOptionsDlg::onHideWarning() {
  hideWarning_ = !hideWarning_;
  theApp.settings.setIsHideWarning(hideWarning_);
  showCheckState(control<WButton>(HideWarning), hideWarning_);
}

void IndexOptionsDlg::onRunAtLogin() {
  std::string error;
  const bool wanted = !runAtLogin_;
  const bool done = theApp.settings.setIsRunAtStartup(wanted, &error);
  // The box shows what is stored: off when the entry could not be written.
  runAtLogin_ = theApp.settings.getIsRunAtStartup() && platform::autostartEntryExists();
  showCheckState(control<WButton>(RunAtLogin), runAtLogin_);
  if (!done) {
    WarningRequest request;
    request.textId = kTextRunAtLoginFailed;
    request.titleId = 250;
    request.secondLine = error;
    request.openBox = &openBox_;
    showWarningBox(request, nullptr);
    openBox_ = nullptr;
    if (closeRequested_) OnCancel();
  }
}

void IndexOptionsDlg::onLanguageChanged() {
  setUILanguage(languageCode_);
  setTexts();
  // The main window and the tray icon relabel themselves on these; without
  // a main window nobody receives them.
  platform::postMessage(platform::HWND_BROADCAST, UWM_RELOAD_TEXTS, 0, 0);
  if (menu_) menu_->setTexts();
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_TRAY_ICON, 0, 0);
}

void IndexOptionsDlg::onIndexNow() {
  // The index may hold hours of work: it goes only when the user says so.
  WarningRequest request;
  request.textId = kTextRebuildQuestion;
  request.titleId = kTextIndexNow;
  request.kind = 4;
  request.openBox = &openBox_;
  const int answer = showWarningBox(request, nullptr);
  openBox_ = nullptr;
  if (closeRequested_) {
    OnCancel();
    return;
  }
  if (answer != IDOK) return;
  // The new index is built beside the one there is, which the searches go
  // on using until the new one takes its place, as the question says. The
  // dialog goes, so that the main window shows the build's progress.
  startIndexRebuild();
  OnOK();
}
