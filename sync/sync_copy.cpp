#include "sync/sync_copy.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/error_report.h"
#include "sync/sync_message_pace.h"
#include "core/progress_window.h"
#include "core/warning_box.h"
#include "sync/sync_folder_place.h"
#include "sync/sync_log.h"
#include "sync/sync_pair_list.h"
#include "sync/sync_rules.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

std::string timeText(const SyncFileFacts& facts) { return syncTimeText(facts.writeTime); }

const char* yesNoText(int answer) { return answer == IDYES ? "Yes" : "No"; }

// Why nothing was written: a folder on the way, below the pair's root, was
// swapped for a link during the run.
constexpr const char* kLinkOnTheWay =
    "a folder on its way is now a link (it may lead out of the pair), nothing written through it";

// Whether a file may be of both type lists (".TXT.MD.", ".*." all, empty
// all): pairs whose types are apart copy and delete different files.
bool fileTypesMeet(const std::string& one, const std::string& other) {
  if (isSyncTypeTaken(one, "..") || isSyncTypeTaken(other, "..")) return true;
  for (size_t at = 0; at < one.size();) {
    const size_t end = std::min(one.find('.', at + 1), one.size());
    if (end > at + 1) {
      // A name of that type: "x" and the type with its dot.
      std::string name(1, 'x');
      name.append(one, at, end - at);
      if (isSyncTypeTaken(other, name)) return true;
    }
    at = end;
  }
  return false;
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

bool equalIgnoringAsciiCase(std::string_view first, std::string_view second) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return first.size() == second.size() &&
         std::equal(first.begin(), first.end(), second.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Looks up names of one folder, exactly or ignoring letter case.
class NameIndex {
 public:
  NameIndex(const std::vector<SyncFolderEntry>& entries, bool foldCase) : foldCase_(foldCase) {
    for (const SyncFolderEntry& entry : entries) {
      exact_.emplace(entry.name, &entry);
      if (foldCase_) folded_.emplace(foldNameCase(entry.name), &entry);
    }
  }
  const SyncFolderEntry* find(const std::string& name) const {
    if (const auto it = exact_.find(name); it != exact_.end()) return it->second;
    if (!foldCase_) return nullptr;
    const auto it = folded_.find(foldNameCase(name));
    return it == folded_.end() ? nullptr : it->second;
  }
  // How many entries match the name ignoring letter case (all of them
  // where case counts only when case is not folded).
  size_t countFolded(const std::string& name) const {
    if (!foldCase_) return exact_.count(name);
    return folded_.count(foldNameCase(name));
  }
  // Whether another entry's name differs from this one only in letter case.
  bool hasCaseTwin(const std::string& name) const {
    if (!foldCase_) return false;
    const auto range = folded_.equal_range(foldNameCase(name));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->name != name) return true;
    return false;
  }

 private:
  bool foldCase_;
  std::unordered_map<std::string, const SyncFolderEntry*> exact_;
  std::unordered_multimap<std::string, const SyncFolderEntry*> folded_;
};

}  // namespace

SyncRunState& syncRunState() {
  static SyncRunState state;
  return state;
}

void resetSyncCounters() { syncRunState() = SyncRunState(); }

SyncCopy::SyncCopy(ProgressWindow* progress, std::string dir1, std::string dir2, SyncFileListStore* pairs,
                   SyncLog* log, bool preview, SyncFileSystem* files, CWarningDlg** boxSlot)
    : progress_(progress),
      dir1_(std::move(dir1)),
      dir2_(std::move(dir2)),
      pairs_(pairs),
      log_(log),
      preview_(preview),
      files_(files),
      boxSlot_(boxSlot) {}

void SyncCopy::log(const std::string& text) {
  if (log_) log_->write(text);
}

// ---------------------------------------------------------------- run and rules

bool SyncCopy::rootProblem(std::string* why) {
  // Whatever the pair writes stays inside its two folders as they are now.
  files_->setWriteRoots({dir1_, dir2_});
  for (int side = 0; side < 2; ++side) {
    const std::string* root = side == 0 ? &dir1_ : &dir2_;
    if (root->empty()) {
      *why = "a folder of the pair is not set";
      return true;
    }
    bool isFolder = false;
    const int error = files_->probeFolder(*root, &isFolder, &rootIds_[side]);
    if (error != 0 || !isFolder) {
      *why = "<" + logName(*root) + "> " +
             (error == ENOENT || error == ENOTDIR ? std::string("is missing")
              : error != 0                        ? "cannot be read: " + oneLine(systemErrorText(error))
                                                  : std::string("is not a folder"));
      return true;
    }
    if (std::string found; files_->isUnmountedMountPoint(*root, &found)) {
      *why = "<" + logName(*root) + "> is " + found;
      return true;
    }
  }
  mounts_ = files_->mountTable();
  if (!locateSyncFolder(*files_, mounts_, dir1_, &roots_[0]) || !locateSyncFolder(*files_, mounts_, dir2_, &roots_[1])) {
    *why = "a folder of the pair cannot be resolved";
    return true;
  }
  roots_[0].foldsCase = foldsCase(dir1_);
  roots_[1].foldsCase = foldsCase(dir2_);
  if (syncFoldersOverlap(roots_[0], roots_[1])) {
    *why = "the two folders are the same or one lies inside the other";
    return true;
  }
  return false;
}

bool SyncCopy::foldersNest(const std::string& folder1, const std::string& folder2) {
  SyncFolderWhere where[2];
  const std::string* folders[2] = {&folder1, &folder2};
  for (int side = 0; side < 2; ++side) {
    bool isFolder = false;
    // A folder still missing will be made inside its parent, which was walked.
    if (files_->probeFolder(*folders[side], &isFolder, nullptr) != 0) return false;
    if (!locateSyncFolder(*files_, mounts_, *folders[side], &where[side])) return true;  // can't be told apart
    where[side].foldsCase = foldsCase(*folders[side]);
  }
  // Each against the other and against the other side's whole tree: a link
  // or a bind mount may lead a folder into any part of the other side.
  return syncFoldersOverlap(where[0], where[1]) || syncFoldersOverlap(where[0], roots_[1]) ||
         syncFoldersOverlap(where[1], roots_[0]);
}

bool SyncCopy::leadsOutOfPair(const std::string& folder, int side) {
  SyncFolderWhere where;
  bool isFolder = false;
  if (files_->probeFolder(folder, &isFolder, nullptr) != 0) return false;  // made inside its walked parent
  return !locateSyncFolder(*files_, mounts_, folder, &where) || !syncFolderStaysWithin(where, roots_[side]);
}

bool SyncCopy::anotherPairMovesInto(const std::string& folder, const SyncFileRecord* governing) {
  SyncFolderWhere where;
  bool located = false;
  for (ListNode* node = pairs_ ? pairs_->GetHead() : nullptr; node; node = node->GetNext()) {
    const auto* other = static_cast<const SyncFileRecord*>(node);
    // Ticked or not, and whether its medium is here or not: the files it
    // moved before are in its destination only.
    if (other == governing || other->isDeleted()) continue;
    // Only a one-way pair without Freshen moves (the walk drops the rest).
    const int direction = other->getDirection();
    if (!other->isMoveFiles() || other->isFreshen() || (direction != kSyncS1ToS2 && direction != kSyncS2ToS1))
      continue;
    const std::string& target = direction == kSyncS1ToS2 ? other->getSync2() : other->getSync1();
    if (target.empty()) continue;
    if (folderIsWithin(folder, target)) return true;
    // Reached by another path (a link, a bind mount, another letter case).
    bool isFolder = false;
    if (!located) {
      if (!locateSyncFolder(*files_, mounts_, folder, &where)) return false;
      where.foldsCase = foldsCase(folder);
      located = true;
    }
    SyncFolderWhere theirs;
    if (files_->probeFolder(target, &isFolder, nullptr) != 0 || !locateSyncFolder(*files_, mounts_, target, &theirs))
      continue;
    theirs.foldsCase = foldsCase(target);
    if (syncFolderLiesWithin(where, theirs)) return true;
  }
  return false;
}

bool SyncCopy::anotherPairCopiesInto(const std::string& folder, const std::string& source,
                                     const SyncFileRecord* governing) const {
  for (ListNode* node = pairs_ ? pairs_->GetHead() : nullptr; node; node = node->GetNext()) {
    const auto* other = static_cast<const SyncFileRecord*>(node);
    if (other == governing || other->isDeleted()) continue;
    if (governing && !fileTypesMeet(governing->getFileTypes(), other->getFileTypes())) continue;
    for (const bool forward : {true, false}) {
      if (!(forward ? other->isForward() : other->isBackward())) continue;
      const std::string& target = forward ? other->getSync2() : other->getSync1();
      const std::string& from = forward ? other->getSync1() : other->getSync2();
      if (target.empty() || from.empty() || !folderIsWithin(folder, target)) continue;
      // Below its root only when it walks subfolders.
      if (folder.size() > target.size() && !other->isSubdirs()) continue;
      std::string below = folder.substr(target.size());
      if (!below.empty() && below.front() == '/') below.erase(0, 1);
      // A pair that copies the same folder into it is a rule for that part
      // of the tree, no other writer.
      if ((below.empty() ? from : joinSyncPath(from, below)) != source) return true;
    }
  }
  return false;
}

bool SyncCopy::nearestExisting(const std::string& folder, std::string* existing, SyncFileId* id) {
  *existing = folder;
  bool isFolder = false;
  while (files_->probeFolder(*existing, &isFolder, id) != 0) {
    const std::string parent = parentSyncFolder(*existing);
    if (parent == *existing) return false;
    *existing = parent;
  }
  return true;
}

bool SyncCopy::foldsCase(const std::string& folder) {
  std::string existing;
  SyncFileId id;
  if (!nearestExisting(folder, &existing, &id)) return false;
  // Asked once per volume and run: a folder may be another volume's mount
  // point, or a link to one.
  auto& known = syncRunState().volumeTellsCaseApart;
  if (const auto it = known.find(id.device); it != known.end()) return !it->second;
  bool wholeDevice = false;
  const bool tellsApart = files_->tellsCaseApart(existing, !preview_, &wholeDevice);
  if (wholeDevice) known.emplace(id.device, tellsApart);
  return !tellsApart;
}

bool SyncCopy::keepsTimes(const std::string& folder) {
  std::string existing;
  SyncFileId id;
  if (!nearestExisting(folder, &existing, &id)) return true;
  auto& known = syncRunState().volumeKeepsTimes;
  if (const auto it = known.find(id.device); it != known.end()) return it->second;
  if (files_->keepsWriteTimes(existing, !preview_)) {
    known.emplace(id.device, true);
    return true;
  }
  noteTimesNotKept(existing, id.device);
  return false;
}

void SyncCopy::noteTimesNotKept(const std::string& folder, uint64_t device) {
  auto& known = syncRunState().volumeKeepsTimes;
  const auto it = known.find(device);
  if (it != known.end() && !it->second) return;
  known[device] = false;
  ++syncRunState().errors;
  log("ERR:Error encountered: <" + logName(folder) +
      "> its volume does not keep the write times given to files: files there are judged by size alone, and "
      "none counts as newer by its time\n");
}

bool SyncCopy::run() {
  // The pair's own folders bound its writes while it runs (set as its roots
  // are checked), and no longer.
  struct WriteRootsEnd {
    SyncFileSystem* files;
    ~WriteRootsEnd() { files->setWriteRoots({}); }
  } writeRootsEnd{files_};
  std::string why;
  if (rootProblem(&why)) {
    ++syncRunState().errors;
    log("ERR:SYNC DIRS: " + logName(dir1_) + " - " + logName(dir2_) + "\nERR:" + why +
        ", the pair is not synchronised\n");
    return false;
  }
  walk(dir1_, dir2_);
  return true;
}

SyncFileRecord* SyncCopy::findRule(const std::string& folder1, const std::string& folder2, bool forward) const {
  SyncFileRecord* found = nullptr;
  size_t foundLength = 0;
  for (ListNode* node = pairs_ ? pairs_->GetHead() : nullptr; node; node = node->GetNext()) {
    auto* pair = static_cast<SyncFileRecord*>(node);
    if (pair->isDeleted() || !pair->isSelected() || !pair->isAvailable()) continue;
    const std::string& own = forward ? pair->getSync1() : pair->getSync2();
    const std::string& other = forward ? pair->getSync2() : pair->getSync1();
    const std::string& ownFolder = forward ? folder1 : folder2;
    const std::string& otherFolder = forward ? folder2 : folder1;
    if (!folderIsWithin(ownFolder, own) || !folderIsWithin(otherFolder, other)) continue;
    if (!found || own.size() >= foundLength) {
      found = pair;
      foundLength = own.size();
    }
  }
  return found;
}

// ---------------------------------------------------------------- walk

void SyncCopy::walk(const std::string& folder1, const std::string& folder2, SyncFileRecord* governing) {
  SyncRunState& state = syncRunState();
  if (rootGone_) return;
  if (state.visited.count({folder1, folder2}) || state.visited.count({folder2, folder1})) return;
  state.visited.emplace(folder1, folder2);

  SyncFileRecord* pair = governing ? governing : findRule(folder1, folder2, true);
  if (!pair) return;
  const std::string folders = logName(folder1) + " - " + logName(folder2);
  log("DIR:SYNC DIRS: " + folders + "\n");
  if (!(folder1 == dir1_ && folder2 == dir2_) && foldersNest(folder1, folder2)) {
    // A link (or a bind mount) below the roots leads one side into the
    // other: a pass would delete there what the walk below still has to copy.
    ++state.errors;
    log("ERR:SYNC DIRS: " + folders +
        "\nERR:the two folders are the same or one lies inside the other, the folders are not synchronised\n");
    return;
  }

  // Options a direction can't have are dropped in the pair itself, so the
  // saved pairs file shows them off.
  const auto drop = [&](bool on, void (SyncFileRecord::*clear)(bool), const char* text) {
    if (!on) return;
    (pair->*clear)(false);
    ++state.errors;
    log("ERR:SYNC DIRS: " + folders + "\nERR:" + text + "\n");
  };
  if (pair->getDirection() == kSyncNewest) {
    drop(pair->isPermitDelete(), &SyncFileRecord::setPermitDelete,
         "<DELETE FROM DEST FILES NOT FOUND> incompatible with bi-directional sync, option ignored");
    drop(pair->isMoveFiles(), &SyncFileRecord::setMoveFiles,
         "<DELETE AFTER COPYING> incompatible with bi-directional sync, option ignored");
  }
  if (pair->isFreshen()) {
    drop(pair->isPermitDelete(), &SyncFileRecord::setPermitDelete,
         "<DELETE FROM DEST FILES NOT FOUND> incompatible with freshen option, delete option ignored");
    drop(pair->isMoveFiles(), &SyncFileRecord::setMoveFiles,
         "<DELETE AFTER COPYING> incompatible with freshen option, delete option ignored");
  }
  if (pair->isMoveFiles()) {
    // A moved file is in the destination only: the next run would delete it
    // there as a file without source, and it would be gone from both sides.
    drop(pair->isPermitDelete(), &SyncFileRecord::setPermitDelete,
         "<DELETE FROM DEST FILES NOT FOUND> incompatible with move option, delete option ignored");
  }

  const bool isRoot = folder1 == pair->getSync1() && folder2 == pair->getSync2();
  const std::string tag = isRoot ? "RUL" : "FND";
  log(tag + ":RULE: " + logName(pair->getSync1()) + " " + pair->getArrow() + " " + logName(pair->getSync2()) + " " +
      (pair->isAskUser() ? "<CONFIRM WITH USER> " : "") +
      (pair->isPermitDelete() ? "<DELETE FROM DEST FILES NOT FOUND> " : "") +
      (pair->isFreshen() ? "<FRESHEN> " : "") + (pair->isMoveFiles() ? "<DELETE AFTER COPYING> " : "") +
      (pair->isSubdirs() ? "<DO SUBDIRS> " : "") + "\n");
  if (!pair->getFileTypes().empty()) log(tag + ":File types: " + logName(pair->getFileTypes()) + "\n");

  PassOptions options;
  options.fileTypes = pair->getFileTypes();
  options.isNewest = pair->getDirection() == kSyncNewest;
  options.askUser = pair->isAskUser();
  options.permitDelete = pair->isPermitDelete();
  options.freshen = pair->isFreshen();
  options.moveFiles = pair->isMoveFiles();
  options.sourceIsRoot = isRoot;
  // The pair is not looked at again once messages go through: the list may
  // change meanwhile.
  const bool goesForward = pair->isForward();
  const bool goesBackward = pair->isBackward();
  const bool subdirs = pair->isSubdirs();

  for (const bool forward : {true, false}) {
    if (halted() || !(forward ? goesForward : goesBackward)) continue;
    const std::string& source = forward ? folder1 : folder2;
    const std::string& destination = forward ? folder2 : folder1;
    std::vector<SyncFolderEntry> entries;
    const int error = files_->listFolder(source, &entries);
    // A subfolder missing on this side leaves nothing to do in a pass that
    // deletes nothing (the backward pass of a "Newest" pair over a folder
    // that exists only on the other side).
    if (error == ENOENT && !isRoot && !(options.permitDelete && !options.isNewest)) continue;
    if (error != 0) {
      // Nothing is copied from, nor deleted opposite, a folder that can't
      // be listed.
      log("ERR:Error encountered: <" + logName(source) + "> " + reportFailure(source, error, options.askUser) +
          "\n");
      continue;
    }
    PassOptions passOptions = options;
    if (leadsOutOfPair(destination, forward ? 1 : 0)) {
      // Files there belong to a folder outside the pair (another user may
      // have put the link there), not to its destination: nothing is
      // written through it, nor deleted in it.
      ++syncRunState().errors;
      log("ERR:Error encountered: <" + logName(destination) +
          "> is a link that leads out of the pair, nothing copied into it nor deleted in it\n");
      continue;
    }
    if (passOptions.permitDelete && !passOptions.isNewest && anotherPairMovesInto(destination, pair)) {
      passOptions.permitDelete = false;
      ++syncRunState().errors;
      log("ERR:Error encountered: <" + logName(destination) +
          "> another pair moves files into it, nothing deleted in it\n");
    } else if (passOptions.permitDelete && !passOptions.isNewest &&
               anotherPairCopiesInto(destination, source, pair)) {
      // Each pair would delete what the other copied, and copy it back at
      // the next run.
      passOptions.permitDelete = false;
      ++syncRunState().errors;
      log("ERR:Error encountered: <" + logName(destination) +
          "> another pair copies files into it from another folder (the pairs overlap), nothing deleted in it\n");
    }
    if (syncPass(source, destination, passOptions, &entries))
      walkSubfolders(folder1, folder2, entries, forward, subdirs);
  }
}

void SyncCopy::walkSubfolders(const std::string& folder1, const std::string& folder2,
                              const std::vector<SyncFolderEntry>& entries, bool forward, bool subdirs) {
  if (!subdirs) return;
  const bool foldCase = foldsCase(folder1, folder2);
  const NameIndex names(entries, foldCase);
  // Where names match ignoring case, a subfolder is walked as the folder the
  // other side has under its own spelling: made anew beside it, it would be
  // a second folder (or, where that side folds case, walked twice and copied
  // back as a twin).
  std::vector<SyncFolderEntry> otherEntries;
  if (foldCase) files_->listFolder(forward ? folder2 : folder1, &otherEntries);  // unlisted: nothing to match
  const NameIndex otherNames(otherEntries, foldCase);
  for (const SyncFolderEntry& entry : entries) {
    letSyncMessagesThrough();
    if (halted()) return;
    if (entry.kind != SyncFolderEntry::Kind::Folder) continue;
    std::string otherName = entry.name;
    const SyncFolderEntry* match = otherNames.find(entry.name);
    if (match && match->name != entry.name && otherNames.countFolded(entry.name) > 1) {
      // Several folders there answer to the name: none is the one meant.
      ++syncRunState().errors;
      log("ERR:Error encountered: <" + logName(joinSyncPath(forward ? folder1 : folder2, entry.name)) +
          "> several folders opposite differ from it only in letter case, folder not copied\n");
      continue;
    }
    if (match && match->kind == SyncFolderEntry::Kind::Folder) otherName = match->name;
    const std::string sub1 = joinSyncPath(folder1, forward ? entry.name : otherName);
    const std::string sub2 = joinSyncPath(folder2, forward ? otherName : entry.name);
    if (names.hasCaseTwin(entry.name)) {
      // Both would be walked into one folder of the other side.
      ++syncRunState().errors;
      log("ERR:Error encountered: <" + logName(forward ? sub1 : sub2) +
          "> another name differs only in letter case, folder not copied\n");
      continue;
    }
    log((forward ? "DIR:SYNC DIRS: " : "DIR:DIR: ") + logName(sub1) + " - " + logName(sub2) + "\n");
    SyncFileRecord* pair = findRule(sub1, sub2, forward);
    if (pair && (forward ? pair->isForward() : pair->isBackward())) walk(sub1, sub2, pair);
  }
}

// ---------------------------------------------------------------- pass

bool SyncCopy::checkProgressCancel() {
  if (!isProgressCancelled(progress_)) return false;
  cancelled_ = true;
  log("***:***Cancelled by user***\n");
  return true;
}

// What one pass knows of its two folders, shared by its steps: their
// listings and names, and the destination entries it reached and will delete.
struct SyncCopy::PassFolders {
  PassFolders(const std::string& source, const std::string& destination,
              const std::vector<SyncFolderEntry>& sourceEntries, const std::vector<SyncFolderEntry>& destinationEntries,
              int listError, bool destinationFolds, bool foldCase)
      : source(source),
        destination(destination),
        sourceEntries(sourceEntries),
        destinationEntries(destinationEntries),
        listError(listError),
        destinationFolds(destinationFolds),
        sourceNames(sourceEntries, foldCase),
        destinationNames(destinationEntries, foldCase) {}

  // The destination's entry of this identity, by a map made when first needed.
  const SyncFolderEntry* listedAs(const SyncFileId& id) {
    if (destinationIds.empty())
      for (const SyncFolderEntry& entry : destinationEntries) destinationIds.emplace(entry.id, &entry);
    const auto it = destinationIds.find(id);
    return it == destinationIds.end() ? nullptr : it->second;
  }

  const std::string& source;
  const std::string& destination;
  const std::vector<SyncFolderEntry>& sourceEntries;
  const std::vector<SyncFolderEntry>& destinationEntries;
  // The error of the destination's listing: 0, or ENOENT when it is missing.
  const int listError;
  const bool destinationFolds;
  const NameIndex sourceNames;
  const NameIndex destinationNames;
  std::map<SyncFileId, const SyncFolderEntry*> destinationIds;
  // Destination entries that a source name led to only by asking the
  // destination's volume.
  std::set<const SyncFolderEntry*> reached;
  std::vector<PendingDelete> deletions;
};

bool SyncCopy::syncPass(const std::string& source, const std::string& destination, PassOptions options,
                        const std::vector<SyncFolderEntry>* sourceEntries) {
  std::vector<SyncFolderEntry> listed;
  if (!sourceEntries) {
    if (listPassFolder(source, options, &listed) != 0) return true;
    sourceEntries = &listed;
  }
  // The temporary files of a killed run's copies go first.
  if (!preview_) files_->removeLeftTemporaries(destination);
  std::vector<SyncFolderEntry> destinationEntries;
  const int listError = listPassFolder(destination, options, &destinationEntries, ENOENT);
  if (listError != 0 && listError != ENOENT) return true;
  if (refusesUnmountedMountPoint(source, *sourceEntries) ||
      refusesUnmountedMountPoint(destination, destinationEntries))
    return false;
  const bool destinationFolds = foldsCase(destination);
  const bool foldCase = destinationFolds || foldsCase(source);
  options.timesUnknown = !keepsTimes(source) || !keepsTimes(destination);
  PassFolders pass(source, destination, *sourceEntries, destinationEntries, listError, destinationFolds, foldCase);

  copySourceFiles(pass, options);
  if (!halted() && options.permitDelete && !options.isNewest && sourceCanJudgeDeletions(pass, options))
    queueDeletionsOfUnmatched(pass, options);
  if (!pass.deletions.empty() && !halted()) deleteFiles(pass.deletions, options.askUser);
  files_->forgetCopiedSources();
  return true;
}

int SyncCopy::listPassFolder(const std::string& folder, const PassOptions& options,
                             std::vector<SyncFolderEntry>* entries, int accepted) {
  const int error = files_->listFolder(folder, entries);
  if (error != 0 && error != accepted)
    log("ERR:Error encountered: <" + logName(folder) + "> " + reportFailure(folder, error, options.askUser) + "\n");
  return error;
}

bool SyncCopy::refusesUnmountedMountPoint(const std::string& folder, const std::vector<SyncFolderEntry>& entries) {
  // An empty folder may be the mount point of a volume that is not mounted:
  // its emptiness says nothing of that volume's files, and copies would land
  // beside it.
  std::string found;
  if (!entries.empty() || !files_->isUnmountedMountPoint(folder, &found)) return false;
  ++syncRunState().errors;
  log("ERR:Error encountered: <" + logName(folder) + "> is " + found + ", the folders are not synchronised\n");
  return true;
}

void SyncCopy::copySourceFiles(PassFolders& pass, PassOptions& options) {
  for (const SyncFolderEntry& entry : pass.sourceEntries) {
    letSyncMessagesThrough();
    if (refusesUncopiableEntry(pass.source, entry) || entry.kind != SyncFolderEntry::Kind::File) continue;
    if (checkProgressCancel()) break;
    if (progress_) progress_->setPos(-1);  // one step on
    if (!isSyncTypeTaken(options.fileTypes, entry.name)) continue;
    ++syncRunState().totalFiles;
    const SyncFolderEntry* target = nullptr;
    if (!findDestinationOf(pass, entry, &target)) continue;
    syncFile(pass.source, pass.destination, entry, target, options, &pass.deletions);
    if (halted()) break;
  }
}

bool SyncCopy::refusesUncopiableEntry(const std::string& source, const SyncFolderEntry& entry) {
  if (entry.kind == SyncFolderEntry::Kind::Unreadable) {
    // Neither copied nor walked: its file would be missing unsaid.
    ++syncRunState().errors;
    log("ERR:Error encountered: <" + logName(joinSyncPath(source, entry.name)) + "> cannot be examined (" +
        oneLine(systemErrorText(entry.error)) + "), not copied\n");
    return true;
  }
  if (entry.kind == SyncFolderEntry::Kind::Other) {
    // Links are not followed, and pipes, sockets and devices hold no file
    // to copy: said, so that no one takes the copy for whole.
    ++syncRunState().errors;
    log("ERR:Error encountered: <" + logName(joinSyncPath(source, entry.name)) +
        "> is a link or another special entry (no file nor folder), not copied\n");
    return true;
  }
  return false;
}

bool SyncCopy::findDestinationOf(PassFolders& pass, const SyncFolderEntry& entry, const SyncFolderEntry** target) {
  SyncRunState& state = syncRunState();
  if (pass.sourceNames.hasCaseTwin(entry.name)) {
    // Both would land on one file of the destination.
    ++state.errors;
    log("ERR:Error encountered: <" + logName(joinSyncPath(pass.source, entry.name)) +
        "> another file's name differs only in letter case, not copied\n");
    return false;
  }
  *target = pass.destinationNames.find(entry.name);
  if (*target && (*target)->name != entry.name && pass.destinationNames.countFolded(entry.name) > 1) {
    // Several destination files answer to the name, none exactly: the
    // one it was matched to is any of them.
    ++state.errors;
    log("ERR:Error encountered: <" + logName(joinSyncPath(pass.source, entry.name)) +
        "> several files opposite differ from it only in letter case, not copied\n");
    return false;
  }
  const std::string destinationPath = joinSyncPath(pass.destination, entry.name);
  if (*target && pass.destinationFolds && !equalIgnoringAsciiCase((*target)->name, entry.name)) {
    // Matched by letters beyond ASCII on a folding volume: the volume must
    // take the name for that entry too (it may fold fewer of them).
    SyncFileFacts facts;
    if (files_->probe(destinationPath, &facts, nullptr) == ENOENT) *target = nullptr;
  }
  if (!*target && pass.listError == 0) return probeUnlistedDestination(pass, entry, destinationPath, target);
  return true;
}

bool SyncCopy::probeUnlistedDestination(PassFolders& pass, const SyncFolderEntry& entry,
                                        const std::string& destinationPath, const SyncFolderEntry** target) {
  // The volume may match the name to an entry of another spelling, or a
  // file may have come since the listing; the file system tells.
  SyncFileFacts facts;
  SyncFileId id;
  const int error = files_->probe(destinationPath, &facts, &id);
  if (error != 0 && error != EISDIR && error != EINVAL) return true;
  if (const SyncFolderEntry* listed = pass.listedAs(id)) {
    *target = listed;
    pass.reached.insert(listed);
    return true;
  }
  // Which entry it is can't be told (a FUSE volume gives each spelling an
  // identity of its own): copied over, it might be another file of the
  // destination, or one this run wrote.
  SyncRunState& state = syncRunState();
  ++state.errors;
  log("ERR:Error encountered: <" + logName(destinationPath) +
      (state.written.count(id) ? std::string("> written by this run under another name (<") +
                                     logName(joinSyncPath(pass.source, entry.name)) + "> not copied)\n"
                               : std::string("> the name leads to a file the folder did not list by it, not "
                                             "copied\n")));
  return false;
}

bool SyncCopy::sourceCanJudgeDeletions(const PassFolders& pass, const PassOptions& options) {
  SyncRunState& state = syncRunState();
  bool sourceStillThere = false;
  if (options.sourceIsRoot && pass.sourceEntries.empty()) {
    ++state.errors;
    log("ERR:Error encountered: <" + logName(pass.source) +
        "> the folder is empty (a medium not mounted?), nothing deleted opposite it\n");
    return false;
  }
  if (files_->probeFolder(pass.source, &sourceStillThere, nullptr) != 0 || !sourceStillThere) {
    ++state.errors;
    log("ERR:Error encountered: <" + logName(pass.source) + "> the folder is gone, nothing deleted opposite it\n");
    return false;
  }
  return true;
}

void SyncCopy::queueDeletionsOfUnmatched(PassFolders& pass, PassOptions& options) {
  SyncRunState& state = syncRunState();
  for (const SyncFolderEntry& entry : pass.destinationEntries) {
    letSyncMessagesThrough();
    if (checkProgressCancel()) break;
    if (pass.sourceNames.find(entry.name) || pass.reached.count(&entry)) continue;
    if (entry.kind == SyncFolderEntry::Kind::Unreadable) {
      ++state.errors;
      log("ERR:Error encountered: <" + logName(joinSyncPath(pass.destination, entry.name)) +
          "> cannot be examined (" + oneLine(systemErrorText(entry.error)) + "), not deleted\n");
      continue;
    }
    if (entry.kind != SyncFolderEntry::Kind::File || !isSyncTypeTaken(options.fileTypes, entry.name)) continue;
    int answer = IDYES;
    if (state.applyToAll) {
      answer = state.rememberedAnswer;
      options.askUser = false;
    }
    const std::string path = joinSyncPath(pass.destination, entry.name);
    if (answer == IDYES) pass.deletions.push_back({path, false, entry.facts, entry.id, {}, {}});
    else log("SKI:NOT DELETED: <" + logName(path) + " - " + timeText(entry.facts) + ">\n");
  }
}

void SyncCopy::deleteFiles(const std::vector<PendingDelete>& deletions, bool askUser) {
  SyncRunState& state = syncRunState();
  for (const PendingDelete& item : deletions) {
    letSyncMessagesThrough();
    if (halted() || checkProgressCancel()) return;
    // Nothing is deleted once a root is gone, nor asked about: neither a
    // destination file (the folder may now be another one) nor a moved
    // source, whose copy can't be proven.
    if (!preview_ && !rootsStillThere(askUser)) return;
    int answer = IDYES;
    if (state.applyToAll) {
      answer = state.rememberedAnswer;
      askUser = false;
    }
    if (askUser) {
      if (!preview_) answer = ask(kTextDeleteFileTitle, item.path);
      if (answer == IDCANCEL) {
        cancelled_ = true;
        return;
      }
      log("DEL:ASK: delete <" + logName(item.path) + ">? " + yesNoText(answer) + " " +
          (state.applyToAll ? "Apply to All" : "") + "\n");
    }
    if (answer != IDYES) continue;
    if (!preview_) {
      if (!rootsStillThere(askUser)) return;  // gone while the box was open
      SyncFileFacts now;
      SyncFileId id;
      const bool unchanged = files_->probe(item.path, &now, &id) == 0 && now == item.facts;
      SyncFileFacts copyFacts;
      SyncFileId copyId;
      const char* why = nullptr;
      // The copy holds the moved source only while it is the same file with
      // the same facts (its change time catches a rewrite that kept the
      // write time), and nothing wrote to it since its copy began.
      if (item.movedSource && (!unchanged || id != item.id || files_->sourceChangedSinceCopied(item.path)))
        why = "changed since it was copied";
      else if (item.movedSource && (files_->probe(item.copyPath, &copyFacts, &copyId) != 0 ||
                                    copyId != item.copyId || copyFacts.size != item.facts.size))
        why = "its copy is no longer on the destination as it was made";
      else if (!item.movedSource && state.written.count(id)) why = "written by this run under another name";
      else if (!item.movedSource && !unchanged) why = "changed since its folder was listed";
      if (why) {
        ++state.errors;
        log("ERR:Error encountered<" + logName(item.path) + ">: " + why + ", not deleted\n");
        continue;
      }
      if (const int error = files_->removeFile(item.path); error == kSyncFolderIsLink) {
        ++state.errors;
        log("ERR:Error encountered<" + logName(item.path) + ">: " + kLinkOnTheWay + ", not deleted\n");
        continue;
      } else if (error != 0) {
        log("ERR:Error encountered<" + logName(item.path) + ">: " + reportFailure(item.path, error, askUser) + "\n");
        if (cancelled_) return;
        continue;
      }
    }
    ++state.filesDeleted;
    log("DEL:DELETE FILE: <" + logName(item.path) + ">\n");
  }
}

// ---------------------------------------------------------------- file

void SyncCopy::syncFile(const std::string& source, const std::string& destination, const SyncFolderEntry& file,
                        const SyncFolderEntry* target, PassOptions& options, std::vector<PendingDelete>* deletions) {
  letSyncMessagesThrough();
  SyncRunState& state = syncRunState();
  const std::string sourcePath = joinSyncPath(source, file.name);
  // On a volume that doesn't tell case apart the destination keeps the
  // name it has.
  const std::string destinationPath = joinSyncPath(destination, target ? target->name : file.name);
  if (target && target->kind != SyncFolderEntry::Kind::File) {
    const int code = target->kind == SyncFolderEntry::Kind::Unreadable ? target->error
                     : target->kind == SyncFolderEntry::Kind::Folder   ? EISDIR
                                                                        : EINVAL;
    log("ERR:Error encountered: <" + logName(destinationPath) + "> " +
        reportFailure(destinationPath, code, options.askUser) + "\n");
    if (cancelled_) log("***:CANCELLED BY USER\n");
    return;
  }
  if (target && state.written.count(target->id)) {
    // On a volume that matches names by rules of its own, a second source
    // name led to the file that this run already wrote for the first.
    ++state.errors;
    log("ERR:Error encountered: <" + logName(destinationPath) + "> written by this run under another name (<" +
        logName(sourcePath) + "> not copied)\n");
    return;
  }
  const bool destinationExists = target != nullptr;
  const SyncFileFacts& theirs = target ? target->facts : file.facts;
  // Where a volume keeps no times, the times say nothing: equal sizes are
  // the same file, and neither side is newer.
  const bool timesEqual =
      destinationExists && (options.timesUnknown || syncTimesEqual(file.facts.writeTime, theirs.writeTime));
  const bool same = timesEqual && file.facts.size == theirs.size;
  const bool sourceNewer = destinationExists && !timesEqual && file.facts.writeTime > theirs.writeTime;
  if (same || !(!destinationExists || sourceNewer || !options.isNewest)) {
    if (!options.isNewest)
      log("SKI:SKIPPED: <" + logName(file.name) + "> <" + timeText(file.facts) + " vs " + timeText(theirs) + ">\n");
    if (same && options.moveFiles) completeMove(sourcePath, destinationPath, file, *target, deletions);
    return;
  }

  std::string copyText = logName(sourcePath) + " - " + timeText(file.facts) + " -> " + logName(destinationPath);
  if (destinationExists) copyText += " - " + timeText(theirs);
  bool askUser = options.askUser;
  int answer = IDYES;
  if (state.applyToAll) {
    answer = state.rememberedAnswer;
    askUser = false;
  }
  if (options.freshen && !destinationExists) {
    answer = IDNO;
  } else if (askUser && destinationExists) {
    if (!preview_) answer = ask(kTextOverwriteFileTitle, copyText);
    log("COP:ASK: overwrite <" + copyText + ">? " + yesNoText(answer) + " " +
        (state.applyToAll ? "Apply to All" : "") + "\n");
  }

  if (answer == IDYES) {
    SyncFileId written;
    if (preview_ || copyWithFolder(sourcePath, destination, destinationPath, file.facts, target, askUser,
                                   options.moveFiles, &written)) {
      ++state.filesCopied;
      log("COP:COPY FILE: <" + copyText + ">\n");
      if (options.moveFiles) deletions->push_back({sourcePath, true, file.facts, file.id, destinationPath, written});
    }
  } else {
    log("SKI:NOT COPIED: <" + logName(sourcePath) + "> TO <" + logName(destinationPath) + ">, <" +
        timeText(file.facts) + " vs " + (destinationExists ? timeText(theirs) : std::string("NOT FOUND")) + ">\n");
  }
  if (cancelled_ || answer == IDCANCEL) {
    cancelled_ = true;
    log("***:CANCELLED BY USER\n");
  }
}

void SyncCopy::completeMove(const std::string& sourcePath, const std::string& destinationPath,
                            const SyncFolderEntry& file, const SyncFolderEntry& target,
                            std::vector<PendingDelete>* deletions) {
  // A move cut short (a stick pulled, a run killed) left the copy and kept
  // the source: the source goes now, as the move would have taken it, once
  // the copy proves to hold its bytes.
  if (!preview_) {
    bool same = false;
    const int error = files_->compareContent(sourcePath, destinationPath, [] { letSyncMessagesThrough(); }, &same);
    if (error != 0 || !same) {
      ++syncRunState().errors;
      log("ERR:Error encountered<" + logName(sourcePath) + ">: " +
          (error != 0 ? "cannot be compared with <" + logName(destinationPath) + "> (" +
                            oneLine(systemErrorText(error)) + ")"
                      : "<" + logName(destinationPath) + "> has its size and time but other content") +
          ", not moved\n");
      return;
    }
  }
  deletions->push_back({sourcePath, true, file.facts, file.id, destinationPath, target.id});
}

bool SyncCopy::copyWithFolder(const std::string& sourcePath, const std::string& destination,
                              const std::string& destinationPath, const SyncFileFacts& facts,
                              const SyncFolderEntry* target, bool askUser, bool readBack, SyncFileId* written) {
  const auto pump = [] { letSyncMessagesThrough(); };
  const SyncFileFacts* seen = target ? &target->facts : nullptr;
  // A root gone since the run began (a stick taken out leaves its empty
  // mount point) would take the copy onto another volume.
  if (!rootsStillThere(askUser)) return false;
  SyncCopyResult copied;
  int error = files_->copyFile(sourcePath, destinationPath, facts, seen, readBack, pump, &copied);
  if (error == ENOENT && rootsStillThere(askUser)) {
    bool isFolder = false;
    if (files_->probeFolder(destination, &isFolder, nullptr) == 0 && isFolder) {
      // The folder is there: the volume refused the name (exFAT drivers
      // answer so for characters they don't take).
      error = kSyncNameRefused;
    } else {
      const std::string& root = folderIsWithin(destination, dir2_) ? dir2_ : dir1_;
      const int made = files_->makeFolders(root, destination);
      // A root gone meanwhile refuses the folder: told once, as the pair's.
      if (made != 0 && !rootsStillThere(askUser)) return false;
      if (made == kSyncFolderIsLink) {
        ++syncRunState().errors;
        log("ERR:Error encountered: <" + logName(destination) + "> " + kLinkOnTheWay + "\n");
        return false;
      } else if (made != 0) {
        log("ERR:Error encountered: <" + logName(destination) + "> <" + reportFailure(destination, made, askUser) +
            ">\n");
        return false;
      }
      log("COP:MKDIR: <" + logName(destination) + ">\n");
      error = files_->copyFile(sourcePath, destinationPath, facts, seen, readBack, pump, &copied);
    }
  }
  // A medium gone is told once for the pair, not once per file. It may have
  // gone after the check above, as the copy began: the copy then landed in
  // what took the root's place (a stick's empty mount point, on the
  // computer's own disk) and is taken away again; the source is kept.
  if (!rootsStillThere(askUser)) {
    if (error == 0) discardCopyOffTheRoot(destination, destinationPath, copied.written);
    return false;
  }
  if (error == 0) {
    syncRunState().written.insert(copied.written);
    *written = copied.written;
    // (With readBack, the copy was read back from the destination and found
    // equal: only then may a moved source go.)
    if (!copied.timesKept) noteTimesNotKept(destination, copied.written.device);
    return true;
  }
  const char* why = nullptr;
  switch (error) {
    case kSyncCopyDiffers:
      why = "the copy read back from the destination differs from the source, removed (the source is kept)";
      break;
    case kSyncDestinationChanged:
      // The user's own change of the destination wins over the copy.
      why = "changed while the copy was made, not overwritten";
      break;
    case kSyncNameRefused:
      why = "its volume cannot hold this name (a character or the length), not copied";
      break;
    case kSyncFileTooLarge:
      why = "the file is larger than its volume can hold (FAT32 holds files up to 4 GB), not copied";
      break;
    case ENOSPC:
      why = "its volume is full (the file is larger than its free space), not copied";
      break;
    case kSyncFolderIsLink:
      why = kLinkOnTheWay;
      break;
    default:
      log("ERR:Error encountered: <" + logName(sourcePath) + "> <" + reportFailure(sourcePath, error, askUser) +
          ">\n");
      return false;
  }
  ++syncRunState().errors;
  log("ERR:Error encountered: <" + logName(destinationPath) + "> " + why + "\n");
  return false;
}

void SyncCopy::discardCopyOffTheRoot(const std::string& destination, const std::string& destinationPath,
                                     const SyncFileId& written) {
  const int side = folderIsWithin(destination, dir2_) ? 1 : 0;
  bool isFolder = false;
  SyncFileId rootNow;
  // Only when the destination's root is another folder now: a copy below
  // the root it was made for stays (the source's side may be what went).
  if (files_->probeFolder(side == 1 ? dir2_ : dir1_, &isFolder, &rootNow) != 0 || !isFolder ||
      rootNow == rootIds_[side])
    return;
  SyncFileFacts facts;
  SyncFileId id;
  if (files_->probe(destinationPath, &facts, &id) == 0 && id == written) files_->removeFile(destinationPath);
}

bool SyncCopy::rootsStillThere(bool askUser) {
  if (rootGone_) return false;
  for (int side = 0; side < 2; ++side) {
    const std::string& root = side == 0 ? dir1_ : dir2_;
    bool isFolder = false;
    SyncFileId id;
    if (files_->probeFolder(root, &isFolder, &id) == 0 && isFolder && id == rootIds_[side]) continue;
    rootGone_ = true;
    ++syncRunState().errors;
    log("ERR:Error encountered: <" + logName(root) +
        "> the folder can no longer be reached (its medium taken out?), the pair stops here\n");
    if (askUser && !preview_) {
      const std::string text = fillInTexts(LangString().Get(kTextSyncFolderGone), {logName(root)});
      showWarningDlg(kNoTextId, kTextSyncTitle, 3, boxSlot_, text.c_str(), nullptr, nullptr, nullptr);
    }
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- boxes

int SyncCopy::ask(int titleId, const std::string& text) {
  SyncRunState& state = syncRunState();
  bool applyToAll = false;
  const int answer = showWarningDlg(kNoTextId, titleId, 6, boxSlot_, text.c_str(), nullptr, nullptr, &applyToAll);
  if (applyToAll) {
    state.applyToAll = true;
    state.rememberedAnswer = answer;
  }
  return answer;
}

std::string SyncCopy::reportFailure(const std::string& context, int code, bool askUser) {
  ++syncRunState().errors;
  int answer = IDOK;
  std::string text;
  if (code == ESTALE) {
    text = LangString().Get(kTextSourceChangedWhileCopied);
    if (askUser)
      answer = showWarningDlg(kNoTextId, kNoTextId, 4, boxSlot_, text.c_str(), context.c_str(), "Error", nullptr);
  } else {
    reportError(__FILE__, __LINE__, context.c_str(), &text, nullptr, 0, code);
    if (askUser)
      answer = showWarningDlg(kNoTextId, kTextSyncTitle, 4, boxSlot_, text.c_str(), context.c_str(), nullptr, nullptr);
  }
  if (answer == IDCANCEL) cancelled_ = true;
  return oneLine(text);
}
