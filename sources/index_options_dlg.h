// IndexOptionsDlg: the program's options dialog (template 612). Automatic
// indexing (the daily build time, updates from folder changes, indexing
// only while the user is idle), the program update check, the numbering of
// new external sources, the splash window, the warning boxes, starting at
// login, the interface language, and Index now. Every change is stored at
// once and takes effect; there is no OK or Cancel, the close box only
// closes. Always on top.
#pragma once

#include <cstdint>
#include <string>

#include "kit/bv_dialog.h"

class CWarningDlg;
class DataSourcesMenuDlg;

namespace indexoptions {

inline constexpr int Title = 1011, DailyBuild = 1047, BuildTimeLabel = 1050, BuildTime = 1049;
inline constexpr int ChangedFiles = 1054, WhenIdle = 1056, IdleLabel = 1053, IdleSeconds = 1051;
inline constexpr int UpdateCheck = 1057, NumberSources = 1126, NextNumber = 1015, HideSplash = 1146;
inline constexpr int HideWarning = 1176, RunAtLogin = 1128, LanguageLabel = 1036, Language = 1038;
inline constexpr int IndexNow = 1039;

}  // namespace indexoptions

class IndexOptionsDlg : public CBVDialog {
 public:
  explicit IndexOptionsDlg(wxWindow* parent = nullptr);

  // The popup whose texts follow a change of language here (null: none).
  void setMenuDlg(DataSourcesMenuDlg* menu) { menu_ = menu; }

  // Loads the texts, fits the lines to them, and sets the tooltips.
  void setTexts() override;
  void setToolTips() override;
  // A close request ends the warning box this dialog shows first.
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

 protected:
  bool OnInitDialog() override;
  void initControls() override;

 private:
  void setUpControls();
  void placeLines();
  void toggle(int id);
  void onDailyBuild();
  void onBuildTimeChanged();
  void onChangedFiles();
  void onWhenIdle();
  void onUpdateCheck();
  void onNumberSources();
  void onHideSplash();
  void onHideWarning();
  void onRunAtLogin();
  void onLanguageChanged();
  void onIndexNow();
  void showLine(int first, int second, bool shown);

  bool dailyBuild_ = false;
  bool changedFiles_ = false;
  bool whenIdle_ = false;
  bool updateCheck_ = false;
  bool numberSources_ = false;
  bool hideSplash_ = false;
  bool hideWarning_ = false;
  bool runAtLogin_ = false;
  std::string idleText_;
  std::string nextNumberText_;
  std::string languageCode_;
  DataSourcesMenuDlg* menu_ = nullptr;
  CWarningDlg* openBox_ = nullptr;
  bool closeRequested_ = false;
};
