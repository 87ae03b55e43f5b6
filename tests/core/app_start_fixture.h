// A start of the application object in a folder of its own: a home folder,
// a program folder with the language modules, and a folder that plays a USB
// stick with a portable copy on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "tests/test_support.h"

namespace {

const char* const kU3Variables[] = {"U3_DEVICE_SERIAL", "U3_DEVICE_PATH",   "U3_DEVICE_DOCUMENT_PATH",
                                    "U3_DEVICE_EXEC_PATH", "U3_APP_DATA_PATH", "U3_HOST_EXEC_PATH",
                                    "U3_ENV_LANGUAGE",  "U3_IS_DEVICE_AVAILABLE"};

// A home folder, a program folder with the language modules, and a folder
// that plays a USB stick.
class AppStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ + "/home");
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(stick_ + "/BV");
    for (const std::string& folder : {program_, stick_ + "/BV"})
      for (const char* module : {"BVLangEN.lng", "BVLangES.lng", "BVLangFR.lng"})
        std::filesystem::copy_file(testsupport::sourceFolder() + "/res/lang/" + module, folder + "/" + module);
    std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
    env_.set("HOME", dir_ + "/home");
    env_.set("XDG_DATA_HOME", dir_ + "/home/.local/share");
    env_.set("XDG_CONFIG_HOME", dir_ + "/home/.config");
    env_.set("XDG_CACHE_HOME", std::nullopt);
    std::filesystem::create_directories(dir_ + "/run");
    env_.set("XDG_RUNTIME_DIR", dir_ + "/run");
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
    env_.set("LC_ALL", std::nullopt);
    env_.set("LC_MESSAGES", std::nullopt);
    env_.set("LANG", "en_GB.UTF-8");
    for (const char* name : kU3Variables) env_.set(name, std::nullopt);
  }
  void TearDown() override {
    theApp.release();
    initRunMode({});
    forgetAppPaths();
  }
  bool startInstalled(std::vector<std::string> args = {"brisvane"}) {
    return theApp.init(ProgramStart{program_ + "/brisvane", std::move(args)});
  }
  bool startPortable() { return theApp.init(ProgramStart{stick_ + "/BV/BVport", {"BVport"}}); }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string program_ = dir_ + "/opt/brisvane";
  const std::string stick_ = dir_ + "/STICK";
  testsupport::EnvironmentOverride env_;
};

}  // namespace
