/*
 * Tests ParFile, the XML parameter file, through the typed values ParBool, ParString, ParInt,
 * ParLong and ParTime, each bound to a section and entry name by Init. Each fixture test gets a
 * fresh folder from mkdtemp with UserPars.xml as the path. The fixture's open installs an error
 * handler that collects messages, so tests can count reports. The tests cover when the file is
 * created and rewritten, its exact bytes and line breaks, parsing of stored text into types, batch
 * mode, damaged and unreadable files, failed saves and concurrent first reads. parseDecimal is
 * checked at the end.
 */
#include "wlib/parfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\"?>\r\n";

class ParFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array, not a
    // literal.
    char pattern[] = "/tmp/bvparfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/UserPars.xml";
  }
  // remove_all also deletes the renamed damaged copies some tests leave behind.
  void TearDown() override { fs::remove_all(dir_); }

  // A fatal assertion in a helper only returns from the helper; the test itself keeps running.
  void writeFile(const std::string& bytes) { ASSERT_TRUE(platform::writeFileAtomically(path_, bytes)); }
  std::string readFile() const {
    std::string bytes;
    EXPECT_TRUE(platform::readWholeFile(path_, &bytes));
    return bytes;
  }
  std::vector<std::string> filesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens the file with every error collected in `errors_`.
  bool open(ParFile& file, bool batch = false) {
    // The handler is set before Open so that errors raised by Open itself are collected; it
    // captures this, so the file must not outlive the fixture.
    file.setErrorHandler([this](const std::string& message) { errors_.push_back(message); });
    return file.Open(path_, batch);
  }

  std::string dir_;
  std::string path_;
  std::vector<std::string> errors_;
};

TEST_F(ParFileTest, FirstReadOfMissingEntryCreatesTheFile) {
  ParFile file;
  ASSERT_TRUE(open(file));
  // Open alone writes nothing; the file first appears when a missing entry is read and its default
  // is written.
  EXPECT_FALSE(fs::exists(path_));
  ParBool hideSplash;
  hideSplash.Init(file, "Config", "IsHideSplash", false);
  EXPECT_FALSE(hideSplash.Get());
  // Each line ends in "\r\r\n": the in-memory text uses CRLF, and writing the file turns each LF
  // into CRLF again.
  EXPECT_EQ(readFile(), std::string(kDeclaration) +
                            "<Settings>\r\r\n"
                            "<Section name=\"Config\">\r\r\n"
                            "<Entry name=\"IsHideSplash\" value=\"false\" default=\"false\"/>\r\r\n"
                            "</Section>\r\r\n"
                            "</Settings>\r\r\n"
                            "\r\n");
  // The new file gets owner read and write permission only.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ParFileTest, OpeningAnotherFileForgetsTheFirst) {
  // One parameter file object opened on a second, missing path starts that
  // file from defaults; nothing of the first file carries over.
  writeFile(std::string(kDeclaration) +
            "<Settings>\r\r\n<Section name=\"Paths\">\r\r\n"
            "<Entry name=\"InstDir\" value=\"/opt/old\" default=\"\"/>\r\r\n"
            "</Section>\r\r\n</Settings>\r\r\n\r\n");
  ParFile file;
  ASSERT_TRUE(open(file));
  ParString first;
  first.Init(file, "Paths", "InstDir", "");
  EXPECT_EQ(first.Get(), "/opt/old");

  path_ = dir_ + "/Other.xml";
  // Reopening the same object on a missing path keeps none of the first file's entries.
  ASSERT_TRUE(open(file));
  ParString second;
  second.Init(file, "Paths", "InstDir", "");
  EXPECT_EQ(second.Get(), "");
  // A value bound again (as the settings are at a second start) reads the
  // new file only, also when it has no default to fall back on.
  first.Init(file, "Paths", "InstDir", "");
  // Init again rebinds the value to the new document, so its old reading of "/opt/old" is not
  // kept.
  EXPECT_EQ(first.Get(), "");
}

TEST_F(ParFileTest, ReopenedLinesEndWithOneLineBreak) {
  {
    ParFile file;
    ASSERT_TRUE(open(file));
    ParBool value;
    value.Init(file, "Config", "IsHideSplash", false);
    value.Get();
  }
  ParFile file;
  ASSERT_TRUE(open(file));
  // After the file is read back, each "\r\r\n" becomes a single "\n" in the document text.
  EXPECT_EQ(file.GetDoc(),
            "\n<Settings>\n<Section name=\"Config\">\n"
            "<Entry name=\"IsHideSplash\" value=\"false\" default=\"false\"/>\n</Section>\n</Settings>");
  ParBool warning;
  warning.Init(file, "Config", "IsHideWarning", false);
  warning.Set(true);
  // Old lines now end in "\r\n", while the added entry, written as CRLF in memory, ends in
  // "\r\r\n".
  EXPECT_EQ(readFile(), std::string(kDeclaration) +
                            "\r\n<Settings>\r\n<Section name=\"Config\">\r\n"
                            "<Entry name=\"IsHideSplash\" value=\"false\" default=\"false\"/>\r\n"
                            "<Entry name=\"IsHideWarning\" value=\"true\" default=\"false\"/>\r\r\n"
                            "</Section>\r\n</Settings>\r\n");
}

TEST_F(ParFileTest, RoundTripOfARealUserFile) {
  std::string original;
  ASSERT_TRUE(platform::readWholeFile(std::string(BRISVANE_TEST_DATA) + "/UserPars.xml", &original));
  writeFile(original);

  ParFile file;
  ASSERT_TRUE(open(file));
  ParBool hideSplash, showLog, runAtStartup;
  ParString language, from, port;
  ParLong width, color;
  ParTime lastUpdate;
  hideSplash.Init(file, "Config", "IsHideSplash", false);
  runAtStartup.Init(file, "Config", "IsRunAtStartup", true);
  showLog.Init(file, "SyncConfig", "ShowLogAfterSync", true);
  language.Init(file, "Config", "UserLanguage", "");
  from.Init(file, "SyncConfig", "SMTPFrom", "");
  port.Init(file, "SyncConfig", "SMTPEmailSyncPort", "25");
  width.Init(file, "Appearance", "WindowPositionFoldersTreeWidth", 80);
  color.Init(file, "Appearance", "TopBgColor", 16711680);
  lastUpdate.Init(file, "Installation", "LastUpdateDate", 0);

  EXPECT_TRUE(hideSplash.Get());
  EXPECT_FALSE(runAtStartup.Get());
  EXPECT_TRUE(showLog.Get());
  EXPECT_EQ(language.Get(), "fr");
  EXPECT_EQ(from.Get(), "Ann <ann@example.org> & \"team\"");
  EXPECT_EQ(port.Get(), "587");
  EXPECT_EQ(width.Get(), 213);
  EXPECT_EQ(color.Get(), 16711680);
  EXPECT_EQ(ParTime::toText(lastUpdate.Get()), "20240229235959");
  // Reading values that are already stored must not rewrite the file.
  EXPECT_EQ(readFile(), original);  // reading stored values writes nothing

  // A change rewrites one attribute; everything else keeps its bytes, with
  // the line breaks of a re-read file.
  width.Set(250);
  std::string expected = original;
  // 11 is the length of value="213".
  expected.replace(expected.find("value=\"213\""), 11, "value=\"250\"");
  // Once the file is saved, every "\r\r\n" of the original reads back as "\r\n".
  expected = std::regex_replace(expected, std::regex("\r\r\n"), "\r\n");
  EXPECT_EQ(readFile(), expected);

  ParFile again;
  ASSERT_TRUE(open(again));
  ParLong reread;
  reread.Init(again, "Appearance", "WindowPositionFoldersTreeWidth", 80);
  EXPECT_EQ(reread.Get(), 250);
  EXPECT_TRUE(again.Save());
  // From here on the bytes stay the same, even after a Save with no change.
  EXPECT_EQ(readFile(), expected);  // stable from here on
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ParFileTest, TypedValuesFromStoredText) {
  writeFile(std::string(kDeclaration) +
            "<Settings>\r\n<Section name=\"S\">\r\n"
            "<Entry name=\"b1\" value=\"TRUE\"/>\r\n<Entry name=\"b2\" value=\"\"/>\r\n"
            "<Entry name=\"b3\" value=\"1\"/>\r\n<Entry name=\"b4\" value=\"yes\"/>\r\n"
            "<Entry name=\"i1\" value=\"abc\"/>\r\n<Entry name=\"i2\" value=\" -12x\"/>\r\n"
            "<Entry name=\"i3\" value=\"99999999999\"/>\r\n<Entry name=\"i4\" value=\"-99999999999\"/>\r\n"
            "<Entry name=\"t1\" value=\"\"/>\r\n<Entry name=\"t2\" value=\"20050230000000\"/>\r\n"
            "<Entry name=\"t3\" value=\"2005\"/>\r\n<Entry name=\"t4\" value=\"20240229120000\"/>\r\n"
            "</Section>\r\n</Settings>\r\n");
  ParFile file;
  ASSERT_TRUE(open(file));
  const struct {
    const char* name;
    bool value;
  } bools[] = {{"b1", true}, {"b2", false}, {"b3", false}, {"b4", false}};
  for (const auto& c : bools) {
    ParBool v;
    v.Init(file, "S", c.name, true);
    EXPECT_EQ(v.Get(), c.value) << c.name;
  }
  const struct {
    const char* name;
    int32_t value;
  } ints[] = {{"i1", 0}, {"i2", -12}, {"i3", INT32_MAX}, {"i4", INT32_MIN}};
  for (const auto& c : ints) {
    ParInt v;
    v.Init(file, "S", c.name, 7);
    EXPECT_EQ(v.Get(), c.value) << c.name;
    ParLong l;
    l.Init(file, "S", c.name, 7);
    EXPECT_EQ(l.Get(), c.value) << c.name;
  }
  for (const char* name : {"t1", "t2", "t3"}) {
    ParTime v;
    v.Init(file, "S", name, 1000);
    // An empty text, an impossible date (30 February) and a short "2005" all read as 0, not the
    // default 1000.
    EXPECT_EQ(v.Get(), 0) << name;
  }
  ParTime t4;
  t4.Init(file, "S", "t4", 0);
  EXPECT_EQ(ParTime::toText(t4.Get()), "20240229120000");
  const std::time_t now = std::time(nullptr);
  t4.Set(now);
  // A Set followed by Get returns the same time_t, so whole seconds survive the text form.
  EXPECT_EQ(t4.Get(), now);
}

TEST_F(ParFileTest, EntriesAreFoundInOrderAndOnlyInTheFirstSection) {
  writeFile(std::string(kDeclaration) +
            "<Settings>\r\n<Section name=\"S\">\r\n<Entry name=\"a\" value=\"1\"/>\r\n"
            "<Entry name=\"a\" value=\"2\"/>\r\n</Section>\r\n"
            "<Section name=\"S\">\r\n<Entry name=\"b\" value=\"3\"/>\r\n</Section>\r\n</Settings>\r\n");
  ParFile file;
  ASSERT_TRUE(open(file, true));
  std::string value;
  ASSERT_TRUE(file.ReadEntry("S", "a", value));
  EXPECT_EQ(value, "1");
  // Only the first "S" section is searched, and the first of two duplicate "a" entries wins.
  EXPECT_FALSE(file.ReadEntry("S", "b", value));
  EXPECT_FALSE(file.ReadEntry("s", "a", value));  // names are case-sensitive
}

TEST_F(ParFileTest, BatchModeWritesOnlyOnSave) {
  ParFile file;
  ASSERT_TRUE(open(file, true));
  ParString name;
  name.Init(file, "Config", "Name", "x");
  EXPECT_EQ(name.Get(), "x");
  name.Set("y");
  // In batch mode Set changes only memory; the file is written on Save.
  EXPECT_FALSE(fs::exists(path_));
  ASSERT_TRUE(file.Save());
  EXPECT_NE(readFile().find("<Entry name=\"Name\" value=\"y\" default=\"x\"/>"), std::string::npos);
}

TEST_F(ParFileTest, StoringTheHeldValueWritesNothing) {
  ParFile file;
  ASSERT_TRUE(open(file));
  ParBool warning;
  warning.Init(file, "Config", "IsHideWarning", false);
  warning.Set(true);
  ASSERT_TRUE(fs::exists(path_));
  fs::remove(path_);
  warning.Set(true);
  // Set with the value already held writes nothing, so the removed file is not recreated.
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_TRUE(warning.Get());
}

TEST_F(ParFileTest, EmptyTextWithoutDefaultIsNotWritten) {
  ParFile file;
  ASSERT_TRUE(open(file));
  ParString trace;
  trace.Init(file, "Paths", "DebugTraceDir", "");
  EXPECT_EQ(trace.Get(), "");
  EXPECT_FALSE(fs::exists(path_));
  // The entry has an empty default and was never read into the document, so an empty Set has
  // nothing to write.
  trace.Set("");  // never read into an entry: nothing to write
  EXPECT_FALSE(fs::exists(path_));
  // An empty value with an empty default creates the section but no entry.
  file.WriteEntry("Paths", "Other", "", "");  // the section is made, no entry
  EXPECT_EQ(readFile(), std::string(kDeclaration) +
                            "<Settings>\r\r\n<Section name=\"Paths\"/>\r\r\n</Settings>\r\r\n\r\n");
}

TEST_F(ParFileTest, ClearingAStoredValueBeforeItsFirstReadReachesTheFile) {
  {
    ParFile file;
    ASSERT_TRUE(open(file));
    ParString server;
    server.Init(file, "SyncConfig", "SMTPEmailSyncServer", "");
    server.Set("mail.example.org");
  }
  {
    ParFile file;
    ASSERT_TRUE(open(file));
    ParString server;
    server.Init(file, "SyncConfig", "SMTPEmailSyncServer", "");
    // The file holds a non-empty stored value, so clearing it before any read must still be
    // written; the third session below confirms this.
    server.Set("");
    EXPECT_EQ(server.Get(), "");
  }
  ParFile file;
  ASSERT_TRUE(open(file));
  ParString server;
  server.Init(file, "SyncConfig", "SMTPEmailSyncServer", "");
  EXPECT_EQ(server.Get(), "");
}

TEST_F(ParFileTest, EmptyFileStartsFromDefaultsWithoutComplaint) {
  // A file holding only whitespace counts as empty: no error and no damaged copy.
  writeFile(" \r\n");
  ParFile file;
  ASSERT_TRUE(open(file));
  ParInt results;
  results.Init(file, "IndexConfig", "MaxNumResultFiles", 500);
  EXPECT_EQ(results.Get(), 500);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"UserPars.xml"});
}

// Wraps depth nested Section elements in Settings, to go beyond the nesting limit.
std::string nestedSettings(int depth) {
  std::string text = std::string(kDeclaration) + "<Settings>";
  for (int i = 0; i < depth; ++i) text += "<Section name=\"x\">";
  for (int i = 0; i < depth; ++i) text += "</Section>";
  return text + "</Settings>\r\n";
}

// A damaged file is renamed aside whole, reported, and the file starts again
// from the defaults; the next start finds a sound file.
TEST_F(ParFileTest, DamagedFilesAreKeptAsideAndDefaultsUsed) {
  std::string binary;
  // Fills 4096 bytes with a fixed pattern that is not text.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 251);
  std::string utf16;
  // A zero byte after each ASCII byte makes the text 16-bit little-endian.
  for (char c : std::string(kDeclaration) + "<Settings>\r\n</Settings>\r\n") utf16 += std::string{c, '\0'};
  const std::string sound = std::string(kDeclaration) +
                            "<Settings>\r\n<Section name=\"Config\">\r\n"
                            "<Entry name=\"IsHideSplash\" value=\"true\" default=\"false\"/>\r\n"
                            "</Section>\r\n</Settings>\r\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"truncated", sound.substr(0, sound.size() / 2), "End of tag not found"},
      {"cut in an end tag", sound.substr(0, sound.size() - 3), "End tag not completed for element Settings"},
      {"wrong root", std::string(kDeclaration) + "<DataSourceList>\r\n<DataSource key=\"L\"/>\r\n</DataSourceList>\r\n",
       "its root element is DataSourceList, not Settings"},
      {"mismatched end tag", std::string(kDeclaration) + "<Settings>\r\n<Section name=\"a\">\r\n</Settings>\r\n",
       "End tag does not correspond to Section"},
      {"no declaration", "<Settings>\n<Section name=\"Config\">\n</Section>\n</Settings>\n",
       "its root element is Section, not Settings"},
      {"deep nesting", nestedSettings(MarkupDoc::kMaxDepth + 10), "Elements nested too deeply"},
      {"binary garbage", binary, "it is not a text file"},
      {"16-bit text", utf16, "it is not a text file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    // Each case starts in an empty folder, so exactly the file and its renamed copy are counted.
    fs::create_directory(dir_);
    errors_.clear();
    writeFile(c.bytes);
    {
      ParFile file;
      // Open reports the damage and returns false, but the object still works: the value reads its
      // default, and that read writes a new sound file.
      EXPECT_FALSE(open(file));
      ParBool hideSplash;
      hideSplash.Init(file, "Config", "IsHideSplash", false);
      EXPECT_FALSE(hideSplash.Get());
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path_ + " is damaged (" + c.problem + "); it was renamed to " + path_ + ".damaged-"),
              std::string::npos)
        << errors_[0];
    const auto names = filesInDir();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "UserPars.xml");
    // The suffix is eight digits, a dash and six digits.
    EXPECT_TRUE(std::regex_match(names[1], std::regex("UserPars\\.xml\\.damaged-[0-9]{8}-[0-9]{6}"))) << names[1];
    std::string kept;
    ASSERT_TRUE(platform::readWholeFile(dir_ + "/" + names[1], &kept));
    // The renamed copy keeps the damaged bytes unchanged.
    EXPECT_EQ(kept, c.bytes);

    ParFile reopened;
    EXPECT_TRUE(open(reopened));
    std::string value;
    EXPECT_TRUE(reopened.ReadEntry("Config", "IsHideSplash", value));
    EXPECT_EQ(value, "false");
    // The reopen finds the default written above and reports nothing new.
    EXPECT_EQ(errors_.size(), 1u);
  }
}

TEST_F(ParFileTest, UnreadableFileIsReportedAndNeverOverwritten) {
  // A folder at the file's path makes reading fail.
  fs::create_directory(path_);  // a folder where the file should be
  ParFile file;
  EXPECT_FALSE(open(file));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("cannot be read"), std::string::npos) << errors_[0];
  ParInt results;
  results.Init(file, "IndexConfig", "MaxNumResultFiles", 500);
  EXPECT_EQ(results.Get(), 500);
  results.Set(20);
  // Values still work in memory; only Save fails, and the folder is left in place.
  EXPECT_EQ(results.Get(), 20);
  EXPECT_FALSE(file.Save());
  EXPECT_TRUE(fs::is_directory(path_));
}

// A change that cannot be saved (a read-only medium, a full disk) is told to
// the user once, not once per value, and again after a save that worked.
TEST_F(ParFileTest, FailedSaveIsReportedOncePerFile) {
  // The parent folder does not exist, yet Open succeeds as it would for any missing file.
  path_ = dir_ + "/gone/UserPars.xml";  // its folder is missing: nothing can be written there
  ParFile elsewhere;
  ASSERT_TRUE(open(elsewhere));
  ParInt first, second;
  first.Init(elsewhere, "IndexConfig", "MaxNumResultFiles", 500);
  second.Init(elsewhere, "IndexConfig", "MaxNumContextLines", 3);
  first.Set(20);
  second.Set(4);
  EXPECT_EQ(first.Get(), 20);  // the run goes on with the value
  // Two failed Sets give only one report.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("cannot be saved"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find(path_), std::string::npos) << errors_[0];

  fs::create_directory(dir_ + "/gone");
  first.Set(21);
  // The save now succeeds without a report, and this resets the once-per-file state, so the next
  // failure is reported again.
  EXPECT_EQ(errors_.size(), 1u);
  fs::remove_all(dir_ + "/gone");
  first.Set(22);
  EXPECT_EQ(errors_.size(), 2u);
}

// Threads that read settings for the first time at once, each through its own
// value or through one shared value, make one entry per setting and a file
// that reads back whole.
TEST_F(ParFileTest, ConcurrentFirstReadsMakeOneEntryEach) {
  ParFile file;
  ASSERT_TRUE(open(file));
  constexpr int kThreads = 8;
  constexpr int kSettings = 40;
  // The shared values are bound before any thread starts.
  std::vector<ParInt> shared(kSettings);
  for (int s = 0; s < kSettings; ++s)
    shared[s].Init(file, 'S' + std::to_string(s % 3), 'k' + std::to_string(s), s + 1);

  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int s = 0; s < kSettings; ++s) {
        // (s + t * 5) % 40 staggers the starting points: thread 0 starts at setting 0, thread 1 at
        // 5, up to thread 7 at 35. Different settings are thus read for the first time at once,
        // and every setting is read by all threads.
        const int which = (s + t * 5) % kSettings;
        ParInt own;
        // Sections S0 to S2 are chosen by which % 3, and each default is which + 1.
        own.Init(file, 'S' + std::to_string(which % 3), 'k' + std::to_string(which), which + 1);
        if (own.Get() != which + 1) ++wrong;
        if (shared[which].Get() != which + 1) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);

  const std::string bytes = readFile();
  for (int s = 0; s < kSettings; ++s) {
    // The trailing space stops "k1" from matching "k10".
    const std::string entry = "<Entry name=\"k" + std::to_string(s) + "\" ";
    const size_t first = bytes.find(entry);
    ASSERT_NE(first, std::string::npos) << s;
    // A second match would mean two threads each added the entry.
    EXPECT_EQ(bytes.find(entry, first + 1), std::string::npos) << s;
  }
  ParFile reopened;
  ASSERT_TRUE(open(reopened));
  for (int s = 0; s < kSettings; ++s) {
    std::string value;
    EXPECT_TRUE(reopened.ReadEntry('S' + std::to_string(s % 3), 'k' + std::to_string(s), value));
    EXPECT_EQ(value, std::to_string(s + 1));
  }
  // No temporary or damaged files are left next to the file.
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"UserPars.xml"});
  EXPECT_TRUE(errors_.empty());
}

TEST(ParseDecimal, PlainConversion) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"", 0}, {"42", 42}, {"  +7", 7}, {"-5abc", -5}, {"x1", 0}, {"2147483647", INT32_MAX},
               {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN}, {"123456789012345678901234567890", INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

}  // namespace
