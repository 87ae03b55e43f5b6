#include "index/build/index_builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "core/data_source_list.h"
#include "core/status_line.h"
#include "core/volume_id.h"
#include "core/wait_cursor.h"
#include "index/build/unread_files.h"
#include "index/build/walk_priority.h"
#include "index/store/file_line.h"
#include "index/store/index_trace.h"
#include "index/text/text_file.h"
#include "index/text/text_front_source.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"
#include "wlib/langstring.h"

namespace {

constexpr uint32_t kTextScanningFolders = 1050;
constexpr uint32_t kTextMediumGone = 1076;

struct ListedEntry {
  std::string name;
  unsigned char type;  // as the folder gives it, DT_UNKNOWN where it tells none
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

// A work file of the walk, new and empty. An old one is removed first, so
// that a file that cannot be written now is never taken for this walk's.
OwnedFile openWorkFile(const char* path, std::string* error) {
  if (::unlink(path) != 0 && errno != ENOENT) {
    *error = std::string("cannot remove the old work file ") + path + ": " + platform::errnoText(errno);
    return nullptr;
  }
  OwnedFile file(std::fopen(path, "we"));
  if (!file) *error = std::string("cannot write the work file ") + path + ": " + platform::errnoText(errno);
  return file;
}

// A folder's entries by name, with the type the folder gives them; the
// directory is read whole before any of them is looked at. Its descriptor
// stays open while the walk goes through the folder's whole subtree (the
// entries are looked at relative to it) and is closed once the folder is
// done: the walk holds one descriptor per level of the path it is in.
// Returns 0, or the error that
// stopped the reading: *fd stays -1 when the folder could not be opened, and
// the entries read before a failed listing are kept.
int readFolder(const std::string& folder, int* fd, std::vector<ListedEntry>* entries) {
  *fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*fd < 0) return errno;
  const int error = platform::listFolderEntries(
      *fd,
      [entries](const platform::FolderListingEntry& entry) {
        entries->push_back({entry.name, entry.type});
        return true;
      },
      platform::EntryFacts::Types);
  return error;
}

// Errors with which a medium's folders fail when the medium failed or went
// (the device gone, its FUSE driver ended), not the folder itself.
bool isMediumFailure(int error) {
  switch (error) {
    case EIO:
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOMEDIUM:
      return true;
    default:
      return false;
  }
}

}  // namespace

void IndexBuilder::setSource(const std::string& key, DataSourceList* list) {
  sourceKey = key;
  sources = list;
}

const TextSourceOpener& IndexBuilder::textOpener() {
  if (!textOpener_) textOpener_ = textFrontOpener();
  return textOpener_;
}

int32_t IndexBuilder::makeFileList(const char* listPath, const char* wordPath, ScanCallback callback, void* data,
                                   int64_t* textKilobytes) {
  WalkPriority lowPriority;
  lastError_.clear();
  OwnedFile listFile, wordFile;
  if (listPath && !(listFile = openWorkFile(listPath, &lastError_))) return -1;
  if (wordPath && !(wordFile = openWorkFile(wordPath, &lastError_))) return -1;
  if (reportsToProgram && (listPath || wordPath)) setStatusLine(LangString().Get(kTextScanningFolders).c_str(), 2);

  WaitCursor busy;
  fileCount = 0;
  totalBytes = 0;
  textEstimate = 0;
  skippedNames_ = 0;
  unreadFiles_.clear();
  foldersEntered_.clear();
  sourceRoots_.clear();
  if (sources) {
    for (ListNode* node = sources->GetHead(); node; node = node->GetNext())
      sourceRoots_.emplace(withoutTrailingSlash(static_cast<DataSourceBase*>(node)->getPath()));
  }

  for (ListNode* node = sources ? sources->GetHead() : nullptr; node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    if (!source->isSelected() || !source->isIndexed()) continue;
    if (callback && callback(data, nullptr)) return 0;
    if (!sourceKey || source->getSourceKey() != *sourceKey) continue;
    const std::optional<std::string>& extensions = source->getExtensionListUpper();
    if (!extensions) continue;
    // The root itself may be a link the user chose; below it none is followed.
    const std::string root(withoutTrailingSlash(source->getPath()));
    if (!walkedRoots_.empty() && !walkedRoots_.count(root)) continue;
    const bool onMedium = source->getType() == 'E';
    walkDevice_.reset();
    medium_.reset();
    // A root whose medium does not answer is passed over: its walk would
    // hang on it.
    const std::optional<std::optional<struct stat>> looked = platform::probePath(root, [root] {
      struct stat found;
      return ::stat(root.c_str(), &found) == 0 && S_ISDIR(found.st_mode) ? std::optional(found) : std::nullopt;
    });
    if (!looked) traceIndex("passed over, its medium does not answer: " + root);
    if (!looked || !*looked) {
      // The medium that was asked for has gone before its walk.
      if (onMedium && mediumIdentity) return failMediumWalk(root);
      continue;
    }
    struct stat status = **looked;
    // A medium is walked on its own file system only, and while it stays.
    std::string identity;
    if (onMedium) {
      walkDevice_ = status.st_dev;
      medium_ = WalkedMedium{root, platform::mountIdOfPath(root)};
      identity = getVolumeId(root);
      if (mediumIdentity && identity != *mediumIdentity) return failMediumWalk(root);
    }
    if (!enterFolder(root, status)) continue;
    const bool stopped = scanFolder(true, root, *extensions, listFile.get(), wordFile.get(), callback, data);
    // What is in the drive at the end must be the medium of the start.
    if (medium_ && !stopped && !mediumGone() && getVolumeId(root) != identity) medium_->gone = true;
    if (medium_ && medium_->gone) return failMediumWalk(root);
    if (stopped) return 0;
  }
  medium_.reset();

  if (listFile && std::fflush(listFile.get()) != 0) {
    lastError_ = std::string("cannot write the work file ") + listPath + ": " + platform::errnoText(errno);
    return -1;
  }
  if (wordFile && std::fflush(wordFile.get()) != 0) {
    lastError_ = std::string("cannot write the work file ") + wordPath + ": " + platform::errnoText(errno);
    return -1;
  }
  if (textKilobytes) *textKilobytes = static_cast<int64_t>(textEstimate / 1024);
  return fileCount;
}

bool IndexBuilder::enterFolder(const std::string& path, const struct stat& status) {
  if (walkDevice_ && status.st_dev != *walkDevice_) return false;
  if (!foldersEntered_.emplace(status.st_dev, status.st_ino).second) {
    traceIndex("folder passed over, it was entered before (a bind mount): " + path);
    return false;
  }
  return true;
}

int32_t IndexBuilder::failMediumWalk(const std::string& root) {
  medium_.reset();
  lastError_ = LangString().Get(kTextMediumGone);
  traceIndex("the medium went away or changed during its walk: " + root);
  return -1;
}

bool IndexBuilder::mediumGone() {
  if (medium_ && !medium_->gone && medium_->mountId)
    medium_->gone = platform::mountIdOfPath(medium_->root) != medium_->mountId;
  return medium_ && medium_->gone;
}

// A folder of a medium that fails because the medium failed ends the walk;
// one that can't be read for its own sake (no right to read it, removed
// meanwhile) is passed over, as on a local disk.
bool IndexBuilder::mediumFailed(int folderError) {
  if (!medium_) return false;
  if (isMediumFailure(folderError)) medium_->gone = true;
  return mediumGone();
}

bool IndexBuilder::scanFolder(bool recurse, const std::string& folder, const std::string& extensions,
                              FILE* listFile, FILE* wordFile, ScanCallback callback, void* data) {
  if (listFile && reportsToProgram) setStatusLine(folder.c_str(), 2);
  int fd = -1;
  std::vector<ListedEntry> entries;
  const int readError = readFolder(folder, &fd, &entries);
  if (readError != 0 && mediumFailed(readError)) {
    if (fd >= 0) ::close(fd);
    return true;
  }
  if (fd < 0) return false;
  std::this_thread::yield();

  bool cancelled = false;
  for (const ListedEntry& entry : entries) {
    const std::string& name = entry.name;
    std::this_thread::yield();
    if ((callback && callback(data, nullptr)) || mediumGone()) {
      cancelled = true;
      break;
    }
    // Only folders and regular files are indexed. Where the folder tells the
    // type, an entry that is neither, and a file whose type of file the
    // source leaves out, are passed over without being examined.
    if (entry.type != DT_UNKNOWN && entry.type != DT_DIR && entry.type != DT_REG) continue;
    if (entry.type == DT_DIR && !recurse) continue;
    if (entry.type == DT_REG && !breaksFileLine(name) && !extensionListTakes(extensions, extensionKey(name)))
      continue;
    struct stat status;
    // A link is looked at, never through. An entry gone since the folder was
    // read, or one that can't be examined for its own sake (a folder that
    // can be read but not entered), is passed over; one of a medium that
    // failed ends the walk.
    if (const int error = platform::examineEntry(fd, name, &status); error != 0) {
      if (mediumFailed(error)) {
        cancelled = true;
        break;
      }
      continue;
    }
    const bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder && !S_ISREG(status.st_mode)) continue;
    if (isFolder && !recurse) continue;
    const std::string path = joinPath(folder, name);
    if (breaksFileLine(name)) {
      ++skippedNames_;
      traceIndex("name passed over, it holds a tab or a line break: " + path);
      continue;
    }

    if (isFolder) {
      if (sourceRoots_.count(path)) continue;  // another source's root: it belongs to that source
      if (!enterFolder(path, status)) continue;
      ++fileCount;
      const std::string line = makeFileLine(path, status);
      if (listFile) std::fprintf(listFile, "%s\n", line.c_str());
      if (callback) callback(data, line.c_str());
      if (scanFolder(true, path, extensions, listFile, wordFile, callback, data)) {
        cancelled = true;
        break;
      }
      continue;
    }

    const std::string extension = extensionKey(name);
    if (!extensionListTakes(extensions, extension) || leftOutFiles.count(path)) continue;
    ++fileCount;
    const auto size = static_cast<uint64_t>(status.st_size);
    totalBytes += static_cast<double>(size);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) textEstimate += estimateTextSize(name.substr(dot + 1), static_cast<double>(size));
    const std::string line = makeFileLine(path, status);
    if (wordFile) {
      std::this_thread::yield();
      if (cannotBeRead(path)) unreadFiles_.insert(path);
      std::fprintf(wordFile, "%s\n", line.c_str());
      if (extractFileWords(path, wordFile, false, callback, data, textOpener())) {
        cancelled = true;
        break;
      }
    }
    if (listFile) std::fprintf(listFile, "%s\n", line.c_str());
    if (callback && callback(data, line.c_str())) {
      cancelled = true;
      break;
    }
    extensionStats.addFile(extension, Int64Value::fromU64(size));
  }
  ::close(fd);
  return cancelled;
}

void IndexBuilder::addExtensionStats(const std::string& extension, Int64Value textBytes) {
  if (ExtensionStats* node = extensionStats.find(extension)) node->textBytes += textBytes;
}

void IndexBuilder::writeExtensionStats(FILE* file) {
  extensionStats.Sort();
  if (!file) return;
  Int64Value files, bytes, text;
  for (ListNode* node = extensionStats.GetHead(); node; node = node->GetNext()) {
    const auto* stats = static_cast<const ExtensionStats*>(node);
    std::fprintf(file, "%s | %s %s %s\n", stats->extension.c_str(), stats->files.Format().c_str(),
                 stats->bytes.Format().c_str(), stats->textBytes.Format().c_str());
    files += stats->files;
    bytes += stats->bytes;
    text += stats->textBytes;
  }
  std::fprintf(file, "%s | %s %s %s\n", "TOTAL", files.Format().c_str(), bytes.Format().c_str(),
               text.Format().c_str());
}
