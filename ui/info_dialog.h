// CInfoDlg: the program's information window. It shows the title, the
// version and the year of the build, and offers the program's web pages
// (home, questions and answers, the manual in the interface language), an
// update of the program now, and the switch of the automatic update check,
// stored at once. The main window runs it modally for its information
// button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/message_bus.h"
#include "kit/bv_dialog.h"

namespace infoids {
inline constexpr int Title = 1059, Subtitle = 1064, BuildYear = 1060, Version = 1065;
inline constexpr int HomePage = 1061, UpdateNow = 1062, FaqPage = 1063, Manual = 1066, AutoUpdate = 1141;
}  // namespace infoids

// What the dialog does outside itself. The program's own are the default;
// tests put recorders.
struct InfoDialogActions {
  // Opens a web page in the default browser; false when it can't.
  std::function<bool(const std::string& address, std::string* error)> openWebPage;
  // Starts a program (an argument vector) without waiting for it.
  std::function<bool(const std::vector<std::string>& argv, std::string* error)> startProgram;
  // The update check: started at once, or paused.
  std::function<void()> startUpdateCheck;
  std::function<void()> pauseUpdateCheck;
};

// The year of the build from a build-date text such as "Jul 22 2009" (its
// last four characters).
std::string buildYearOf(const char* buildDate);

// The manual's address: "<site>/<language code in lower case>_manual.htm".
std::string manualPageUrl(const std::string& site, const std::string& language);

// The program started again for an update: the program as started,
// "-progupdate" and the number of the message of the update's progress.
std::vector<std::string> programUpdateArguments();

class CInfoDlg : public CBVDialog {
 public:
  // `mainWindow` is closed when a downloaded update is installed;
  // `updateDownloaded` whether one waits.
  CInfoDlg(platform::WindowHandle mainWindow, bool updateDownloaded);

  // Replaces the actions of the dialogs made from now on; an empty member
  // keeps the program's own.
  static void setActions(InfoDialogActions actions);

  void setTexts() override;
  void setToolTips() override;
  void layoutControls() override;
  // Its height follows the stack of buttons under its subtitle.
  bool sizesItselfToContent() const override { return true; }
  void initControls() override;
  // The keys start where the work is.
  wxWindow* initialFocus() override;

  // The commands of the buttons.
  void OnHomePage();
  void OnFaqPage();
  void OnManual();
  void OnUpdateNow();
  void OnAutoUpdate();
  bool isAutoUpdateOn() const { return autoUpdate_; }
  // What status line 1 was told when "update now" could not start the
  // update copy; empty when it started.
  const std::string& updateStartFailure() const { return updateStartFailure_; }

 private:
  void onButton(wxCommandEvent& event);
  void openPage(const std::string& address);

  platform::WindowHandle mainWindow_;
  bool updateDownloaded_;
  bool autoUpdate_;
  std::string updateStartFailure_;
};
