// The removable and CD-ROM drives of the machine: their roots (mount points
// ending in '/'), volume texts and media flags; the drive counting of the
// external-source wizard, the tray eject of a CD-ROM drive and the advance
// of the external-source sequence number.
//
// A DriveList is shared between threads (the main thread, the search and
// context threads): a refresh builds a new set of records and swaps it in
// whole, and readers work on the set they took, so a refresh never pulls a
// record from under a reader.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The drive type mask of a root: one of the masks of platform/volumes.h
// (4 removable, 8 fixed, 16 remote, 32 CD-ROM, 64 RAM disk, 1 unknown),
// 2 when the root is no mount point.
int getDriveTypeMask(const char* root);

// Masks of the drive functions: a drive is taken when its mask is in
// `typeMask`; 0 takes every drive.
inline constexpr int kRemovableOrCdRom = 36;

struct DriveInfo {
  std::string root;  // the mount point, ending in '/'
  std::string text;  // volume description or volume identity, by the list's use
  bool mediaPresent = false;
  int typeMask = 1;
};

class DriveList {
 public:
  using Drives = std::vector<DriveInfo>;

  DriveList() = default;
  DriveList(const DriveList&) = delete;
  DriveList& operator=(const DriveList&) = delete;
  virtual ~DriveList() = default;

  // Takes every removable and CD-ROM drive, in root order, each root once:
  // with its volume description when `describe` is set, else its volume
  // identity (empty when it can't be read).
  void refresh(bool describe);
  // Empties the list.
  void RemoveAll();
  // The records as they are now; they stay valid for the caller whatever
  // happens to the list afterwards.
  std::shared_ptr<const Drives> drives() const;
  // The media flag of the drive whose root is exactly `root`; false for a
  // null root or one not in the list.
  bool isMediaPresent(const char* root) const;
  // Changes the media flag (and, when given, the text) of the drive with
  // that root; false when it is not in the list.
  bool setMediaPresent(const std::string& root, bool present, const std::string* text = nullptr);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Drives> drives_ = std::make_shared<Drives>();
};

// The drive list whose records carry volume identities: the result items,
// the context thread and the main window find external media through it.
extern DriveList theDriveList;

// The roots of the mounted volumes whose mask is in `typeMask`, in the order
// the system lists them, each once.
std::vector<std::string> listDriveRoots(int typeMask);
int countDrives(int typeMask);
// The n-th of those roots, counted from 1; "" when there is none.
std::string getDriveRoot(int typeMask, int n);
// The drive combo's items (root, volume description) and the index of the
// first with a medium (-1 when none): the engine half of filling the combo.
std::vector<std::pair<std::string, std::string>> listDriveChoices(int typeMask, int* firstWithMedium);

// Opens or closes the tray of the CD-ROM drive mounted at `root`: with a
// medium it ejects; without, it closes the tray and opens it again unless
// the drive then reports a disc. False when the drive can't be reached or
// refused (a medium in use cannot be ejected).
bool ejectMedia(bool mediaPresent, const char* root);

// The sequence number after `text`: its decimal digits, taken as one
// number, plus one, written back into the digit positions with the same
// number of digits or one more when the number grows ("09" gives "10",
// "99" gives "100", "CD-07a" gives "CD-08a"); a text without digits gets a
// "0" appended; an empty text counts as "0".
std::string nextSequenceNumber(const std::string& text);
// Advances the NextSeqNum setting by one.
void advanceNextSeqNum();
