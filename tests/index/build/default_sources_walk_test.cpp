// The walk of a first start's default sources: the user's home and
// nothing of the other users' homes beside it, nor of the program's own
// folders inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/app_paths.h"
#include "core/data_source_list.h"
#include "core/special_folders.h"
#include "index/build/index_builder.h"
#include "platform/files.h"
#include "tests/core/app_start_fixture.h"

namespace {

class DefaultSourcesWalk : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    // As on a desktop where every folder of the program lies in the home.
    std::filesystem::create_directories(home_ + "/.run");
    env_.set("XDG_RUNTIME_DIR", home_ + "/.run");
    forgetSpecialFolders();
  }
  void TearDown() override {
    forgetSpecialFolders();
    AppStart::TearDown();
  }
  void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }

  // The files that the walk of a first start's default sources takes.
  std::set<std::string> walkOfAFirstStart() {
    if (!startInstalled()) return {};
    // A new account has no cache folder yet when the first list is made:
    // the program makes it later for its work files.
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.cache"));
    DataSourceList sources;
    sources.load(std::nullopt, std::nullopt, true);
    put(home_ + "/Documents/letter.txt", "mine");
    put(home_ + "/.local/share/other-program/notes.txt", "mine too");
    put(dir_ + "/someone/diary.txt", "another user's");
    // The program's data, its runtime folder and its work folder.
    put(getDataFolder() + "/stray.txt", "index data");
    put(getTempPath("trace.txt"), "runtime");
    put(platform::privateWorkDir() + "/work.txt", "work file");
    put(home_ + "/.cache/thumbnails/t.txt", "cache");

    IndexBuilder builder(getLocalIndexBase(), &sources);
    const std::string list = dir_ + "/walk.bvx";
    EXPECT_GT(builder.makeFileList(list.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    std::ifstream in(list);
    std::set<std::string> files;
    for (std::string line; std::getline(in, line);) {
      const std::string path = line.substr(0, line.find('\t'));
      if (path.back() != '/') files.insert(path);
    }
    return files;
  }
  std::set<std::string> usersOwnFiles() const {
    return {home_ + "/Documents/letter.txt", home_ + "/.local/share/other-program/notes.txt"};
  }

  const std::string home_ = dir_ + "/home";
};

TEST_F(DefaultSourcesWalk, TakesTheHomeAndLeavesOutTheProgramsOwnFolders) {
  EXPECT_EQ(walkOfAFirstStart(), usersOwnFiles());
}

// The folders made from $HOME and the XDG folders are the same folders when
// these end in '/'.
TEST_F(DefaultSourcesWalk, FoldersWrittenWithATrailingSlash) {
  env_.set("HOME", home_ + "/");
  env_.set("XDG_RUNTIME_DIR", home_ + "/.run/");
  env_.set("XDG_DATA_HOME", std::nullopt);
  env_.set("XDG_CONFIG_HOME", std::nullopt);
  forgetSpecialFolders();
  EXPECT_EQ(walkOfAFirstStart(), usersOwnFiles());
}

}  // namespace
