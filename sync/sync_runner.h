// SyncRunner: Sync Now and Sync preview of the sync maintenance dialog, as
// one runner the dialog calls: it writes the log ("syncLog.txt", or
// "syncPreview.txt" for a preview) in the private temp folder, counts the
// files for the progress bar, runs every selected, available pair, writes the
// summary, mails the log, stamps each pair that ran with the time and saves
// the pairs. A preview changes nothing but its own file.
//
// The runner works on the thread that calls it: the pairs dialog runs it on
// a worker, so that the window stays alive whatever a medium does; on the
// window's thread it lets window messages through as it goes. A second start
// while one runs is refused. The busy cursor, the progress window and the
// boxes come through the core's hooks, which hand a worker's to the window's
// thread; showing the log afterwards is the dialog's part.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "sync/sync_mail.h"

class CWarningDlg;
class SyncFileListStore;
class SyncFileSystem;
class SyncLog;

// Texts of the box when the log can't be created.
inline constexpr int kTextLogNotCreated = 604;
// The text of the box when the log could not be written in full.
inline constexpr int kTextLogNotWritten = 9294;

struct SyncRunRequest {
  bool preview = false;
  // The progress window's caption (the button's text).
  std::string caption;
  // Empty: the log or preview path of the settings.
  std::string logPath;
  // The dialog's current-child slot, where open boxes are published.
  CWarningDlg** boxSlot = nullptr;
  // Nothing: from the settings.
  std::optional<SyncMailSettings> mail;
  // Nothing: the setting ShowLogAfterSync.
  std::optional<bool> showLogAfterSync;
  // Where the run writes its log (made here when null): shared with the
  // thread that started a run on a worker, which ends the log of a run it
  // gives up (endGivenUpSyncLog).
  std::shared_ptr<SyncLog> log;
  // Set by another thread: the run stops as by its progress window's Cancel.
  const std::atomic<bool>* cancel = nullptr;
};

struct SyncRunResult {
  enum class Status {
    Done,           // ran (maybe cancelled)
    Refused,        // another run is going on
    LogNotCreated,  // told in a box; nothing else happened
  };
  Status status = Status::Done;
  bool cancelled = false;
  // The log lacks lines that could not be written (told in a box).
  bool logIncomplete = false;
  // The report window should show `logPath` now.
  bool showLog = false;
  std::string logPath;
};

class SyncRunner {
 public:
  SyncRunner(SyncFileListStore* pairs, SyncFileSystem* files) : pairs_(pairs), files_(files) {}

  SyncRunResult run(const SyncRunRequest& request);

  // Whether a run or preview is going on (in any runner).
  static bool isRunning();

 private:
  SyncFileListStore* pairs_;
  SyncFileSystem* files_;
};

// Ends the log of a run given up while its worker waits on a medium that
// does not answer (from the thread that gave it up): an error line, the
// summary of what was done until then, the end line; the run, should the
// medium answer again, writes nothing more to it. False when a line could not
// be written.
bool endGivenUpSyncLog(SyncLog& log, bool preview);

// The number of entries of a folder, a subfolder counting with its whole
// tree when `subdirs`, else as one; for the size of the progress bar.
int countSyncFiles(SyncFileSystem& files, const std::string& folder, bool subdirs);
