/*
 * Drives the run-mode globals through initRunMode with made-up program starts. A temporary folder
 * acts as a USB stick mounted at STICK, and a one-line volume table read through BRISVANE_VOLUMES
 * gives its kind, label, serial and file system. Each test starts the program with an executable
 * path and arguments, then checks the detected mode, the derived folders, the device identifier,
 * the "3:" device placeholder in stored paths and the handling of private temp and work folders.
 * TearDown resets the mode, so no test sees another's state.
 */
#include "core/run_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/status_line.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Cleared before each test, so U3 values from the real environment cannot turn on U3 mode.
const char* const kU3Variables[] = {"U3_DEVICE_SERIAL", "U3_DEVICE_PATH",   "U3_DEVICE_DOCUMENT_PATH",
                                    "U3_DEVICE_EXEC_PATH", "U3_APP_DATA_PATH", "U3_HOST_EXEC_PATH",
                                    "U3_ENV_LANGUAGE",  "U3_IS_DEVICE_AVAILABLE"};

// A folder that plays a USB stick with the program on it.
class RunModes : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(stick_ + "/BV");
    fs::create_directories(dir_ + "/host");
    // Columns are mount path, kind, label, serial and file system, separated by tabs.
    std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
    for (const char* name : kU3Variables) env_.set(name, std::nullopt);
  }
  // An empty start returns every mode flag and path to its default.
  void TearDown() override { initRunMode({}); }
  void start(const std::string& exe, std::vector<std::string> args) {
    initRunMode(ProgramStart{exe, std::move(args)});
  }
  // Declared before dir_ and stick_ because members are initialised in declaration order, so the
  // folder exists when its path is read.
  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string stick_ = dir_ + "/STICK";
  testsupport::EnvironmentOverride env_;
};

TEST_F(RunModes, ModeOfEachStart) {
  struct Case {
    std::vector<std::string> args;
    bool marker;
    bool portable;
    bool cdViewer;
  };
  // The first argument decides the mode. The name "viewer" or an index-file argument gives CD
  // viewer mode, and a bvPORT name gives portable mode. A BVport.xml marker beside the executable
  // gives portable mode and overrides the CD index argument in the last case.
  const Case cases[] = {
      {{"brisvane"}, false, false, false},
      {{"/usr/bin/brisvane", "-minimize"}, false, false, false},
      {{"brisvane", "/media/cd/BVindex.bvt"}, false, false, true},
      {{"viewer"}, false, false, true},
      {{"bvPORT-2"}, false, true, false},
      {{"brisvane", "/media/cd/BVindex.bvt"}, true, true, false},
  };
  for (const Case& c : cases) {
    if (c.marker) std::ofstream(stick_ + "/BV/BVport.xml") << "<x/>";
    else fs::remove(stick_ + "/BV/BVport.xml");
    start(stick_ + "/BV/brisvane", c.args);
    EXPECT_EQ(isPortableMode(), c.portable) << c.args[0];
    EXPECT_EQ(isCDViewerMode(), c.cdViewer) << c.args[0];
    EXPECT_FALSE(isU3Mode());
  }
}

TEST_F(RunModes, ProgramFolderIsTheExecutablesFolder) {
  // The current folder is moved elsewhere so the results can only come from the executable's path.
  fs::current_path(dir_ + "/host");
  start(stick_ + "/BV/brisvane", {"brisvane"});
  EXPECT_EQ(getExeFolder(), stick_ + "/BV");
  EXPECT_EQ(getExeName(), "brisvane");
  // The name comes from the first argument with its leading "./" removed, not from the
  // executable's file name.
  start(stick_ + "/BV/brisvane", {"./BVport"});
  EXPECT_EQ(getExeName(), "BVport");
  EXPECT_EQ(getPortableDevicePath(), stick_);
  EXPECT_EQ(getPortableDeviceDocumentPath(), stick_ + "/");
  EXPECT_EQ(getPortableHostExecPath(), stick_ + "/BV");
  fs::current_path("/");
}

// The identifier is 16 characters drawn from capitals, digits, '+' and '/'. It is the same on each
// call for one device.
TEST_F(RunModes, DeviceIdentifierIsStableAndMadeOfSerialAndSize) {
  const std::string id = DeviceIdentifier(stick_);
  ASSERT_EQ(id.size(), 16u);
  for (char c : id) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c) || c == '+' || c == '/');
  EXPECT_EQ(DeviceIdentifier(stick_), id);
  // Only the last serial digit changes, and that alone must change the identifier.
  std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4E\tvfat\n";
  EXPECT_NE(DeviceIdentifier(stick_), id);
  // An unknown device still gets an identifier, from defined values.
  EXPECT_EQ(DeviceIdentifier(dir_ + "/nothing").size(), 16u);
}

TEST_F(RunModes, DevicePlaceholder) {
  struct Case {
    std::string stored;
    std::string path;
  };
  // The marker puts the start into portable mode, where stick paths are stored with a placeholder.
  std::ofstream(stick_ + "/BV/BVport.xml") << "<x/>";
  start(stick_ + "/BV/brisvane", {"brisvane"});
  ASSERT_TRUE(isPortableMode());
  const Case cases[] = {
      {"3:/docs/a.txt", stick_ + "/docs/a.txt"},
      {"3:", stick_},
  };
  // With false, the stick's mount prefix becomes "3:", as in STICK/docs/a.txt turning into
  // 3:/docs/a.txt. With true, the placeholder is turned back into the mount path.
  for (const Case& c : cases) {
    std::string path = c.path;
    replaceDeviceDrive(path, false);
    EXPECT_EQ(path, c.stored);
    replaceDeviceDrive(path, true);
    EXPECT_EQ(path, c.path);
  }
  // STICKER shares the text prefix but not a whole path component, so it must stay unchanged, as
  // must foreign, relative and empty paths.
  for (std::string unchanged : {dir_ + "/STICKER/a.txt", dir_ + "/other", std::string("relative"), std::string()}) {
    const std::string before = unchanged;
    replaceDeviceDrive(unchanged, false);
    EXPECT_EQ(unchanged, before);
  }

  // An installed start changes nothing.
  fs::remove(stick_ + "/BV/BVport.xml");
  // Without the marker the start counts as installed, and neither direction rewrites anything.
  start(stick_ + "/BV/brisvane", {"brisvane"});
  std::string path = stick_ + "/docs/a.txt";
  replaceDeviceDrive(path, false);
  EXPECT_EQ(path, stick_ + "/docs/a.txt");
  path = "3:/docs/a.txt";
  replaceDeviceDrive(path, true);
  EXPECT_EQ(path, "3:/docs/a.txt");
}

TEST_F(RunModes, U3StartTakesTheHostsPaths) {
  env_.set("U3_DEVICE_SERIAL", "0000123456789");
  env_.set("U3_DEVICE_PATH", stick_);
  env_.set("U3_APP_DATA_PATH", stick_ + "/System/Apps/data");
  env_.set("U3_HOST_EXEC_PATH", dir_ + "/host");
  env_.set("U3_ENV_LANGUAGE", "1036");
  // An empty value still counts as the device being available.
  env_.set("U3_IS_DEVICE_AVAILABLE", "");
  start(dir_ + "/host/brisvane", {"brisvane"});
  EXPECT_TRUE(isU3Mode());
  EXPECT_EQ(getU3DeviceSerial(), "0000123456789");
  EXPECT_EQ(theU3Environment.language, 1036);
  EXPECT_TRUE(theU3Environment.deviceAvailable);
  // In U3 mode the temp folder is Temp/ under the host executable path, and it is created on
  // demand.
  EXPECT_EQ(getTempPath(), dir_ + "/host/Temp/");
  EXPECT_TRUE(fs::is_directory(dir_ + "/host/Temp"));
  EXPECT_EQ(getTempPath("syncLog.txt"), dir_ + "/host/Temp/syncLog.txt");
  std::string path = stick_ + "/docs";
  replaceDeviceDrive(path, false);
  EXPECT_EQ(path, "3:/docs");
}

TEST_F(RunModes, OrdinaryTempFolderIsPrivate) {
  start(stick_ + "/BV/brisvane", {"brisvane"});
  const std::string temp = getTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  struct stat info {};
  ASSERT_EQ(stat(temp.c_str(), &info), 0);
  // The folder must carry no group or other permission bits.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

// A private folder that cannot be had gives empty paths, never bare names in
// the current folder, and the user is told once.
TEST_F(RunModes, MissingPrivateFoldersGiveEmptyPathsAndAreToldOnce) {
  // Both the runtime folder and the temp folder it falls back to are taken.
  std::ofstream(dir_ + "/brisvane") << "a file in the folder's place";
  // The fallback name carries the user id, so a file in its place blocks the fallback too.
  std::ofstream(dir_ + "/brisvane-" + std::to_string(::getuid())) << "a file in the folder's place";
  env_.set("XDG_RUNTIME_DIR", dir_);
  env_.set("TMPDIR", dir_);
  env_.set("XDG_CACHE_HOME", dir_);
  start(stick_ + "/BV/BVport", {"BVport"});
  ASSERT_TRUE(isPortableMode());
  setStatusLine("", 3);
  EXPECT_EQ(getTempPath("integrity.txt"), "");
  EXPECT_EQ(getTempPath(), "");
  const std::string told = getStatusLine(3);
  EXPECT_NE(told.find("temp folder"), std::string::npos) << told;
  EXPECT_NE(told.find(dir_ + "/brisvane"), std::string::npos) << told;
  // After the first report, a further temp failure must stay silent.
  setStatusLine("", 3);
  EXPECT_EQ(getTempPath("syncLog.txt"), "");
  EXPECT_EQ(getStatusLine(3), "");
  // Work files are reported on their own, even after the temp report.
  EXPECT_EQ(getWorkPath("port{1}.bvd"), "");
  EXPECT_NE(getStatusLine(3).find("work files"), std::string::npos) << getStatusLine(3);

  // Once the folder can be made, it is used.
  fs::remove(dir_ + "/brisvane");
  EXPECT_EQ(getTempPath("integrity.txt"), dir_ + "/brisvane/integrity.txt");
  EXPECT_EQ(getWorkPath("port{1}.bvd"), dir_ + "/brisvane/port{1}.bvd");
}

}  // namespace
