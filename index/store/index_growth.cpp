#include "index/store/index_growth.h"

#include <unistd.h>

#include <cstring>

#include "index/store/index_trace.h"
#include "platform/files.h"

bool enlargeIndex(IndexDatabase& db, const GrowingIndexFile& file) {
  const int filesInList = db.filesInList();
  const bool filling = db.isFilling();
  // The tables are written back and worked on disk while the enlarged copy
  // is made, so that memory never holds them and the copy's at once.
  db.unloadTables();
  bool replaced = false;
  const bool copied = db.ensureCapacity(file.workPath, file.traceFolders, file.memoryBudget);
  db.close(false);
  if (copied) {
    std::string error;
    replaced = platform::replaceFile(file.workPath, file.path, &error);
    if (!replaced) {
      traceIndex("cannot put the enlarged index in place: " + error);
      ::unlink(file.workPath.c_str());
    }
  }
  // The index is open again in either case, enlarged or as it was.
  if (!db.open(file.path, false, file.indMatch, file.wordMatch, file.matchData, file.keyLength, true)) return false;
  db.setFilesInList(filesInList);
  db.setFilling(filling);
  if (replaced) traceIndex("index enlarged: " + file.path);
  return replaced;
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
