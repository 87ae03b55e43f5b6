// evaluateQuery: one search against one open index. The word
// criteria become sets of file ids from the posting lists; the candidates
// are then walked in ascending id order (or, without word sets, every file
// entry of the index) and each is checked against the request's file-name,
// date, size and phrase criteria before it is handed to the result
// callback.
//
// The caller holds the database's read lock from prepareQuery to the end of
// evaluateQuery; the index thread takes the write lock for each change.
//
// Words shorter or longer than the index's word lengths are not in the
// index; they are left out of the word sets, and an exact phrase still
// requires them in the file's text. A phrase without any indexable word
// gives no set: its candidates come from the other criteria, or from every
// file of the index.

#include "index/query/query_evaluation.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "core/volume_id.h"
#include "index/query/word_list_reader.h"
#include "index/query/word_postings.h"
#include "index/store/index_database.h"

namespace {

constexpr int kDefaultMaxResultFiles = 500;

bool isIndexable(const std::string& word, const IndexHeader& header) {
  return word.size() >= header.minWordLength && word.size() <= header.maxWordLength;
}

// The typed words of a criterion that the index can hold.
std::vector<std::string> indexableWords(const std::string& text, const IndexHeader& header) {
  std::vector<std::string> words;
  for (std::string& word : cutAtWordSeparators(text))
    if (isIndexable(word, header)) words.push_back(std::move(word));
  return words;
}

// The intersection of the words' sets; none when there is no word.
std::optional<FileIdSet> intersectionOf(const std::vector<FileIdSet>& sets) {
  if (sets.empty()) return std::nullopt;
  FileIdSet result = sets.front();
  for (size_t i = 1; i < sets.size(); ++i) result.intersect(sets[i]);
  return result;
}

class SetBuilder {
 public:
  SetBuilder(IndexDatabase& index, SearchRequest& request) : index_(index), request_(request) {
    if (request.isFuzzy) words_.emplace(index);
  }

  // The ids of one typed word of the all-words and any-word criteria.
  FileIdSet typedWordIds(const std::string& typed) {
    if (!words_ || !words_->hasFirstLetter(typed)) return WordPostings(index_, typed);
    FileIdSet ids;
    for (const FuzzyMatch& match : words_->fuzzyMatches(typed)) {
      ids.unite(WordPostings(index_, match.word));
      request_.addHighlightWord(new QueryWord(match.word, &match.mask, QueryWord::kWord));
    }
    return ids;
  }

  // The ids of one word of the none-of-those criterion: with fuzzy search,
  // of every index word that begins with it.
  FileIdSet noneWordIds(const std::string& typed) {
    if (!words_) return WordPostings(index_, typed);
    const std::vector<std::string> longer = words_->wordsWithPrefix(typed);
    if (longer.empty()) return WordPostings(index_, typed);
    FileIdSet ids;
    for (const std::string& word : longer) ids.unite(WordPostings(index_, word));
    return ids;
  }

  std::optional<FileIdSet> phraseSet() {
    if (!request_.hasExactPhrase) return std::nullopt;
    std::vector<FileIdSet> sets;
    for (const std::string& word : indexableWords(*request_.exactPhrase, index_.header()))
      sets.push_back(WordPostings(index_, word));
    return intersectionOf(sets);
  }

  std::optional<FileIdSet> allWordsSet() {
    if (!request_.hasAllWords) return std::nullopt;
    const std::vector<std::string> typed = indexableWords(*request_.allWordsText, index_.header());
    // Words the index cannot hold alone: nothing can be found.
    if (typed.empty()) return FileIdSet();
    std::vector<FileIdSet> sets;
    for (const std::string& word : typed) sets.push_back(typedWordIds(word));
    return intersectionOf(sets);
  }

  std::optional<FileIdSet> anyWordSet() {
    if (!request_.hasAnyWord) return std::nullopt;
    FileIdSet ids;
    for (const std::string& word : cutAtWordSeparators(*request_.anyWordText)) ids.unite(typedWordIds(word));
    return ids;
  }

  std::optional<FileIdSet> noneSet() {
    if (!request_.hasNoneOfThose) return std::nullopt;
    FileIdSet ids;
    for (const std::string& word : cutAtWordSeparators(*request_.noneOfThoseText)) ids.unite(noneWordIds(word));
    return ids;
  }

 private:
  IndexDatabase& index_;
  SearchRequest& request_;
  std::optional<WordListReader> words_;
};

void combine(std::optional<FileIdSet>& result, std::optional<FileIdSet> set) {
  if (!set) return;
  if (!result)
    result = std::move(set);
  else
    result->intersect(*set);
}

}  // namespace

int maxResultFiles() {
  const int setting = theApp.settings.getMaxNumResultFiles();
  return setting > 0 ? setting : kDefaultMaxResultFiles;
}

bool applyDevicePrefix(std::string& path, const char* devicePrefix, bool externalIndex) {
  const bool hasPrefix = devicePrefix && *devicePrefix;
  const bool placeholder = path.starts_with("3:") && (path.size() == 2 || path[2] == '/');
  const bool absolute = !externalIndex && !placeholder && !path.empty() && path[0] == '/';
  if (absolute || path.empty()) return absolute;
  if (!hasPrefix) return false;
  std::string mount(devicePrefix);
  while (!mount.empty() && mount.back() == '/') mount.pop_back();
  if (placeholder)
    path = mount + path.substr(2);
  else if (path[0] == '/')
    path = mount + path;
  else
    path = mount + "/" + path;
  if (path.empty()) path.assign(1, '/');
  return true;
}

void waitIndexIdle(IndexDatabase& index) {
  while (index.isBusy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::this_thread::yield();
  }
}

int evaluateQuery(IndexDatabase& index, SearchRequest& request, void* userData, SearchCountFn countCallback,
                  SearchResultFn resultCallback, int* runningCount, const char* devicePrefix) {
  int ownCount = 0;
  int& running = runningCount ? *runningCount : ownCount;
  const int limit = maxResultFiles();
  if (running >= limit || !index.openQueryTables()) return 0;
  index.setSearching(true);

  SetBuilder sets(index, request);
  std::optional<FileIdSet> result = sets.phraseSet();
  combine(result, sets.allWordsSet());
  combine(result, sets.anyWordSet());
  const std::optional<FileIdSet> none = sets.noneSet();
  if (result && none) result->subtract(*none);
  // Without word sets every file entry of the index is a candidate.
  const bool scanMode = !result;
  if (countCallback) countCallback(scanMode ? 0 : static_cast<int>(result->size()));

  const IndexHeader& header = index.header();
  const std::string volumeId = formatVolumeId(header.volumeSerial, header.rootFolderTime, false);
  const bool acceptDriveless = header.drivelessPaths != 0;
  const int entries = index.fileEntryCount();
  const size_t candidates = scanMode ? static_cast<size_t>(entries) : result->size();
  std::vector<char> buffer(65536);
  int hits = 0;
  int previous = -1;
  for (size_t i = 0; i < candidates; ++i) {
    pumpMessages(false);
    if (index.isSearching() && index.isCancelled()) break;
    const int id = scanMode ? static_cast<int>(i) : result->ids()[i];
    if (id == previous) continue;
    previous = id;
    if (scanMode && none && none->contains(id)) continue;
    const char* text = index.getFilePath(id, buffer.data(), buffer.size());
    if (!text) continue;  // a damaged entry or a path beyond the buffer
    const char* tab = std::strchr(text, '\t');
    if (!tab) continue;  // a folder or a deleted file
    std::string path(text, tab);
    const bool placed = applyDevicePrefix(path, devicePrefix, index.isExternal());
    if (path.empty()) continue;
    if (!request.matchesFile(path, tab + 1, acceptDriveless, !placed)) continue;
    const std::string fileText = path + tab;
    if (resultCallback)
      resultCallback(userData, fileText.c_str(), request.highlightTarget, header.description.c_str(),
                     header.volumeLabel.c_str(), volumeId.c_str());
    ++hits;
    if (++running >= limit) break;
  }

  if (countCallback) countCallback(hits);
  index.setSearching(false);
  return hits;
}
