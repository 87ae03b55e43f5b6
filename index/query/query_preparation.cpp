// Query preparation: the request's texts folded and turned into the word
// lists of the search (with fuzzy alternatives when asked) and the sorted
// list of the words to highlight, with the search trace.

#include "index/query/query_preparation.h"

#include <cstring>
#include <string>

#include "core/app_paths.h"
#include "index/query/search_trace.h"
#include "index/query/word_list_reader.h"
#include "index/store/index_database.h"
#include "index/store/index_trace_file.h"

namespace {

void append(SortedList& list, QueryWord* word) { list.Insert(nullptr, word); }

// The words of one criterion: as typed, or with fuzzy search each index
// word of the typed word's first letter that is similar to it.
void addCriterionWords(SearchRequest& request, const std::string& text, SortedList& list,
                       const WordListReader* words) {
  for (const std::string& typed : cutAtWordSeparators(text)) {
    if (!words) {
      append(list, new QueryWord(typed, nullptr, QueryWord::kWord));
      // A second object is made for the highlight list because addHighlightWord takes ownership
      // and destroys it when a word of that kind and text is already there.
      request.addHighlightWord(new QueryWord(typed, nullptr, QueryWord::kWord));
      continue;
    }
    // With fuzzy search, the list gets the matches of the typed word rather than the typed text,
    // each carrying its match mask.
    for (const FuzzyMatch& match : words->fuzzyMatches(typed)) {
      append(list, new QueryWord(match.word, &match.mask, QueryWord::kWord));
      request.addHighlightWord(new QueryWord(match.word, &match.mask, QueryWord::kWord));
    }
  }
}

// Builds one trace line from the title, then each word's text preceded by a blank and followed by
// a comma; for example, the title "anyWord: " with the words a and b gives "anyWord:  a, b," and a
// line end.
std::string traceLine(const char* title, const SortedList& list) {
  std::string line = title;
  for (const ListNode* node = list.GetHead(); node; node = node->GetNext())
    line += " " + static_cast<const QueryWord*>(node)->text + ",";
  return line + "\n";
}

// Writes nothing unless tracing is on. Otherwise it writes one block with the local time, a rule,
// the three criteria lists and the highlight words, each word with its mask display or "(null)"
// for a word taken as typed.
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
    block += " " + word->text + "(" + (word->display ? *word->display : std::string("(null)")) + "),";
  }
  block += "\n";
  writeSearchTrace(block);
}

}  // namespace

void prepareQuery(IndexDatabase& index, SearchRequest& request) {
  index.openQueryTables();
  request.normalize();
  // The lists are emptied so that preparing the same request again does not add to an earlier
  // preparation's words; normalize runs first, so every list holds folded words.
  request.allWords.RemoveAll();
  request.anyWord.RemoveAll();
  request.noneOfThose.RemoveAll();
  request.wordsToHighlight.RemoveAll();

  // The reader is made only for fuzzy search; otherwise `words` is null and each criterion keeps
  // its words as typed.
  std::optional<WordListReader> reader;
  if (request.isFuzzy) reader.emplace(index);
  const WordListReader* words = reader ? &*reader : nullptr;

  // The phrase is highlighted whole as a phrase entry, and each of its words also becomes an
  // all-words word and a highlight word, never expanded by fuzzy search.
  if (request.hasExactPhrase) {
    request.addHighlightWord(new QueryWord(*request.exactPhrase, nullptr, QueryWord::kPhrase));
    for (const std::string& word : cutAtWordSeparators(*request.exactPhrase)) {
      append(request.allWords, new QueryWord(word, nullptr, QueryWord::kWord));
      request.addHighlightWord(new QueryWord(word, nullptr, QueryWord::kWord));
    }
  }
  if (request.hasAllWords) addCriterionWords(request, *request.allWordsText, request.allWords, words);
  if (request.hasAnyWord) addCriterionWords(request, *request.anyWordText, request.anyWord, words);
  // Words to exclude are never highlighted; with fuzzy search the list holds each typed word as
  // well as its matches.
  if (request.hasNoneOfThose) {
    for (const std::string& typed : cutAtWordSeparators(*request.noneOfThoseText)) {
      append(request.noneOfThose, new QueryWord(typed, nullptr, QueryWord::kWord));
      if (!words) continue;
      for (const FuzzyMatch& match : words->fuzzyMatches(typed))
        append(request.noneOfThose, new QueryWord(match.word, &match.mask, QueryWord::kWord));
    }
  }
  // Sorting installs the kind-then-bytes order, so words come before the phrase, and later sorted
  // inserts keep that order; the trace shows the sorted list.
  request.wordsToHighlight.Sort();
  traceQuery(request);
}
