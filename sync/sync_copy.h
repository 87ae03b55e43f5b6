// SyncCopy: the walk over one sync pair's two folder trees, in the window
// thread, and what it does with each file. The run (sync/sync_runner.h)
// makes one per selected, available pair and runs it.
//
// For each folder pair the walk finds the governing pair (the rule search),
// writes the DIR and rule lines, drops the options a direction can't have,
// and runs a pass in each direction the pair goes: every source file of the
// pair's types is compared with its destination by write time and size,
// copied, skipped or asked about; then, when the pair deletes, destination
// files without a source and moved source files are deleted. Subfolders are
// walked under the pair that governs them.
//
// What keeps files safe beyond that:
// - a pair whose root is missing, not a folder or can't be read, or whose
//   two folders are the same or lie one inside the other (by the identities
//   of their parent folders, so links and bind mounts count), is not run; an
//   ERR line says why; nor is a pair of subfolders that a link or a bind
//   mount below the roots makes one or nested;
// - nothing is deleted opposite a source folder that can't be listed, nor
//   opposite a pair's empty source root (an unmounted medium); an empty
//   folder where the mount table mounts a volume that is not mounted, or a
//   place of media with nothing mounted on it (sync/sync_medium_place.h),
//   is neither synchronised nor walked, and a pair whose root is one not
//   run;
// - a pair governs a folder by whole folder names;
// - where the volume of a folder on either side doesn't tell letter case
//   apart (asked per folder, by the volume it really lies on), names match
//   ignoring case: a destination file is never deleted while a source of that
//   name in another case exists, and source files and folders whose names
//   differ only in case are not copied (ERR line); a source name that the
//   destination's listing lacks is looked up in the destination too, so that
//   a volume folding names by rules of its own still leads to the file it
//   means;
// - a file this run wrote is never overwritten or deleted by it again;
// - before a folder is made, a file copied or deleted, both roots must still
//   be the folders (device and inode) they were when the run began: a stick
//   taken out leaves its empty mount point, and copies would land on the
//   computer's disk; the pair then stops, with one ERR line. Folders are
//   made below the destination's root only, never the root or above it;
// - nothing is written through, nor deleted in, a destination folder that
//   is a link leading out of the pair; every write holds its folder open
//   from the pair's root down (SyncFileSystem::setWriteRoots), so a folder
//   swapped for a link during a pass leads nothing out of it either;
// - a source file that several destination files match ignoring case, none
//   exactly, is not copied; an entry that can't be examined is an ERR line;
// - a copy counts only once it is made; a source that changed or vanished
//   while copied is not moved, and a moved source is deleted only after its
//   copy was read back from the destination and found equal, and only while
//   it has the size and time it was copied with, and while its copy is
//   still there; a destination that changed
//   while its copy was made (or since its folder was listed, for a deletion)
//   is left as it is (ERR line);
// - where a volume does not keep the write times given to its files, the
//   run says so once and judges files there by size alone, never taking a
//   file for newer by a time the volume gave it.
//
// Boxes, progress and message pumping go through the core's hooks
// (showWarningDlg, reportError, ProgressWindow, pumpMessages).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sync/sync_file_system.h"
#include "sync/sync_folder_place.h"

class CWarningDlg;
class ProgressWindow;
class SyncFileListStore;
class SyncFileRecord;
class SyncLog;

// Titles of the question boxes.
inline constexpr int kTextDeleteFileTitle = 615;
inline constexpr int kTextOverwriteFileTitle = 616;
// The text of a copy discarded because its source changed or vanished.
inline constexpr int kTextSourceChangedWhileCopied = 9293;
// The text of a pair's folder gone during the run (titled kTextSyncTitle).
inline constexpr int kTextSyncFolderGone = 9307;

// State of one run or preview, across its pairs.
struct SyncRunState {
  int32_t totalFiles = 0;
  int32_t filesCopied = 0;
  int32_t filesDeleted = 0;
  int32_t errors = 0;
  // The answer of a Yes to all or No to all, which stands for the rest of
  // the run.
  bool applyToAll = false;
  int rememberedAnswer = 0;
  // The folder pairs already walked.
  std::set<std::pair<std::string, std::string>> visited;
  // The files this run wrote.
  std::set<SyncFileId> written;
  // Per volume (device number): whether it tells letter case apart.
  std::map<uint64_t, bool> volumeTellsCaseApart;
  // Per volume: whether it keeps the write times given to its files (a run
  // says once when one does not).
  std::map<uint64_t, bool> volumeKeepsTimes;
};

// The state of the current (or last) run.
SyncRunState& syncRunState();
// Zeroes the counters, forgets the apply-to-all answer and the visited folders.
void resetSyncCounters();

class SyncCopy {
 public:
  SyncCopy(ProgressWindow* progress, std::string dir1, std::string dir2, SyncFileListStore* pairs, SyncLog* log,
           bool preview, SyncFileSystem* files, CWarningDlg** boxSlot);

  bool isCancelled() const { return cancelled_; }
  void setCancelled(bool cancelled) { cancelled_ = cancelled; }

  // Checks the pair's folders and walks them. False when the pair could not
  // be run (the ERR lines say why).
  bool run();

  // The pair that governs `folder1` (device side) and `folder2` (computer
  // side): searched forward, the selected, available pair whose Sync1
  // contains folder1 and whose Sync2 contains folder2, the longest Sync1
  // winning and later pairs winning ties; backward the same with the sides
  // exchanged. Null when none does.
  SyncFileRecord* findRule(const std::string& folder1, const std::string& folder2, bool forward) const;

  // Walks a folder pair once per run, under `governing` when given (the pair
  // that led here), else under the pair a forward search finds.
  void walk(const std::string& folder1, const std::string& folder2, SyncFileRecord* governing = nullptr);

  struct PassOptions {
    std::string fileTypes;
    bool isNewest = false;
    bool askUser = false;
    bool permitDelete = false;
    bool freshen = false;
    bool moveFiles = false;
    // The source folder is the governing pair's own root.
    bool sourceIsRoot = false;
    // A volume of the pass keeps no write times: files are judged by size
    // alone, and neither side of a pair of files counts as newer.
    bool timesUnknown = false;
  };
  // One pass from a source folder to a destination folder; `sourceEntries`
  // is the source's listing (listed here when null). False when the folders
  // must not be walked deeper.
  bool syncPass(const std::string& source, const std::string& destination, PassOptions options,
                const std::vector<SyncFolderEntry>* sourceEntries = nullptr);

 private:
  struct PendingDelete {
    std::string path;
    bool movedSource = false;
    // A moved source as it was copied; a destination file as it was listed.
    SyncFileFacts facts;
    SyncFileId id;
    // A moved source's copy, which must still be there as it was made.
    std::string copyPath;
    SyncFileId copyId;
  };

  void syncFile(const std::string& source, const std::string& destination, const SyncFolderEntry& file,
                const SyncFolderEntry* target, PassOptions& options, std::vector<PendingDelete>* deletions);
  // The steps of syncPass and the state they share.
  struct PassFolders;
  // Lists a folder of the pass; the error (0 when listed), with an ERR line
  // for any but `accepted`.
  int listPassFolder(const std::string& folder, const PassOptions& options, std::vector<SyncFolderEntry>* entries,
                     int accepted = 0);
  // Whether an empty folder is the mount point of a volume that is not
  // mounted (an ERR line says so): the pass must not run on it.
  bool refusesUnmountedMountPoint(const std::string& folder, const std::vector<SyncFolderEntry>& entries);
  // Brings each file of the source that the pass takes over to the destination.
  void copySourceFiles(PassFolders& pass, PassOptions& options);
  // Whether a source entry is one no copy can be made of (an ERR line says why).
  bool refusesUncopiableEntry(const std::string& source, const SyncFolderEntry& entry);
  // The destination entry a source file goes to (null: none yet); false when
  // which one it is can't be told, and the file is not copied (an ERR line
  // says why).
  bool findDestinationOf(PassFolders& pass, const SyncFolderEntry& entry, const SyncFolderEntry** target);
  // The destination entry a name the listing did not match leads to, asked
  // of the destination's volume; false as for findDestinationOf.
  bool probeUnlistedDestination(PassFolders& pass, const SyncFolderEntry& entry, const std::string& destinationPath,
                                const SyncFolderEntry** target);
  // Whether the source folder is there and may tell which destination files
  // to delete (an ERR line says why not).
  bool sourceCanJudgeDeletions(const PassFolders& pass, const PassOptions& options);
  // Queues the destination's files of the pass's types that the source lacks.
  void queueDeletionsOfUnmatched(PassFolders& pass, PassOptions& options);
  void deleteFiles(const std::vector<PendingDelete>& deletions, bool askUser);
  // A moved source found already on the destination (same size and time):
  // its deletion is queued when the destination holds the same bytes.
  void completeMove(const std::string& sourcePath, const std::string& destinationPath, const SyncFolderEntry& file,
                    const SyncFolderEntry& target, std::vector<PendingDelete>* deletions);
  bool copyWithFolder(const std::string& sourcePath, const std::string& destination,
                      const std::string& destinationPath, const SyncFileFacts& facts, const SyncFolderEntry* target,
                      bool askUser, bool readBack, SyncFileId* written);
  // Whether both roots are still the folders (device and inode) they were
  // when the run began. The first time one is not, the pair stops: one ERR
  // line (and one box when `askUser`) names it.
  bool rootsStillThere(bool askUser);
  // Takes away a copy just made when the destination's root is another
  // folder than when the run began (the copy is not on the pair's volume).
  void discardCopyOffTheRoot(const std::string& destination, const std::string& destinationPath,
                             const SyncFileId& written);
  bool halted() const { return cancelled_ || rootGone_; }
  void walkSubfolders(const std::string& folder1, const std::string& folder2,
                      const std::vector<SyncFolderEntry>& entries, bool forward, bool subdirs);
  // The folder itself or, when it is missing, its nearest existing parent,
  // with its identity; false when none exists.
  bool nearestExisting(const std::string& folder, std::string* existing, SyncFileId* id);
  // Whether the volume that holds `folder` (or, when it is missing, its
  // nearest existing parent) doesn't tell letter case apart.
  bool foldsCase(const std::string& folder);
  bool foldsCase(const std::string& folder1, const std::string& folder2) {
    return foldsCase(folder1) || foldsCase(folder2);
  }
  // Whether the volume that holds `folder` (or its nearest existing parent)
  // keeps the write times given to its files; asked once per volume and run.
  bool keepsTimes(const std::string& folder);
  // Notes that the volume of `folder` (device `device`) keeps no write
  // times, and says so in the log the first time in a run.
  void noteTimesNotKept(const std::string& folder, uint64_t device);
  // Whether two folders below the roots, where both exist, are one or lie one
  // inside the other, or one of them lies in the other side's tree (or that
  // can't be told).
  bool foldersNest(const std::string& folder1, const std::string& folder2);
  // Whether an existing folder of side `side` (0 device, 1 computer) lies
  // outside that side's root by its resolved path: a link leads out of the
  // pair there.
  bool leadsOutOfPair(const std::string& folder, int side);
  // Whether a pair of the list other than `governing` (ticked or not) moves
  // files into the existing folder `folder` (its destination root is it, or
  // holds it): a moved file is there only, and a pass that deletes what its
  // own source lacks would take it.
  bool anotherPairMovesInto(const std::string& folder, const SyncFileRecord* governing);
  // Whether a pair of the list other than `governing` (ticked or not)
  // copies into `folder` (its destination root is it, or holds it and the
  // pair walks subfolders) from another folder than `source`, with file
  // types that meet `governing`'s: the pairs overlap, and a pass that deletes what `source` lacks would delete what
  // the other pair copied.
  bool anotherPairCopiesInto(const std::string& folder, const std::string& source,
                             const SyncFileRecord* governing) const;
  bool rootProblem(std::string* why);
  bool checkProgressCancel();
  int ask(int titleId, const std::string& text);
  // Reports a failed step (a box with Ok and Cancel when `askUser`), counts
  // it and returns its one-line text; sets cancelled on Cancel.
  std::string reportFailure(const std::string& context, int code, bool askUser);
  void log(const std::string& text);

  ProgressWindow* progress_;
  std::string dir1_;
  std::string dir2_;
  SyncFileListStore* pairs_;
  SyncLog* log_;
  bool preview_;
  SyncFileSystem* files_;
  CWarningDlg** boxSlot_;
  bool cancelled_ = false;
  // A root was found gone: nothing more is done in the pair.
  bool rootGone_ = false;
  SyncFileId rootIds_[2];
  // Taken when the roots are checked: the mount table, and where the two
  // roots really lie.
  std::vector<platform::MountEntry> mounts_;
  SyncFolderWhere roots_[2];
};
