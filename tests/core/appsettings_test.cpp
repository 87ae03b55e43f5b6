/*
 * Tests the settings store. Each setting of a fixed table lives in one of two XML files, a fixed
 * file and a user file, and its default is written into its own file the first time the setting is
 * read. The fixture makes a fresh temporary folder per test, points both paths into it, and
 * collects reported errors instead of showing them. A restricted start changes the defaults of
 * rows marked notRestricted. The helpers compute the expected default and check the files on disk
 * entry by entry.
 */
#include "core/appsettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the array must be writable. A null result
    // means no folder was made, and the test stops.
    char pattern[] = "/tmp/bvsettingsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fixedPath_ = dir_ + "/" + AppSettings::kFixedFileName;
    userPath_ = dir_ + "/" + AppSettings::kUserFileName;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void init(AppSettings& settings, bool restricted) {
    settings.init(restricted, fixedPath_, userPath_,
                  [this](const std::string& message) { errors_.push_back(message); });
  }
  const std::string& pathOf(SettingsFile file) const {
    return file == SettingsFile::Fixed ? fixedPath_ : userPath_;
  }
  std::string expectedDefault(const SettingRow& row, bool restricted) const {
    // Rows marked notRestricted ignore their table default: they are "true" in an ordinary start
    // and "false" in a restricted one.
    if (row.notRestricted) return restricted ? "false" : "true";
    return row.defaultText;
  }
  // Each setting's entry, as found in the files on disk: its value and
  // default, once in its own file and nowhere else.
  void expectFilesHoldDefaults(bool restricted) {
    ParFile fixedFile, userFile;
    ASSERT_TRUE(fixedFile.Open(fixedPath_, true));
    ASSERT_TRUE(userFile.Open(userPath_, true));
    for (const SettingRow& row : settingTable()) {
      SCOPED_TRACE(row.key);
      ParFile& own = row.file == SettingsFile::Fixed ? fixedFile : userFile;
      ParFile& other = row.file == SettingsFile::Fixed ? userFile : fixedFile;
      std::string value;
      const std::string defaultText = expectedDefault(row, restricted);
      // ReadEntry succeeds only when the default is non-empty, so a setting with an empty default
      // leaves no entry behind. The entry must also be absent from the other file.
      EXPECT_EQ(own.ReadEntry(row.section, row.key, value), !defaultText.empty());
      EXPECT_EQ(value, defaultText);
      EXPECT_FALSE(other.ReadEntry(row.section, row.key, value));
    }
    for (const std::string& path : {fixedPath_, userPath_}) {
      std::string bytes;
      ASSERT_TRUE(platform::readWholeFile(path, &bytes));
      for (const SettingRow& row : settingTable()) {
        // This is a raw byte search for the entry's opening text, repeated from one past the first
        // hit. It catches a key written twice in the same file, which ReadEntry alone would not
        // show.
        const std::string entry = std::string("<Entry name=\"") + row.key + "\" ";
        const size_t first = bytes.find(entry);
        if (first != std::string::npos) {
          EXPECT_EQ(bytes.find(entry, first + 1), std::string::npos) << row.key << " twice in " << path;
        }
      }
    }
  }

  std::string dir_;
  std::string fixedPath_;
  std::string userPath_;
  std::vector<std::string> errors_;
};

TEST(SettingTable, KeysAreUniqueAndDefaultsFitTheirTypes) {
  std::set<std::pair<SettingsFile, std::string>> keys;
  for (const SettingRow& row : settingTable()) {
    SCOPED_TRACE(row.key);
    // emplace reports false in .second for a repeated (file, key) pair. The same key in the two
    // different files is still allowed.
    EXPECT_TRUE(keys.emplace(row.file, row.key).second);
    const std::string text = row.defaultText;
    switch (row.type) {
      case SettingType::Bool: EXPECT_TRUE(text == "true" || text == "false"); break;
      case SettingType::Int:
      // Integer defaults must print back to the same text, so a leading zero or a trailing letter
      // would fail. Time defaults must survive a round trip through text.
      case SettingType::Long: EXPECT_EQ(std::to_string(parseDecimal(text)), text); break;
      case SettingType::Time: EXPECT_EQ(ParTime::toText(ParTime::fromText(text)), text); break;
      case SettingType::Text: break;
    }
    if (row.notRestricted) {
      EXPECT_EQ(row.type, SettingType::Bool);
    }
  }
}

TEST_F(AppSettingsTest, FirstStartCreatesTheUserFileOnFirstRead) {
  AppSettings settings;
  init(settings, false);
  // init writes nothing by itself. The user file appears on the first read and holds only the
  // entry that was read, while the fixed file is still absent.
  EXPECT_FALSE(fs::exists(fixedPath_));
  EXPECT_FALSE(fs::exists(userPath_));
  EXPECT_FALSE(settings.boolValue(Setting::IsHideSplash).Get());
  std::string bytes;
  ASSERT_TRUE(platform::readWholeFile(userPath_, &bytes));
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\"?>\r\n<Settings>\r\r\n<Section name=\"Config\">\r\r\n"
            "<Entry name=\"IsHideSplash\" value=\"false\" default=\"false\"/>\r\r\n"
            "</Section>\r\r\n</Settings>\r\r\n\r\n");
  EXPECT_FALSE(fs::exists(fixedPath_));
}

// Every setting read once, from two threads at the same time in opposite
// orders, in an ordinary and in a restricted start: each non-empty default
// lands once, in its own file, section and key.
TEST_F(AppSettingsTest, EverySettingWritesItsDefaultToItsOwnEntry) {
  for (bool restricted : {false, true}) {
    SCOPED_TRACE(restricted ? "restricted start" : "ordinary start");
    // Both files are removed before each pass, so the restricted pass starts empty instead of
    // finding the ordinary pass's entries.
    fs::remove(fixedPath_);
    fs::remove(userPath_);
    AppSettings settings;
    init(settings, restricted);
    const auto table = settingTable();
    // There is one list per thread. The backward thread fills its list from the last row, so row i
    // sits at size-1-i in seen[1].
    std::vector<std::string> seen[2];
    std::thread forward([&] {
      for (const SettingRow& row : table) seen[0].push_back(settings.value(row.setting).GetText());
    });
    std::thread backward([&] {
      for (auto it = table.rbegin(); it != table.rend(); ++it) seen[1].push_back(settings.value(it->setting).GetText());
    });
    forward.join();
    backward.join();
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(seen[0][i], expectedDefault(table[i], restricted)) << table[i].key;
      EXPECT_EQ(seen[1][table.size() - 1 - i], expectedDefault(table[i], restricted)) << table[i].key;
    }
    expectFilesHoldDefaults(restricted);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(AppSettingsTest, RestrictedDefaultStaysUntilTheValueIsStored) {
  {
    AppSettings portable;
    init(portable, true);
    // The block is scoped so the restricted store is gone before the file is read again; by then
    // it has already written "false" for IsRunAtStartup.
    EXPECT_FALSE(portable.boolValue(Setting::IsRunAtStartup).Get());
  }
  ParFile file;
  std::string value;
  ASSERT_TRUE(file.Open(userPath_, true));
  ASSERT_TRUE(file.ReadEntry("Config", "IsRunAtStartup", value));
  EXPECT_EQ(value, "false");

  AppSettings ordinary;
  init(ordinary, false);
  // An ordinary start reads the stored "false" rather than its own default "true". The default
  // attribute of the entry turns to "true" only when Set stores a value.
  EXPECT_FALSE(ordinary.boolValue(Setting::IsRunAtStartup).Get());
  std::string bytes;
  ASSERT_TRUE(platform::readWholeFile(userPath_, &bytes));
  EXPECT_NE(bytes.find("name=\"IsRunAtStartup\" value=\"false\" default=\"false\""), std::string::npos);
  ordinary.boolValue(Setting::IsRunAtStartup).Set(true);
  ASSERT_TRUE(platform::readWholeFile(userPath_, &bytes));
  EXPECT_NE(bytes.find("name=\"IsRunAtStartup\" value=\"true\" default=\"true\""), std::string::npos);
}

TEST_F(AppSettingsTest, StoredValuesAreReadAndKept) {
  ASSERT_TRUE(platform::writeFileAtomically(
      fixedPath_, "<?xml version=\"1.0\"?>\r\n<Settings>\r\n<Section name=\"IndexConfig\">\r\n"
                  "<Entry name=\"MaxNumResultFiles\" value=\"abc\" default=\"500\"/>\r\n"
                  "<Entry name=\"IndexBuildIdleTime\" value=\"7000\" default=\"5000\"/>\r\n"
                  "</Section>\r\n</Settings>\r\n"));
  AppSettings settings;
  init(settings, false);
  // The stored "abc" does not parse and reads as 0, while the stored 7000 wins over its default.
  // Settings absent from the file fall back to their table defaults.
  EXPECT_EQ(settings.intValue(Setting::MaxNumResultFiles).Get(), 0);
  EXPECT_EQ(settings.longValue(Setting::IndexBuildIdleTime).Get(), 7000);
  EXPECT_EQ(settings.textValue(Setting::SearchListFileName).Get(), "sourcelist.xml");
  EXPECT_EQ(ParTime::toText(settings.timeValue(Setting::LastUpdateDate).Get()), "20050101000000");

  // Storing the value already kept writes nothing.
  settings.boolValue(Setting::IsHideWarning).Set(true);
  ASSERT_TRUE(fs::exists(userPath_));
  // The file is deleted after the first Set. The second Set of the same value is compared with the
  // kept value and writes nothing, so the file is not even recreated.
  fs::remove(userPath_);
  settings.boolValue(Setting::IsHideWarning).Set(true);
  EXPECT_FALSE(fs::exists(userPath_));
}

TEST_F(AppSettingsTest, AskingForAnotherTypeIsRefused) {
  AppSettings settings;
  init(settings, false);
  // Typed getters check the row's type and throw std::logic_error on a mismatch. value() serves a
  // setting of any type as text.
  EXPECT_THROW(settings.boolValue(Setting::MaxNumResultFiles), std::logic_error);
  EXPECT_THROW(settings.longValue(Setting::MaxNumResultFiles), std::logic_error);
  EXPECT_EQ(settings.value(Setting::MaxNumResultFiles).GetText(), "500");
}

TEST_F(AppSettingsTest, DamagedUserFileIsReportedAndStartsFromDefaults) {
  // A truncated file yields exactly one error naming the path as damaged. The defaults are served
  // instead, and the entry that was read is written back into a readable file.
  ASSERT_TRUE(platform::writeFileAtomically(userPath_, "<?xml version=\"1.0\"?>\r\n<Settings>\r\n<Section"));
  AppSettings settings;
  init(settings, false);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(userPath_ + " is damaged"), std::string::npos) << errors_[0];
  EXPECT_EQ(settings.longValue(Setting::TopBgColor).Get(), 16711680);
  ParFile reread;
  std::string value;
  ASSERT_TRUE(reread.Open(userPath_, true));
  EXPECT_TRUE(reread.ReadEntry("Appearance", "TopBgColor", value));
  EXPECT_EQ(value, "16711680");
}

}  // namespace
