// The files of an index: registering a file or folder line under its path,
// indexing the words of its name and text, finding and deleting it.
//
// A path is kept as a chain of bvFN entries, one per component, each
// component carrying its own separator; a file's last component also holds
// its TAB, time and size. bvFNind holds one key per folder prefix and one
// per file path, each with its entry. A folder has exactly one entry, its
// component, whether it was met as a prefix or as a line of its own.

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "index/store/index_database.h"
#include "index/text/file_words.h"
#include "index/text/text_folds.h"
#include "index/text/text_front_source.h"
#include "index/text/word_pair_tokenizer.h"

namespace {

constexpr size_t kLongestLine = 20000;  // a text line holds at most 19 999 characters

std::string_view beforeTab(std::string_view text) { return text.substr(0, text.find('\t')); }

// The number after the file line's last blank: its size.
uint64_t sizeOfLine(std::string_view line) {
  const size_t blank = line.rfind(' ');
  if (blank == std::string_view::npos) return 0;
  uint64_t size = 0;
  for (size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    size = size * 10 + static_cast<uint64_t>(line[i] - '0');
  return size;
}

}  // namespace

int IndexDatabase::addFileNameEntry(int parent, const char* component) {
  if (!openForWork(IndexTable::bvFN)) return -1;
  const int entry = bvFN_.addChild(parent, component);
  if (entry < 0) {
    roomNeed_.nameEntries = std::max<uint32_t>(roomNeed_.nameEntries, 1);
    roomNeed_.nameText = std::max<uint32_t>(roomNeed_.nameText, static_cast<uint32_t>(std::strlen(component) + 5));
  }
  return entry;
}

int IndexDatabase::lookupFileName(HashKey& key, int mode) {
  if (!isOpen()) return 0;
  if (!openForWork(IndexTable::bvFN)) return 0;
  if (!bvFNind_.isOpen() && !openTable(IndexTable::bvFNind, loadTables_, kOnDemandKeyLength)) return 0;
  return bvFNind_.lookup(key, mode, compareFileNameEntry, &bvFN_);
}

int IndexDatabase::findFile(const char* path) {
  if (!path) return -1;
  const std::string key(beforeTab(path));
  HashKey hashKey;
  hashKey.text = key.c_str();
  return lookupFileName(hashKey, HashIndex::Find) == 1 ? static_cast<int>(hashKey.value) : -1;
}

void IndexDatabase::deleteFileEntry(int entry) {
  if (entry < 0 || entry >= fileEntryCount()) return;
  // Only a file's name holds a TAB; a folder's entry is the parent of the
  // paths below it and stays. The name is taken behind the delta to the
  // parent, whose bytes may be anything, a 0 or a TAB too.
  if (bvFN_.childName(entry, kLongestLine).find('\t') == std::string::npos) return;
  bvFN_.setByte(entry, 0, 0);
  bvFN_.setByte(entry, 0, 1);
}

IndexDatabase::RemovedFile IndexDatabase::removeFile(const char* path) {
  RemovedFile removed;
  const int entry = findFile(path);
  if (entry < 0 || !bvFN_.getByte(entry, 0, &removed.bytes[0]) || !bvFN_.getByte(entry, 1, &removed.bytes[1]))
    return removed;
  deleteFileEntry(entry);
  removed.entry = entry;
  return removed;
}

void IndexDatabase::restoreFile(const RemovedFile& removed) {
  if (removed.entry < 0 || removed.entry >= fileEntryCount()) return;
  bvFN_.setByte(removed.entry, removed.bytes[0], 0);
  bvFN_.setByte(removed.entry, removed.bytes[1], 1);
}

void IndexDatabase::deleteFile(const char* path) {
  if (!path) return;
  HashKey key;
  key.text = path;
  if (lookupFileName(key, HashIndex::Find) == 1) deleteFileEntry(static_cast<int>(key.value));
}

// Enters the missing components of the stored name's path and returns the
// entry of its last component (the file id), or -1 when bvFN or bvFNind
// has no room. Every key is entered together with its entry: an entry
// whose key cannot be entered is deleted again, so that no path ever has
// two live entries.
int IndexDatabase::registerFileName(const char* storedName) {
  const std::string_view name(storedName);
  const size_t tab = name.find('\t');
  std::string work(name.substr(0, tab));
  // Adds one component under `parent` and enters `key` with it.
  const auto enter = [&](int parent, const char* component, const char* keyText) -> int {
    const int entry = addFileNameEntry(parent, component);
    if (entry < 0) return -1;
    HashKey key;
    key.text = keyText;
    key.value = static_cast<uint32_t>(entry);
    if (lookupFileName(key, HashIndex::Insert) == 1) return entry;
    bvFN_.setByte(entry, 0, 0);
    bvFN_.setByte(entry, 0, 1);
    roomNeed_.nameSlots = std::max<uint32_t>(roomNeed_.nameSlots, 1);
    return -1;
  };

  int parent = 0;
  size_t start = 0;
  for (size_t slash = work.find('/'); slash != std::string::npos; slash = work.find('/', slash + 1)) {
    const char saved = work[slash + 1];
    work[slash + 1] = '\0';  // the prefix up to and including the slash
    HashKey key;
    key.text = work.c_str();
    if (lookupFileName(key, HashIndex::Find) == 1)
      parent = static_cast<int>(key.value);
    else
      parent = enter(parent, work.c_str() + start, work.c_str());
    work[slash + 1] = saved;
    if (parent < 0) return -1;
    start = slash + 1;
  }
  if (start == work.size() && start > 0) return parent;  // a folder: its component is its entry

  // The last component keeps the TAB part of the line.
  const std::string last(name.substr(start));
  return enter(parent, last.c_str(), work.c_str());
}

bool IndexDatabase::addNameWords(int fileId, std::string_view name, Int64Value* textSize) {
  std::string text;
  text.reserve(name.size() + 2);
  text += ' ';
  text += name;
  text += ' ';
  const bool added = addWords(fileId, text.data());
  if (textSize) *textSize = Int64Value::fromU64(std::strlen(text.c_str()));
  return added;
}

bool IndexDatabase::addFile(IndexProgressFn progress, void* progressData, int filesDone, const char* fileLine,
                            const char* storedName, Int64Value* textSize, FILE* wordFile,
                            const TextSourceOpener& openText) {
  if (!fileLine || !storedName) return true;
  setFilesDone(filesDone);
  const off_t wordFilePosition = wordFile ? ::ftello(wordFile) : -1;
  if (!openWordTables()) return false;

  const std::string_view line(fileLine);
  const std::string_view path = beforeTab(line);
  const bool isFolder = !path.empty() && path.back() == '/';
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  const std::string realPath(path);
  // A table found full: the whole file's need is counted, so that one
  // enlargement takes it: an update takes the words entered before out
  // again, and they count as new (the id the file will get may not be known
  // yet: the largest stands for it).
  const auto measured = [&](int id) {
    if (wordFile) ::fseeko(wordFile, wordFilePosition, SEEK_SET);
    measureFile(id, name, realPath.c_str(), sizeOfLine(line), wordFile, openText);
    if (wordFile) ::fseeko(wordFile, wordFilePosition, SEEK_SET);
    return false;
  };

  int fileId = findFile(storedName);
  if (fileId < 0) fileId = registerFileName(storedName);
  if (fileId < 0) return isFolder ? false : measured(INT32_MAX);

  if (isFolder) {
    // A folder: the words of its own name, no text.
    const size_t previous = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string_view::npos;
    const std::string_view folder = previous == std::string_view::npos ? path : path.substr(previous + 1);
    return addNameWords(fileId, folder, textSize);
  }

  struct stat status;
  if (!wordFile && ::stat(realPath.c_str(), &status) != 0) return true;

  if (!addNameWords(fileId, name, nullptr)) return measured(fileId);

  if (!addFileText(progress, progressData, fileId, realPath.c_str(), sizeOfLine(line), textSize, wordFile, openText))
    return measured(fileId);
  return true;
}

bool IndexDatabase::addFileText(IndexProgressFn progress, void* progressData, int fileId, const char* path,
                                uint64_t size, Int64Value* textSize, FILE* wordFile,
                                const TextSourceOpener& openText) {
  std::unique_ptr<TextLineSource> source;
  if (!wordFile) {
    source = openText ? openText(path) : textFrontOpener()(path);
    if (!source) return true;
    if (source->estimate(double(size)) >= kLargestFileText) {
      if (textSize) *textSize = Int64Value();
      return true;
    }
  }
  std::vector<char> buffer(kLongestLine);
  std::vector<char> pairs;
  uint64_t total = 0;
  for (;;) {
    if (wordFile) {
      if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), wordFile)) break;
      if (buffer[0] == '<' && buffer[1] == '>') break;
    } else if (!source->readLine(buffer.data(), buffer.size())) {
      break;
    }
    buffer.back() = '\0';
    if (progress) progress(progressData);
    total += std::strlen(buffer.data());
    if (tokenIndexEnabled()) {
      pairs.assign(buffer.begin(), buffer.end());
      WordPairTokenizer tokenizer;
      tokenizer.startTokens(pairs.data());
      while (char* pair = tokenizer.nextToken()) {
        HashKey key;
        key.text = pair;
        key.value = static_cast<uint32_t>(fileId);
        lookupInd(key, HashIndex::Insert);
      }
    }
    if (!addWords(fileId, buffer.data())) return false;
  }
  if (textSize) *textSize = Int64Value::fromU64(total);
  return true;
}

void IndexDatabase::measureFile(int fileId, std::string_view name, const char* path, uint64_t size, FILE* wordFile,
                                const TextSourceOpener& openText) {
  std::unique_ptr<TextLineSource> source;
  if (!wordFile) {
    source = openText ? openText(path) : textFrontOpener()(path);
    if (source && source->estimate(double(size)) >= kLargestFileText) source.reset();
  }
  std::vector<char> buffer(kLongestLine);
  // Built piece by piece: gcc's optimiser takes a literal joined to a string
  // for an overlapping copy (-Wrestrict).
  std::string text(1, ' ');
  text += name.substr(0, kLongestLine - 3);
  text += ' ';
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  normalizeWordChars(buffer.data());
  measureRestOfFile(fileId, buffer, wordFile, source.get());
}

// A table ran full on the (folded) line in `buffer`: the room that line and
// the lines after it need is counted, so that one enlargement takes in the
// whole file, however many new words it brings.
void IndexDatabase::measureRestOfFile(int fileId, std::vector<char>& buffer, FILE* wordFile,
                                      TextLineSource* source) {
  WordNeedTally tally;
  tallyWordNeed(fileId, buffer.data(), tally);
  for (;;) {
    if (wordFile) {
      if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), wordFile)) break;
      if (buffer[0] == '<' && buffer[1] == '>') break;
    } else if (!source || !source->readLine(buffer.data(), buffer.size())) {
      break;
    }
    buffer.back() = '\0';
    normalizeWordChars(buffer.data());
    tallyWordNeed(fileId, buffer.data(), tally);
  }
  needRoomFor(tally);
}
