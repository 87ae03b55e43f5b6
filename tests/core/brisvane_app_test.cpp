/*
 * Starts the global application object through the AppStart fixture in installed, portable, U3 and
 * viewer modes, then checks the paths, settings and language each start derives. TearDown releases
 * theApp and forgets the cached paths. A test that starts twice releases it in between, and also
 * calls forgetAppPaths when the data folder itself changes. The file also covers the choice of
 * main picture, the remembered index check, the folder write probe, per-thread path results and
 * the version text.
 */
#include "core/brisvane_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "core/app_paths.h"
#include "tests/core/app_start_fixture.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"
#include "wlib/registry_value.h"

namespace fs = std::filesystem;

namespace {

TEST_F(AppStart, InstalledPaths) {
  // The current folder is moved to the home folder, so the current folder cannot pass for the
  // program folder. It is reset to "/" at the end.
  fs::current_path(dir_ + "/home");
  ASSERT_TRUE(startInstalled());
  const std::string data = dir_ + "/home/.local/share/brisvane";
  EXPECT_EQ(getDataFolder(), data);
  struct stat info {};
  ASSERT_EQ(stat(data.c_str(), &info), 0);
  // The low six permission bits must be zero, which means no group or other access to the data
  // folder.
  EXPECT_EQ(info.st_mode & 077, 0u);
  // Never the current folder: the executable's folder, kept in InstDir.
  EXPECT_EQ(getInstallFolder(), program_);
  EXPECT_EQ(theApp.settings.getInstDir(), program_);
  EXPECT_EQ(getInstallerPath(), program_ + "/BVinst.exe");
  EXPECT_EQ(getLocalIndexBase(), data + "/local");
  EXPECT_EQ(getIndexFilePath(getLocalIndexBase()), data + "/local.bvt");
  EXPECT_EQ(getRebuildIndexPath(data + "/local"), data + "/local.bvd");
  EXPECT_EQ(getNewIndexPath(data + "/local"), data + "/local.bvp");
  EXPECT_EQ(getListFilePath(data + "/local"), data + "/local.bvx");
  EXPECT_EQ(getListFilePath(std::nullopt), data + "/local.bvx");
  EXPECT_EQ(getSourceListPath(), data + "/sourcelist.xml");
  EXPECT_EQ(getSyncFilesListPath(), data + "/syncFiles.xml");
  EXPECT_EQ(getSyncLogPath(), getTempPath() + "syncLog.txt");
  EXPECT_FALSE(isTraceEnabled());
  EXPECT_FALSE(getTraceFilePath("TraceIndex.tmp"));
  const std::string ext = getExtIndexBase();
  EXPECT_EQ(ext.substr(0, data.size() + 5), data + "/ext{");
  // The external base is the data folder followed by "/ext{", 36 characters and "}", so its length
  // is the data folder's plus 1 + 4 + 36 + 1.
  EXPECT_EQ(ext.size(), data.size() + 1 + 4 + 36 + 1);
  EXPECT_EQ(getExtIndexBase(std::string("ext{1}")), data + "/ext{1}");
  EXPECT_TRUE(fs::exists(data + "/FixedPars.xml"));
  fs::current_path("/");
}

TEST_F(AppStart, TraceFilesGoToTheTraceFolder) {
  ASSERT_TRUE(startInstalled());
  // The trace folder is read only at start, so the setting is stored and the application is
  // released and started again before the checks.
  theApp.settings.textValue(Setting::DebugTraceDir).Set(dir_ + "/trace");
  theApp.release();
  ASSERT_TRUE(startInstalled());
  EXPECT_TRUE(isTraceEnabled());
  EXPECT_EQ(getTraceFolder(), dir_ + "/trace");
  EXPECT_EQ(getTraceFilePath("TraceIndex.tmp"), dir_ + "/trace/TraceIndex.tmp");
}

TEST_F(AppStart, StartOnAnotherDataFolderKeepsNothingOfTheFirst) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.textValue(Setting::DebugTraceDir).Set(dir_ + "/trace");
  theApp.settings.textValue(Setting::InstDir).Set(dir_ + "/elsewhere");
  theApp.release();
  // forgetAppPaths drops the paths cached from the first start; without it the new XDG_DATA_HOME
  // would not be used.
  forgetAppPaths();
  env_.set("XDG_DATA_HOME", dir_ + "/home/other");
  ASSERT_TRUE(startInstalled());
  // Neither the trace folder nor the InstDir stored in the first data folder carries over to the
  // second start.
  EXPECT_EQ(getDataFolder(), dir_ + "/home/other/brisvane");
  EXPECT_FALSE(isTraceEnabled());
  EXPECT_EQ(theApp.settings.textValue(Setting::DebugTraceDir).Get(), "");
  EXPECT_EQ(getInstallFolder(), program_);
}

TEST_F(AppStart, InstallFolderFromTheInstallersEntry) {
  // An INSTDIR entry under the current user takes precedence over the executable's folder, and its
  // root is reported.
  RegistryString("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser).Write(dir_ + "/installed");
  ASSERT_TRUE(startInstalled());
  EXPECT_EQ(getInstallRootKey(), RegistryRoot::CurrentUser);
  EXPECT_EQ(getInstallFolder(), dir_ + "/installed");
}

TEST_F(AppStart, PortableIndexBaseIsKeptAcrossStarts) {
  ASSERT_TRUE(startPortable());
  ASSERT_TRUE(isPortableMode());
  EXPECT_EQ(getDataFolder(), stick_ + "/BV");
  EXPECT_EQ(getInstallFolder(), stick_ + "/BV");
  const std::string base = getLocalIndexBase();
  const std::string prefix = stick_ + "/BV/port{";
  ASSERT_EQ(base.substr(0, prefix.size()), prefix);
  EXPECT_EQ(base.back(), '}');
  // stick_ plus "/BV/" is four characters longer, so name holds the "port{...}" part of the base.
  const std::string name = base.substr(stick_.size() + 4);
  // Work files go to the computer's disk, never to the runtime folder in memory.
  const std::string work = dir_ + "/home/.cache/brisvane/";
  // With XDG_CACHE_HOME unset, work files go under HOME/.cache/brisvane. For "local",
  // getNewIndexPath gives tmpIndex.bvp whatever the base.
  EXPECT_EQ(getRebuildIndexPath(base), work + name + ".bvd");
  EXPECT_EQ(getWordFilePath(base), work + name + ".bvw");
  EXPECT_EQ(getNewIndexPath("local"), work + "tmpIndex.bvp");
  EXPECT_EQ(getTempPath(), dir_ + "/run/brisvane/");
  // Restricted defaults in a portable start.
  EXPECT_FALSE(theApp.settings.getIsRunAtStartup());

  theApp.release();
  // The base is not made anew on a second start; the same name comes back.
  ASSERT_TRUE(startPortable());
  EXPECT_EQ(getLocalIndexBase(), base);
}

TEST_F(AppStart, U3StartWithoutDeviceFails) {
  env_.set("U3_DEVICE_SERIAL", "0000123456789");
  env_.set("U3_DEVICE_PATH", stick_);
  env_.set("U3_APP_DATA_PATH", stick_ + "/data");
  env_.set("U3_HOST_EXEC_PATH", dir_ + "/host");
  fs::create_directories(stick_ + "/data");
  fs::create_directories(dir_ + "/host");
  // Without U3_IS_DEVICE_AVAILABLE the start fails and writes neither settings file into the U3
  // data folder.
  EXPECT_FALSE(startInstalled());
  EXPECT_TRUE(theApp.startupFailed);
  EXPECT_FALSE(fs::exists(stick_ + "/data/FixedPars.xml"));
  EXPECT_FALSE(fs::exists(stick_ + "/data/UserPars.xml"));

  env_.set("U3_IS_DEVICE_AVAILABLE", "1");
  // Once the device is available, data comes from U3_APP_DATA_PATH and the install folder from
  // U3_HOST_EXEC_PATH. Work files go to a Temp folder under the install folder.
  ASSERT_TRUE(startInstalled());
  EXPECT_EQ(getDataFolder(), stick_ + "/data");
  EXPECT_EQ(getInstallFolder(), dir_ + "/host");
  EXPECT_EQ(getRebuildIndexPath(stick_ + "/data/local"), dir_ + "/host/Temp/local.bvd");
}

// The viewer is started from anywhere, often from the disc's own folder:
// it keeps its settings and lists in a private folder of the user, takes
// its launchers from the user's own Send To folder, and neither reads the
// settings nor writes a file where it was started.
TEST_F(AppStart, TheViewerKeepsItsSettingsInAPrivateFolderOfTheUser) {
  const std::string disc = dir_ + "/disc";
  fs::create_directories(disc + "/SendTo");
  std::ofstream(disc + "/UserPars.xml")
      << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
         "<Entry name=\"UserLanguage\" value=\"ES\" default=\"\"/>\n</Section>\n</Settings>\n";
  std::ofstream(disc + "/SendTo/mail.desktop") << "[Desktop Entry]\nType=Application\nName=Mail\nExec=/bin/false %F\n";
  const auto discFiles = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(disc)) names.insert(entry.path().string());
    return names;
  };
  // Every path under the disc is recorded here and compared after each start, to show that nothing
  // is written there.
  const std::set<std::string> before = discFiles();
  fs::current_path(disc);
  // An index file given as an argument starts the viewer mode.
  ASSERT_TRUE(startInstalled({"brisvane", disc + "/BVindex.bvt"}));
  EXPECT_TRUE(isCDViewerMode());
  const std::string own = dir_ + "/home/.local/share/brisvane";
  EXPECT_EQ(getDataFolder(), own + "/viewer");
  struct stat info {};
  ASSERT_EQ(stat(getDataFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  EXPECT_EQ(info.st_uid, ::getuid());
  EXPECT_EQ(getSendToFolder(), own + "/SendTo");
  EXPECT_EQ(getSourceListPath(), own + "/viewer/sourcelist.xml");
  EXPECT_EQ(getUILanguage(), "EN");  // the locale's, not the disc's
  EXPECT_TRUE(fs::exists(own + "/viewer/UserPars.xml"));
  EXPECT_EQ(discFiles(), before);
  fs::current_path("/");

  // A folder of that name that is not the user's own is never used.
  theApp.release();
  fs::remove_all(own + "/viewer");
  // A symlink named viewer, pointing at the disc, takes the private folder's place. The start then
  // picks another folder whose path still contains "/viewer", and the disc stays untouched.
  fs::create_symlink(disc, own + "/viewer");
  ASSERT_TRUE(startInstalled({"brisvane", disc + "/BVindex.bvt"}));
  EXPECT_NE(getDataFolder().find("/viewer"), std::string::npos);
  EXPECT_NE(getDataFolder(), own + "/viewer");
  EXPECT_EQ(getUILanguage(), "EN");
  EXPECT_EQ(discFiles(), before);
}

TEST_F(AppStart, LanguageFromTheLocaleIsStoredAndSwitchesOnlyTexts) {
  env_.set("LANG", "fr_FR.UTF-8");
  ASSERT_TRUE(startInstalled());
  EXPECT_EQ(theApp.settings.getUserLanguage(), "FR");
  // The three languages sort as EN, ES, FR, so FR is the third entry and this index counts from 1.
  EXPECT_EQ(theApp.getUILanguageIndex(), 3);
  EXPECT_EQ(LangString().Get(600), "Aucun support, ou le support est illisible");
  ASSERT_EQ(theApp.languages.GetCount(), 3);
  EXPECT_EQ(static_cast<LanguageEntry*>(theApp.languages.GetAt(1))->name, "Espa\xC3\xB1ol");

  const LangString held;
  // Switching affects only LangString objects made afterwards. held was made before the switch and
  // still reads the French name, and the version text does not depend on the language.
  EXPECT_EQ(setUILanguage("ES"), "ES");
  EXPECT_EQ(LangString().Get(2), "Espa\xC3\xB1ol");
  EXPECT_EQ(held.Get(2), "Fran\xC3\xA7" "ais");
  EXPECT_EQ(theApp.getVersionText(), "1.03 / 4218");

  theApp.release();
  env_.set("LANG", "de_DE.UTF-8");
  ASSERT_TRUE(startInstalled());
  // After a restart under a German locale the stored ES is kept; it is not worked out again from
  // LANG.
  EXPECT_EQ(getUILanguage(), "ES");
}

TEST_F(AppStart, MainPicture) {
  ASSERT_TRUE(startInstalled());
  int state = 0;
  EXPECT_EQ(theApp.getMainPictureBmp(&state), 493);
  // The picture number and the state written back depend on whether the local index file exists. A
  // state of 1 passed in is left as it is.
  EXPECT_EQ(state, 3);
  std::ofstream(getIndexFilePath(getLocalIndexBase())) << "x";
  state = 0;
  EXPECT_EQ(theApp.getMainPictureBmp(&state), 1134);
  EXPECT_EQ(state, 2);
  state = 1;
  theApp.getMainPictureBmp(&state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(mainPictureBmp(2, PictureMode::Portable), 630);
  EXPECT_EQ(mainPictureBmp(3, PictureMode::IndexPresent), 1136);
  EXPECT_EQ(mainPictureBmp(0, PictureMode::U3), 631);
}

TEST_F(AppStart, IndexFileExistsRemembersOnlyAFind) {
  ASSERT_TRUE(startInstalled());
  const std::string index = getIndexFilePath(getLocalIndexBase());
  EXPECT_FALSE(indexFileExists(false));
  std::ofstream(index) << "x";
  EXPECT_TRUE(indexFileExists(false));
  fs::remove(index);
  // With false, a positive find is remembered even after the file is removed; with true, the check
  // looks again.
  EXPECT_TRUE(indexFileExists(false));
  EXPECT_FALSE(indexFileExists(true));
}

TEST_F(AppStart, FolderWriteProbeLeavesNothing) {
  const auto entries = [&] { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); };
  const auto before = entries();
  EXPECT_FALSE(isFolderReadOnly(dir_));
  EXPECT_EQ(entries(), before);
  // A missing folder and /proc both count as read-only. Probing a writable folder leaves its entry
  // count unchanged.
  EXPECT_TRUE(isFolderReadOnly(dir_ + "/missing"));
  EXPECT_TRUE(isFolderReadOnly("/proc"));
}

TEST_F(AppStart, ThreadsGetTheirOwnPaths) {
  ASSERT_TRUE(startPortable());
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Eight threads each ask 500 times for paths of their own base. Any answer meant for another
  // thread, or an empty local base, counts as wrong.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      const std::string base = stick_ + "/BV/ext{" + std::to_string(t) + "}";
      const std::string expected = getWorkPath("ext{" + std::to_string(t) + "}.bvp");
      for (int i = 0; i < 500; ++i)
        if (getNewIndexPath(base) != expected || getLocalIndexBase().empty()) ++wrong;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(VersionText, AlwaysWithAPoint) {
  // 1034218 splits as 1, 03 and 4218. The last four digits are the build, padded with zeros as in
  // 0007, and the two digits before them follow the point.
  EXPECT_EQ(formatVersionText(1034218), "1.03 / 4218");
  EXPECT_EQ(formatVersionText(2000007), "2.00 / 0007");
}

}  // namespace
