// Fixtures of the sync tests: files with set write times, snapshots of
// trees, a recording warning box that answers from a script, a progress
// window that cancels on cue, and a file layer with faults put in on cue.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/progress_window.h"
#include "core/warning_box.h"
#include "platform/files.h"
#include "platform/volumes.h"
#include "sync/sync_file_system.h"

namespace synctest {

namespace fs = std::filesystem;

// A file time of `seconds` after a fixed day (2024-03-01 00:00:00 UTC).
inline uint64_t fileTimeAt(int64_t seconds) { return platform::fileTimeFromUnix(1709251200 + seconds); }

inline void writeFile(const std::string& path, const std::string& content, int64_t seconds) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  const timespec times[2] = {{1709251200 + seconds, 0}, {1709251200 + seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::string readFile(const std::string& path) {
  std::string text;
  platform::readWholeFile(path, &text);
  return text;
}

inline int64_t secondsOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtim.tv_sec - 1709251200;
}

// Every file under `root`: relative path -> content.
inline std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = readFile(it->path().string());
  return files;
}

// The warning box of the tests: records each box and answers from a script
// (then with the default answer).
class ScriptedBoxes {
 public:
  struct Box {
    int kind;
    int titleId;
    std::string text;
  };
  struct Answer {
    int button;
    bool applyToAll = false;
  };
  ScriptedBoxes() {
    installWarningBox([this](const WarningRequest& request, bool* applyToAll) {
      boxes.push_back({request.kind, request.titleId, request.firstLine.value_or("")});
      if (onBox) onBox();
      if (answers.empty()) return defaultWarningAnswer(request.kind);
      const Answer answer = answers.front();
      answers.pop_front();
      if (applyToAll) *applyToAll = answer.applyToAll;
      return answer.button;
    });
  }
  ~ScriptedBoxes() { installWarningBox(nullptr); }
  std::vector<Box> boxes;
  std::deque<Answer> answers;
  std::function<void()> onBox;
};

// Progress windows that report Cancel from the `cancelAt`-th question on
// (never for 0), or once `cancelNow` is set, and note their last range and
// position.
class ProgressFactory {
 public:
  explicit ProgressFactory(int cancelAt = 0) : cancelAt_(cancelAt) {
    installProgressWindowFactory([this] { return std::make_unique<Window>(this); });
  }
  ~ProgressFactory() { installProgressWindowFactory(nullptr); }
  int questions = 0;
  bool cancelNow = false;
  int64_t upper = -1;
  int64_t position = 0;

 private:
  class Window : public ProgressWindow {
   public:
    explicit Window(ProgressFactory* owner) : owner_(owner) {}
    void setRange(const std::string&, int64_t lower, int64_t upper, int64_t) override {
      owner_->upper = upper;
      owner_->position = lower;
    }
    void setPos(int64_t position) override {
      owner_->position = position < 0 ? owner_->position - position : position;
    }
    bool isCancelled() const override {
      return owner_->cancelNow || (owner_->cancelAt_ > 0 && ++owner_->questions >= owner_->cancelAt_);
    }

   private:
    ProgressFactory* owner_;
  };
  int cancelAt_;
};

// The real file layer with faults on cue: an errno for a listed folder, a
// copy's destination or a removal, and a hook that runs while a copy is
// under way (after its first chunk) and one after each removal. Besides:
// - `sameFile`: paths that lead to another file, as on a volume that
//   matches names by rules of its own (path -> the file it leads to);
// - `foldingVolumes`: folders that play volumes of their own (another
//   device number) that don't tell letter case apart, as a USB stick
//   mounted below a folder;
// - `unrecognisedVolumes`: folders on real volumes whose folding the
//   engine is not to find out (they are taken to tell case apart), as for a
//   volume that can't be asked;
// - `renamed`: runs as a copy has just been renamed into place (a driver
//   that damages it there), `timelessVolumes`: folders whose volume keeps no
//   write times.
class FaultyFileSystem : public PosixSyncFileSystem {
 public:
  std::map<std::string, int> listFaults;
  std::map<std::string, int> copyFaults;
  std::map<std::string, int> removeFaults;
  std::function<void(const std::string& source)> duringCopy;
  std::function<void(const std::string& path)> afterRemove;
  std::map<std::string, std::string> sameFile;
  std::vector<std::string> foldingVolumes;
  std::vector<std::string> unrecognisedVolumes;
  // Runs right after a copy is renamed into place (a driver that damages it).
  std::function<void(const std::string& destination)> renamed;
  // Folders whose volume keeps no write times given to its files.
  std::vector<std::string> timelessVolumes;
  // Listed entries whose examination fails with an errno (a failing
  // medium's EIO, a folder that can be read but not entered), by path.
  std::map<std::string, int> examineFaults;
  // Runs after each copy made, with the number of copies made so far (a
  // medium taken out after the n-th).
  std::function<void(int copies)> afterCopy;
  int copiesMade = 0;
  // Runs as a copy begins, before anything is opened, with the destination
  // (a medium taken out right after the engine last looked at it).
  std::function<void(const std::string& destination)> beforeCopy;
  // Runs as folders are to be made, before anything is looked at, with the
  // folder asked for.
  std::function<void(const std::string& path)> beforeMakeFolders;

  bool keepsWriteTimes(const std::string& folder, bool mayWriteProbe) override {
    return !isTimeless(folder) && PosixSyncFileSystem::keepsWriteTimes(folder, mayWriteProbe);
  }
  bool isTimeless(const std::string& folder) const {
    for (const std::string& volume : timelessVolumes)
      if (folder == volume || folder.starts_with(volume + "/")) return true;
    return false;
  }

  int listFolder(const std::string& folder, std::vector<SyncFolderEntry>* entries) override {
    if (const auto it = listFaults.find(folder); it != listFaults.end()) return it->second;
    return PosixSyncFileSystem::listFolder(folder, entries);
  }
  int probe(const std::string& path, SyncFileFacts* facts, SyncFileId* id) override {
    return PosixSyncFileSystem::probe(realPath(path), facts, id);
  }
  int probeFolder(const std::string& path, bool* isFolder, SyncFileId* id) override {
    const int error = PosixSyncFileSystem::probeFolder(path, isFolder, id);
    if (error == 0 && id && foldingVolumeOf(path)) id->device += 1000 + foldingVolumeOf(path);
    // A volume of its own: what the engine learns of it holds for it alone.
    if (error == 0 && id && isTimeless(path)) id->device += 2000;
    return error;
  }
  bool tellsCaseApart(const std::string& folder, bool mayWriteProbe, bool* wholeDevice) override {
    for (const std::string& volume : unrecognisedVolumes)
      if (folder == volume || folder.starts_with(volume + "/")) return true;
    const bool tellsApart = PosixSyncFileSystem::tellsCaseApart(folder, mayWriteProbe, wholeDevice);
    return !foldingVolumeOf(folder) && tellsApart;
  }
  int copyFile(const std::string& source, const std::string& destination, const SyncFileFacts& expected,
               const SyncFileFacts* destinationSeen, bool readBack, const std::function<void()>& betweenChunks,
               SyncCopyResult* result) override {
    if (const auto it = copyFaults.find(destination); it != copyFaults.end()) return it->second;
    if (beforeCopy) beforeCopy(destination);
    bool hooked = false;
    const int error = PosixSyncFileSystem::copyFile(
        source, realPath(destination), expected, destinationSeen, readBack,
        [&] {
          if (duringCopy && !hooked) {
            hooked = true;
            duringCopy(source);
          }
          if (betweenChunks) betweenChunks();
        },
        result);
    if (error == 0 && afterCopy) afterCopy(++copiesMade);
    return error;
  }
  int makeFolders(const std::string& root, const std::string& path) override {
    if (beforeMakeFolders) beforeMakeFolders(path);
    return PosixSyncFileSystem::makeFolders(root, path);
  }
  int examined(const std::string& path, int error) override {
    const auto it = examineFaults.find(path);
    return it == examineFaults.end() ? error : it->second;
  }
  void afterRename(const std::string& destination) override {
    if (renamed) renamed(destination);
  }
  int removeFile(const std::string& path) override {
    if (const auto it = removeFaults.find(path); it != removeFaults.end()) return it->second;
    const int error = PosixSyncFileSystem::removeFile(realPath(path));
    if (afterRemove) afterRemove(path);
    return error;
  }

 private:
  std::string realPath(const std::string& path) const {
    const auto it = sameFile.find(path);
    return it == sameFile.end() ? path : it->second;
  }
  // 1 + the index of the playing volume that holds `path`; 0 for none.
  uint64_t foldingVolumeOf(const std::string& path) const {
    for (size_t i = 0; i < foldingVolumes.size(); ++i)
      if (path == foldingVolumes[i] || path.starts_with(foldingVolumes[i] + "/")) return i + 1;
    return 0;
  }
};

}  // namespace synctest
