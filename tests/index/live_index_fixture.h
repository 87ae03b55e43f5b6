// The program's local index in a folder of its own: the application started
// as installed in a scratch home, a source list with one indexed folder of
// text files, a settable idle clock and a recorder of the posted messages.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "index/live/index_update_state.h"
#include "index/live/local_index.h"
#include "index/store/index_database.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/message_recorder.h"

namespace {

class LiveIndexTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
    registerProgramMessages();
    docs_ = dir_ + "/home/docs";
    std::filesystem::create_directories(docs_);
    DataSourceList list;
    list.load(getSourceListPath(), std::nullopt, true);
    list.RemoveAll();
    list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "docs", "", ".TXT",
                                            docs_, ""));
    ASSERT_TRUE(list.save());
    installPumpThrottle({nullptr, nullptr, [this] { return idleMs_.load(); }});
    setUpdateIndexDelay(0);
    setForceIndexUpdate(false);
  }
  void TearDown() override {
    installPumpThrottle({});
    installIndexWindowHooks({});
    setUpdateIndexDelay(0);
    setForceIndexUpdate(false);
    theApp.theMainIndex.reset();
    AppStart::TearDown();
  }

  std::string put(const std::string& name, const std::string& text) {
    const std::string path = docs_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string indexPath() const { return getIndexFilePath(getLocalIndexBase()); }

  // A full build of the folder into the local index file, opened as the
  // application's local index.
  void buildLocalIndex() {
    DataSourceList sources;
    ASSERT_TRUE(sources.load(getSourceListPath(), getLocalIndexBase()));
    IndexBuilder builder(getLocalIndexBase(), &sources);
    ASSERT_TRUE(buildIndexFile(builder, indexBuildFiles(getLocalIndexBase())).built());
    std::string error;
    std::shared_ptr<IndexDatabase> index = openLocalIndex(indexPath(), &error);
    ASSERT_TRUE(index) << error;
    theApp.theMainIndex.reset(index);
  }

  // The index file (closed) as earlier updates may leave it: its posting
  // heap grown `bytes` beyond its lists, room a compaction gives back.
  void growPostingHeap(uint64_t bytes) {
    IndexDatabase index;
    index.setJournaled(true);
    ASSERT_TRUE(index.open(indexPath(), false, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
    WordNeedTally tally;
    tally.postingBytes = bytes;
    index.needRoomFor(tally);
    ASSERT_EQ(index.growInPlace(), IndexDatabase::InPlaceGrowth::Grown) << index.lastError();
    ASSERT_TRUE(index.close());
  }

  // The live files whose text holds the word, as a query finds them.
  static std::set<std::string> filesWith(IndexDatabase& db, const char* word) {
    auto lock = db.writeLock();
    std::set<std::string> files;
    std::vector<int32_t> ids;
    const uint32_t id = db.findWord(word);
    if (id == 0 || !db.readPostings(id, &ids)) return files;
    char buffer[4096];
    for (int32_t file : ids) {
      const char* line = db.getFilePath(file, buffer, sizeof buffer);
      if (!line || !*line) continue;
      const std::string path = std::string(line).substr(0, std::string(line).find('\t'));
      if (db.findFile(path.c_str()) == file) files.insert(path);
    }
    return files;
  }
  static std::string storedLine(IndexDatabase& db, const std::string& path) {
    auto lock = db.writeLock();
    const int entry = db.findFile(path.c_str());
    char buffer[4096];
    const char* line = entry >= 0 ? db.getFilePath(entry, buffer, sizeof buffer) : nullptr;
    return line ? line : "";
  }

  std::atomic<std::uint64_t> idleMs_{UINT64_MAX};
  std::string docs_;
  MessageRecorder messages_;
};

}  // namespace
