/*
 * Checks how WordContext builds the snippet of a search result. Each test writes a file under
 * dir_, calls calcContext with a sorted query word list and a length, then reads shown() for the
 * snippet text and its per-byte codes. A matched byte's code is its word's 1-based place in the
 * sorted list, a plain byte's code is 0, and message rows carry 4 on their first byte. The last
 * test applies the same coding to file names through nameHighlightCodes.
 */
#include "search/word_context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "platform/medium_probe.h"
#include "search_fixture.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace {

class Snippets : public SearchFixture {
 protected:
  // The snippet of a text file holding `text`, for the words.
  std::shared_ptr<const WordContext::Shown> snippetOf(const std::string& text, std::vector<std::string> words,
                                                      int length = 100, const std::string& name = "a.txt") {
    // The file is overwritten on each call, so a second snippetOf in one test replaces the first
    // text; the default name a.txt is what ALongSnippetIsFinal reads again by path.
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    QueryWordList list;
    wordList(list, words);
    // A fresh WordContext per call is kept in context_ so tests can still ask length() and
    // isFinal(); the returned shared pointer keeps the earlier snippet alive after context_ is
    // replaced.
    context_ = std::make_unique<WordContext>();
    calcContext(*context_, path, "a.txt <1/1/2026 10:00:00> <3 bytes>", true, &list, length);
    return context_->shown();
  }
  // The bytes of the snippet whose code is not 0.
  static std::string highlighted(const WordContext::Shown& shown) {
    std::string marked;
    // Turns every byte whose code is 0 into '.', so only matched words stay readable; this indexes
    // snippetCodes by snippet position, which is sound because the first test shows codes are one
    // longer than the text.
    for (size_t i = 0; i < shown.snippet.size(); ++i) marked += shown.snippetCodes[i] ? shown.snippet[i] : '.';
    return marked;
  }
  std::unique_ptr<WordContext> context_;
};

TEST_F(Snippets, WindowsAroundWordsAtTheStartMiddleAndEndOfALine) {
  const struct {
    const char* text;
    const char* word;
    const char* snippet;
  } cases[] = {
      {"aaaa bbbb cccc dddd eeee target ffff gggg hhhh iiii jjjj\n", "TARGET",
       "... dddd eeee target ffff gggg..."},
      {"target is at the start of this line\n", "TARGET", "... target is at the..."},
      {"here the line ends with target\nand the next line follows\n", "TARGET",
       "... ends with target and the n..."},
  };
  // The first case cuts on both sides of a mid-line word; the second starts with the word; the
  // third shows the newline becoming a space, so the window runs on into the next line.
  for (const auto& c : cases) {
    const auto shown = snippetOf(c.text, {c.word});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->snippet, c.snippet);
    EXPECT_FALSE(shown->message);
    const size_t at = shown->snippet.find("target");
    ASSERT_NE(at, std::string::npos);
    // Only the six bytes of "target" carry code 1; ellipsis dots and spaces carry 0.
    for (size_t i = 0; i < shown->snippet.size(); ++i)
      EXPECT_EQ(shown->snippetCodes[i], (i >= at && i < at + 6) ? 1 : 0) << c.text << " at " << i;
    // The codes hold one entry more than the snippet's bytes.
    EXPECT_EQ(shown->snippetCodes.size(), shown->snippet.size() + 1);
    EXPECT_EQ(context_->length(), 100);
  }
}

TEST_F(Snippets, NearWordsShareAWindowFarWordsGetTwo) {
  // ALPHA and OMEGA begin 15 characters apart, then 25.
  auto near = snippetOf("xx alpha 12345678 omega yy zz qq ww ee rr tt\n", {"ALPHA", "OMEGA"});
  // Words close together share one window with a single leading and trailing ellipsis.
  EXPECT_EQ(near->snippet, "... xx alpha 12345678 omega yy zz qq ...");
  // Both words are marked in the shared window.
  EXPECT_EQ(highlighted(*near), ".......alpha..........omega.............");

  auto far = snippetOf("xx alpha 1234567890123456789 omega yy zz qq ww ee rr tt\n", {"ALPHA", "OMEGA"});
  // Farther apart, each word gets its own window and an ellipsis joins the two, cutting through
  // the digits.
  EXPECT_EQ(far->snippet, "... xx alpha 123456789...0123456789 omega yy zz qq ...");
}

TEST_F(Snippets, TheCodeOfAWordIsItsPlaceInTheList) {
  // The list is ordered: ALPHA is word 0 (code 1), OMEGA word 1 (code 2).
  auto shown = snippetOf("alpha omega\n", {"OMEGA", "ALPHA"});
  const size_t omega = shown->snippet.find("omega");
  // OMEGA was passed first, yet ALPHA gets code 1: codes follow the sorted list, not the order of
  // the arguments.
  EXPECT_EQ(shown->snippetCodes[shown->snippet.find("alpha")], 1);
  EXPECT_EQ(shown->snippetCodes[omega], 2);
}

TEST_F(Snippets, AWordBeyondTheFirstChunkIsFoundInTheNext) {
  std::string text;
  while (text.size() < 25000) text += "filler words without the searched one\n";
  text += "here is the needle at last\n";
  auto shown = snippetOf(text, {"NEEDLE"});
  EXPECT_NE(shown->snippet.find("needle"), std::string::npos);
  // The highlight must land where the needle is, not at some offset carried over from earlier
  // text.
  EXPECT_EQ(highlighted(*shown).find("needle"), shown->snippet.find("needle"));
}

TEST_F(Snippets, AccentedTextKeepsItsCodesOnItsCharacters) {
  // Unaccented upper-case query words match accented text.
  auto shown = snippetOf("Une crème brûlée et un café.\n", {"BRULEE", "CAFE"});
  EXPECT_EQ(shown->snippet, "... Une crème brûlée et un café. ...");
  // Every byte of a multi-byte letter gets the word's code, so "brûlée" keeps all its bytes and is
  // not cut to dots.
  EXPECT_EQ(highlighted(*shown), "...............brûlée.......café.....");
  const size_t b = shown->snippet.find("brûlée");
  EXPECT_EQ(shown->snippetCodes[b + 2], 1);  // both bytes of û
  EXPECT_EQ(shown->snippetCodes[b + 3], 1);
}

TEST_F(Snippets, AWordWithAMatchPatternLeavesItsUnmatchedLettersPlain) {
  std::ofstream(dir_ + "/p.txt") << "the red car\n";
  QueryWordList list;
  // The explicit length keeps the nul byte in the mask; the letter under it is left unmarked, as
  // the codes below show.
  const std::string mask("R\0D", 3);
  list.addUnique(new QueryWord("RED", &mask, QueryWord::kWord));
  list.Sort();
  WordContext context;
  calcContext(context, dir_ + "/p.txt", "p.txt", true, &list, 100);
  const auto shown = context.shown();
  const size_t at = shown->snippet.find("red");
  // Here the matched letters carry code 2, and the letter under the mask's nul carries 0.
  EXPECT_EQ(shown->snippetCodes[at], 2);
  EXPECT_EQ(shown->snippetCodes[at + 1], 0);
  EXPECT_EQ(shown->snippetCodes[at + 2], 2);
}

TEST_F(Snippets, WithoutWordsTheHeadOfTheText) {
  // With no words and length 50, the snippet is the head of the text: a leading space plus 49
  // bytes, no ellipsis.
  auto shown = snippetOf(std::string(300, 'z') + "\n", {}, 50);
  EXPECT_EQ(shown->snippet, " " + std::string(49, 'z'));
  EXPECT_EQ(context_->length(), 50);
}

TEST_F(Snippets, WithoutAnyOccurrenceOnlyTheEllipsis) {
  // A word that never occurs gives the bare ellipsis, not the head of the text.
  EXPECT_EQ(snippetOf("nothing to see\n", {"ABSENT"})->snippet, "...");
}

// While a medium does not answer, the medium of a file that is not found
// may be that one, plugged in: the row says so rather than that it is out.
TEST_F(Snippets, AFileNotFoundWhileAMediumDoesNotAnswerSaysSo) {
  QueryWordList list;
  wordList(list, {"WORD"});
  auto gate = std::make_shared<testsupport::WorkerGate>();
  const std::string stick = "/media/u/SILENT";
  // The probe is held by the gate for an hour, so probeMedium gives up after 10 ms and returns
  // false while the probe stays blocked.
  EXPECT_FALSE(platform::probeMedium(stick, [gate] {
                 gate->holdHere(std::chrono::hours(1));
                 return true;
               }, std::chrono::milliseconds(10)));
  WordContext context;
  // A missing path with a medium that does not answer gives one message.
  calcContext(context, std::nullopt, "a.txt", true, &list, 100);
  EXPECT_EQ(context.shown()->snippet, LangString().Get(1260));
  EXPECT_TRUE(context.shown()->message);

  // Releasing the gate lets the held probe return true; waitUntil polls until the medium counts as
  // answering.
  gate->release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return platform::mediumAnswers(stick); }));
  // The same missing path now gives a different message.
  calcContext(context, std::nullopt, "a.txt", true, &list, 100);
  EXPECT_EQ(context.shown()->snippet, LangString().Get(125));
}

TEST_F(Snippets, MessagesForAbsentMediaAndUnreadableFiles) {
  QueryWordList list;
  wordList(list, {"WORD"});
  WordContext absent;
  calcContext(absent, std::nullopt, "a.txt", true, &list, 100);
  auto shown = absent.shown();
  EXPECT_TRUE(shown->message);
  EXPECT_EQ(shown->snippet, LangString().Get(125));
  EXPECT_FALSE(shown->snippet.empty());
  // A message row carries code 4 on its first byte and does not count as context.
  EXPECT_EQ(shown->snippetCodes.front(), 4);
  EXPECT_FALSE(absent.hasContext());
  // Once the medium is back, the message gives way to the text.
  std::ofstream(dir_ + "/back.txt") << "the word is here\n";
  // The same WordContext is reused; a readable file replaces the message with text.
  calcContext(absent, dir_ + "/back.txt", "back.txt", true, &list, 100);
  EXPECT_TRUE(absent.hasContext());
  EXPECT_NE(absent.shown()->snippet.find("word"), std::string::npos);

  WordContext missing;
  calcContext(missing, dir_ + "/no-such-file.txt", "no-such-file.txt", true, &list, 100);
  EXPECT_TRUE(missing.shown()->message);
  EXPECT_EQ(missing.shown()->snippetCodes[0], 4);

  WordContext folder;
  // With false as the fourth argument, a folder gives a plain ellipsis and no message.
  calcContext(folder, dir_, "folder <1/1/2026 10:00:00>", false, &list, 100);
  EXPECT_EQ(folder.shown()->snippet, "...");
  EXPECT_FALSE(folder.shown()->message);

  // A FIFO in the place of an indexed file is told, never opened for good.
  const std::string fifo = dir_ + "/fifo.txt";
  // Opening a FIFO for reading blocks until a writer appears, so the test would hang if
  // calcContext opened it for reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WordContext special;
  calcContext(special, fifo, "fifo.txt", true, &list, 100);
  EXPECT_TRUE(special.shown()->message);
  EXPECT_EQ(special.shown()->snippet, LangString().Get(9303));
}

TEST_F(Snippets, AFileWithoutTextGivesTheSixDots) {
  // The explicit length keeps the embedded nul bytes, and the extension is not one of a known
  // type.
  std::ofstream(dir_ + "/data.zzq") << std::string("\x7f" "ELF\x02\x01\x01\0\0binary", 14);
  QueryWordList list;
  wordList(list, {"WORD"});
  WordContext context;
  calcContext(context, dir_ + "/data.zzq", "data.zzq", true, &list, 100);
  // A file with no readable text gives six dots and counts as final.
  EXPECT_EQ(context.shown()->snippet, "......");
  EXPECT_TRUE(context.isFinal());
}

// A file without an extension whose content is text and a web page whose
// words stand between tags and no-break spaces show their words.
TEST_F(Snippets, FilesWithoutAnExtensionAndWebPagesShowTheirWords) {
  auto readme = snippetOf("see the notes here\n", {"NOTES"}, 100, "README");
  EXPECT_NE(highlighted(*readme).find("notes"), std::string::npos) << readme->snippet;
  auto page = snippetOf("<h1>first</h1><p>second&nbsp;word</p>\n", {"SECOND"}, 100, "page.html");
  // Tags turn into a space between "first" and "second", and the entity turns into a UTF-8
  // no-break space.
  EXPECT_NE(page->snippet.find("first second\u00a0word"), std::string::npos) << page->snippet;
  EXPECT_NE(highlighted(*page).find("second"), std::string::npos) << page->snippet;
}

TEST_F(Snippets, ALongSnippetIsFinal) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i) + " ";
  text += "target\n";
  // 300 numbered words put the target far from the start, and a length of 5000 takes it all in.
  snippetOf(text, {"TARGET"}, 5000);
  EXPECT_TRUE(context_->isFinal());
  const auto before = context_->shown();
  QueryWordList list;
  wordList(list, {"TARGET"});
  calcContext(*context_, dir_ + "/a.txt", "a.txt", true, &list, 9000);
  // Asked again with a larger length, the context keeps the very same shown object instead of
  // recomputing.
  EXPECT_EQ(context_->shown(), before);  // nothing more to gain
}

TEST(NameHighlights, FallOnTheWordsOfTheFileNameOnly) {
  QueryWordList list;
  wordList(list, {"REPORT", "ANNUAL"});
  const struct {
    const char* name;
    const char* marked;  // '#': a byte with a code
  } cases[] = {
      {"annual  report.txt <1/1/2026 10:00:00> <3 bytes>", "######..######...........................report...."},
      {"report\t2008.doc <report>", "######..................."},
      {"crème-annual_report.txt", "crème.######.######....."},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> codes = nameHighlightCodes(c.name, &list);
    const std::string name(c.name);
    // The codes hold two entries more than the name's bytes.
    ASSERT_EQ(codes.size(), name.size() + 2) << c.name;
    std::string marked;
    for (size_t i = 0; i < name.size(); ++i) marked += codes[i] ? '#' : '.';
    std::string expected(c.marked);
    // Characters other than '#' in the expected patterns only show which text sits there; they are
    // all compared as '.'.
    for (char& ch : expected)
      if (ch != '#') ch = '.';
    // The comparison stops at the name's length, so a longer pattern's tail is ignored; words
    // inside angle brackets stay plain, and hyphens and underscores split words.
    EXPECT_EQ(marked, expected.substr(0, name.size())) << c.name;
  }
  // ANNUAL is word 0 of the ordered list, REPORT word 1.
  const std::vector<uint8_t> codes = nameHighlightCodes("annual report", &list);
  // Code 1 on 'a' of "annual" and code 2 on 'r' of "report", at byte 7, follow the sorted list.
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(codes[7], 2);
}

}  // namespace
