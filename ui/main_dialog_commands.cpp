// The main window's commands: the launchers of the other dialogs, the
// picture pages' buttons, the tray menu's commands, activation, and the
// window's end.
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <wx/menu.h>
#include <wx/treectrl.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "platform/exit_watchdog.h"
#include "ui/folder_help_dialog.h"
#include "ui/info_dialog.h"
#include "kit/system_tray.h"
#include "kit/wbutton.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_texts.h"
#include "ui/tray_menu.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

// Force quit ends the process once the orderly close has made no progress
// for this long. BRISVANE_FORCE_QUIT_DELAY_MS sets another delay: the
// desktop tests, which tell an orderly end from the watchdog's on machines
// too busy to end each step of the close within a second, give it longer.
std::chrono::milliseconds forceQuitDelay() {
  if (const char* value = std::getenv("BRISVANE_FORCE_QUIT_DELAY_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (end != value && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(1000);
}
// The notice of a downloaded update shows again only after this long.
constexpr std::int64_t kUpdateNoticeInterval = 60 * 60;
// Idle indexing waits this long for no input when the setting has none.
constexpr std::int32_t kDefaultIdleTime = 5000;
std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The process's record of the update notice.
struct UpdateNotice {
  std::function<std::int64_t()> clock = systemSeconds;
  std::optional<std::int64_t> lastShown;
};

UpdateNotice& updateNotice() {
  static UpdateNotice notice;
  return notice;
}

std::map<int, CBrisvaneDlg::ChildDialogFactory>& commandDialogs() {
  static std::map<int, CBrisvaneDlg::ChildDialogFactory> dialogs;
  return dialogs;
}

}  // namespace

void CBrisvaneDlg::setActivationClock(std::function<std::int64_t()> clock) {
  updateNotice().clock = clock ? std::move(clock) : systemSeconds;
  updateNotice().lastShown.reset();
}

void CBrisvaneDlg::bindCommandEvents() {
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) OnActivate();
  });
  Bind(wxEVT_RIGHT_UP, &CBrisvaneDlg::onRightUp, this);
}

void CBrisvaneDlg::setCommandDialog(int commandId, ChildDialogFactory factory) {
  if (factory) commandDialogs()[commandId] = std::move(factory);
  else commandDialogs().erase(commandId);
}

bool CBrisvaneDlg::handleCommand(int id) {
  // The dialogs of the layers above the window, by their commands.
  const auto found = commandDialogs().find(id);
  if (found != commandDialogs().end()) {
    // A command that came as the window closed (a tray menu item chosen as
    // the end arrived) opens nothing: the dialog's run would hold the
    // program after its window ended.
    if (closing_) return true;
    if (std::unique_ptr<CBVDialog> child = found->second(this)) runChildDialog(*child);
    return true;
  }
  switch (id) {
    case Info:
      OnInfo();
      return true;
    case FolderHelp:
      OnFolderHelp();
      return true;
    case BuildIndex:
      OnBuildIndex();
      return true;
    case HideSplashToggle:
      OnHideSplashToggle();
      return true;
    case traycmd::IdleIndexing:
      OnToggleIdleIndexing();
      return true;
    case traycmd::InstallUpdate:
      OnInstallUpdate();
      return true;
    case traycmd::ForceQuit:
      OnForceQuit();
      return true;
    default:
      return handleTreeCommand(id) || handleSearchCommand(id);
  }
}

void CBrisvaneDlg::saveTreeWidths() {
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree); tree && savedSearchesShown_)
    theApp.settings.setWindowPositionFoldersTreeWidth(tree->GetSize().x);
  if (auto* tree = control<wxTreeCtrl>(FixedSelectionTree); tree && fixedSelectionsShown_)
    theApp.settings.setWindowPositionFixedSelTreeWidth(tree->GetSize().x);
}

void CBrisvaneDlg::OnInfo() {
  if (closing_) return;
  CInfoDlg dialog(windowHandle(), isUpdateDownloaded());
  runChildDialog(dialog);
  // The window is activated again once the dialog has gone; the failure it
  // told on status line 1 must not make way for the version at once.
  statusLine1OnActivation_ = dialog.updateStartFailure();
}

void CBrisvaneDlg::OnFolderHelp() { launchDialog<CFolderHelpDlg>(); }

void CBrisvaneDlg::OnBuildIndex() {
  // One build at a time: the button stays off while the index thread works.
  if (theIndexThread.control.isBusy() || isIndexBuildPending()) return;
  const int question = isU3Mode() || isPortableMode() ? 109 : 108;
  if (showBoxAsChild(4, question, 293) != IDOK) return;
  startIndexThread(nullptr);
  refreshBuildIndexButton();
  // The window waits in the tray and comes back once the build has ended.
  backAfterFirstIndex_ = true;
  CSystemTray::MinimizeToTray(this, false);
}

void CBrisvaneDlg::refreshBuildIndexButton() {
  auto* button = control<WButton>(BuildIndex);
  const bool idle = !theIndexThread.control.isBusy() && !isIndexBuildPending();
  if (!button || button->IsEnabled() == idle) return;
  button->Enable(idle);
  button->Redraw();
}

void CBrisvaneDlg::OnHideSplashToggle() {
  theApp.settings.setIsHideSplash(!theApp.settings.getIsHideSplash());
  updateHideSplashBtn();
}

void CBrisvaneDlg::OnToggleIdleIndexing() {
  BrisvaneSettings& settings = theApp.settings;
  settings.setIsIndexBuiltWhenIdle(!settings.getIsIndexBuiltWhenIdle());
  if (settings.getIndexBuildIdleTime() < 1) settings.setIndexBuildIdleTime(kDefaultIdleTime);
  // The index thread takes up the idle settings again at its next step.
  theIndexThread.params.reloadIdleSettings = true;
}

void CBrisvaneDlg::OnInstallUpdate() {
  OnUpdateStatusLine(1, cutAtCharacter(LangString().Get(756), 127), {});
  pumpMessages(false);
  // The installer runs at the program's exit, after its signature was
  // checked (the program's update run).
  theApp.setInstallUpdateOnExit(true);
  stopAllThreads();
  platform::postMessage(windowHandle(), platform::WM_COMMAND, IdCancel, 0);
}

void CBrisvaneDlg::OnForceQuit() {
  // The watchdog first: the orderly close below may wait for a worker that
  // never stops, and the process must end all the same.
  platform::startExitWatchdog(forceQuitDelay(), 0,
                              getProductName() + ": the close did not finish in time; the process ends now");
  const platform::WindowHandle self = windowHandle();
  OnCancel();
  platform::postMessage(self, UWM_SHUTDOWN, 0, 0);
  platform::postMessage(self, platform::WM_CLOSE, 0, 0);
  platform::postMessage(self, platform::WM_COMMAND, AppExit, 0);
}

void CBrisvaneDlg::OnActivate() {
  // While the work stops, status line 1 shows its progress.
  if (closing_ || hookState_->stopping) return;
  BrisvaneSettings& settings = theApp.settings;
  if (indexFileExists(false) && settings.getIsUpdatedAutomatically() && !theUpdateCheckThread.control().isBusy()) {
    startUpdateCheckThread(false, nullptr);
  }
  if (settings.getIsUpdatedAutomatically() && isUpdateDownloaded() && tray_) {
    UpdateNotice& notice = updateNotice();
    const std::int64_t now = notice.clock();
    if (!notice.lastShown || now - *notice.lastShown > kUpdateNoticeInterval) {
      const LangString texts;
      tray_->ShowBalloon(cutAtCharacter(texts.Get(126), 128), cutAtCharacter(texts.Get(127), 128).c_str(),
                         NIIF_INFO, 4);
      notice.lastShown = now;
    }
  }
  const std::string told = std::exchange(statusLine1OnActivation_, {});
  if (!told.empty()) {
    OnUpdateStatusLine(1, told, {});
  } else if (isBlankStatusLine(statusTexts_[1])) {
    // The version says what it is, and never takes the place of what the
    // line has to say (a search, a stop, dates that exclude each other).
    OnUpdateStatusLine(1, versionStatusText(theApp.getVersionText(), LangString()), {});
  }
}

void CBrisvaneDlg::onRightUp(wxMouseEvent& event) {
  event.Skip();
  // Where the desktop has no tray, the header band above the grid holds the
  // tray's menu, so none of its commands is out of reach.
  if (CSystemTray::isTrayAvailable() || event.GetPosition().y >= gridRect().y) return;
  showTrayMenuInWindow(event.GetPosition());
}

void CBrisvaneDlg::showTrayMenuInWindow(const wxPoint& at) {
  wxMenu menu;
  fillTrayMenu(menu, buildTrayMenu(currentTrayMenuState(isUpdateDownloaded(), this)), LangString());
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    wxCommandEvent command(wxEVT_MENU, commandOfMenuItem(event.GetId()));
    wxPostEvent(this, command);
  });
  PopupMenu(&menu, at);
}
