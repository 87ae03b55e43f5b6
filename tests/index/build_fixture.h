// A folder tree to index and the data sources that name it, for the tests of
// the index builder.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/data_source_list.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_request.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "tests/index/scratch_file.h"

// While it lives, the calling thread reads folders with the permissions of
// an ordinary user, also when the tests run as root (capabilities belong to
// each thread), so that an unreadable folder stays unreadable.
class OrdinaryPermissions {
 public:
  // With `priorities` the thread also loses the right to raise its
  // priority again.
  explicit OrdinaryPermissions(bool priorities = false) {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (priorities) lowered[0].effective &= ~(1u << CAP_SYS_NICE);
    changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~OrdinaryPermissions() {
    if (changed_) ::syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = setIndexErrorHandler([](int, std::string_view) {}); }
  void TearDown() override { setIndexErrorHandler(previous_); }

  std::string put(const std::string& relative, const std::string& text) {
    const std::string path = folder.path(relative);
    std::ofstream(path) << text;
    return path;
  }
  std::string makeFolder(const std::string& relative) {
    const std::string path = folder.path(relative);
    ::mkdir(path.c_str(), 0755);
    return path;
  }
  void addSource(const std::string& key, const std::string& root, const char* types, bool selected = true,
                 int type = 'L') {
    sources.Insert(nullptr,
                   new DataSourceBase(type, selected, true, false, true, key, "source", "", types, root, ""));
  }

  // The files of an index (not its folders), by path.
  static std::set<std::string> indexedFiles(IndexDatabase& db) {
    std::set<std::string> files;
    char buffer[4096];
    for (int entry = 1; entry < db.fileEntryCount(); ++entry) {
      const char* line = db.getFilePath(entry, buffer, sizeof buffer);
      if (!line) continue;
      const std::string path = std::string(line).substr(0, std::string(line).find('\t'));
      if (!path.empty() && path.back() != '/') files.insert(path);
    }
    return files;
  }
  // The paths of the files in a word's list.
  static std::set<std::string> filesWith(IndexDatabase& db, const char* word) {
    std::set<std::string> files;
    std::vector<int32_t> ids;
    const uint32_t id = db.findWord(word);
    if (id == 0 || !db.readPostings(id, &ids)) return files;
    char buffer[4096];
    for (int32_t file : ids) {
      if (const char* line = db.getFilePath(file, buffer, sizeof buffer))
        files.insert(std::string(line).substr(0, std::string(line).find('\t')));
    }
    return files;
  }

  // The paths the program's search of an index answers, with their stored
  // time and size cut off.
  static std::set<std::string> searchFor(IndexDatabase& db, SearchRequest& request) {
    std::set<std::string> found;
    prepareQuery(db, request);
    int running = 0;
    evaluateQuery(db, request, &found, nullptr,
                  [](void* data, const char* text, QueryWordList*, const char*, const char*, const char*) {
                    const std::string line(text);
                    static_cast<std::set<std::string>*>(data)->insert(line.substr(0, line.find('\t')));
                  },
                  &running, nullptr);
    return found;
  }
  // The files that a search for all of `words` finds.
  static std::set<std::string> filesFound(IndexDatabase& db, const std::string& words) {
    SearchRequest request;
    request.allWordsText = words;
    return searchFor(db, request);
  }

  ScratchFolder folder;
  DataSourceList sources;
  IndexErrorHandler previous_ = nullptr;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
