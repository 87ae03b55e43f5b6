#include "index/store/index_growth.h"

#include <unistd.h>

#include <cstring>

#include "index/store/index_trace.h"
#include "platform/files.h"

bool enlargeIndex(IndexDatabase& db, const GrowingIndexFile& file) {
  if (!db.ensureCapacity(file.workPath, file.traceFolders, file.memoryBudget)) return false;
  const int filesInList = db.filesInList();
  db.close(false);
  std::string error;
  const bool replaced = platform::replaceFile(file.workPath, file.path, &error);
  if (!replaced) {
    traceIndex("cannot put the enlarged index in place: " + error);
    ::unlink(file.workPath.c_str());
  }
  // The index is open again in either case, enlarged or as it was.
  if (!db.open(file.path, false, file.indMatch, file.wordMatch, file.matchData, file.keyLength, true)) return false;
  db.setFilesInList(filesInList);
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
