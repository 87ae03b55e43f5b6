// SearchThread: runs one search at a time away from the user interface. For
// each resume it reads the data-source list, turns the live criteria into a
// SearchRequest, asks the local index and each selected external index for
// their hits, makes a ResultItem of each hit in the results list, sorts the
// list and reports by posted messages how far it got. It never touches a
// window.
//
// The index being searched is published in `theSearchedIndex`, through
// which the main window cancels the search. The slot is locked while the
// main window uses it and while the thread sets or clears it, and an
// external index is deleted only after it left the slot, so a cancel never
// reaches a deleted index.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/thread_control.h"

class IndexDatabase;
class QueryWordList;
class ResultList;
class SearchCriteria;
class SearchThread;

class SearchedIndexSlot {
 public:
  void set(IndexDatabase* index);
  void clear();
  // Sets the cancel request of the index being searched; false when none is.
  bool cancel();
  // Whether an index is being searched and its search is running.
  bool isSearching() const;
  bool isSet() const;

 private:
  mutable std::mutex mutex_;
  IndexDatabase* index_ = nullptr;
};

extern SearchedIndexSlot theSearchedIndex;

struct SearchThreadParams {
  ThreadControl* control = nullptr;
  std::string sourceListPath;
  ResultList* results = nullptr;
  const SearchCriteria* criteria = nullptr;
  QueryWordList* highlight = nullptr;
  SearchThread* owner = nullptr;
};

// What the result callback of a search adds to: the results list, and
// whether the paths of the index being searched are relative to a medium.
struct SearchHitSink {
  // A file whose date and size are still to be read.
  struct WaitingHit {
    std::string path, name, folder, mountPoint, volumeId, description, label;
    QueryWordList* highlight = nullptr;
  };

  ResultList* results = nullptr;
  bool onMedium = false;
  // Set when many files without a stored date and size are added (a fixed
  // selection's folder): those on volumes that may stop answering wait here
  // and are looked at together, one look at the medium for many files
  // (SearchThread::addWaitingHits), rather than a worker for each file.
  bool gathersHits = false;
  std::vector<WaitingHit> waiting{};
  // The mount point of each file's folder met so far when its volume may
  // stop answering, else empty.
  std::unordered_map<std::string, std::string> mediumOfFolder{};
};

class SearchThread {
 public:
  SearchThread() = default;
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;
  ~SearchThread();

  // startSearchThread: takes the parameters (only while no search runs) and
  // starts the thread (id 9996) when it does not run; it then waits, paused,
  // for each resume.
  void start(const std::string& sourceListPath, ResultList* results, const SearchCriteria* criteria,
             QueryWordList* highlight);
  ThreadControl& control() { return control_; }
  // Ends the search under way at any moment, without waiting: the thread
  // is asked to pause before the index it searches is cancelled, so that a
  // search that publishes its index after the cancel sees the pause.
  void stopSearch();

  static void run(SearchThreadParams* params);
  // The result callback of evaluateQuery; `userData` is a SearchHitSink.
  // Also adds single files for the main window.
  static void resUpdate(void* userData, const char* fileText, QueryWordList* highlight, const char* description,
                        const char* label, const char* volumeId);
  // Reads the date and size of the sink's waiting files, one look for each
  // medium and batch, and adds them; a file whose medium does not answer is
  // added without them, one that is gone is not.
  static void addWaitingHits(SearchHitSink& sink);

 private:
  ThreadControl control_{WorkerPriority::UserFacing};
  std::mutex paramsMutex_;
  SearchThreadParams params_;
  friend void runOneSearch(SearchThread* thread);
};

// The count callback of evaluateQuery: UWM_UPDATE_RESULT_COUNT (0, n).
void postResultCount(int count);

// Adds to `target` a copy of each word of `source` that it lacks, at its
// place in the order of compareQueryWords.
void mergeHighlightWords(QueryWordList& target, const QueryWordList& source);

