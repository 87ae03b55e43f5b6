#include "index/store/index_growth.h"

#include <unistd.h>

#include <cstring>

#include "index/store/index_trace.h"
#include "platform/files.h"

namespace {

// Closes the database, puts the copy written into the work file (when
// `copied`) in place of the index file and opens the database again on
// whichever file is there then. The copy goes in only over a file closed
// whole: a journaled file whose close failed is rolled back by the
// reopening, and its journal must not meet the copy. Returns whether the
// copy is in place; false also when the reopening failed (the database is
// then closed).
bool reopenOnCopy(IndexDatabase& db, const GrowingIndexFile& file, bool copied, const std::string& what) {
  const int filesInList = db.filesInList();
  const bool filling = db.isFilling();
  const uint64_t before = db.sectionSizes(nullptr, nullptr);
  const bool closed = db.close(false);
  bool replaced = false;
  if (copied && closed) {
    std::string error;
    replaced = platform::replaceFile(file.workPath, file.path, &error);
    if (!replaced) traceIndex("cannot put the " + what + " index in place: " + error);
  }
  if (copied && !replaced) ::unlink(file.workPath.c_str());
  if (!db.open(file.path, false, file.indMatch, file.wordMatch, file.matchData, file.keyLength, true)) return false;
  db.setFilesInList(filesInList);
  db.setFilling(filling);
  if (replaced)
    traceIndex("index " + what + ": " + file.path + " (" + std::to_string(before) + " to " +
               std::to_string(db.sectionSizes(nullptr, nullptr)) + " bytes)");
  return replaced;
}

}  // namespace

bool enlargeIndex(IndexDatabase& db, const GrowingIndexFile& file) {
  if (db.isJournaled() && !db.isReadOnly()) {
    // A journaled index grows where it lies: no copy of the whole file, and
    // the tables that did not move stay loaded.
    const uint64_t before = db.sectionSizes(nullptr, nullptr);
    switch (db.growInPlace(file.traceFolders)) {
      case IndexDatabase::InPlaceGrowth::Grown:
        traceIndex("index enlarged: " + file.path + " (" + std::to_string(before) + " to " +
                   std::to_string(db.sectionSizes(nullptr, nullptr)) + " bytes)");
        return true;
      case IndexDatabase::InPlaceGrowth::NothingGrown: return false;
      case IndexDatabase::InPlaceGrowth::Failed: break;
    }
    // The journal puts the file back as it was before the growth; the
    // database, whose tables were partly moved, is opened on it again.
    const int filesInList = db.filesInList();
    const bool filling = db.isFilling();
    db.abandon();
    if (db.open(file.path, false, file.indMatch, file.wordMatch, file.matchData, file.keyLength, true)) {
      db.setFilesInList(filesInList);
      db.setFilling(filling);
    }
    return false;
  }
  // The tables are written back and worked on disk while the enlarged copy
  // is made, so that memory never holds them and the copy's at once.
  db.unloadTables();
  const bool copied = db.ensureCapacity(file.workPath, file.traceFolders, file.memoryBudget);
  return reopenOnCopy(db, file, copied, "enlarged");
}

bool isIndexBloated(const IndexDatabase::SizeEstimate& estimate) {
  if (estimate.compactedSize == 0 || estimate.fileSize <= estimate.compactedSize) return false;
  const uint64_t spare = estimate.fileSize - estimate.compactedSize;
  return spare > estimate.compactedSize && spare > 2 * estimate.firstGrowth;
}

bool compactIndex(IndexDatabase& db, const GrowingIndexFile& file) {
  // As for an enlargement, memory holds the tables or the copy's, not both.
  db.unloadTables();
  const bool copied = db.writeCompactedCopy(file.workPath, file.memoryBudget);
  return reopenOnCopy(db, file, copied, "compacted");
}

AddOutcome addFileGrowing(IndexDatabase& db, const GrowingIndexFile& file, IndexProgressFn progress,
                          void* progressData, int filesDone, const char* fileLine, const char* storedName,
                          Int64Value* textSize, FILE* wordFile, const TextSourceOpener& openText) {
  for (int attempt = 0;; ++attempt) {
    db.clearRoomNeed();
    if (db.addFile(progress, progressData, filesDone, fileLine, storedName, textSize, wordFile, openText))
      return AddOutcome::Added;
    if (attempt == kMaxFileRetries || !enlargeIndex(db, file)) break;
  }
  if (!db.isOpen()) return AddOutcome::IndexLost;
  traceIndex(std::string("file skipped, the index has no room for it: ") + fileLine);
  if (wordFile) {
    char line[20000];
    while (std::fgets(line, sizeof line, wordFile) && std::strncmp(line, "<>", 2) != 0) {
    }
  }
  return AddOutcome::Skipped;
}
