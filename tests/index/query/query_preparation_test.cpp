/*
 * Checks how typed search criteria become word lists: QueryWord entries and their masks, what
 * prepareQuery puts in each list of a SearchRequest over a small indexed corpus, the trace block
 * written for a prepared query, and the result limit taken from the settings. The corpus fixture
 * indexes two files before each TEST_F, and WithSettings points the application settings at
 * scratch files. Because it changes shared settings, WithSettings resets them in TearDown so that
 * the next test starts from defaults.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_trace.h"
#include "tests/index/query_corpus.h"

namespace {

// Reads every node as a QueryWord, so the list must hold nothing else.
std::vector<std::string> texts(const SortedList& list) {
  std::vector<std::string> words;
  for (const ListNode* node = list.GetHead(); node; node = node->GetNext())
    words.push_back(static_cast<const QueryWord*>(node)->text);
  return words;
}

// "TEXT/kind/display" of each word to highlight, in list order.
std::vector<std::string> highlights(const QueryWordList& list) {
  std::vector<std::string> words;
  for (const ListNode* node = list.GetHead(); node; node = node->GetNext()) {
    const auto* word = static_cast<const QueryWord*>(node);
    words.push_back(word->text + "/" + std::to_string(word->kind) + "/" + word->display.value_or("-"));
  }
  return words;
}

TEST(QueryWord, MaskShowsUnmatchedBytesAndCopiesStayOutOfLists) {
  // The NUL at index 3 marks an unmatched byte, which display shows as '_'.
  const std::string mask("HOU\0E", 5);
  QueryWord word("HOUSE", &mask, QueryWord::kWord);
  EXPECT_EQ(word.display, "HOU_E");
  EXPECT_EQ(word.flag, 0);
  QueryWord plain("HOUSE", nullptr, QueryWord::kPhrase);
  EXPECT_FALSE(plain.display);

  QueryWordList list;
  QueryWord* kept = list.addUnique(new QueryWord(word));
  // The same text and the same kind give back the entry already kept, so the list still holds one
  // HOUSE/0.
  EXPECT_EQ(list.addUnique(new QueryWord("HOUSE", nullptr, QueryWord::kWord)), kept);
  // The same text with another kind is a separate entry.
  list.addUnique(new QueryWord("HOUSE", nullptr, QueryWord::kPhrase));
  list.addUnique(new QueryWord("ABC", nullptr, QueryWord::kWord));
  // The expected order is by text first and kind second: HOUSE/0 comes before HOUSE/1.
  list.Sort();
  EXPECT_EQ(highlights(list), (std::vector<std::string>{"ABC/0/-", "HOUSE/0/HOU_E", "HOUSE/1/-"}));
  // The order stays in force for later words.
  list.addUnique(new QueryWord("DOG", nullptr, QueryWord::kWord));
  EXPECT_EQ(highlights(list), (std::vector<std::string>{"ABC/0/-", "DOG/0/-", "HOUSE/0/HOU_E", "HOUSE/1/-"}));
}

class QueryPreparation : public QueryCorpusTest {
 protected:
  void SetUp() override {
    QueryCorpusTest::SetUp();
    // a.txt holds HOUSE and words similar to it for the fuzzy tests, and b.txt holds the phrase
    // words RED and CAR.
    addFiles({{"a.txt", "house horse houses household mouse\n"}, {"b.txt", "red car\n"}});
  }
};

TEST_F(QueryPreparation, WordListsAndWordsToHighlight) {
  SearchRequest request;
  request.exactPhrase.emplace("red car");
  request.allWordsText.emplace("dog dog");
  request.anyWordText.emplace("cat");
  request.noneOfThoseText.emplace("bird");
  prepareQuery(db, request);
  // The phrase words come first, then the all-words text, and duplicates such as DOG DOG are kept;
  // the highlights below list each word only once.
  EXPECT_EQ(texts(request.allWords), (std::vector<std::string>{"RED", "CAR", "DOG", "DOG"}));
  EXPECT_EQ(texts(request.anyWord), std::vector<std::string>{"CAT"});
  EXPECT_EQ(texts(request.noneOfThose), std::vector<std::string>{"BIRD"});
  EXPECT_EQ(highlights(request.wordsToHighlight),
            (std::vector<std::string>{"CAR/0/-", "CAT/0/-", "DOG/0/-", "RED/0/-", "RED CAR/1/-"}));

  // A second preparation starts from empty lists.
  SearchRequest& again = request;
  again.exactPhrase.reset();
  prepareQuery(db, again);
  EXPECT_EQ(texts(again.allWords), (std::vector<std::string>{"DOG", "DOG"}));
}

TEST_F(QueryPreparation, FuzzyWordsComeFromTheIndex) {
  SearchRequest request;
  request.isFuzzy = true;
  request.allWordsText.emplace("houze");
  request.anyWordText.emplace("quartz");
  request.noneOfThoseText.emplace("horse");
  prepareQuery(db, request);
  // The typed word enters only as one of the matches.
  EXPECT_EQ(texts(request.allWords), (std::vector<std::string>{"HOUSE", "HOUSES", "HOUSEHOLD"}));
  // QUARTZ is similar to no indexed word, so no word is left to search for.
  EXPECT_TRUE(request.anyWord.IsEmpty());
  // Excluded words keep duplicates and add nothing to wordsToHighlight.
  EXPECT_EQ(texts(request.noneOfThose), (std::vector<std::string>{"HORSE", "HOUSE", "HORSE", "HOUSES", "HOUSEHOLD"}));
  EXPECT_EQ(highlights(request.wordsToHighlight),
            (std::vector<std::string>{"HOUSE/0/HOU_E", "HOUSEHOLD/0/HOU_E____", "HOUSES/0/HOU_E_"}));
}

// Settings of the application in a folder of their own, kept for the
// whole test program.
class WithSettings : public QueryPreparation {
 protected:
  void SetUp() override {
    QueryPreparation::SetUp();
    // The folder is static because the settings keep pointing at its files after one test ends; a
    // folder per test would be removed beneath them.
    static ScratchFolder settingsFolder;
    theApp.settings.init(false, settingsFolder.path("FixedPars.xml"), settingsFolder.path("UserPars.xml"));
    traceFolder_ = folder.path("");
  }
  void TearDown() override {
    // The trace directory and the result limit are put back to their defaults, and the cached
    // paths are dropped, so no later test traces or stops early.
    theApp.settings.textValue(Setting::DebugTraceDir).Set("");
    theApp.settings.intValue(Setting::MaxNumResultFiles).Set(500);
    forgetAppPaths();
    QueryPreparation::TearDown();
  }
  std::string traceFolder_;
};

TEST_F(WithSettings, TraceBlockOfAPreparedQuery) {
  theApp.settings.textValue(Setting::DebugTraceDir).Set(traceFolder_);
  // The cached paths are dropped so that the new trace directory takes effect.
  forgetAppPaths();
  SearchRequest request;
  request.exactPhrase.emplace("red car");
  request.isFuzzy = true;
  request.anyWordText.emplace("mouze");
  request.noneOfThoseText.emplace("cat");
  prepareQuery(db, request);
  ASSERT_TRUE(traceSearchEvent("OnRunSearch"));

  std::ifstream in(folder.path(kSearchTraceFileName));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The seven lines are a header, a rule, one line for each of the four lists, and the event line.
  ASSERT_EQ(lines.size(), 7u);
  // Only the shape of the first line is checked, " (" at the start and ')' at the end, since the
  // rest of it varies between runs.
  EXPECT_EQ(lines[0], " (" + lines[0].substr(2));
  EXPECT_EQ(lines[0].back(), ')');
  EXPECT_EQ(lines[1], "=============");
  EXPECT_EQ(lines[2], "allWords:  RED, CAR,");
  EXPECT_EQ(lines[3], "anyWord:  MOUSE,");
  EXPECT_EQ(lines[4], "noneOfThose:  CAT,");
  // A word without a mask is traced as "(null)", and MOUSE comes from the fuzzy match of "mouze".
  EXPECT_EQ(lines[5], "wordsToHighlight:  CAR((null)), MOUSE(MOU_E), RED((null)), RED CAR((null)),");
  EXPECT_TRUE(lines[6].starts_with("OnRunSearch ("));
}

TEST_F(WithSettings, SearchStopsAtTheResultLimitSetting) {
  theApp.settings.intValue(Setting::MaxNumResultFiles).Set(1);
  EXPECT_EQ(maxResultFiles(), 1);
  SearchRequest request;
  request.fileNamePatterns.emplace("*.txt");
  EXPECT_EQ(find(request).size(), 1u);
  theApp.settings.intValue(Setting::MaxNumResultFiles).Set(0);
  // A limit of 0 falls back to 500, so both corpus files are found.
  EXPECT_EQ(maxResultFiles(), 500);
  EXPECT_EQ(find(request).size(), 2u);
}

}  // namespace
