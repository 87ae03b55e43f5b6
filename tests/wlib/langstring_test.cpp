/*
 * Tests the language text layer. The shipped modules under res/lang are loaded with
 * LanguageModule::load and checked against each other, and against every kText constant found by
 * scanning the source folders. LanguageModule::parse is run on a hand-written text. The LangString
 * tests use modules that the fixture writes into a temporary folder; SetUp and TearDown unload the
 * library and reset the module folder, so each test starts with nothing loaded. The last test
 * reads texts on worker threads while the main thread keeps switching the default module name.
 */
#include "wlib/langstring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The language modules of the source tree.
const std::string kLanguageFolder = testsupport::sourceFolder() + "/res/lang";

// The printf conversions of a text, in order ("%s", "%d", "%.2lf" ...).
std::vector<std::string> conversions(const std::string& text) {
  // The pattern takes flags, width, an optional precision, an optional length modifier and a
  // conversion letter, and "%%" counts as well. Example: "%-5.2lf of %s" yields {"%-5.2lf", "%s"}.
  static const std::regex kConversion("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|L|z|j|t|I64)?[diouxXeEfgGcsp%]");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kConversion); it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

TEST(LanguageModules, SameIdsAndConversionsInEveryLanguage) {
  const auto english = LanguageModule::load(kLanguageFolder + "/BVLangEN.lng");
  ASSERT_TRUE(english);
  EXPECT_FALSE(english->texts().empty());
  for (const char* other : {"BVLangES.lng", "BVLangFR.lng"}) {
    const auto module = LanguageModule::load(kLanguageFolder + "/" + other);
    ASSERT_TRUE(module) << other;
    std::set<uint32_t> ids;
    for (const auto& [id, text] : module->texts()) {
      ids.insert(id);
      EXPECT_FALSE(text.empty()) << other << " " << id;
      // Comparing whole lists means order and count must match: a translation that swaps "%s" and
      // "%d" fails, because printf reads its arguments by position. An id missing from English
      // gives an empty English text there, so any conversion in it fails.
      EXPECT_EQ(conversions(text), conversions(english->text(id))) << other << " " << id;
    }
    // The ids collected above let this loop report each English id that the other module lacks.
    for (const auto& [id, text] : english->texts()) EXPECT_TRUE(ids.count(id)) << other << " lacks " << id;
  }
}

// Every text id that the program's code names (a constant kText... = id) has
// a text in every language module.
TEST(LanguageModules, EveryTextIdOfTheCodeIsInEveryLanguage) {
  const std::string top = testsupport::sourceFolder();
  // Only a decimal literal followed by ";" is seen, so a constant set from an expression or a hex
  // number is not checked.
  static const std::regex kTextConstant("\\bkText([A-Za-z0-9_]+)\\s*=\\s*([0-9]+)\\s*;");
  struct Use {
    std::string name;
    std::string file;
  };
  // Keyed by id; emplace keeps the first constant found when two share an id, so only that one is
  // named in a failure.
  std::map<uint32_t, Use> used;
  for (const char* layer : {"wlib", "core", "index", "search", "sync", "ui", "sources", "platform", "app"}) {
    // Missing layer folders are skipped instead of failing the scan.
    if (!fs::is_directory(top + "/" + layer)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top + "/" + layer)) {
      const std::string extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(entry.path());
      const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto it = std::sregex_iterator(code.begin(), code.end(), kTextConstant); it != std::sregex_iterator(); ++it)
        used.emplace(static_cast<uint32_t>(std::stoul((*it)[2].str())),
                     Use{"kText" + (*it)[1].str(), fs::relative(entry.path(), top).string()});
    }
  }
  // Stops the test from passing with nothing checked when the scan finds no constants, for example
  // when the folder or the pattern is wrong.
  ASSERT_FALSE(used.empty());
  for (const char* name : {"BVLangEN.lng", "BVLangES.lng", "BVLangFR.lng"}) {
    const auto module = LanguageModule::load(kLanguageFolder + "/" + name);
    ASSERT_TRUE(module) << name;
    for (const auto& [id, use] : used)
      EXPECT_TRUE(module->texts().count(id))
          << "text id " << id << " (" << use.name << " in " << use.file << ") is missing from res/lang/" << name
          << ": give it a text in BVLangEN.lng, BVLangES.lng and BVLangFR.lng";
  }
}

TEST(LanguageModules, ParseEscapesAndSkipsBadLines) {
  const LanguageModule module =
      LanguageModule::parse("# comment\r\n10\tOne\\nTwo\\tTab \\\\ back\r\n\nx1\tbad\n11 no tab\n12\t\n");
  EXPECT_EQ(module.text(10), "One\nTwo\tTab \\ back");
  EXPECT_EQ(module.text(12), "");
  EXPECT_EQ(module.texts().size(), 2u);
  // An absent id also reads as "", so only texts().size() tells the stored empty text 12 from the
  // skipped 11.
  EXPECT_EQ(module.text(11), "");
}

class LangStringTest : public ::testing::Test {
 protected:
  // Unloading first keeps a module loaded by an earlier test in the same process from being reused
  // here.
  void SetUp() override {
    LangString::UnloadLibrary();
    LangString::SetModuleFolder(dir_);
    // Entry 5 puts a multi-byte UTF-8 character right after "caf", for the cut test.
    write("BVLangEN.lng", "1\tFirst\n2\tEnglish\n5\tcaf\xC3\xA9 au lait\n");
  }
  void TearDown() override {
    LangString::UnloadLibrary();
    LangString::SetModuleFolder("");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  testsupport::TempFolder temp_;
  // Members are initialised in declaration order, so temp_ must stay declared above dir_.
  const std::string dir_ = temp_.path();
};

TEST_F(LangStringTest, LoadsAndCutsTexts) {
  const LangString texts("BVLangEN.lng");
  EXPECT_EQ(texts.Get(2), "English");
  EXPECT_EQ(texts.Get(99), "");
  char buffer[8];
  // The size includes the terminating NUL: 4 bytes hold 3 characters, and the return value is the
  // count of bytes copied.
  EXPECT_EQ(texts.Load(1, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Fir");
  // A cut never splits a character: "caf" and the two bytes of "é" do not fit in 4.
  EXPECT_EQ(texts.Load(5, buffer, 5), 3);
  EXPECT_STREQ(buffer, "caf");
  // An unknown id still writes an empty C string and returns 0.
  EXPECT_EQ(texts.Load(99, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(LangStringTest, SameNameInOtherCaseKeepsTheModule) {
  const LangString first("BVLangEN.lng");
  write("BVLangEN.lng", "2\tChanged\n");
  // The file was rewritten, yet a name differing only in case still reads the old text, so the
  // loaded module is matched case-insensitively and not read again.
  EXPECT_EQ(LangString("bvlangen.LNG").Get(2), "English");
  EXPECT_EQ(first.Get(2), "English");
}

TEST_F(LangStringTest, FailedLoadIsNotRetriedUntilAnotherName) {
  EXPECT_EQ(LangString("BVLangFR.lng").Get(2), "");
  write("BVLangFR.lng", "2\tFran\xC3\xA7" "ais\n");
  // The earlier failure is remembered for this name, so the new file is not tried.
  EXPECT_EQ(LangString("BVLangFR.lng").Get(2), "");
  EXPECT_EQ(LangString("BVLangEN.lng").Get(2), "English");
  // Loading another name in between clears the remembered failure, and this name is then tried
  // again.
  EXPECT_EQ(LangString("BVLangFR.lng").Get(2), "Fran\xC3\xA7" "ais");
}

// A module not found in one folder is looked for again, under the same name,
// once the modules are taken from another folder.
TEST_F(LangStringTest, AnotherFolderLoadsTheSameNameAnew) {
  testsupport::TempFolder other;
  LangString::SetModuleFolder(other.path());
  EXPECT_EQ(LangString("BVLangEN.lng").Get(2), "");
  LangString::SetModuleFolder(dir_);
  EXPECT_EQ(LangString("BVLangEN.lng").Get(2), "English");
}

TEST_F(LangStringTest, DefaultNameAndSwitchWhileTextsAreHeld) {
  LangString::SetDefaultName("BVLangEN.lng");
  // Made while English is the default, so it stays bound to the English module.
  const LangString held;
  write("BVLangES.lng", "2\tEspa\xC3\xB1ol\n");
  LangString::SetDefaultName("BVLangES.lng");
  EXPECT_EQ(LangString().Get(2), "Espa\xC3\xB1ol");
  // A text source made before the switch keeps reading its own module.
  EXPECT_EQ(held.Get(2), "English");
}

}  // namespace

namespace {

TEST_F(LangStringTest, WorkersReadTextsWhileTheLanguageChanges) {
  write("BVLangES.lng", "1\tPrimero\n2\tEspa\xC3\xB1ol\n");
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      while (!stop) {
        const std::string text = LangString().Get(1);
        // Each read must be one language's whole text or empty; empty is allowed for a read that
        // overlaps a switch.
        ASSERT_TRUE(text == "First" || text == "Primero" || text.empty()) << text;
      }
    });
  for (int i = 0; i < 200; ++i) {
    LangString::SetDefaultName(i % 2 ? "BVLangES.lng" : "BVLangEN.lng");
    // The temporary loads the new default on the main thread, so loads race with the workers'
    // reads.
    LangString();
  }
  stop = true;
  // Joining before TearDown unloads the library, so no worker reads during the unload.
  for (auto& worker : workers) worker.join();
}

}  // namespace
