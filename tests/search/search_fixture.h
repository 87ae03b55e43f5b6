// A started application with simulated media: a USB stick that is present
// (STICK), one that is absent (GONE) and a CD (DISC), each with its own
// serial; plus helpers that build local and external indexes through
// IndexDatabase::addFile and a data-source list that names them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/data_source_list.h"
#include "core/volume_id.h"
#include "index/query/query_word.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "platform/volumes.h"
#include "search/drive_list.h"
#include "tests/core/app_start_fixture.h"

namespace {

// One file of a test index: its stored path, its text on disk (written
// where `diskPath` says, unless empty), the words the index keeps for it.
struct IndexedFile {
  std::string storedPath;
  std::string diskPath;
  std::string text;
  std::string words;  // folded, blank-separated
  uint64_t time = 133000000000000000ull;
  uint64_t size = 1000;
};

class SearchFixture : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    previousIndexErrors_ = setIndexErrorHandler([](int, std::string_view) {});
    media_ = dir_ + "/media";
    std::filesystem::create_directories(media_ + "/STICK/docs");
    std::filesystem::create_directories(media_ + "/DISC");
    std::ofstream(dir_ + "/volumes") << media_ << "/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                     << media_ << "/GONE\tremovable\tGONE\t5E6F-7081\tvfat\n"
                                     << media_ << "/DISC\tcdrom\tDISC\t0BADCAFE\tiso9660\n"
                                     << media_ << "/STICK\tremovable\tSTICK\t1A2B-3C4D\tvfat\n";
    ASSERT_TRUE(startInstalled());
  }
  void TearDown() override {
    theDriveList.RemoveAll();
    setIndexErrorHandler(previousIndexErrors_);
    AppStart::TearDown();
  }

  std::string stickRoot() const { return media_ + "/STICK"; }
  std::string stickId() const { return getVolumeId(stickRoot() + "/"); }
  // The identity GONE had when it was indexed.
  static std::string goneId() { return formatVolumeId(0x5E6F7081, 0x01D0000000000001ull, false); }

  // Creates an index file with the files and returns it open.
  std::unique_ptr<IndexDatabase> makeIndex(const std::string& path, const IndexOrigin& origin,
                                           const std::vector<IndexedFile>& files) {
    std::string error;
    EXPECT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value::fromU64(2000), 600, 60000, 400000,
                                      &error))
        << error;
    auto index = std::make_unique<IndexDatabase>();
    EXPECT_TRUE(index->open(path, false, nullptr, nullptr, nullptr, 30, true)) << index->lastError();
    EXPECT_TRUE(index->addFile(nullptr, nullptr, 0, "<"));
    for (const IndexedFile& file : files) {
      if (!file.diskPath.empty()) {
        std::filesystem::create_directories(std::filesystem::path(file.diskPath).parent_path());
        std::ofstream(file.diskPath) << file.text;
      }
      const std::string line = file.storedPath + "\t" + std::to_string(file.time) + " " + std::to_string(file.size);
      std::FILE* words = std::tmpfile();
      std::fputs((file.words + "\n<>\n").c_str(), words);
      std::rewind(words);
      EXPECT_TRUE(index->addFile(nullptr, nullptr, 1, line.c_str(), line.c_str(), nullptr, words)) << line;
      std::fclose(words);
    }
    return index;
  }

  static IndexOrigin origin(const std::string& description, uint32_t serial, uint64_t rootTime,
                            const std::string& label) {
    IndexOrigin o;
    o.description = description;
    o.volumeSerial = serial;
    o.rootFolderTime = rootTime;
    o.volumeLabel = label;
    return o;
  }

  std::string media_;
  IndexErrorHandler previousIndexErrors_ = nullptr;
};

inline QueryWordList* wordList(QueryWordList& list, const std::vector<std::string>& words) {
  for (const std::string& word : words) list.addUnique(new QueryWord(word, nullptr, QueryWord::kWord));
  list.Sort();
  return &list;
}

}  // namespace
