#include "core/unfinished_copies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "core/app_paths.h"
#include "core/warning_box.h"
#include "platform/files.h"
#include "platform/medium_probe.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// The box that tells a copy that did not finish.
constexpr int kTextCopyDidNotFinish = 9597;
// Its title: the program's name.
constexpr int kTextCopyTitle = 1;

std::string journalPath() { return getDataFolder() + "/unfinishedCopies.txt"; }

struct Journal {
  std::mutex mutex;
  // The file the lines were read from (the data folder may change: tests).
  std::string loadedPath;
  std::vector<UnfinishedCopy> lines;
};

Journal& journal() {
  static Journal kept;
  return kept;
}

void loadLocked(Journal& kept) {
  const std::string path = journalPath();
  if (kept.loadedPath == path) return;
  kept.loadedPath = path;
  kept.lines.clear();
  std::string text;
  if (!platform::readWholeFile(path, &text)) return;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && tab > 0) {
      const std::size_t second = line.find('\t', tab + 1);
      const std::string source = line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
      const std::string placeholder = second == std::string::npos ? std::string() : line.substr(second + 1);
      kept.lines.push_back({line.substr(0, tab), source, placeholder});
    }
    begin = end + 1;
  }
}

void saveLocked(const Journal& kept) {
  const std::string path = journalPath();
  if (kept.lines.empty()) {
    ::unlink(path.c_str());
    return;
  }
  std::string text;
  for (const UnfinishedCopy& copy : kept.lines)
    text += copy.temporary + "\t" + copy.source + (copy.placeholder.empty() ? "" : "\t" + copy.placeholder) + "\n";
  platform::writeFileAtomically(path, text, nullptr, 0600);
}

// A line holds one path per field: paths with a TAB or a line break are not
// noted (their copies are left untold, as before).
bool fitsALine(const std::string& path) { return path.find_first_of("\t\n") == std::string::npos; }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes the empty file a copy made under its final name, while the copy's
// temporary is still beside it: the rename that would have given the copy
// that name never came. Anything else under the name is not the copy's
// placeholder (the finished copy, or a file put there since) and stays.
void removePlaceholder(const std::string& temporary, const std::string& placeholder) {
  if (placeholder.empty() || folderOf(placeholder) != folderOf(temporary)) return;
  struct stat info {};
  if (::lstat(temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::lstat(placeholder.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) return;
  ::unlink(placeholder.c_str());
}

}  // namespace

platform::CopyTemporaryNotes unfinishedCopyNotes(const std::string& source) {
  platform::CopyTemporaryNotes notes;
  if (!fitsALine(source)) return notes;
  notes.made = [source](const std::string& temporary) {
    if (!fitsALine(temporary)) return;
    Journal& kept = journal();
    std::lock_guard lock(kept.mutex);
    loadLocked(kept);
    kept.lines.push_back({temporary, source, {}});
    saveLocked(kept);
  };
  notes.placeholder = [](const std::string& temporary, const std::string& placeholder) {
    if (!fitsALine(placeholder)) return;
    Journal& kept = journal();
    std::lock_guard lock(kept.mutex);
    loadLocked(kept);
    for (UnfinishedCopy& copy : kept.lines)
      if (copy.temporary == temporary) copy.placeholder = placeholder;
    saveLocked(kept);
  };
  notes.gone = [](const std::string& temporary) {
    Journal& kept = journal();
    std::lock_guard lock(kept.mutex);
    loadLocked(kept);
    std::erase_if(kept.lines, [&](const UnfinishedCopy& copy) { return copy.temporary == temporary; });
    saveLocked(kept);
  };
  return notes;
}

std::vector<UnfinishedCopy> settleUnfinishedCopies() {
  std::vector<UnfinishedCopy> left;
  {
    Journal& kept = journal();
    std::lock_guard lock(kept.mutex);
    loadLocked(kept);
    left = kept.lines;
  }
  std::vector<UnfinishedCopy> settled, dropped;
  for (const UnfinishedCopy& copy : left) {
    const std::string name = copy.temporary.substr(copy.temporary.rfind('/') + 1);
    // Only a temporary of a copy is ever removed: another line is dropped.
    if (!name.starts_with(platform::kCopyTemporaryPrefix)) {
      dropped.push_back(copy);
      continue;
    }
    // The medium is looked at with a time limit: one that still does not
    // answer keeps the line, as one that is not there.
    const std::optional<bool> removed =
        platform::probePath(copy.temporary, [temporary = copy.temporary, placeholder = copy.placeholder] {
          struct stat info {};
          if (::stat(folderOf(temporary).c_str(), &info) != 0) return false;
          removePlaceholder(temporary, placeholder);
          return ::unlink(temporary.c_str()) == 0 || errno == ENOENT;
        });
    if (removed.value_or(false)) settled.push_back(copy);
  }
  Journal& kept = journal();
  std::lock_guard lock(kept.mutex);
  std::erase_if(kept.lines, [&](const UnfinishedCopy& copy) {
    for (const auto* done : {&settled, &dropped})
      for (const UnfinishedCopy& line : *done)
        if (line.temporary == copy.temporary) return true;
    return false;
  });
  saveLocked(kept);
  return settled;
}

void settleUnfinishedCopiesInBackground() {
  std::thread([] {
    for (const UnfinishedCopy& copy : settleUnfinishedCopies()) {
      WarningRequest request;
      request.kind = 3;
      request.titleId = kTextCopyTitle;
      request.firstLine =
          fillInTexts(LangString().Get(kTextCopyDidNotFinish), {copy.source, folderOf(copy.temporary)});
      request.waitForAnswer = false;
      showWarningBox(request, nullptr);
    }
  }).detach();
}
