// Live updates of the local index from queued changes (updateHTable).

#include "index/live/index_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/thread_control.h"
#include "core/warning_box.h"
#include "core/work_queue.h"
#include "index/build/index_builder.h"
#include "index/build/unread_files.h"
#include "index/live/changed_file.h"
#include "index/live/index_update_state.h"
#include "index/live/indexed_entry.h"
#include "index/live/local_index.h"
#include "index/live/moved_folder_files.h"
#include "index/store/file_line.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "index/store/index_growth.h"
#include "index/store/index_trace.h"
#include "index/store/index_trace_file.h"
#include "index/text/file_words.h"
#include "index/text/text_file.h"
#include "index/text/text_line_source.h"
#include "platform/files.h"
#include "platform/medium_probe.h"
#include "wlib/langstring.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kDelayPoll{500};
constexpr std::chrono::milliseconds kQueueWait{50};

bool threadStopped(const ThreadControl* control) { return control && control->isStopRequested(); }

// The index file whose last compaction estimate found no room to give back,
// while nothing has changed its entries since. The estimate reads the word
// heads (20 bytes a word), and an update pass follows each search and each
// refresh, most of them with nothing to apply: those ask it once. A file
// put in its place (a build, a compaction) or grown is another file.
struct LeanIndexFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
};
std::mutex leanIndexMutex;
LeanIndexFile leanIndex;

std::optional<LeanIndexFile> identifyIndexFile(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return LeanIndexFile{path, status.st_dev, status.st_ino, status.st_size};
}

bool isKnownLean(const std::string& path) {
  const std::optional<LeanIndexFile> file = identifyIndexFile(path);
  const std::lock_guard lock(leanIndexMutex);
  return file && file->path == leanIndex.path && file->device == leanIndex.device &&
         file->inode == leanIndex.inode && file->size == leanIndex.size;
}

void noteLean(const std::string& path) {
  const std::optional<LeanIndexFile> file = identifyIndexFile(path);
  const std::lock_guard lock(leanIndexMutex);
  leanIndex = file.value_or(LeanIndexFile{});
}

// The user must have been idle this long before a record is applied.
uint64_t requiredIdleMs() {
  const int32_t ms = theApp.settings.getIndexBuildIdleTime();
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

// "The index has no room for the changes of %s and cannot be enlarged. The
// change stays queued and is applied once the index can grow."
constexpr uint32_t kTextIndexCannotGrow = 1067;

// "The disk that holds the index (%s) is full: at least %s more free space
// is needed to apply the changes of %s. They stay queued and are applied as
// soon as there is room."
constexpr uint32_t kTextIndexDiskFull = 1068;

// Why an enlargement failed when memory could not hold a grown table.
constexpr const char* kNoMemoryToGrow = "there is not enough memory to enlarge the index";

// The user is told once that the index cannot grow, not at every run that
// tries again: until a change is applied again.
std::atomic<bool> toldCannotGrow{false};

// A change the index found no room for is tried again after a pause that
// doubles at each failure, or sooner once the disk has the room it lacked:
// a try writes an enlarged copy of the index, and tries one after another
// would keep the disk full for every other program.
std::atomic<std::chrono::milliseconds::rep> firstRoomPauseMs{30 * 1000};
constexpr std::chrono::seconds kLongestRoomPause{30 * 60};

struct RoomWait {
  bool waiting = false;
  std::string indexPath;       // the index that waits
  uint64_t need = 0;           // the free bytes an enlargement needs at least
  uint64_t freeAtFailure = 0;  // the free bytes after the last failure
  Clock::time_point nextTry;
  std::chrono::milliseconds pause{0};
};
std::mutex roomMutex;
RoomWait roomWait;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The bytes an ordinary user may still write beside `path`.
uint64_t freeBytesBeside(const std::string& path) {
  struct statvfs status;
  if (::statvfs(folderOf(path).c_str(), &status) != 0) return UINT64_MAX;
  return static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
}

// The least an enlargement of the index needs: the local index grows where
// it lies, by its growth and the journal of what that overwrites
// (IndexDatabase::enlargementDiskNeed). When the tables tell nothing short
// any more, the growth of that index compacted is the figure.
uint64_t enlargementNeed(IndexDatabase& index) {
  if (const uint64_t need = index.enlargementDiskNeed()) return need;
  return index.estimateCompactedSize().firstGrowth;
}

// A compaction writes the compacted index beside the old one, table by
// table, and then puts it in the old one's place: on a disk without room
// for the compacted index (and a little to spare for other programs) it
// waits for a later update, and the index stays as it is meanwhile, whole
// and searchable. A work file left there (a compaction or enlargement
// stopped before it finished) is written over from its start: its blocks
// count as free.
bool roomToCompact(const GrowingIndexFile& file, const IndexDatabase::SizeEstimate& estimate) {
  const uint64_t size = estimate.compactedSize;
  uint64_t room = freeBytesBeside(file.path);
  struct stat left {};
  if (room != UINT64_MAX && ::stat(file.workPath.c_str(), &left) == 0 && S_ISREG(left.st_mode))
    room += static_cast<uint64_t>(left.st_blocks) * 512;
  return room >= size + size / 8 + (1 << 20);
}

// Whether an enlargement may be tried now. A disk short of the room the
// last try asked for is never tried (each try would fill it up for a
// moment); one that has it now is tried at once. A try that failed with the
// room there (memory, a file size limit) is tried again after its pause.
bool mayTryForRoom(const std::string& indexPath) {
  const std::lock_guard lock(roomMutex);
  if (!roomWait.waiting || roomWait.indexPath != indexPath) return true;
  if (roomWait.need > 0) {
    if (freeBytesBeside(indexPath) < roomWait.need) return false;
    if (roomWait.freeAtFailure < roomWait.need) return true;
  }
  return Clock::now() >= roomWait.nextTry;
}

void noteNoRoom(const std::string& indexPath, uint64_t need) {
  const std::lock_guard lock(roomMutex);
  const bool again = roomWait.waiting && roomWait.indexPath == indexPath;
  const std::chrono::milliseconds first{firstRoomPauseMs.load()};
  roomWait.pause = again ? std::min(roomWait.pause * 2, std::chrono::milliseconds(kLongestRoomPause)) : first;
  roomWait.waiting = true;
  roomWait.indexPath = indexPath;
  roomWait.need = need;
  roomWait.freeAtFailure = freeBytesBeside(indexPath);
  roomWait.nextTry = Clock::now() + roomWait.pause;
}

}  // namespace

void setFirstRoomPause(std::chrono::milliseconds pause) { firstRoomPauseMs = pause.count(); }

namespace {

void noteRoomFound() {
  const std::lock_guard lock(roomMutex);
  roomWait = RoomWait();
}

std::string megabytes(uint64_t bytes) {
  char text[40];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// Replaces each "%s" of `text` in turn with the next of `values`.
std::string withValues(std::string text, const std::vector<std::string>& values) {
  size_t from = 0;
  for (const std::string& value : values) {
    const size_t place = text.find("%s", from);
    if (place == std::string::npos) break;
    text.replace(place, 2, value);
    from = place + value.size();
  }
  return text;
}

// "The folder %s, which holds the index, cannot be written (%s). The changes
// wait and are applied once it can be written again."
constexpr uint32_t kTextIndexFolderNotWritable = 1069;

// "The index file %s cannot be written (%s). Searches use it as it is; the
// changes wait and are applied once it can be written again."
constexpr uint32_t kTextIndexFileNotWritable = 1071;

// The user is told once that the folder, or the file, of the index cannot be
// written: until a look finds it writable again.
std::atomic<bool> toldFolderNotWritable{false};
std::atomic<bool> toldFileNotWritable{false};


// Whether the folder of the index can take the files an update writes there
// (its journal, an enlarged copy); a run that could not would give an error
// of its own at every table it writes back. Tells the user once why not.
bool indexFolderWritable(const std::string& indexPath) {
  const std::string folder = folderOf(indexPath);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    toldFolderNotWritable = false;
    return true;
  }
  const int error = errno;
  traceIndex("the folder of the index cannot be written: " + folder + ": " + platform::errnoText(error));
  if (!toldFolderNotWritable.exchange(true)) tellIndexFileRefused(kTextIndexFolderNotWritable, folder, error);
  return false;
}

// Whether an index opened for reading only (its file could not be written
// when it was opened) can be written now; it is then opened for writing in
// its place. Tells the user once why not.
bool indexFileWritable(IndexDatabase& index) {
  if (!index.isReadOnly()) return true;
  const int error = localIndexWriteRefusal(index.path());
  if (error != 0) {
    traceIndex("the index file cannot be written: " + index.path() + ": " + platform::errnoText(error));
    if (!toldFileNotWritable.exchange(true)) tellIndexFileRefused(kTextIndexFileNotWritable, index.path(), error);
    return false;
  }
  toldFileNotWritable = false;
  auto lock = index.writeLock();
  if (!index.isReadOnly()) return true;
  if (index.reopen(false)) {
    traceIndex("the index file can be written again: " + index.path());
    return true;
  }
  // It could be read a moment ago: whatever failed now is told as damage
  // is, by the update's own errors.
  traceIndex("the index file cannot be opened for writing again: " + index.lastError());
  return false;
}

}  // namespace

void tellIndexFileRefused(uint32_t textId, const std::string& path, int error) {
  WarningRequest request;
  request.kind = 3;
  request.firstLine = withValues(LangString().Get(textId), {path, platform::errnoText(error)});
  request.title = getProductName();
  request.waitForAnswer = false;
  showWarningBox(request, nullptr);
}

bool localIndexWritable(IndexDatabase& index) {
  // A folder that cannot be written (a file system mounted read-only) is
  // told alone: its file cannot be written either.
  return indexFolderWritable(index.path()) && indexFileWritable(index);
}

namespace {

// Tells the user that a change waits for room, without waiting for the box:
// the main thread may be waiting for this thread (a pause for "Build
// index", the end of the program). A disk without the room is named, with
// the room it lacks.
void tellCannotGrow(const std::string& path, const std::vector<std::string>& reasons, const std::string& indexPath,
                    uint64_t need) {
  if (toldCannotGrow.exchange(true)) return;
  const uint64_t free = freeBytesBeside(indexPath);
  const std::string text =
      free < need ? withValues(LangString().Get(kTextIndexDiskFull), {folderOf(indexPath), megabytes(need - free), path})
                  : withValues(LangString().Get(kTextIndexCannotGrow), {path});
  std::string why;
  for (const std::string& reason : reasons) why += (why.empty() ? "" : "\n") + reason;
  WarningRequest request;
  request.kind = 3;
  request.firstLine = text;
  if (!why.empty()) request.secondLine = why;
  request.title = getProductName();
  request.waitForAnswer = false;
  showWarningBox(request, nullptr);
}

// The words of one file, read into memory as the walk of a build writes
// them into its word file, for IndexDatabase::addFile to take.
class FileWordsInMemory {
 public:
  FileWordsInMemory() = default;
  FileWordsInMemory(const FileWordsInMemory&) = delete;
  FileWordsInMemory& operator=(const FileWordsInMemory&) = delete;
  ~FileWordsInMemory() {
    if (reader_) std::fclose(reader_);
    std::free(text_);
  }

  // Reads the file's text; false when `interrupted` ended the reading.
  bool read(const std::string& path, const TextSourceOpener& open, std::function<bool()> interrupted) {
    FILE* writer = ::open_memstream(&text_, &size_);
    if (!writer) return true;  // no words: the file is entered by its name
    const bool cancelled = extractFileWords(path, writer, false, askInterrupted, &interrupted, open);
    std::fclose(writer);
    if (cancelled) return false;
    if (size_ > 0) reader_ = ::fmemopen(text_, size_, "r");
    return true;
  }
  // The word file, at the file's first line; null when nothing was read.
  FILE* file() const { return reader_; }

 private:
  static bool askInterrupted(void* data, const char* /*path*/) {
    return (*static_cast<std::function<bool()>*>(data))();
  }
  char* text_ = nullptr;
  size_t size_ = 0;
  FILE* reader_ = nullptr;
};

// A word file without words: a file entered with it is found by its name
// only.
class NoText {
 public:
  NoText() : file_(::fmemopen(const_cast<char*>(kEnd), sizeof kEnd - 1, "r")) {}
  NoText(const NoText&) = delete;
  NoText& operator=(const NoText&) = delete;
  ~NoText() {
    if (file_) std::fclose(file_);
  }
  FILE* file() const { return file_; }

 private:
  static constexpr char kEnd[] = "<>\n";
  FILE* file_;
};

// What became of one record.
enum class RecordResult {
  Applied,      // the file is in the index as it is now, or left it; the record is done
  Interrupted,  // a pause or stop came while the file was read; the record stays
  NoRoom,       // the index could not grow for it; the record stays
  MediumSilent, // its medium (a share, a stick) does not answer; the record stays
  IndexLost,    // the index closed while it grew
  IndexDamaged,
};

// Whether the run may apply its next record now.
enum class Readiness { Ready, Paused, Stopped };

// One run of updateHTable over the queue, record by record, as long as the
// user stays idle and nobody asks it to end.
class UpdateRun {
 public:
  UpdateRun(IndexBuilder& builder, WorkQueue* queue, IndexDatabase* index, const ThreadControl* control)
      : builder_(builder), queue_(queue), index_(index), control_(control) {}

  // True when the run was cancelled.
  bool run() {
    setIndexUpdateRunning(true);
    // Held for the whole run: producers queue into the overflow meanwhile,
    // and no newer change is ever merged into a record while it is applied.
    WorkQueue::Hold hold(*queue_, kQueueWait, [this] { return givesUpWaitingForQueue(); });
    if (!hold) {
      setIndexUpdateRunning(false);
      return cancelled_;
    }
    if (trace_) trace_.write("open - Count(" + std::to_string(queue_->GetCount()) + ")");
    if (queue_->GetCount() > 0) forgetIndexCompactionEstimate();
    growing_ = growingIndexFile(index_->path());
    {
      auto lock = index_->writeLock();
      index_->getWordCallback(&growing_.wordMatch, &growing_.matchData);
    }
    applyRecords(hold);
    // Also after a stop or a pause: their records have left the queue.
    if (!foldersLeft_.empty() && !index_->isDamaged()) removeFilesGoneFromFolders(*index_, foldersLeft_);
    flushAndCompact();
    if (trace_)
      trace_.write("end - unprocessed(" + std::to_string(queue_->GetCount()) + "), cancelled(" +
                   (cancelled_ ? "true" : "false") + ")\n");
    hold.release();
    setIndexUpdateRunning(false);
    if (named_) setStatusLine("", 3);
    return cancelled_;
  }

 private:
  // A stop asked of the update: through the counter (which the update then
  // acknowledges) or of the calling thread.
  bool stopAsked(int32_t delay) const {
    if (delay < -1) {
      acknowledgeIndexStop(delay);
      return true;
    }
    return threadStopped(control_);
  }

  // A pause of the calling thread, or the queue asked back by its owner,
  // ends the run before its next step and leaves the record queued: the
  // one who asks may be the main thread, which alone releases its hold.
  bool interrupted() const { return (control_ && control_->isInterrupted()) || queue_->isReleaseAsked(); }

  // While a file's text is read, a stop through the counter ends the
  // reading too: the stop of all work waits for the update to end.
  bool readingInterrupted() const { return interrupted() || isIndexStopAsked(); }

  // Waits between two looks at the delay; a pause or stop of the calling
  // thread ends the wait at once.
  void nap(std::chrono::milliseconds time) const {
    if (control_) control_->napBetweenSteps(time);
    else std::this_thread::sleep_for(time);
  }

  // Asked while the run waits for the queue to be free.
  bool givesUpWaitingForQueue() {
    if (stopAsked(getUpdateIndexDelay())) {
      cancelled_ = true;
      return true;
    }
    return control_ && control_->isInterrupted();
  }

  void applyRecords(WorkQueue::Hold& hold) {
    ListNode* node = queue_->GetHead();
    while (node) {
      auto* record = static_cast<ChangedFile*>(node);
      trace_.stamped("");
      // Line 3 names the file being applied while the run lasts.
      setStatusLine(record->path.c_str(), 3);
      named_ = true;
      const Clock::time_point start = Clock::now();
      if (trace_) trace_.write("================\n" + record->path + "\n================\n");

      if (const Readiness readiness = readyForRecord(); readiness != Readiness::Ready) {
        cancelled_ = readiness == Readiness::Stopped;
        break;
      }
      // A change that waits for room is neither read nor written until the
      // index may grow for it ("Update the index now" tries at once); the
      // others go on meanwhile.
      if (record->waitsForRoom && !mayGrow()) {
        if (trace_) trace_.write("waiting for room\n");
        roomShort_ = true;
        node = node->GetNext();
        continue;
      }
      std::string errorText;
      const RecordResult result = applyRecord(*record, &errorText);
      if (result == RecordResult::Interrupted) {
        cancelled_ = stopAsked(getUpdateIndexDelay());
        break;
      }
      // The files a moved folder took along leave their old place with it,
      // and so do those of a folder that something else replaced at once:
      // all such folders of the run at its end, in one look through the
      // index's files. A folder only deleted is left to its files' own
      // changes, which the watcher tells.
      if (result == RecordResult::Applied && record->folderMoved && record->action != kFileActionRemoved) {
        std::string realPath = record->path;
        replaceDeviceDrive(realPath, true);
        foldersLeft_.emplace(record->path, sourceRootOf(realPath));
      }
      traceRecordEnd(start, errorText);
      if (result == RecordResult::NoRoom) {
        record->waitsForRoom = true;
        roomShort_ = true;
        node = node->GetNext();
        continue;
      }
      if (result == RecordResult::MediumSilent) {
        // Left queued for a later run; the changes after it, on other
        // media, are applied meanwhile (further ones on the silent medium
        // give up at once).
        node = node->GetNext();
        continue;
      }
      if (result != RecordResult::Applied) {
        cancelled_ = true;
        break;
      }
      node = hold.remove(record);
    }
  }

  // Whether the next record may be applied now: the user idle, no stop or
  // pause asked, the index's folder writable, no wait for room, and the
  // delay the main window may ask for waited out.
  Readiness readyForRecord() {
    if (isForceIndexUpdate()) std::this_thread::yield();
    else if (getUserIdleTime() < requiredIdleMs()) return Readiness::Paused;  // the user is active: the rest waits

    if (stopAsked(getUpdateIndexDelay())) return Readiness::Stopped;
    if (interrupted()) return Readiness::Paused;
    // Tried again by the next run; nothing of the index is touched.
    if (!localIndexWritable(*index_)) return Readiness::Stopped;
    if (getUpdateIndexDelay() > 0) return waitOutDelay();
    return Readiness::Ready;
  }

  // The index written out, then waits while the delay counter or the main
  // window's hold asks to. A stop always wins, also while the main window
  // holds updates; a pause ends the wait as well.
  Readiness waitOutDelay() {
    {
      auto lock = index_->writeLock();
      index_->flush();
    }
    for (;;) {
      const int32_t delay = getUpdateIndexDelay();
      if (stopAsked(delay)) return Readiness::Stopped;
      if (interrupted()) return Readiness::Paused;
      if (delay <= 0 && !isIndexHoldSet()) return Readiness::Ready;
      if (trace_) trace_.write("delay\n");
      nap(kDelayPoll);
      std::this_thread::yield();
    }
  }

  // The file's state on disk decides, as the walk of a build would see it:
  // one that is there is indexed again, one that is gone (or a link, or
  // reached through one) leaves the index.
  RecordResult applyRecord(const ChangedFile& record, std::string* errorText) {
    std::string realPath = record.path;
    replaceDeviceDrive(realPath, true);
    // The file's state and text are read before the index is touched, and
    // no search waits for that read: a medium that stops answering in the
    // middle of it holds this run only. A search that started meanwhile
    // has the index first; the words read are dropped and the record
    // stays queued.
    SourceReading reading(IndexWorker::Update);
    // Looked at through the medium probe: a share that does not answer
    // gives up the record at once, and the run goes on with the others.
    const std::string root = sourceRootOf(realPath);
    const auto looked = platform::probePath(realPath, [realPath, root] { return lookAtIndexedEntry(realPath, root); });
    if (!looked) return RecordResult::MediumSilent;
    const IndexedEntry& entry = *looked;
    const bool present = entry.kind == EntryKind::File || entry.kind == EntryKind::Folder;
    FileWordsInMemory words;
    if (present && !words.read(realPath, builder_.textOpener(), [this] { return readingInterrupted(); }))
      return RecordResult::Interrupted;
    const bool unreadable = present && !S_ISDIR(entry.status.st_mode) && cannotBeRead(realPath);
    reading.end();
    if (interrupted()) return RecordResult::Interrupted;
    if (!present) {
      dropUnreachableFile(realPath, entry, errorText);
      return RecordResult::Applied;
    }
    return indexFileAgain(record, realPath, entry.status, words.file(), unreadable);
  }

  // The root of the source that holds the path; empty when none is known.
  std::string sourceRootOf(const std::string& realPath) const {
    if (!builder_.sources) return {};
    const DataSourceBase* source = sourceOfFolder(*builder_.sources, realPath);
    return source ? std::string(withoutTrailingSlash(source->getPath())) : std::string();
  }

  // A file that is gone leaves the index; a failure that may pass (no
  // access, an I/O error) leaves it as it was.
  void dropUnreachableFile(const std::string& realPath, const IndexedEntry& entry, std::string* errorText) {
    if (entry.error != 0) {
      int answer = 0;
      reportError(__FILE__, __LINE__, realPath.c_str(), errorText, &answer, 0, entry.error);
    }
    if (entry.kind != EntryKind::Gone) return;
    std::string stored = realPath;
    replaceDeviceDrive(stored, false);
    {
      auto lock = index_->writeLock();
      index_->deleteFile(stored.c_str());
      markUnreadFile(index_->path(), realPath, false);
    }
    tellFileGone(realPath);
  }

  // The file entered again with the words read from it (`words`; null for
  // none), as it is now; `unreadable` when its rights keep its text from
  // being read.
  RecordResult indexFileAgain(const ChangedFile& record, const std::string& realPath, const struct stat& status,
                              FILE* words, bool unreadable) {
    const std::string line = makeFileLine(realPath, status);
    const std::string storedLine = makeFileLine(record.path, status);
    const TextSourceOpener& open = builder_.textOpener();
    std::vector<std::string> whyNoRoom;
    uint64_t need = 0;
    bool grew = false;
    const bool growthAllowed = mayGrow();
    RecordResult result =
        replaceFileEntry(record.path, line, storedLine, words, open, growthAllowed, &whyNoRoom, &need, &grew);
    bool byNameOnly = false;
    if (result == RecordResult::NoRoom) {
      if (growthAllowed) {
        traceIndex("the index has no room for " + realPath + " and cannot grow");
        tellCannotGrow(realPath, whyNoRoom, index_->path(), need);
        noteNoRoom(index_->path(), need);
      }
      // Entered by its name only, as a file of too much text is, when that
      // fits: its former words are not found meanwhile, and the next
      // refresh reads it again. Otherwise the change stays queued.
      const NoText noText;
      if (noText.file())
        result = replaceFileEntry(record.path, line, storedLine, noText.file(), open, false, &whyNoRoom, &need, &grew);
      byNameOnly = result == RecordResult::Applied;
      traceIndex(byNameOnly ? "entered by its name only: " + realPath : "the change waits for room: " + realPath);
    }
    if (result == RecordResult::Applied) {
      if (grew) {
        toldCannotGrow = false;
        noteRoomFound();
      }
      // Entered by its name only when it cannot be read: it is read again
      // at the next refresh once it can (and when its rights change).
      if (!S_ISDIR(status.st_mode)) markUnreadFile(index_->path(), realPath, byNameOnly || unreadable);
      tellFileBack(realPath);
    }
    return result;
  }

  // Whether the index may be enlarged for a change now.
  bool mayGrow() const { return isForceIndexUpdate() || mayTryForRoom(index_->path()); }

  // The file's entry removed and added anew with its words, the index
  // enlarged as often as it runs short (up to kMaxFileRetries times).
  RecordResult replaceFileEntry(const std::string& path, const std::string& line, const std::string& storedLine,
                                FILE* words, const TextSourceOpener& open, bool growthAllowed,
                                std::vector<std::string>* whyNoRoom, uint64_t* need, bool* grew) {
    auto lock = index_->writeLock();
    for (int attempt = 0;; ++attempt) {
      const IndexDatabase::RemovedFile before = index_->removeFile(path.c_str());
      index_->clearRoomNeed();
      if (words) std::rewind(words);
      if (index_->addFile(nullptr, nullptr, 0, line.c_str(), storedLine.c_str(), nullptr, words, open)) {
        *grew = attempt > 0;
        return RecordResult::Applied;
      }
      // The new entry goes with the words it got so far, and the file's
      // entry as it was comes back: an enlargement writes the tables as they
      // are now, and every file must stand there whole, as it was or as it
      // is. The new text is added, anew, once the index grew.
      index_->deleteFile(path.c_str());
      index_->restoreFile(before);
      if (index_->isDamaged()) return RecordResult::IndexDamaged;
      if (!growthAllowed) return RecordResult::NoRoom;
      writeIntegrityReport(*index_);
      // The file's words counted, the enlargement makes room for all of
      // them; one that fails ends the run (the next run tries again).
      bool grown = false;
      bool outOfMemory = false;
      if (attempt < kMaxFileRetries) {
        const IndexErrorsKept kept;
        grown = enlargeWithinMemory(&outOfMemory);
        *whyNoRoom = kept.texts();
        if (outOfMemory) whyNoRoom->push_back(kNoMemoryToGrow);
      }
      if (!index_->isOpen()) return RecordResult::IndexLost;
      if (!grown) {
        // Memory, not the disk, was short: no disk room is waited for.
        *need = outOfMemory ? 0 : enlargementNeed(*index_);
        return RecordResult::NoRoom;
      }
    }
  }

  // enlargeIndex, where a table image that cannot be had (out of memory)
  // fails the growth as a failed write does: the journal takes the file
  // back to the commit the growth began with, and the index is opened on
  // it again. The change stays queued for a later run.
  bool enlargeWithinMemory(bool* outOfMemory) {
    try {
      return enlargeIndex(*index_, growing_);
    } catch (const std::bad_alloc&) {
      // An index without a journal has no commit to go back to.
      if (!index_->isJournaled()) throw;
    }
    *outOfMemory = true;
    traceIndex("out of memory while the index grew: " + index_->path() + " is opened again as it was");
    const int filesInList = index_->filesInList();
    index_->abandon();
    if (index_->open(growing_.path, false, growing_.indMatch, growing_.wordMatch, growing_.matchData,
                     growing_.keyLength, true))
      index_->setFilesInList(filesInList);
    return false;
  }

  void traceRecordEnd(Clock::time_point start, const std::string& errorText) {
    if (!trace_) return;
    if (!errorText.empty()) trace_.write("==== " + errorText + " ====\n");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    char text[100];
    std::snprintf(text, sizeof text, "==== %d ms, %.0lf text ====\n", static_cast<int>(ms), takeTextByteCount());
    trace_.write(text);
  }

  // The index written out; the room the growth steps of updates took is
  // given back while the user stays idle, once it is more than the index
  // needs.
  void flushAndCompact() {
    if (!index_->isOpen()) return;
    auto lock = index_->writeLock();
    index_->flush();
    const bool idle = isForceIndexUpdate() || getUserIdleTime() >= requiredIdleMs();
    // A change that waits for room leaves none for a compaction, which
    // needs more than a growth: its estimate is not even made.
    // Nor while a search has asked the run to pause: it may have started
    // already, while this run read a file.
    if (cancelled_ || roomShort_ || !idle || interrupted() || index_->isReadOnly() || index_->isDamaged() ||
        isKnownLean(index_->path()))
      return;
    const IndexDatabase::SizeEstimate estimate = index_->estimateCompactedSize();
    if (!isIndexBloated(estimate)) {
      noteLean(index_->path());
      return;
    }
    if (roomToCompact(growing_, estimate)) {
      compactIndex(*index_, growing_);
      if (!index_->isOpen()) cancelled_ = true;
    }
  }

  IndexBuilder& builder_;
  WorkQueue* queue_;
  IndexDatabase* index_;
  const ThreadControl* control_;
  IndexTraceFile trace_;
  GrowingIndexFile growing_;
  bool cancelled_ = false;
  // The folders moved away or replaced whose former files are looked at
  // once the records are applied, with the roots of their sources.
  std::map<std::string, std::string> foldersLeft_;
  bool roomShort_ = false;  // a change waits for room
  bool named_ = false;      // line 3 of the status names a file
};

}  // namespace

void forgetIndexCompactionEstimate() {
  const std::lock_guard lock(leanIndexMutex);
  leanIndex = LeanIndexFile{};
}

bool updateHTable(IndexBuilder& builder, WorkQueue* queue, IndexDatabase* index, const ThreadControl* control) {
  return UpdateRun(builder, queue, index, control).run();
}

PassTablesRelease::PassTablesRelease(IndexDatabase* index) : index_(index) {
  if (!index_) return;
  const auto lock = index_->writeLock();
  before_ = index_->tablesInMemory();
  queryTablesOpen_ = index_->queryTablesOpen();
}

PassTablesRelease::~PassTablesRelease() {
  if (!index_) return;
  const auto lock = index_->writeLock();
  if (!index_->isOpen() || !index_->tablesOnFirstUse()) return;
  index_->releaseTablesLoadedSince(before_);
  // A table a search read where it lies, loaded by the pass, is closed
  // with it: it is opened again as the search had it.
  if (queryTablesOpen_) index_->openQueryTables();
}
