// IndexBuilder: builds the index of one data-source key. Its walk
// (makeFileList) goes through the folders of every selected, indexed source
// of that key and writes the list file (one file line per folder entered
// and file taken) and the word file (per file taken: its line, its distinct
// words, "<>"); createIndex sizes a new index file from the walk and
// fillIndex fills it from the word file, growing it when a table runs full.
//
// The walk follows no symbolic link, takes only regular files and folders,
// enters each folder once (a bind mount cannot make it go round), stays on
// the file system of a medium's root, and passes over names that a line
// cannot hold (tab, carriage return, line feed) with a trace line. It runs
// at low CPU and I/O priority.
//
// A medium (an external source) must stay in its drive through its walk:
// when the mount its root lay on at the start goes, when one of its folders
// fails as a medium that went fails (an I/O error, a driver gone), or when
// the medium found there at the end has another identity, the walk fails
// and says so, so that nothing is built from a part of the medium.
//
// A builder is made for one job and used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/build/extension_stats.h"
#include "index/store/hash_index.h"
#include "index/store/index_growth.h"
#include "index/text/file_words.h"
#include "index/text/text_line_source.h"

class DataSourceList;
class IndexDatabase;

// The fill's cancel check; true stops the fill.
using FillCancelCallback = bool (*)(void* data);

// How the path kept in the index is made from a file line.
enum class StoredPathMode {
  AsWalked = 0,       // the line unchanged
  OnMedium = 1,       // without the medium's mount point (external sources)
  BelowRoot = 2,      // without the index's root folder (a disc's index made in the folder to burn)
  DevicePlaceholder = 3,  // the program's own device as "3:" (U3, portable)
};

// The table sizes of a new index (see createIndex).
struct NewIndexSizes {
  uint64_t words = 0;         // W
  uint64_t wordSlots = 0;     // bvWord
  uint32_t files = 0;         // F
  uint32_t postingBytes = 0;  // bvArr
};
// W from the distinct-word count of the side file, else its size / 5, else
// from the estimated text kilobytes; the word hash 5/4 of W, as growing the
// index makes it; F at least 50; bvArr F x 1000, or, when both the side file
// and the word file have content, the room the fill's posting blocks take
// (IndexDatabase::setFilling): 8 bytes a word and 2 a token of the word file
// (a token a word when the side file gives no token count).
NewIndexSizes computeNewIndexSizes(int64_t distinctWords, int64_t tokens, uint64_t sideFileSize,
                                   uint64_t wordFileSize, int64_t textKilobytes, int32_t fileCount);

// The expansion work file of an index being filled: beside it, named after
// it (".bvd" in place of its extension), so that two indexes filled at the
// same time never share one.
std::string expansionWorkPath(const std::string& indexPath);

// How an index of the program grows: through its expansion work file, with
// the trace reports of the growth when tracing is on, and loading the
// enlarged copy's tables within the memory budget of the
// MaxMemoryPercentageToUse setting. The caller adds the bvWord callback.
GrowingIndexFile growingIndexFile(const std::string& indexPath);

class IndexBuilder {
 public:
  IndexBuilder() = default;
  IndexBuilder(const std::string& sourceKey, DataSourceList* sources) { setSource(sourceKey, sources); }
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;
  virtual ~IndexBuilder() = default;

  void setSource(const std::string& key, DataSourceList* sources);
  // The walk goes through only the sources whose root (without a trailing
  // '/') is one of these; none given: every source of the key.
  void walkOnly(std::set<std::string> roots) { walkedRoots_ = std::move(roots); }

  // Walks the sources of the builder's key. Each path, the callback and the
  // text-kilobyte out value may be null. Old work files are removed first.
  // Returns the entries counted (files taken and folders entered); 0 when
  // cancelled; -1 when a work file that was asked for cannot be written or
  // a medium went away or changed during its walk (lastError() says why).
  int32_t makeFileList(const char* listPath, const char* wordPath, ScanCallback callback, void* data,
                       int64_t* textKilobytes);
  // Walks one folder; true when cancelled.
  bool scanFolder(bool recurse, const std::string& folder, const std::string& extensions, FILE* listFile,
                  FILE* wordFile, ScanCallback callback, void* data);

  // Adds text bytes to an extension's statistics (nothing without a node).
  void addExtensionStats(const std::string& extension, Int64Value textBytes);
  // Sorts the statistics and writes them with a TOTAL line (nothing written
  // without a file).
  void writeExtensionStats(FILE* file);

  // Sizes and creates the new index file from the walk's work files; true
  // when cancelled. Whether the file was made is found by fillIndex, which
  // opens it (lastError() keeps a failure of the creation).
  bool createIndex(const char* listPath, const char* wordPath, const char* newIndexPath, int64_t textKilobytes,
                   ScanCallback cancel, void* data, const char* description = nullptr,
                   const char* rootPath = nullptr);
  // Fills the new index from the word file (the list file when there is
  // none). True when the fill failed or was cancelled: the unfinished index
  // is then left unwritten and lastError() says why.
  // BelowRoot keeps the paths below `pathRoot`.
  bool fillIndex(const char* listPath, const char* wordPath, const char* newIndexPath, bool compact,
                 int32_t filesTotal, FillCancelCallback cancel, void* data,
                 StoredPathMode pathMode = StoredPathMode::AsWalked, const char* pathRoot = nullptr);

  // Why the last walk, creation or fill failed; "" when none did.
  const std::string& lastError() const { return lastError_; }
  // The number of names the last walk passed over because a line cannot
  // hold them.
  int32_t skippedNames() const { return skippedNames_; }
  // The files the last walk with a word file could not read (by path as
  // walked): they are in the index by their name only.
  const std::set<std::string>& unreadFiles() const { return unreadFiles_; }

  // The text of the files, for the walk's word file, a fill without one and
  // the live updates; the text front of the text handlers unless set.
  void setTextOpener(TextSourceOpener opener) { textOpener_ = std::move(opener); }
  const TextSourceOpener& textOpener();
  // The bvWord match the fill opens the new index with (the search's
  // posting collector); none by default.
  void setWordMatch(HashMatchFn match, void* data) {
    wordMatch_ = match;
    matchData_ = data;
  }

  std::optional<std::string> sourceKey;
  DataSourceList* sources = nullptr;
  // The GUID createIndex writes into the new index's header; a new one
  // when unset (an external source's header carries the GUID of its key).
  std::optional<std::array<uint8_t, 16>> headerGuid;
  int32_t fileCount = 0;
  double totalBytes = 0;
  double textEstimate = 0;
  ExtensionStatsList extensionStats;
  // Files the walk passes over whatever their type: an index made inside
  // the folder it covers never takes itself.
  std::set<std::string> leftOutFiles;
  // The volume identity the medium of an external source must have through
  // its walk (the one its new record carries); unset, the identity its root
  // has when the walk begins.
  std::optional<std::string> mediumIdentity;
  // The walk and the fill show their progress in the main window (status
  // line, tray icon, the shared progress figures), hold the live updates of
  // the local index while they fill, and announce the index ready. A build
  // of an index that is not the program's own (a disc's, made in the folder
  // to burn) turns this off: it reports to its own window only.
  bool reportsToProgram = true;
  // The memory the fill's index tables may take, in bytes; the budget of
  // the MaxMemoryPercentageToUse setting unless set.
  std::optional<uint64_t> memoryBudget;

 private:
  bool enterFolder(const std::string& path, const struct stat& status);
  // Whether the medium being walked has gone; notes it for the walk.
  bool mediumGone();
  bool mediumFailed(int folderError);
  // Ends a walk whose medium went or changed: says why, gives -1.
  int32_t failMediumWalk(const std::string& root);
  void writeStatisticsFile(const std::string& indexPath);
  // The steps of fillIndex and the state they share.
  class IndexFill;

  std::string lastError_;
  int32_t skippedNames_ = 0;
  std::set<std::string> unreadFiles_;
  TextSourceOpener textOpener_;
  HashMatchFn wordMatch_ = nullptr;
  void* matchData_ = nullptr;
  // The walk's state: the roots of all sources, the folders entered (by
  // device and inode) and the device a medium's walk stays on.
  std::set<std::string> sourceRoots_;
  std::set<std::string> walkedRoots_;
  std::set<std::pair<dev_t, ino_t>> foldersEntered_;
  std::optional<dev_t> walkDevice_;
  // The medium being walked: its root and the mount that held it at the
  // start, and whether it has gone.
  struct WalkedMedium {
    std::string root;
    std::optional<uint64_t> mountId;
    bool gone = false;
  };
  std::optional<WalkedMedium> medium_;
};
