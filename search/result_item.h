// ResultItem: one row of a search's results, a file or folder that an index
// returned, with what the results grid shows of it, the record of its
// snippet, and the way back to the file even when it lies on a removable
// medium that has since moved or gone.
//
// Paths from an external index are relative to the medium's mount point
// ("/docs/a.txt"); the item then lies on a medium and finds the medium's
// current mount point by the volume identity of the index.
//
// Threads: the item is written whole before it enters the results list and
// read-only afterwards, except the snippet record (see WordContext), the
// flags and the classification, which are atomic, and the cached medium
// root and medium path, which are swapped under the item's own lock;
// readers get copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "search/word_context.h"
#include "wlib/sortedlist.h"

class CWarningDlg;
class DriveList;
class QueryWordList;

// Whether the media preview can play the file: its extension, lower-cased,
// is one of mp3, avi, mov, mpg and wav.
bool isDirectShowCompatible(const char* path, bool unused = false);

class ResultItem : public ListNode {
 public:
  ResultItem() = default;
  ResultItem(const ResultItem&) = delete;
  ResultItem& operator=(const ResultItem&) = delete;
  ~ResultItem() override = default;

  // Fills the item and classifies it. `name` is the file's name as the row
  // shows it; `onMedium`: the path is relative to the mount point of a
  // removable medium (a hit of an external index).
  void set(const std::string& path, const std::string& fullPath, const std::string& name,
           const std::string& folder, uint64_t lastWriteTime, double size, bool isFolder, const std::string& volumeId,
           const std::string& description, const std::string& label, QueryWordList* highlightList, bool onMedium);

  bool isOnMedium() const { return onMedium_; }
  // The cached mount point of the item's medium, without a trailing '/'.
  std::optional<std::string> mediaRoot() const;
  // The path resolved on its medium, when the medium was found.
  std::optional<std::string> mediumPath() const;
  // The usable path of the item (of its folder with `folderForm`); none when
  // its medium cannot be found. With `ask`, the user is asked to insert the
  // medium first.
  std::optional<std::string> fullPath(bool folderForm, bool ask);
  // In the CD viewer: `tail` (a stored path of the item) under the viewed
  // index's folder, none when it leads out of it. A path that leads out
  // while the folder is there marks the item as no file of the disc.
  std::optional<std::string> pathOnViewedDisc(const std::string& tail);
  // Whether the item's path was last found to lead out of the viewed disc
  // (its medium is there; the file is not on it).
  bool leadsOutOfDisc() const { return outOfDisc_; }
  // What a worker found for a twin of the item.
  void setLeadsOutOfDisc(bool outOfDisc) { outOfDisc_ = outOfDisc; }
  // The question that asks the user to insert the item's medium (main
  // thread); fullPathOnInsertedMedium then looks for the medium by its
  // serial among the mounted volumes.
  void askForMedium() const;
  std::optional<std::string> fullPathOnInsertedMedium(bool folderForm);
  // The mount point of the item's medium, where it was last found.
  void setMediaRoot(const std::string& root);
  // Medium path, location kind and bitmap, removable flag, icon index.
  void classify();
  // Takes what classify found on `twin`, a copy of this item's facts
  // classified away from the row (off the row: a medium may never answer).
  void takeClassesOf(const ResultItem& twin);

  const std::string& path() const { return path_; }
  // The name as the row shows it, then the details: its date and time and,
  // for a file, its size, written as the interface language writes them now
  // ("a.txt <12/14/2026 10:05:00> <99,999 bytes>" in English), so that rows
  // shown before a change of language follow it.
  std::string displayName() const { return name_ + detailsText(); }
  const std::string& name() const { return name_; }
  std::string detailsText() const;
  const std::string& folder() const { return folder_; }
  const std::string& fullPathText() const { return fullPath_; }
  uint64_t lastWriteTime() const { return lastWriteTime_; }  // FILETIME in local time
  double size() const { return size_; }
  bool isFolder() const { return isFolder_; }
  const std::string& description() const { return description_; }
  const std::string& label() const { return label_; }
  const std::string& volumeId() const { return volumeId_; }
  QueryWordList* highlightList() const { return highlightList_; }
  int iconIndex() const { return classes_.load(std::memory_order_relaxed).iconIndex; }
  int locationKind() const { return classes_.load(std::memory_order_relaxed).locationKind; }
  bool isRemovableLocation() const;
  int locationBitmap() const { return classes_.load(std::memory_order_relaxed).locationBitmap; }

  WordContext context;
  std::atomic<bool> contextRequested{false};
  int32_t row = 0;
  std::atomic<bool> playable{false};
  std::atomic<bool> playing{false};
  // A snippet that arrives while the row plays leaves its playing flag: only
  // the media preview ends a play.
  void setMediaFlags(bool canPlay) {
    playable = canPlay;
    if (!canPlay) playing = false;
  }

  // Where the insert-medium question publishes its open box (the main
  // window's open-child record).
  static void setQuestionBoxRecord(CWarningDlg** record);

 private:
  std::string path_;
  std::string name_;
  std::string folder_;
  std::string fullPath_;
  uint64_t lastWriteTime_ = 0;
  double size_ = 0;
  bool isFolder_ = false;
  bool onMedium_ = false;
  std::atomic<bool> outOfDisc_{false};  // set by the threads that look for the path
  std::string description_;
  std::string label_;
  std::string volumeId_;
  QueryWordList* highlightList_ = nullptr;
  // What classify found, written by the context thread while the grid
  // draws the row: one word, swapped whole.
  struct alignas(8) Classes {  // aligned as its size: clang then swaps it without a library call
    int32_t iconIndex = -1;
    int16_t locationKind = 0;
    int16_t locationBitmap = 0;
  };
  static_assert(std::atomic<Classes>::is_always_lock_free);
  std::atomic<Classes> classes_{Classes{}};

  // `root` + `tail`, kept on the medium; remembers the medium's root.
  std::optional<std::string> pathOnMedium(std::string root, const std::string& tail);

  mutable std::mutex mediumMutex_;
  std::optional<std::string> mediumRoot_;
  std::optional<std::string> mediumPath_;
};

// The details of a row in the forms of the language `code`: " <date time>"
// of the local FILETIME `localFileTime` and, unless a folder, " <size unit>".
std::string resultDetailsText(uint64_t localFileTime, double size, bool isFolder, std::string_view code);

// The order of the results: newer last-write time first, then the full
// paths ignoring case (ASCII).
int compareResults(const ListNode* a, const ListNode* b);

// The mount point (without a trailing '/') of the drive of `list` that holds
// the medium of `volumeId`: first a drive whose identity equals it, then one
// whose identity names the same medium (isSameVolume: the same serial, with
// no creation time on one side). With a relative path, only a
// drive on which root + path exists. None when nothing matches.
std::optional<std::string> findMountedSourceRoot(const DriveList& list, const std::string& volumeId,
                                                 const char* relativePath);

// The mount point of a mounted volume whose mask is in `typeMask` (0: all)
// and whose serial, as 8 hexadecimal digits, equals the first 8 characters
// of `volumeId`, ignoring case; none when there is none.
std::optional<std::string> findDriveBySerial(int typeMask, const std::string& volumeId);

// Whether the volume mounted at `root` still bears the serial `volumeId`
// begins with: another medium mounted at the same point since (two cards
// of one camera bear one label) is not the medium. True for an identity
// without a serial.
bool holdsMedium(const std::string& root, const std::string& volumeId);
