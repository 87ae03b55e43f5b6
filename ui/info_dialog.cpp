/*
 * Runs the information dialog: it skins and labels its buttons, stacks them below the subtitle,
 * and sends each click to a handler. The handlers reach the world outside only through an
 * InfoDialogActions set. setActions stores a shared set, and actions() fills each empty member of
 * it with the program's own at every use. setTexts sets the pictures, texts and content sizes;
 * layoutControls then places the buttons vertically by their current sizes and fits the height to
 * the last one.
 */
#include "ui/info_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "core/web_addresses.h"
#include "platform/child_process.h"
#include "platform/web_page.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"
#include "kit/skin.h"
#include "ui/main_window_texts.h"
#include "wlib/langstring.h"

using namespace infoids;

namespace {

// The command id posted to the main window when a downloaded update is to be installed.
constexpr int kIdCancel = 2;
constexpr int kTextNoBrowser = 1242;

// The buttons from the top down, with the gap above each (pixels); the
// first is placed from the top of the window.
struct StackStep {
  int id;
  int gap;
};
// FaqPage sits 100 pixels down, or lower when the subtitle reaches further; each later button sits
// its gap below the bottom of the one before.
constexpr StackStep kStack[] = {{FaqPage, 100}, {HomePage, 10}, {Manual, 20}, {UpdateNow, 20},
                                {AutoUpdate, 20}, {BuildYear, 20}, {Version, 10}};
// The window ends this far below the version line.
constexpr int kBottomMargin = 10;
// The stack starts at least this far below the subtitle, which a larger
// desktop font makes taller.
constexpr int kBelowSubtitle = 10;

// Built once; layoutControls later changes only the vertical positions and the window height.
const DialogTemplate& infoTemplate() {
  static const DialogTemplate window{236, 190, 230, {
      {kCloseBoxId, ControlKind::SkinButton, 172, 5, 13, 12, ""},
      {Title, ControlKind::SkinButton, 7, 7, 160, 31, ""},
      {Subtitle, ControlKind::SkinButton, 12, 38, 170, 12, ""},
      {FaqPage, ControlKind::SkinButton, 12, 67, 170, 16, ""},
      {HomePage, ControlKind::SkinButton, 12, 90, 170, 16, ""},
      {Manual, ControlKind::SkinButton, 12, 113, 170, 16, ""},
      {UpdateNow, ControlKind::SkinButton, 12, 136, 170, 16, ""},
      {AutoUpdate, ControlKind::SkinButton, 12, 159, 170, 12, ""},
      {BuildYear, ControlKind::SkinButton, 12, 182, 170, 14, ""},
      {Version, ControlKind::SkinButton, 12, 200, 170, 10, ""},
  }};
  return window;
}

// One set shared by every dialog; setActions overwrites it.
InfoDialogActions& actionsInUse() {
  static InfoDialogActions actions;
  return actions;
}

InfoDialogActions programActions() {
  InfoDialogActions actions;
  actions.openWebPage = [](const std::string& address, std::string* error) {
    return platform::openWebPage(address, error);
  };
  actions.startProgram = [](const std::vector<std::string>& argv, std::string* error) {
    return platform::startChildProcess(argv, std::chrono::milliseconds(0), error);
  };
  actions.startUpdateCheck = [] { startUpdateCheckThread(true, nullptr); };
  actions.pauseUpdateCheck = [] { pauseUpdateCheckThread(); };
  return actions;
}

// Works on a copy, so the stored set keeps its empty members, and a member left empty by
// setActions falls back here at each call.
InfoDialogActions actions() {
  InfoDialogActions chosen = actionsInUse();
  const InfoDialogActions own = programActions();
  if (!chosen.openWebPage) chosen.openWebPage = own.openWebPage;
  if (!chosen.startProgram) chosen.startProgram = own.startProgram;
  if (!chosen.startUpdateCheck) chosen.startUpdateCheck = own.startUpdateCheck;
  if (!chosen.pauseUpdateCheck) chosen.pauseUpdateCheck = own.pauseUpdateCheck;
  return chosen;
}

}  // namespace

std::string buildYearOf(const char* buildDate) {
  // A null or shorter-than-four text gives empty; "Jul 22 2009" has 11 characters, so the text
  // from index 7, "2009", is returned.
  const std::size_t length = buildDate ? std::strlen(buildDate) : 0;
  return length < 4 ? std::string() : std::string(buildDate + length - 4);
}

std::string manualPageUrl(const std::string& site, const std::string& language) {
  std::string code = language;
  // The cast to unsigned char keeps tolower's argument non-negative; "EN" becomes "en", giving
  // site + "/en_manual.htm".
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  return site + "/" + code + "_manual.htm";
}

std::vector<std::string> programUpdateArguments() {
  // The message number is passed as decimal text in the third argument.
  return {getExeFolder() + "/" + getExeName(), "-progupdate", std::to_string(UWM_PROGUPDATE_PROGRESS)};
}

// The automatic-update flag is read once here; afterwards only OnAutoUpdate changes it.
CInfoDlg::CInfoDlg(platform::WindowHandle mainWindow, bool updateDownloaded)
    : CBVDialog(infoTemplate(), nullptr),
      mainWindow_(mainWindow),
      updateDownloaded_(updateDownloaded),
      autoUpdate_(theApp.settings.getIsUpdatedAutomatically()) {}

// actions() reads this store at each call, so the new set also reaches dialogs already open.
void CInfoDlg::setActions(InfoDialogActions actions) { actionsInUse() = std::move(actions); }

void CInfoDlg::initControls() {
  // Every button event goes to onButton, which passes on the ids it does not handle.
  Bind(wxEVT_BUTTON, &CInfoDlg::onButton, this);
}

void CInfoDlg::setTexts() {
  // The looks first: the sizes to content below depend on the pictures.
  auto button = [this](int id) { return control<WButton>(id); };
  button(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey);
  button(Title)->SetFlatBitmapsAlt(389, 390, -1, kMagentaKey, 358, 359, -1);
  button(FaqPage)->SetFlatBitmapsAlt(426, 428, -1, kMagentaKey, 427, 429, -1);
  button(HomePage)->SetFlatBitmapsAlt(431, 433, -1, kMagentaKey, 432, 434, -1);
  button(Manual)->SetFlatBitmapsAlt(602, 600, -1, kMagentaKey, 605, 603, -1);
  button(UpdateNow)->SetFlatBitmapsAlt(439, 441, -1, kMagentaKey, 440, 442, -1);
  // The same pair of pictures that OnAutoUpdate swaps, chosen by the stored flag.
  button(AutoUpdate)->SetFlatBitmaps(autoUpdate_ ? 218 : 217, kGreenKey);
  button(BuildYear)->SetFlatBitmaps(554, kGreenKey);
  // The title and the lines about the build only tell: no Tab stops.
  for (int id : {Title, Subtitle, BuildYear, Version}) {
    button(id)->SetFlat();
    button(id)->SetHotLook(false);
    button(id)->SetTakesFocus(false);
  }
  for (int id : {kCloseBoxId, FaqPage, HomePage, Manual, UpdateNow, AutoUpdate}) {
    button(id)->SetFlat();
    button(id)->SetHoverCursor(IDC_HAND);
  }

  const LangString texts;
  const auto text = [&texts](int id) { return texts.Get(static_cast<std::uint32_t>(id)); };
  button(Title)->SetText(text(750));
  button(Subtitle)->SetText(text(751));
  button(FaqPage)->SetText(text(757));
  button(HomePage)->SetText(text(753));
  button(Manual)->SetText(text(754));
  // The update button's wording follows whether an update is already downloaded.
  button(UpdateNow)->SetText(text(updateDownloaded_ ? 756 : 755));
  button(AutoUpdate)->SetText(text(759));
  // __DATE__ has the form "Mmm dd yyyy", so buildYearOf gives the build's year.
  button(BuildYear)->SetText(fillTextArgument(text(752), buildYearOf(__DATE__)));
  button(Version)->SetText(text(758) + ":  " + theApp.getVersionText());
  // The texts of the stack beside their pictures start on one line.
  int pictureColumn = 0;
  // The widest picture among the six buttons sets a shared column; for example, widths 16 and 20
  // make every text start after 20 pixels.
  for (int id : {FaqPage, HomePage, Manual, UpdateNow, AutoUpdate, BuildYear})
    pictureColumn = std::max(pictureColumn, Skin::image(button(id)->drawnBitmapId()).GetWidth());
  for (int id : {FaqPage, HomePage, Manual, UpdateNow, AutoUpdate, BuildYear}) button(id)->SetPictureColumn(pictureColumn);
  // Sizing comes after the texts and the picture column are set, because both affect the size.
  for (int id : {Title, Subtitle, HomePage, Manual, UpdateNow, FaqPage, AutoUpdate, BuildYear, Version}) {
    button(id)->SizeToContent(true);
  }
  Refresh();
}

void CInfoDlg::layoutControls() {
  const wxWindow* subtitle = FindWindow(Subtitle);
  int bottom = 0;
  for (const StackStep& step : kStack) {
    wxWindow* item = FindWindow(step.id);
    // The subtitle's last pixel row plus one plus the margin: a subtitle at 38 with height 12
    // gives 60, so max(100, 60) keeps 100, while one ending at row 99 would push FaqPage to 110.
    // Without a subtitle only the gap counts; the value is used only for the first step.
    const int first = std::max(step.gap, subtitle ? subtitle->GetRect().GetBottom() + 1 + kBelowSubtitle : 0);
    const int top = step.id == kStack[0].id ? first : bottom + step.gap;
    item->Move(item->GetPosition().x, top);
    bottom = top + item->GetSize().y;
  }
  // The width stays as it is; the height ends 10 pixels below the version line.
  SetClientSize(GetClientSize().x, bottom + kBottomMargin);
}

void CInfoDlg::setToolTips() {
  // Pairs of control id and text id, ended by 0.
  const int table[] = {kCloseBoxId, 767, UpdateNow, updateDownloaded_ ? 771 : 770, HomePage, 768,
                       Manual, 769, FaqPage, 772, AutoUpdate, 773, 0};
  setControlToolTips(table);
}

void CInfoDlg::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case HomePage:
      OnHomePage();
      return;
    case FaqPage:
      OnFaqPage();
      return;
    case Manual:
      OnManual();
      return;
    case UpdateNow:
      OnUpdateNow();
      return;
    case AutoUpdate:
      OnAutoUpdate();
      return;
    default:
      // Other ids, such as the close box, go on to other handlers.
      event.Skip();
  }
}

void CInfoDlg::openPage(const std::string& address) {
  // A page the desktop can't open (no browser) is told, with its address:
  // the user may open it elsewhere. The dialog stays open.
  std::string error;
  // On failure the warning shows the address, so the user can open it by other means.
  if (actions().openWebPage(address, &error)) return;
  const std::string text = LangString().Get(kTextNoBrowser);
  showWarningDlg(kNoTextId, kNoTextId, 3, nullptr, text.c_str(), address.c_str(), getProductName().c_str(), nullptr);
}

void CInfoDlg::OnHomePage() { openPage(getHomePageUrl()); }

void CInfoDlg::OnFaqPage() { openPage(getFaqPageUrl()); }

void CInfoDlg::OnManual() { openPage(manualPageUrl(getWebSiteUrl(), getUILanguage())); }

// Both paths end by closing this dialog through OnCancel.
void CInfoDlg::OnUpdateNow() {
  const LangString texts;
  if (updateDownloaded_) {
    setStatusLine(cutAtCharacter(texts.Get(756), 127).c_str(), 1);
    // Pumping messages lets the status line show before the main window is asked to close.
    pumpMessages(false);
    theApp.setInstallUpdateOnExit(true);
    platform::postMessage(mainWindow_, platform::WM_COMMAND, kIdCancel, 0);
  } else {
    // The program is started again with an argument vector, so a program
    // path with blanks stays one argument; a failed start is told.
    std::string error;
    if (!actions().startProgram(programUpdateArguments(), &error)) {
      updateStartFailure_ = cutAtCharacter(texts.Get(764) + ": " + error, 127);
      setStatusLine(updateStartFailure_.c_str(), 1);
    }
  }
  OnCancel();
}

void CInfoDlg::OnAutoUpdate() {
  // The new value is saved at once; the picture is swapped and redrawn at once, and then the check
  // is started or paused.
  autoUpdate_ = !autoUpdate_;
  theApp.settings.setIsUpdatedAutomatically(autoUpdate_);
  if (auto* button = control<WButton>(AutoUpdate)) {
    button->SetFlatBitmaps(autoUpdate_ ? 218 : 217, kGreenKey);
    button->Redraw();
    RefreshRect(button->GetRect());
  }
  if (autoUpdate_) {
    actions().startUpdateCheck();
  } else {
    actions().pauseUpdateCheck();
  }
}

// Focus starts on FaqPage, the top of the button stack.
wxWindow* CInfoDlg::initialFocus() { return FindWindow(FaqPage); }
