/*
 * Implements the application object theApp without any window. init releases what a previous start
 * took and clears every flag and the index handle. Unless a U3 start lacks its device or data
 * folder, it then opens the settings and loads the language module. getUILanguage reads, and may
 * store, the UserLanguage setting, so it must run after the settings are open.
 */
#include "core/brisvane_app.h"

#include <cstdio>
#include <utility>

#include "core/app_paths.h"
#include "wlib/langstring.h"

CBrisvaneApp theApp;

CBrisvaneApp::~CBrisvaneApp() = default;

bool CBrisvaneApp::init(const ProgramStart& start, ParFile::ErrorHandler onSettingsError) {
  // Releasing first makes a second init drop the old language list, file icons and language module
  // before it fills them again.
  release();
  initRunMode(start);
  forgetAppPaths();
  extSourceWizardOpen = cdIndexWizardOpen = indexOptionsState = false;
  viewerIndexPath.clear();
  viewerIndexFolder.clear();
  viewerIndexDescription.clear();
  theMainIndex.reset();
  extSourceIndexRunning = false;
  minimizeRequested = false;
  installUpdateOnExit = false;
  progress.reset();
  startupFailed = false;

  // This check comes before settings.init, so a failed U3 start returns with the settings unopened
  // and no language loaded.
  if (isU3Mode() && (!theU3Environment.deviceAvailable || getDataFolder().empty())) {
    startupFailed = true;
    return false;
  }
  const std::string dataFolder = getDataFolder();
  settings.init(isU3Mode() || isPortableMode() || isCDViewerMode(), dataFolder + "/FixedPars.xml",
                dataFolder + "/UserPars.xml", std::move(onSettingsError));
  // The language modules lie beside the program and are read from there only.
  LangString::SetModuleFolder(getExeFolder());
  getUILanguage();
  // The locale name is read from the module that getUILanguage has just chosen, so these two calls
  // must keep this order.
  initProcessLocale(LangString().Get(kTextLocaleName));
  settings.getMainScreenBmp();
  findInstalledLanguages(getExeFolder(), languages);
  return true;
}

void CBrisvaneApp::release() {
  languages.RemoveAll();
  fileIcons.release();
  LangString::UnloadLibrary();
}

std::string formatVersionText(int32_t version) {
  // "%.2lf / %04d" of version / 10000 / 100.0 and version % 10000, made
  // without the process locale so that the point stays a point.
  const int32_t major = version / 10000;
  char text[48];
  // For 1034218, major is 103, printed as 1 and 03, and the rest is 4218, which gives "1.03 /
  // 4218".
  std::snprintf(text, sizeof text, "%d.%02d / %04d", major / 100, major % 100, version % 10000);
  return text;
}

std::string CBrisvaneApp::getVersionText() const { return formatVersionText(version); }

int CBrisvaneApp::getUILanguageIndex() {
  const std::string code = getUILanguage();
  if (code == "EN") return 1;
  if (code == "ES") return 2;
  if (code == "FR") return 3;
  return 0;
}

void CBrisvaneApp::setInstallUpdateOnExit(bool install) {
  getInstallerPath();
  installUpdateOnExit = install;
}

int mainPictureBmp(int languageIndex, PictureMode mode) {
  static constexpr int kPictures[4][3] = {
      {1134, 1135, 1136},  // the local index exists, and always in CD-viewer mode
      {493, 491, 492},     // installed, no local index
      {631, 630, 632},     // U3, no local index
      {631, 630, 632},     // portable, no local index
  };
  // ES takes the second column and FR the third; EN and every other index share the first.
  const int column = languageIndex == 2 ? 1 : languageIndex == 3 ? 2 : 0;
  return kPictures[static_cast<int>(mode)][column];
}

int CBrisvaneApp::getMainPictureBmp(int* pictureState) {
  const bool indexShown = isCDViewerMode() || indexFileExists(false);
  PictureMode mode = PictureMode::IndexPresent;
  if (!indexShown) mode = isU3Mode() ? PictureMode::U3 : isPortableMode() ? PictureMode::Portable : PictureMode::Installed;
  // A state already at 1 is left alone. Otherwise an index gives 1 when the splash is hidden and 2
  // when it is not, and no index gives 3.
  if (pictureState && *pictureState != 1) {
    if (indexShown) *pictureState = settings.getIsHideSplash() ? 1 : 2;
    else *pictureState = 3;
  }
  return mainPictureBmp(getUILanguageIndex(), mode);
}

std::string getUILanguage() {
  std::string code = theApp.settings.getUserLanguage();
  if (code.empty()) {
    code = languageCodeForLocale(userMessagesLocale());
    // Storing the code taken from the locale makes later calls take the first branch and keep this
    // language.
    theApp.settings.setUserLanguage(code);
  }
  LangString::SetDefaultName(languageModuleName(code));
  return code;
}

std::string setUILanguage(const std::string& code) {
  LangString::SetDefaultName(languageModuleName(code));
  theApp.settings.setUserLanguage(code);
  return code;
}
