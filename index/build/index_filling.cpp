// IndexBuilder::createIndex and IndexBuilder::fillIndex: a new index file
// sized from the walk and filled file by file from its word file.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/guid_string.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "index/build/index_builder.h"
#include "index/store/file_line.h"
#include "index/store/index_database.h"
#include "index/store/index_growth.h"
#include "index/store/index_trace.h"
#include "index/store/index_trace_file.h"
#include "index/store/posting_list.h"
#include "index/text/text_file.h"
#include "platform/files.h"
#include "platform/message_bus.h"
#include "platform/volumes.h"
#include "wlib/langstring.h"

namespace {

constexpr uint32_t kTextFillCancelled = 1052;
constexpr uint32_t kTextIndexLost = 1053;
constexpr uint32_t kTextIndexReady = 1056;
constexpr uint32_t kTextIndexReadyTitle = 1057;
constexpr int kFillKeyLength = 30;
// The longest line of a work file: a longer one is not a line the walk wrote.
constexpr size_t kLongestLine = 29998;
// How often one file may make the index grow before the fill gives up.
constexpr int kGrowAttempts = 3;
// The plan of a new index's posting heap per token of the word file (see
// computeNewIndexSizes).
constexpr uint64_t kPostingBytesPerToken = 2;
const std::string kDashes(68, '-');

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

uint64_t fileSize(const char* path) {
  struct stat status;
  if (!path || ::stat(path, &status) != 0) return 0;
  return static_cast<uint32_t>(status.st_size);  // the low 32 bits, as the sizes are kept
}

void showStatus(uint32_t textId) { setStatusLine(LangString().Get(textId).c_str(), 2); }

void post(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message != 0) platform::postMessage(platform::HWND_BROADCAST, message, wParam, lParam);
}

// The next line of a work file without its line break; false at the end or
// for a line longer than any the walk writes (`tooLong` then set).
bool readWorkLine(FILE* file, std::string* line, bool* tooLong) {
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t length = ::getline(&buffer, &capacity, file);
  if (length < 0) {
    std::free(buffer);
    return false;
  }
  line->assign(buffer, static_cast<size_t>(length));
  std::free(buffer);
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  if (line->size() > kLongestLine) {
    *tooLong = true;
    return false;
  }
  return true;
}

// Passes over the rest of a file's words, up to and with its "<>" line.
void skipToEntryEnd(FILE* wordFile) {
  std::string line;
  bool tooLong = false;
  while (readWorkLine(wordFile, &line, &tooLong) && line != "<>") {
  }
}

}  // namespace

namespace {

// The path without its extension of a dot and three characters; nothing
// when it has none.
std::optional<std::string> withoutIndexExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.size() - dot != 4)
    return std::nullopt;
  return path.substr(0, dot);
}

}  // namespace

std::string expansionWorkPath(const std::string& indexPath) {
  return withoutIndexExtension(indexPath).value_or(indexPath) + ".bvd";
}

GrowingIndexFile growingIndexFile(const std::string& indexPath) {
  GrowingIndexFile file;
  file.path = indexPath;
  file.workPath = expansionWorkPath(indexPath);
  if (isTraceEnabled()) file.traceFolders = {getTempPath(), getTraceFolder()};
  // A setting that gives no percentage (none read yet) takes its default, 25.
  const int32_t percentage = theApp.settings.getMaxMemoryPercentageToUse();
  file.memoryBudget = getMaxMemToUse(percentage > 0 && percentage <= 100 ? percentage : 25);
  return file;
}

namespace {

// The path kept in the index for a file line.
class StoredPaths {
 public:
  StoredPaths(StoredPathMode mode, const char* root)
      : mode_(mode), root_(withoutTrailingSlash(root ? root : "/")) {}
  std::string make(const std::string& line) {
    if (mode_ == StoredPathMode::BelowRoot) return below(root_, line);
    if (mode_ == StoredPathMode::DevicePlaceholder) {
      std::string stored = line;
      replaceDeviceDrive(stored, false);
      return stored;
    }
    if (mode_ != StoredPathMode::OnMedium) return line;
    const std::string_view path = linePath(line);
    // The files of one folder lie on one volume: it is looked up once per folder.
    const std::string_view folder = withoutTrailingSlash(path.substr(0, path.rfind('/') + 1));
    if (folder != folder_) {
      folder_ = folder;
      const std::optional<platform::VolumeInfo> volume = platform::volumeOfPath(folder_);
      mountPoint_ = volume ? volume->mountPoint : std::string("/");
    }
    if (mountPoint_ == "/") return line;
    return below(mountPoint_, line);
  }

 private:
  // The line without `root`, starting with '/'; a line outside it unchanged.
  static std::string below(const std::string& root, const std::string& line) {
    if (root == "/" || !isSameOrBelow(linePath(line), root)) return line;
    const std::string_view rest = std::string_view(line).substr(root.size());
    if (!rest.empty() && rest[0] == '/') return std::string(rest);
    std::string stored(1, '/');
    stored += rest;
    return stored;
  }

  StoredPathMode mode_;
  std::string root_;
  std::string folder_;
  std::string mountPoint_ = "/";
};

struct CancelCheck {
  FillCancelCallback cancel;
  void* data;
};

// IndexDatabase::addFile asks for every text line; its answer does not stop
// the file, but lets the callback wait while the user is busy.
void askCancel(void* data) {
  auto* check = static_cast<CancelCheck*>(data);
  if (check->cancel) check->cancel(check->data);
}

}  // namespace

NewIndexSizes computeNewIndexSizes(int64_t distinctWords, int64_t tokens, uint64_t sideFileSize,
                                   uint64_t wordFileSize, int64_t textKilobytes, int32_t fileCount) {
  NewIndexSizes sizes;
  if (distinctWords >= 1) {
    sizes.words = static_cast<uint64_t>(distinctWords);
  } else if (sideFileSize > 0) {
    sizes.words = sideFileSize / 5;
  } else {
    const double kilobytes = textKilobytes > 0 ? static_cast<double>(textKilobytes) : 0.0;
    sizes.words = static_cast<uint64_t>(static_cast<int64_t>(std::sqrt(kilobytes) * 3000 + 1000) / 10);
  }
  // The hash keeps a fifth of its slots free when the words are in, as
  // the growth of a full index would make it, so that its chains stay short
  // also when the index never has to grow.
  sizes.wordSlots = sizes.words * 5 / 4;
  sizes.files = static_cast<uint32_t>(std::max<int32_t>(fileCount, 50));
  if (sideFileSize > 0 && wordFileSize > 0) {
    // The fill's posting blocks (IndexDatabase::setFilling): each word's
    // first block, and for the ids of the word file's tokens room for their
    // codes and for the blocks their lists leave behind as they grow.
    const uint64_t ids = tokens > 0 ? static_cast<uint64_t>(tokens) : sizes.words;
    const uint64_t bytes = sizes.words * PostingHeap::kNewBlockSize + ids * kPostingBytesPerToken;
    sizes.postingBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, BVlist::kMaxSize));
  } else {
    sizes.postingBytes = sizes.files * 1000u;
  }
  return sizes;
}

bool IndexBuilder::createIndex(const char* listPath, const char* wordPath, const char* newIndexPath,
                               int64_t textKilobytes, ScanCallback cancel, void* data, const char* description,
                               const char* rootPath) {
  if (reportsToProgram) theApp.progress.reset();
  lastError_.clear();
  const uint64_t listSize = fileSize(listPath);
  const uint64_t wordSize = fileSize(wordPath);

  // The side file: the distinct words of the whole word file.
  int64_t distinctWords = 0, wordTokens = 0;
  uint64_t sideSize = 0;
  if (wordPath && *wordPath) {
    std::string sidePath = wordPath;
    sidePath.back() = 'u';
    OwnedFile side(std::fopen(sidePath.c_str(), "we"));
    if (side && extractFileWords(wordPath, side.get(), true, cancel, data)) return true;
    side.reset();
    sideSize = fileSize(sidePath.c_str());
    if (OwnedFile in{std::fopen(sidePath.c_str(), "re")}) {
      char head[100] = {};
      const size_t got = std::fread(head, 1, 99, in.get());
      head[got] = '\0';
      int count = 0, tokens = 0;
      if (std::sscanf(head, "%d %d", &count, &tokens) >= 1) {
        distinctWords = count;
        wordTokens = tokens;
      }
    }
    if (!isTraceEnabled()) ::unlink(sidePath.c_str());
  }

  NewIndexSizes sizes = computeNewIndexSizes(distinctWords, wordTokens, sideSize, wordSize, textKilobytes, fileCount);
  // A walk that found only folders gives no words; the tables still get
  // room for a few, so that the index can take files later.
  if (sizes.words < 100) {
    sizes.words = 100;
    sizes.wordSlots = 125;
  }
  if (sizes.postingBytes < 30000) sizes.postingBytes = 30000;

  IndexOrigin origin;
  origin.description = description ? description : "Data";
  origin.guid = headerGuid ? *headerGuid : GuidString().getGuid();
  const std::string root = rootPath ? rootPath : "/";
  if (const std::optional<platform::VolumeInfo> volume = platform::volumeOfPath(root)) {
    origin.volumeSerial = volume->serial;
    origin.volumeLabel = volume->label;
  }
  origin.rootFolderTime = platform::folderTime(root).value_or(0);
  std::string error;
  if (!IndexDatabase::create(newIndexPath, origin, Int64Value(10), Int64Value::fromU64(sizes.words), sizes.files,
                             static_cast<uint32_t>(listSize), sizes.postingBytes, &error, sizes.wordSlots))
    lastError_ = error;
  return false;
}

// One fill of a new index, step by step: the index open for filling and the
// work file its entries come from, and what has gone in so far.
class IndexBuilder::IndexFill {
 public:
  struct Request {
    const char* listPath;
    const char* wordPath;
    std::string indexPath;
    bool compact;
    int32_t filesTotal;
    FillCancelCallback cancel;
    void* data;
    StoredPathMode pathMode;
    const char* pathRoot;
  };

  IndexFill(IndexBuilder& builder, Request request)
      : builder_(builder),
        request_(std::move(request)),
        start_(Clock::now()),
        createError_(builder.lastError_),
        reports_(builder.reportsToProgram) {
    builder_.lastError_.clear();
    if (request_.filesTotal < 1) request_.filesTotal = 1;
  }

  bool failed() const { return failed_; }

  // The live updates of the program's index wait while it fills.
  void holdLiveUpdates() { tell(UWM_HOLD_UPDATE_INDEX, 1, 0); }

  // Opens the new index and the work file its entries come from, and puts
  // in its first entry, the root's "<".
  void openNewIndex() {
    open_.emplace(builder_, request_);
    Open& open = *open_;
    IndexDatabase& db = open.db;
    if (!db.open(request_.indexPath, false, nullptr, builder_.wordMatch_, builder_.matchData_, kFillKeyLength, true)) {
      fail(!createError_.empty() ? createError_ : "cannot open the new index: " + db.lastError());
    } else if (!(open.listFile.reset(request_.listPath ? std::fopen(request_.listPath, "re") : nullptr),
                 open.listFile)) {
      fail(std::string("cannot read the list file ") + (request_.listPath ? request_.listPath : "") + ": " +
           platform::errnoText(errno));
    }
    if (failed_) return;
    db.setFilesInList(request_.filesTotal);
    db.setFilling(request_.compact);
    if (request_.wordPath) open.wordFile.reset(std::fopen(request_.wordPath, "re"));
    open.trace.stamped("open: ");
    if (!db.addFile(askCancel, &open.check, 0, "<", "<", nullptr, nullptr, builder_.textOpener()))
      fail("the new index has no room for its first entry");
  }

  // Adds the next entry of the work file; false when there is none left or
  // the fill has to stop.
  bool addNextEntry() {
    if (failed_ || stopsOnCancel() || !readNextEntry()) return false;
    const Clock::time_point entryStart = Clock::now();
    showEntryStart();
    Int64Value textBytes;
    const bool leftOut = !addEntry(&textBytes);
    if (failed_) return false;
    noteEntryAdded(textBytes, entryStart);
    ++done_;
    if (!leftOut && !linePath(line_).ends_with('/')) ++files_;
    reportProgress();
    // A wizard's fill lets the window's messages run between files.
    if (request_.pathMode != StoredPathMode::AsWalked) pumpMessages(false);
    return true;
  }

  // Writes the filled index out (compacted when asked), or drops it when
  // the fill failed.
  void closeNewIndex() {
    Open& open = *open_;
    IndexDatabase& db = open.db;
    open.trace.stamped("close: ");
    if (db.isOpen()) {
      if (failed_) {
        db.abandon();
      } else if (!db.close(request_.compact)) {
        fail("cannot write the new index: " + db.lastError());
      }
    } else if (!failed_) {
      fail("the new index was lost: " + db.lastError());
    }
    open_.reset();
  }

  // Says how the fill ended, lets the live updates run again and, when the
  // index is whole, tells it ready.
  void reportEnd() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count();
    if (!failed_) {
      char text[100];
      std::snprintf(text, sizeof text, "%ld Files indexed, Time: %ld:%02ld", static_cast<long>(done_),
                    static_cast<long>(seconds / 60), static_cast<long>(seconds % 60));
      status(text);
    }
    tell(UWM_UPDATE_TRAY_ICON, 0, -1);
    if (!failed_ && isTraceEnabled()) builder_.writeStatisticsFile(request_.indexPath);
    tell(UWM_HOLD_UPDATE_INDEX, 0, 0);
    if (!failed_ && reports_) {
      theApp.progress.filesIndexed = files_;
      const std::string ready = LangString().Get(kTextIndexReady);
      setStatusLine(ready.c_str(), 2);
      setStatusBalloon(LangString().Get(kTextIndexReadyTitle).c_str(), ready.c_str());
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  // What lives while the new index is open, closed in the reverse order.
  struct Open {
    Open(const IndexBuilder& builder, const Request& request)
        : growing(growingIndexFile(request.indexPath)),
          check{request.cancel, request.data},
          storedPaths(request.pathMode, request.pathRoot) {
      growing.wordMatch = builder.wordMatch_;
      growing.matchData = builder.matchData_;
      growing.keyLength = kFillKeyLength;
      if (builder.memoryBudget) growing.memoryBudget = *builder.memoryBudget;
      // The tables of the new index stay in memory as far as the budget
      // allows; the rest are worked on disk.
      db.setMemoryBudget(growing.memoryBudget);
    }
    // The entries come from the word file, or from the list file without one.
    FILE* entries() const { return wordFile ? wordFile.get() : listFile.get(); }

    IndexDatabase db;
    GrowingIndexFile growing;
    OwnedFile listFile, wordFile;
    IndexTraceFile trace;
    CancelCheck check;
    StoredPaths storedPaths;
  };

  void fail(std::string why) {
    if (builder_.lastError_.empty()) builder_.lastError_ = std::move(why);
    failed_ = true;
  }
  void status(const char* text) const {
    if (reports_) setStatusLine(text, 2);
  }
  void tell(uint32_t message, uint64_t wParam, int64_t lParam) const {
    if (reports_) post(message, wParam, lParam);
  }

  bool stopsOnCancel() {
    if (!request_.cancel || !request_.cancel(request_.data)) return false;
    if (reports_) showStatus(kTextFillCancelled);
    fail("the build was cancelled");
    return true;
  }

  // Reads the next entry's line into line_; false at the end of the work
  // file or when it is damaged.
  bool readNextEntry() {
    bool tooLong = false;
    if (readWorkLine(open_->entries(), &line_, &tooLong)) return true;
    if (tooLong) fail("the work file of the build is damaged: a line is too long");
    return false;
  }

  void showEntryStart() {
    // The file's path, without the work line's time and size.
    status(std::string(linePath(line_)).c_str());
    if (IndexTraceFile& trace = open_->trace) {
      trace.write("================\n" + line_ + "\n================\n");
      trace.stamped("");
    }
  }

  // Adds the entry to the index; false when it is left out after an error
  // (its words passed over, so that the next entry is read from its own line).
  bool addEntry(Int64Value* textBytes) {
    try {
      addEntryGrowing(open_->storedPaths.make(line_), textBytes);
      return true;
    } catch (const std::exception& exception) {
      // The file stays out of the index. The box waits for nobody: the main
      // thread may be waiting for this fill.
      std::string text;
      reportErrorWithoutWaiting(__FILE__, __LINE__, (std::string(exception.what()) + ": " + line_).c_str(), &text,
                                0);
      traceIndex("file left out after an error (" + std::string(exception.what()) + "): " + line_);
      if (open_->wordFile) skipToEntryEnd(open_->wordFile.get());
      return false;
    }
  }

  // Adds the entry, growing the index each time a table has no room for it,
  // a few times at most.
  void addEntryGrowing(const std::string& stored, Int64Value* textBytes) {
    IndexDatabase& db = open_->db;
    for (int attempt = 0;;) {
      *textBytes = Int64Value();
      db.clearRoomNeed();
      if (db.addFile(askCancel, &open_->check, done_, line_.c_str(), stored.c_str(), textBytes,
                     open_->wordFile.get(), builder_.textOpener()))
        return;
      writeIntegrityReport(db);
      if (++attempt > kGrowAttempts) {
        fail("the index cannot grow to take " + std::string(linePath(line_)));
        return;
      }
      enlargeIndex(db, open_->growing);
      if (!db.isOpen()) {
        if (reports_) showStatus(kTextIndexLost);
        fail("the grown index cannot be opened again: " + db.lastError());
        return;
      }
    }
  }

  void noteEntryAdded(Int64Value textBytes, Clock::time_point entryStart) {
    builder_.addExtensionStats(extensionKey(linePath(line_)), textBytes);
    if (IndexTraceFile& trace = open_->trace) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - entryStart).count();
      char text[100];
      std::snprintf(text, sizeof text, "==== %d ms, %.0lf text ====\n", static_cast<int>(ms), takeTextByteCount());
      trace.write(text);
    }
  }

  // The files done and the time left, estimated from the time so far.
  void reportProgress() {
    const int32_t total = request_.filesTotal;
    const double elapsed =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    const double ratio = static_cast<double>(done_) / total;
    const double estimate = elapsed * total / done_ * ((1 - ratio) * 0.5 + 1);
    if (reports_) {
      theApp.progress.filesDone = done_;
      theApp.progress.filesTotal = total;
      theApp.progress.elapsedMs = static_cast<int32_t>(elapsed);
      theApp.progress.remainingMs = static_cast<int32_t>(estimate);
    }
    tell(UWM_UPDATE_TRAY_ICON, 0, static_cast<int64_t>(done_) * 100 / total);
  }

  IndexBuilder& builder_;
  Request request_;
  const Clock::time_point start_;
  const std::string createError_;
  const bool reports_;
  std::optional<Open> open_;
  std::string line_;
  bool failed_ = false;
  int32_t done_ = 0;
  int32_t files_ = 0;  // the entries that are no folders
};

bool IndexBuilder::fillIndex(const char* listPath, const char* wordPath, const char* newIndexPath, bool compact,
                             int32_t filesTotal, FillCancelCallback cancel, void* data, StoredPathMode pathMode,
                             const char* pathRoot) {
  IndexFill fill(*this, {listPath, wordPath, newIndexPath, compact, filesTotal, cancel, data, pathMode, pathRoot});
  fill.holdLiveUpdates();
  fill.openNewIndex();
  while (fill.addNextEntry()) {
  }
  fill.closeNewIndex();
  fill.reportEnd();
  return fill.failed();
}

void IndexBuilder::writeStatisticsFile(const std::string& indexPath) {
  const std::optional<std::string> base = withoutIndexExtension(indexPath);
  if (!base) return;
  char* buffer = nullptr;
  size_t size = 0;
  FILE* text = ::open_memstream(&buffer, &size);
  if (!text) return;
  writeExtensionStats(text);
  std::fprintf(text, "%s\n", kDashes.c_str());
  {
    IndexDatabase finished;
    if (finished.openFile(indexPath, true)) {
      const std::string statistics = finished.statistics(indexPath.c_str());
      std::fwrite(statistics.data(), 1, statistics.size(), text);
    }
  }
  std::fprintf(text, "%s\n", kDashes.c_str());
  std::fclose(text);
  const std::string contents(buffer, size);
  std::free(buffer);
  std::string error;
  if (!platform::writeFileAtomically(getIndexStatsPath(*base), contents, &error))
    traceIndex("cannot write the index statistics: " + error);
}
