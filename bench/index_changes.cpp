/*
 * Feeds a text file of changes to the live index update as the index thread would. Every line is
 * parsed into an IndexChange before the index is opened, so a bad line leaves the index untouched.
 * The changes become ChangedFile records in a sorted WorkQueue, and updateHTable applies them to
 * the opened local index with no delay and updates forced. Only updateHTable is timed. A run is
 * marked applied only when nothing was cancelled, the queue is empty and the index closes without
 * error.
 */
#include "bench/index_changes.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>

#include "core/work_queue.h"
#include "index/build/index_builder.h"
#include "index/live/changed_file.h"
#include "index/live/index_update.h"
#include "index/live/index_update_state.h"
#include "index/live/local_index.h"
#include "index/store/file_line.h"
#include "index/store/index_database.h"

namespace {

// Why a path cannot be a change's path, or "" when it can. The index keeps
// no name that a file line cannot hold.
std::string pathProblem(const std::string& path) {
  if (path.empty()) return "the path is empty";
  if (breaksFileLine(path)) return "the path holds a tab, a carriage return or a line feed";
  return "";
}

// The change of one line, or the reason it is none.
std::optional<IndexChange> parseChange(const std::string& line, std::string* problem) {
  // A line is a kind letter, a space and a path, such as "D /a/b.txt". An empty line in the file
  // is rejected here too.
  if (line.size() < 2 || line[1] != ' ' || std::string_view("AMDR").find(line[0]) == std::string_view::npos) {
    *problem = "not one of \"A path\", \"M path\", \"D path\", \"R old<TAB>new\"";
    return std::nullopt;
  }
  IndexChange change;
  change.kind = line[0];
  change.path = line.substr(2);
  // "R /old<TAB>/new" splits at the first tab into path "/old" and newPath "/new". The new path is
  // checked first, so its problem is the one reported when both are bad.
  if (change.kind == 'R') {
    const size_t tab = change.path.find('\t');
    if (tab == std::string::npos) {
      *problem = "a rename needs the old and the new path separated by a tab";
      return std::nullopt;
    }
    change.newPath = change.path.substr(tab + 1);
    change.path.resize(tab);
    if (!(*problem = pathProblem(change.newPath)).empty()) return std::nullopt;
  }
  if (!(*problem = pathProblem(change.path)).empty()) return std::nullopt;
  return change;
}

}  // namespace

std::optional<std::vector<IndexChange>> readIndexChanges(std::istream& in, std::string* error) {
  std::vector<IndexChange> changes;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string problem;
    std::optional<IndexChange> change = parseChange(line, &problem);
    if (!change) {
      if (error) *error = "line " + std::to_string(number) + ": " + problem;
      return std::nullopt;
    }
    changes.push_back(std::move(*change));
  }
  return changes;
}

void queueIndexChanges(const std::vector<IndexChange>& changes, WorkQueue& queue) {
  for (const IndexChange& change : changes) {
    switch (change.kind) {
      case 'A':
        queue.insertSorted(new ChangedFile(change.path, kFileActionAdded));
        break;
      case 'D':
        queue.insertSorted(new ChangedFile(change.path, kFileActionRemoved));
        break;
      // A rename becomes two records, one for the old name and one for the new, so run.records can
      // exceed the number of changes.
      case 'R':
        queue.insertSorted(new ChangedFile(change.path, kFileActionRenamedOldName));
        queue.insertSorted(new ChangedFile(change.newPath, kFileActionRenamedNewName));
        break;
      // Only 'M' reaches this branch, since parseChange lets through only A, M, D and R.
      default:
        queue.insertSorted(new ChangedFile(change.path, kFileActionModified));
        break;
    }
  }
}

IndexUpdateRun applyIndexChanges(const std::string& indexPath, const std::vector<IndexChange>& changes) {
  IndexUpdateRun run;
  run.changes = changes.size();
  std::string error;
  const std::shared_ptr<IndexDatabase> index = openLocalIndex(indexPath, &error);
  if (!index) {
    run.error = "cannot open " + indexPath + ": " + error;
    return run;
  }
  WorkQueue queue;
  queueIndexChanges(changes, queue);
  run.records = static_cast<size_t>(queue.GetCount());

  // No search, no delay and no user to wait for: every record is applied.
  setUpdateIndexDelay(0);
  setForceIndexUpdate(true);
  IndexBuilder builder;
  const auto start = std::chrono::steady_clock::now();
  const bool cancelled = updateHTable(builder, &queue, index.get());
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Forcing is set back to false once the run ends.
  setForceIndexUpdate(false);

  if (cancelled) {
    // After a cancel, an index that is still open means records were left in the queue; a closed
    // index means reopening it after growing failed.
    run.error = index->isOpen() ? "the update stopped with " + std::to_string(queue.GetCount()) + " of " +
                                      std::to_string(run.records) + " records not applied"
                                : "the index could not be opened again after growing: " + index->lastError();
    return run;
  }
  // Even without a cancel, records left in the queue keep the run from counting as applied.
  if (!queue.IsEmpty()) {
    run.error = std::to_string(queue.GetCount()) + " of " + std::to_string(run.records) + " records were not applied";
    return run;
  }
  // Closing writes the index; if that fails, the error is reported and applied stays false.
  if (!index->close()) {
    run.error = "cannot write " + indexPath + ": " + index->lastError();
    return run;
  }
  run.applied = true;
  return run;
}

IndexUpdateRun applyIndexChangesFile(const std::string& indexPath, const std::string& changesPath) {
  std::ifstream in(changesPath);
  // The designated initializer leaves every other field at its default, so applied is false and
  // changes is 0.
  if (!in) return {.error = "cannot read " + changesPath};
  std::string error;
  const std::optional<std::vector<IndexChange>> changes = readIndexChanges(in, &error);
  if (!changes) return {.error = changesPath + ": " + error + "; the index was not changed"};
  return applyIndexChanges(indexPath, *changes);
}
