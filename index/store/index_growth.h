// Adding files to an index that is being filled, enlarging the index file
// when a table runs full: the enlarged copy is written to a work file, the
// database is closed, the copy moved over the index file and opened again,
// and the file is repeated. A file that still does not fit after a few
// enlargements is skipped with a trace line, and the fill goes on.
#pragma once

#include <cstdio>
#include <string>

#include "index/store/index_database.h"

struct GrowingIndexFile {
  std::string path;      // the index file
  std::string workPath;  // where the enlarged copy is written (".bvd")
  HashMatchFn indMatch = nullptr;
  HashMatchFn wordMatch = nullptr;
  void* matchData = nullptr;
  int keyLength = 30;
  IndexTraceFolders traceFolders;
  uint64_t memoryBudget = UINT64_MAX;
};

enum class AddOutcome { Added, Skipped, IndexLost };

inline constexpr int kMaxFileRetries = 3;

// Enlarges a journaled database in place (IndexDatabase::growInPlace); a
// growth that fails is rolled back and the database opened again as it was.
// Any other database:
// writes the enlarged copy and reopens the database on it (its tables
// loaded as its memory budget allows). False when nothing was short, the
// copy failed or could not be put in place of the index file (the database
// is open again as it was), and also when the reopening failed (then it is
// closed: see db.isOpen()). While the copy is made the database's tables
// are worked on disk, so that memory never holds them and the copy's. A
// journaled database is committed first: the caller makes its tables whole
// (a file that did not fit taken out again) before it enlarges.
bool enlargeIndex(IndexDatabase& db, const GrowingIndexFile& file);

// An index (as estimateCompactedSize sees it) whose room beyond what a
// compaction would leave of it is more
// than the compacted index itself (it is past twice its size) and more than
// twice the room that compacted index's first enlargement takes (which
// alone is several times a small index). Live updates grow by fixed steps
// and leave the blocks their lists outgrew; only a compaction gives that
// back.
bool isIndexBloated(const IndexDatabase::SizeEstimate& estimate);
// Writes a compacted copy of the index into the work file, puts it in place
// of the index file and opens the database on it again, as enlargeIndex
// does. False when the copy could not be made or put in place (the
// database is open again as it was) or the reopening failed (then it is
// closed). The database is committed first: its tables must be whole.
bool compactIndex(IndexDatabase& db, const GrowingIndexFile& file);

// IndexDatabase::addFile with up to kMaxFileRetries enlargements. A skipped
// file's lines in the word file are passed over.
AddOutcome addFileGrowing(IndexDatabase& db, const GrowingIndexFile& file, IndexProgressFn progress,
                          void* progressData, int filesDone, const char* fileLine, const char* storedName,
                          Int64Value* textSize, FILE* wordFile, const TextSourceOpener& openText = {});
