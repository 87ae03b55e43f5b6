/*
 * Tests the saved-search list file. A tree of folders and saved searches is written to XML with an
 * exact byte layout and then read back. Odd but readable content is accepted, and files that
 * cannot be read are set aside while a message box tells the user. Further tests cover the
 * fixed-place date text used in the file under the local time zone, the name built for a saved
 * search from the texts the panel shows, and the counter that keeps a name unique in its folder.
 */
#include "search/saved_search_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/list_file_keeper.h"
#include "search/saved_search_name.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/box_recorder.h"
#include "tests/core/list_file_test_support.h"
#include "tests/core/list_tree_text.h"
#include "wlib/local_time.h"

namespace {

using testsupport::readBytes;
using testsupport::withoutStamp;
using testsupport::writeBytes;

// A local time; the dates below are all real ones.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  // The expected dates and the written dates both go through this conversion, so each comparison
  // is made in the same time zone.
  return localTimeOrZero(year, month, day, hour, minute, second);
}

// Gives a plain search: only AllWords is filled, both date flags and both option flags are clear,
// and the period key is "00".
SearchCriteria criteria(const char* allWords) {
  SearchCriteria c;
  // The arguments of set, in order, are: name, all words, exact phrase, any word, none of those
  // words, file name, size from, size to, the two date flags, the two dates, fuzzy, external, and
  // period key.
  c.set("", allWords, "", "", "", "", "", "", false, false, 0, 0, false, false, "00");
  return c;
}

// Every field of a saved search, in the file's order.
std::string fields(const SearchCriteria& c) {
  // A date shows only when its flag is set, written as "@" and the file's date text, so a cleared
  // flag hides whatever DateFrom or DateTo still holds. For example, {b|two|||||||0|0|0|0|} is the
  // name b, all words two, six empty texts, four clear flags and an empty period key.
  return std::string(c.Name) + "|" + c.AllWords + "|" + c.ExactPhrase + "|" + c.AnyWord + "|" + c.NoneOfThoseWords +
         "|" + c.FileName + "|" + c.SizeFrom + "|" + c.SizeTo + "|" + std::to_string(c.HasDateFrom) +
         (c.HasDateFrom ? "@" + savedSearchDateText(c.DateFrom) : "") + "|" + std::to_string(c.HasDateTo) +
         (c.HasDateTo ? "@" + savedSearchDateText(c.DateTo) : "") + "|" + std::to_string(c.FuzzyOn) + "|" +
         std::to_string(c.SearchExternal) + "|" + c.PeriodKey;
}

std::string describe(const std::vector<SavedSearchNode>& nodes) {
  // The expected strings below show folders as name(children) and leaves as their record's fields
  // in braces, so each leaf must carry a record.
  return testsupport::treeText(nodes, [](const SavedSearchNode& node) { return "{" + fields(*node.record) + "}"; });
}

// file_ is the saved-search file in the fixture's directory, and boxes_ collects the text of every
// message box shown, so a test can check that none appeared.
class SavedSearchFile : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    // If the application fails to start, the test stops here instead of running against a
    // half-built state.
    ASSERT_TRUE(startInstalled());
  }
  const std::string file_ = dir_ + "/ActiveFolders.xml";
  testsupport::BoxRecorder boxes_;
};

TEST_F(SavedSearchFile, WritesTheDocumentedLayoutByteForByteAndReadsItBack) {
  SearchCriteria every;
  // The name "ignored" is not what gets stored: the file takes the item's text as the Name
  // attribute.
  every.set("ignored", "tax 2008", "annual return", "irs hmrc", "draft", "*.pdf|*.doc", "10", "2000", true, true,
            localTime(2008, 1, 2, 3, 4, 5), localTime(2008, 12, 31, 23, 59, 59), true, true, "00");
  SearchCriteria period;
  period.set("", "memo", "", "", "", "", "", "", true, true, localTime(2008, 1, 2, 3, 4, 5),
             localTime(2008, 12, 31, 23, 59, 59), false, false, "03");
  std::vector<SavedSearchNode> items = defaultListTree<SearchCriteria>("Saved searches");
  // The angle brackets here and the ampersand below check escaping to &lt;, &gt; and &amp; in the
  // written attributes.
  SavedSearchNode inner = SavedSearchNode::folder("Inner <2>");
  inner.children.push_back(SavedSearchNode::folder("Deepest"));
  inner.children.push_back(SavedSearchNode::leaf("every & all", every));
  items[0].children.push_back(std::move(inner));
  items[0].children.push_back(SavedSearchNode::leaf("this week", period));
  items.push_back(SavedSearchNode::folder("Second"));

  ListFileKeeper keeper(kSavedSearchRoot);
  // No file exists yet, so loading fails, and the save that follows through the same keeper writes
  // the file fresh.
  EXPECT_FALSE(keeper.load(file_));
  ASSERT_TRUE(saveSavedSearchFile(keeper, items));
  // After withoutStamp, Mod and Ver read "-". Each line ends in \r\r\n, and the file ends with one
  // more \r\n. Fields with empty text or a false flag are left out. The search with period 03 has
  // its set dates and flags left out as well, so only AllWords and PeriodKey are written for it.
  EXPECT_EQ(withoutStamp(readBytes(file_)),
            "<?xml version=\"1.0\"?>\r\n"
            "<ActiveFolders Mod=\"-\" Ver=\"-\">\r\r\n"
            "<Folder Name=\"Saved searches\">\r\r\n"
            "<Folder Name=\"Inner &lt;2&gt;\">\r\r\n"
            "<Folder Name=\"Deepest\"/>\r\r\n"
            "<Criteria Name=\"every &amp; all\">\r\r\n"
            "<AllWords>tax 2008</AllWords>\r\r\n<ExactPhrase>annual return</ExactPhrase>\r\r\n"
            "<AnyWord>irs hmrc</AnyWord>\r\r\n<NoneOfThoseWords>draft</NoneOfThoseWords>\r\r\n"
            "<FileName>*.pdf|*.doc</FileName>\r\r\n<SizeFrom>10</SizeFrom>\r\r\n<SizeTo>2000</SizeTo>\r\r\n"
            "<HasDateFrom>Y</HasDateFrom>\r\r\n<DateFrom>20080102 030405</DateFrom>\r\r\n"
            "<HasDateTo>Y</HasDateTo>\r\r\n<DateTo>20081231 235959</DateTo>\r\r\n"
            "<FuzzyOn>Y</FuzzyOn>\r\r\n<SearchExternal>Y</SearchExternal>\r\r\n<PeriodKey>00</PeriodKey>\r\r\n"
            "</Criteria>\r\r\n"
            "</Folder>\r\r\n"
            "<Criteria Name=\"this week\">\r\r\n"
            "<AllWords>memo</AllWords>\r\r\n<PeriodKey>03</PeriodKey>\r\r\n"
            "</Criteria>\r\r\n"
            "</Folder>\r\r\n"
            "<Folder Name=\"Second\"/>\r\r\n"
            "</ActiveFolders>\r\r\n\r\n");

  // A fresh keeper reads the file as it would at the next start.
  ListFileKeeper again(kSavedSearchRoot);
  const std::vector<SavedSearchNode> read = loadSavedSearchFile(again, file_, "Saved searches");
  // Read back, each saved search is named after its item; the one with a
  // period lost its dates, which the period stands for.
  items[0].children[0].children[1].record->set("every & all", "tax 2008", "annual return", "irs hmrc", "draft",
                                               "*.pdf|*.doc", "10", "2000", true, true,
                                               localTime(2008, 1, 2, 3, 4, 5), localTime(2008, 12, 31, 23, 59, 59),
                                               true, true, "00");
  // Expected after reading: both date flags are clear and both dates are zero.
  items[0].children[1].record->set("this week", "memo", "", "", "", "", "", "", false, false, 0, 0, false, false,
                                   "03");
  EXPECT_EQ(describe(read), describe(items));
  // describe shows dates only as text, so this line checks the loaded time value itself.
  EXPECT_EQ(read[0].children[0].children[1].record->DateFrom, localTime(2008, 1, 2, 3, 4, 5));
  // Neither the save nor the load showed a message box.
  EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(SavedSearchFile, ReadsWhatItCanAndSetsAsideWhatItCannot) {
  const auto search = [](const std::string& name, const std::string& children) {
    return "<Criteria Name=\"" + name + "\">" + children + "</Criteria>";
  };
  std::string utf16;
  // Each byte is followed by a zero byte, giving the same document in 16-bit text, which the
  // reader sets aside.
  for (char c : std::string("<ActiveFolders><Folder Name=\"x\"/></ActiveFolders>")) utf16 += std::string{c, '\0'};
  // tree is the expected describe output. setAside says whether the file is expected to be moved
  // aside with a message box rather than read. In the first case "y" sets FuzzyOn, while "yes"
  // leaves HasDateTo clear, as the expected 0|0|1|0 shows.
  const struct {
    const char* name;
    std::string bytes;
    std::string tree;
    bool setAside;
  } cases[] = {
      {"flags in either case",
       "<ActiveFolders><Folder Name=\"r\">" +
           search("a", "<FuzzyOn>y</FuzzyOn><SearchExternal>N</SearchExternal><HasDateTo>yes</HasDateTo>") +
           "</Folder></ActiveFolders>",
       "r({a||||||||0|0|1|0|})", false},
      {"the last occurrence wins, unknown tags are skipped",
       "<ActiveFolders>" + search("b", "<AllWords>one</AllWords><Colour>red</Colour><AllWords>two</AllWords>") +
           "</ActiveFolders>",
       "{b|two|||||||0|0|0|0|}", false},
      {"searches before the first folder, and two top-level folders",
       "<ActiveFolders>" + search("top", "") + "<Folder Name=\"first\"><Folder Name=\"sub\"/></Folder>" +
           "<Folder Name=\"second\">" + search("in", "") + "</Folder></ActiveFolders>",
       "{top||||||||0|0|0|0|} first(sub()) second({in||||||||0|0|0|0|})", false},
      {"impossible dates read as none",
       "<ActiveFolders>" +
           search("d", "<HasDateFrom>Y</HasDateFrom><DateFrom>20080230 120000</DateFrom>"
                       "<HasDateTo>Y</HasDateTo><DateTo>20081301 000000</DateTo>") +
           search("e", "<HasDateFrom>Y</HasDateFrom><DateFrom>2008</DateFrom>"
                       "<HasDateTo>Y</HasDateTo><DateTo>20080101 256000</DateTo>") +
           "</ActiveFolders>",
       "{d||||||||1@" + savedSearchDateText(0) + "|1@" + savedSearchDateText(0) + "|0|0|} {e||||||||1@" +
           savedSearchDateText(0) + "|1@" + savedSearchDateText(0) + "|0|0|}",
       false},
      {"16-bit text", utf16, "Saved searches()", true},
      {"truncated", "<ActiveFolders><Folder Name=\"x\">" + search("a", "<AllWords>x</AllW"), "Saved searches()",
       true},
      {"another root", "<FixedSelection><Folder Name=\"x\"/></FixedSelection>", "Saved searches()", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an empty lists directory, so a file set aside by an earlier case does not
    // disturb the checks of the next.
    std::filesystem::remove_all(dir_ + "/lists");
    std::filesystem::create_directories(dir_ + "/lists");
    const std::string path = dir_ + "/lists/ActiveFolders.xml";
    writeBytes(path, c.bytes);
    boxes_.texts.clear();
    ListFileKeeper keeper(kSavedSearchRoot);
    EXPECT_EQ(describe(loadSavedSearchFile(keeper, path, "Saved searches")), c.tree);
    // A file read without complaint stays byte-for-byte as written: loading alone does not rewrite
    // it.
    if (!c.setAside) {
      EXPECT_TRUE(boxes_.texts.empty());
      EXPECT_EQ(readBytes(path), c.bytes);
      continue;
    }
    // The shared helper checks that the unreadable file was set aside in that directory with its
    // bytes, against the recorded box texts and the list's title.
    testsupport::expectSetAside(dir_ + "/lists", "ActiveFolders.xml", c.bytes, boxes_.texts, "Saved searches");
  }

  // A file that can't be read stays as it is, and nothing is written over it.
  boxes_.texts.clear();
  // A directory where the file should be makes the file unreadable rather than missing. The result
  // is one box and an empty default tree, and the keeper then refuses to save, so the directory
  // survives.
  std::filesystem::create_directories(file_);
  ListFileKeeper keeper(kSavedSearchRoot);
  EXPECT_EQ(describe(loadSavedSearchFile(keeper, file_, "Saved searches")), "Saved searches()");
  EXPECT_EQ(boxes_.texts.size(), 1u);
  EXPECT_FALSE(saveSavedSearchFile(keeper, defaultListTree<SearchCriteria>("x")));
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// A name no longer than a saved search keeps: an 8 MB one in a damaged or
// hostile file would freeze the window while the tree lays it out.
TEST_F(SavedSearchFile, NamesAreCutToWhatASavedSearchKeeps) {
  // 126 ASCII bytes are followed by the two bytes of é at 126 and 127. A cut at 127 bytes would
  // split é, so only the 126 letters s remain.
  const std::string longName = std::string(126, 's') + "\xC3\xA9" + "tail";  // é straddles byte 127
  // The 8 MiB folder name must come back as 127 bytes.
  writeBytes(file_, "<ActiveFolders><Folder Name=\"" + std::string(8 << 20, 'f') + "\"><Criteria Name=\"" + longName +
                        "\"><AllWords>tea</AllWords></Criteria></Folder></ActiveFolders>");
  ListFileKeeper keeper(kSavedSearchRoot);
  const std::vector<SavedSearchNode> read = loadSavedSearchFile(keeper, file_, "Saved searches");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, std::string(127, 'f'));
  ASSERT_EQ(read[0].children.size(), 1u);
  EXPECT_EQ(read[0].children[0].text, std::string(126, 's'));
  EXPECT_STREQ(read[0].children[0].record->AllWords, "tea");
}

TEST(SavedSearchDate, ReadsTheFixedPlacesAndRefusesShiftedDates) {
  EXPECT_EQ(parseSavedSearchDate("20080229 235958"), localTime(2008, 2, 29, 23, 59, 58));
  // Only fixed positions are read: any character between the date and the time is accepted, and a
  // date without a time reads as midnight.
  EXPECT_EQ(parseSavedSearchDate("20080102x030405"), localTime(2008, 1, 2, 3, 4, 5));
  EXPECT_EQ(parseSavedSearchDate("20080102"), localTime(2008, 1, 2, 0, 0, 0));
  // Each input yields 0: empty, year 0000, 29 February in 2007, hour 24, day 00, and letters.
  for (const char* impossible : {"", "00000101 000000", "20070229 000000", "20081231 240000", "20080100 000000",
                                 "abcdefgh ijklmn"})
    EXPECT_EQ(parseSavedSearchDate(impossible), 0) << impossible;
}

// Dates are local times: across the changes of daylight saving they read
// back as written, and a time the clocks skip is no time at all.
TEST(SavedSearchDate, FollowsDaylightSavingOfTheLocalZone) {
  // The override is held in a pointer so it can be dropped, restoring TZ, before the test ends.
  auto zone = std::make_unique<testsupport::EnvironmentOverride>();
  zone->set("TZ", "Europe/Berlin");
  // tzset makes the C library take up the new TZ value; without it the conversions would keep the
  // old zone.
  tzset();
  const std::time_t times[] = {
      1206838799,  // 2008-03-30 01:59:59 CET, the last second before the clocks go forward
      1206838800,  // 03:00:00 CEST, the first one after
      1224977400,  // 2008-10-26 01:30:00 CEST, before the clocks go back
      1225000000,  // 06:46:40 CET, after
  };
  for (std::time_t time : times) EXPECT_EQ(parseSavedSearchDate(savedSearchDateText(time)), time) << time;
  EXPECT_EQ(savedSearchDateText(1206838800), "20080330 030000");
  EXPECT_EQ(parseSavedSearchDate("20080330 023000"), 0);
  // 01:30 CET is 29 minutes 59 seconds before the first listed time, 01:59:59: 1206838799 − 1799 =
  // 1206837000.
  EXPECT_EQ(parseSavedSearchDate("20080330 013000"), 1206837000);
  zone.reset();  // the zone of the other tests again
  tzset();
}

TEST(SavedSearchName, IsMadeFromWhatThePanelShows) {
  SavedSearchNameTexts shown;
  shown.dateFrom = "02/01/2008";
  shown.dateTo = "31/12/2008";
  shown.period = "This week";
  shown.sizeUnit = "kB";
  shown.emptyName = "Saved search";
  // Starts from an empty search and applies one change, so each case differs from the plain search
  // in just the fields it sets.
  const auto with = [](auto change) {
    SearchCriteria c = criteria("");
    change(c);
    return c;
  };
  const struct {
    SearchCriteria criteria;
    std::string sizeFrom, sizeTo;
    std::string name;
  } cases[] = {
      {criteria("tax 2008"), "", "", "tax 2008"},
      {with([](SearchCriteria& c) { copyCriteriaText(c.AnyWord, 128, "vat"); }), "", "", "vat"},
      {with([](SearchCriteria& c) {
         // AllWords and AnyWord join with a space, and ExactPhrase is left out when either is
         // present.
         copyCriteriaText(c.AllWords, 128, "tax");
         copyCriteriaText(c.AnyWord, 128, "vat");
         copyCriteriaText(c.ExactPhrase, 128, "ignored");
       }),
       "", "", "tax vat"},
      {with([](SearchCriteria& c) { copyCriteriaText(c.NoneOfThoseWords, 128, "memo"); }), "", "", "!memo"},
      {with([](SearchCriteria& c) {
         // ExactPhrase is chosen over NoneOfThoseWords, which alone would be shown with a leading
         // "!".
         copyCriteriaText(c.ExactPhrase, 128, "annual return");
         copyCriteriaText(c.NoneOfThoseWords, 128, "memo");
       }),
       "", "", "annual return"},
      {with([](SearchCriteria& c) { copyCriteriaText(c.FileName, 128, "*.pdf"); }), "", "", "*.pdf"},
      {criteria(""), "", "", "Saved search"},
      {criteria("x"), "10", "20", "x   10 kB - 20 kB"},
      {criteria("x"), "10", "", "x   10 kB -"},
      {criteria(""), "", "20", "- 20 kB"},
      {with([](SearchCriteria& c) { c.HasDateFrom = 1; }), "", "", "02/01/2008 -"},
      {with([](SearchCriteria& c) { c.HasDateFrom = c.HasDateTo = 1; }), "", "", "02/01/2008 - 31/12/2008"},
      {with([](SearchCriteria& c) { c.HasDateTo = 1; }), "", "", "- 31/12/2008"},
      {with([](SearchCriteria& c) {
         // A period key other than "00" names the search by the period, even though a date flag is
         // set.
         c.HasDateFrom = 1;
         copyCriteriaText(c.PeriodKey, 3, "03");
       }),
       "", "", "This week"},
  };
  for (const auto& c : cases) {
    // Size texts come from the panel, not from the criteria. They follow the words after three
    // spaces, with the unit, and an open bound leaves just a dash on its side.
    SavedSearchNameTexts texts = shown;
    texts.sizeFrom = c.sizeFrom;
    texts.sizeTo = c.sizeTo;
    EXPECT_EQ(savedSearchName(c.criteria, texts), c.name);
  }
}

TEST(SavedSearchName, CountsUpPastTheNamesOfTheFolder) {
  EXPECT_EQ(uniqueSavedSearchName("tax 2008", {"other"}), "tax 2008");
  // The comparison ignores surrounding blanks, so " tax 2008 " counts as taken.
  EXPECT_EQ(uniqueSavedSearchName("tax 2008", {" tax 2008 "}), "tax 2008 1");
  // "Tax 2008" also counts as taken, so case is ignored; with "tax 2008 1" in use as well, the
  // counter moves on to 2.
  EXPECT_EQ(uniqueSavedSearchName("tax 2008", {"tax 2008 1", "Tax 2008", "tax 2008"}), "tax 2008 2");
}

}  // namespace
