// The fixture of the sync run tests: a pairs file and two real folders,
// a/ (device side) and b/ (computer side), in a temporary folder, scripted
// boxes and the file layer with faults on cue.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "sync/sync_copy.h"
#include "sync/sync_pair_list.h"
#include "sync/sync_runner.h"
#include "tests/sync/sync_test_support.h"
#include "tests/test_support.h"

namespace synctest {

// Lets `folder` play a vfat stick (a volume that doesn't tell letter case
// apart) while `environment` lives; the volume list goes to `listFile`.
inline void playVfatStick(testsupport::EnvironmentOverride& environment, const std::string& listFile,
                          const std::string& folder) {
  std::ofstream(listFile) << folder << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
  environment.set("BRISVANE_VOLUMES", listFile);
}

// Whether one of the lines holds `part`.
inline bool hasLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// A run over real folders a/ (device side) and b/ (computer side).
class SyncRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(a_);
    fs::create_directories(b_);
    pairs_.load(pairsFile_);
  }

  // Options as letters: A ask, D delete, F freshen, M move, S subfolders.
  SyncFileRecord* addPair(const std::string& sync1, const std::string& sync2, const std::string& type,
                          const std::string& options = "S", const std::string& fileTypes = "") {
    SyncFileRecord::Texts texts;
    texts.sync1 = sync1;
    texts.sync2 = sync2;
    texts.syncType = type;
    texts.fileTypes = fileTypes;
    auto* pair = new SyncFileRecord(texts);
    pair->setAskUser(options.find('A') != std::string::npos);
    pair->setPermitDelete(options.find('D') != std::string::npos);
    pair->setFreshen(options.find('F') != std::string::npos);
    pair->setMoveFiles(options.find('M') != std::string::npos);
    pair->setSubdirs(options.find('S') != std::string::npos);
    pairs_.Insert(nullptr, pair);
    return pair;
  }

  // The log goes to `logPath`, else into the temporary folder.
  SyncRunResult runSync(bool preview = false, const std::string& logPath = {}) {
    SyncRunner runner(&pairs_, &files_);
    SyncRunRequest request;
    request.preview = preview;
    request.caption = preview ? "Sync preview" : "Sync Now";
    request.logPath = !logPath.empty() ? logPath : temp_ / (preview ? "syncPreview.txt" : "syncLog.txt");
    request.mail = SyncMailSettings();
    request.showLogAfterSync = false;
    return runner.run(request);
  }
  // The log of the last run, with the local times of its first and last
  // lines taken out.
  std::string logText(bool preview = false) {
    return std::regex_replace(readFile(temp_ / (preview ? "syncPreview.txt" : "syncLog.txt")),
                              std::regex("(SYNC LOG|PREVIEW) \\(.*\\) \\*\\*\\*\\*"), "$1 () ****");
  }
  // Lines of the log with one of the tags.
  std::vector<std::string> lines(const std::string& tags) {
    std::vector<std::string> found;
    std::istringstream log(logText());
    for (std::string line; std::getline(log, line);)
      if (line.size() >= 4 && tags.find(line.substr(0, 3)) != std::string::npos) found.push_back(line);
    return found;
  }
  std::string summary() {
    const SyncRunState& state = syncRunState();
    return std::to_string(state.filesCopied) + " copied, " + std::to_string(state.totalFiles) + " total, " +
           std::to_string(state.filesDeleted) + " deleted, " + std::to_string(state.errors) + " errors";
  }

  testsupport::TempFolder temp_;
  const std::string a_ = temp_ / "a";
  const std::string b_ = temp_ / "b";
  const std::string pairsFile_ = temp_ / "syncFiles.xml";
  SyncFileListStore pairs_;
  synctest::ScriptedBoxes boxes_;
  synctest::FaultyFileSystem files_;
};

}  // namespace synctest
