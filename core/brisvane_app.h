// CBrisvaneApp: the application object `theApp`. It owns the settings, the
// list of installed interface languages, the index-build progress record,
// the pointer to the open local index and the flags other parts set, and
// answers for the version and the language. The folders and files of each
// run mode are the free functions of core/app_paths.h.
//
// The object needs no window: `init` brings it up for one start (the run
// mode, the settings files, the language, the language list), so a test can
// start it as installed, portable, U3 or CD viewer; the windows add their
// halves later.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_language.h"
#include "core/file_icons.h"
#include "core/setting_accessors.h"
#include "core/index_progress.h"
#include "core/main_index_handle.h"
#include "core/run_mode.h"
#include "wlib/sortedlist.h"

class CBrisvaneApp {
 public:
  CBrisvaneApp() = default;
  CBrisvaneApp(const CBrisvaneApp&) = delete;
  CBrisvaneApp& operator=(const CBrisvaneApp&) = delete;
  virtual ~CBrisvaneApp();

  // Brings the object up for a start (again, when called twice): reads the
  // run mode, opens the settings in the data folder, chooses the language,
  // sets the process locale and lists the installed languages. False, with
  // `startupFailed` set, when a U3 start has no device or no data folder;
  // the settings are then left unopened. A damaged or unreadable settings
  // file is reported through `onSettingsError`.
  bool init(const ProgramStart& start, ParFile::ErrorHandler onSettingsError = {});
  // Releases what init took (the language module, the language list, the
  // file icons).
  void release();

  int32_t getVersionNumber() const { return version; }
  // "1.03 / 4218": the version in its written form, always with a point.
  std::string getVersionText() const;
  // 1 EN, 2 ES, 3 FR, 0 for any other code.
  int getUILanguageIndex();
  bool isMinimizeRequested() const { return minimizeRequested; }
  void setInstallUpdateOnExit(bool install);
  // The main window's large picture by language, run mode and whether the
  // local index exists; `pictureState` (when given and not 1) becomes 1
  // (splash hidden) or 2 with an index, 3 without.
  int getMainPictureBmp(int* pictureState = nullptr);
  int getMainScreenOverlayBmp() const { return 509; }
  int getTooltipInitialDelay() const { return 750; }
  int getTooltipAutoPopDelay() const { return 120000; }

  std::atomic<bool> extSourceWizardOpen{false};
  std::atomic<bool> cdIndexWizardOpen{false};
  std::atomic<bool> indexOptionsState{false};
  std::string viewerIndexPath;
  std::string viewerIndexFolder;
  std::string viewerIndexDescription;
  // The open local index, opened by the main window at start-up.
  MainIndexHandle theMainIndex;
  // An external-source wizard is filling an index: no local build starts.
  std::atomic<bool> extSourceIndexRunning{false};
  uint32_t skinTopColor = 0;
  uint32_t skinMidColor = 0;
  uint32_t skinBotColor = 0;
  bool minimizeRequested = false;
  IndexProgress progress;
  // Filled by the window half with its image lists.
  FileIconList fileIcons;
  const int32_t version = 1034218;
  std::atomic<bool> installUpdateOnExit{false};
  // The tick count (getTickCount) of the last search started or typed; the
  // index updates wait for the user's searches to rest.
  std::atomic<uint32_t> lastSearchTick{0};
  SortedList languages;
  BrisvaneSettings settings;
  bool startupFailed = false;
};

extern CBrisvaneApp theApp;

// The version text of a version number ("1.03 / 4218" for 1034218).
std::string formatVersionText(int32_t version);

// The picture of the main window (the table by language column and mode).
enum class PictureMode { IndexPresent, Installed, U3, Portable };
int mainPictureBmp(int languageIndex, PictureMode mode);

// The current interface language: the setting UserLanguage, chosen from the
// user's locale (and stored) when empty. Points the language texts at the
// language's module.
std::string getUILanguage();
// Switches the interface language: the texts come from the new module from
// the next LangString on; the process locale is not touched.
std::string setUILanguage(const std::string& code);
