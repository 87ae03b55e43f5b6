// Query preparation: the request's texts folded and turned into the word
// lists of the search (with fuzzy alternatives when asked) and the sorted
// list of the words to highlight, with the search trace.

#include <cstring>
#include <string>

#include "core/app_paths.h"
#include "index/index_database.h"
#include "index/search_trace.h"
#include "index/word_list_reader.h"

namespace {

void append(SortedList& list, QueryWord* word) { list.Insert(nullptr, word); }

// The words of one criterion: as typed, or with fuzzy search each index
// word of the typed word's first letter that is similar to it.
void addCriterionWords(SearchRequest& request, const std::string& text, SortedList& list,
                       const WordListReader* words) {
  for (const std::string& typed : cutAtWordSeparators(text)) {
    if (!words) {
      // The search list and the highlight list each get their own QueryWord.
      append(list, new QueryWord(typed, nullptr, QueryWord::kWord));
      request.addHighlightWord(new QueryWord(typed, nullptr, QueryWord::kWord));
      continue;
    }
    // With fuzzy search the typed word itself is not added, only its matches are, so a typed word
    // with no similar index word adds nothing to either list.
    for (const FuzzyMatch& match : words->fuzzyMatches(typed)) {
      append(list, new QueryWord(match.word, &match.mask, QueryWord::kWord));
      request.addHighlightWord(new QueryWord(match.word, &match.mask, QueryWord::kWord));
    }
  }
}

// For the words foo and bar under allWords this gives "allWords:  foo, bar,".
std::string traceLine(const char* title, const SortedList& list) {
  std::string line = title;
  for (const ListNode* node = list.GetHead(); node; node = node->GetNext())
    line += " " + static_cast<const QueryWord*>(node)->text + ",";
  return line + "\n";
}

void traceQuery(const SearchRequest& request) {
  if (!isTraceEnabled()) return;
  std::string block = " (" + localDateTimeText() + ")\n";
  block += "=============\n";
  block += traceLine("allWords: ", request.allWords);
  block += traceLine("anyWord: ", request.anyWord);
  block += traceLine("noneOfThose: ", request.noneOfThose);
  block += "wordsToHighlight: ";
  for (const ListNode* node = request.wordsToHighlight.GetHead(); node; node = node->GetNext()) {
    const auto* word = static_cast<const QueryWord*>(node);
    // A word without display text is written as (null).
    block += " " + word->text + "(" + (word->display ? *word->display : std::string("(null)")) + "),";
  }
  block += "\n";
  writeSearchTrace(block);
}

}  // namespace

// The word list and the file name table must be loaded into memory, the other three only open. The
// first failure returns false, and tables opened before it stay open.
bool IndexDatabase::openQueryTables() {
  if (!isOpen()) return false;
  if (!bvWL_.isInMemory() && !openLoaded(IndexTable::bvWL)) return false;
  if (!bvFN_.isInMemory() && !openLoaded(IndexTable::bvFN)) return false;
  if (!bvWord_.isOpen() && !openTable(IndexTable::bvWord, loadTables_)) return false;
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, loadTables_)) return false;
  return bvArr_.isOpen() || openTable(IndexTable::bvArr, loadTables_);
}

int IndexDatabase::findWordPrefix(const char* text) {
  if (!text) return -1;
  return WordListReader(*this).findPrefix(text);
}

// Only checks that the word list is open, where openQueryTables requires it to be in memory.
char* IndexDatabase::getWord(int position, char* buffer, size_t size) {
  if (!isOpen() || size == 0) return nullptr;
  if (!bvWL_.isOpen() && !openLoaded(IndexTable::bvWL)) return nullptr;
  return bvWL_.get(position, buffer, size);
}

void IndexDatabase::prepareQuery(SearchRequest& request) {
  openQueryTables();
  request.normalize();
  // The lists are emptied first, so preparing the same request again does not add its words twice.
  request.allWords.RemoveAll();
  request.anyWord.RemoveAll();
  request.noneOfThose.RemoveAll();
  request.wordsToHighlight.RemoveAll();

  std::optional<WordListReader> reader;
  if (request.isFuzzy) reader.emplace(*this);
  // A null reader selects the exact path in addCriterionWords and adds no fuzzy matches to
  // noneOfThose.
  const WordListReader* words = reader ? &*reader : nullptr;

  // The phrase is highlighted as one kPhrase entry, and its words are required as exact all-words
  // entries whatever isFuzzy says.
  if (request.hasExactPhrase) {
    request.addHighlightWord(new QueryWord(*request.exactPhrase, nullptr, QueryWord::kPhrase));
    for (const std::string& word : cutAtWordSeparators(*request.exactPhrase)) {
      append(request.allWords, new QueryWord(word, nullptr, QueryWord::kWord));
      request.addHighlightWord(new QueryWord(word, nullptr, QueryWord::kWord));
    }
  }
  if (request.hasAllWords) addCriterionWords(request, *request.allWordsText, request.allWords, words);
  if (request.hasAnyWord) addCriterionWords(request, *request.anyWordText, request.anyWord, words);
  if (request.hasNoneOfThose) {
    // Excluded words are never highlighted. The typed word is always excluded, and with fuzzy
    // search each similar index word is excluded as well.
    for (const std::string& typed : cutAtWordSeparators(*request.noneOfThoseText)) {
      append(request.noneOfThose, new QueryWord(typed, nullptr, QueryWord::kWord));
      if (!words) continue;
      for (const FuzzyMatch& match : words->fuzzyMatches(typed))
        append(request.noneOfThose, new QueryWord(match.word, &match.mask, QueryWord::kWord));
    }
  }
  // Sorting comes after every add, so the highlight words from all criteria end up in one order.
  request.wordsToHighlight.Sort();
  traceQuery(request);
}
