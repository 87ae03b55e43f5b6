/*
 * Exercises RegistryValue and RegistryString against a file store kept under a temporary
 * XDG_CONFIG_HOME: splitting a path into key and value name, writing, reading and removing texts,
 * expanding variables in expandable texts, keeping raw bytes, and handling a damaged or unreadable
 * store. Each test gets a fresh folder from the fixture, so the store file is absent when it
 * starts. Raw access goes Open, then Query or SetRaw, then Close, while Read, Write, Exists and
 * Remove are used without an Open.
 */
#include "wlib/registry_value.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

// Points XDG_CONFIG_HOME at a fresh temporary folder before each test; the damaged-store test
// shows that storePath() lies in its "brisvane" subfolder.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("XDG_CONFIG_HOME", temp_.path()); }
  testsupport::TempFolder temp_;
  testsupport::EnvironmentOverride env_;
};

TEST_F(Registry, PathSplitsAtTheLastBackslash) {
  const RegistryValue product("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProductId",
                              RegistryRoot::LocalMachine);
  EXPECT_EQ(product.keyPath(), "Software\\Microsoft\\Windows NT\\CurrentVersion");
  EXPECT_EQ(product.valueName(), "ProductId");
  // A trailing backslash yields an empty value name, and the backslash is not kept in the key
  // path.
  const RegistryValue unnamed("Software\\Brisvane\\", RegistryRoot::CurrentUser);
  EXPECT_EQ(unnamed.keyPath(), "Software\\Brisvane");
  EXPECT_EQ(unnamed.valueName(), "");
}

TEST_F(Registry, WriteReadRemove) {
  RegistryString installDir("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser);
  EXPECT_FALSE(installDir.Exists());
  // Asking does not make the key.
  std::string text;
  EXPECT_FALSE(platform::readWholeFile(RegistryValue::storePath(), &text));
  // The text holds a blank, '&' and angle brackets; a second, fresh object reads it, so the value
  // comes from the store and not from installDir.
  EXPECT_TRUE(installDir.Write("/opt/Bris vane & <co>"));
  EXPECT_TRUE(installDir.Exists());
  EXPECT_EQ(RegistryString("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser).Read(), "/opt/Bris vane & <co>");
  // Roots are apart.
  EXPECT_FALSE(RegistryValue("Software\\Brisvane\\INSTDIR", RegistryRoot::LocalMachine).Exists());
  struct stat info {};
  ASSERT_EQ(stat(RegistryValue::storePath().c_str(), &info), 0);
  // Neither group nor others get any permission on the store file: all of the 077 mode bits are
  // clear.
  EXPECT_EQ(info.st_mode & 077, 0u);

  RegistryString empty("Software\\Brisvane\\Empty", RegistryRoot::CurrentUser);
  // An empty text is stored with its terminating NUL, so Query reports kRegistryText and a size of
  // 1.
  EXPECT_TRUE(empty.Write(""));
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_TRUE(empty.Open(false));
  // Query needs the value opened first; a null data pointer asks only for the type and the size.
  EXPECT_TRUE(empty.Query(&type, &size, nullptr));
  empty.Close();
  EXPECT_EQ(type, kRegistryText);
  EXPECT_EQ(size, 1u);

  // Removing one value leaves the other values of the same key in place, and Read of a missing
  // value gives "".
  installDir.Remove();
  EXPECT_FALSE(installDir.Exists());
  EXPECT_EQ(installDir.Read(), "");
  EXPECT_TRUE(empty.Exists());
}

// Only %NAME% forms whose variable is set are replaced; an unset name, shell syntax and a lone %
// stay as written, and a text written through Write is not expanded.
TEST_F(Registry, ExpandableTextsExpandOnlyKnownVariables) {
  env_.set("BV_TEST_HOME", "/home/u");
  RegistryValue value("Software\\Brisvane\\Data", RegistryRoot::CurrentUser);
  const std::string text = "%BV_TEST_HOME%/data %NOPE% $(rm -rf ~) 100%";
  ASSERT_TRUE(value.Open(true));
  // The size counts the terminating NUL, as Write does for text (the empty case above has size 1).
  ASSERT_TRUE(value.SetRaw(kRegistryExpandableText, static_cast<uint32_t>(text.size() + 1),
                           reinterpret_cast<const uint8_t*>(text.c_str())));
  value.Close();
  EXPECT_EQ(RegistryString("Software\\Brisvane\\Data", RegistryRoot::CurrentUser).Read(),
            "/home/u/data %NOPE% $(rm -rf ~) 100%");
  RegistryString("Software\\Brisvane\\Plain", RegistryRoot::CurrentUser).Write("%BV_TEST_HOME%");
  EXPECT_EQ(RegistryString("Software\\Brisvane\\Plain", RegistryRoot::CurrentUser).Read(), "%BV_TEST_HOME%");
}

TEST_F(Registry, NonTextValuesKeepTheirBytes) {
  RegistryValue value("Software\\Brisvane\\Flags", RegistryRoot::CurrentUser);
  const uint8_t bytes[] = {1, 0, 0xFF, 0x10};
  ASSERT_TRUE(value.Open(true));
  // Type 4 is neither text type, so its bytes come back as written, and Read as text gives "".
  ASSERT_TRUE(value.SetRaw(4, sizeof bytes, bytes));
  value.Close();
  uint8_t read[8] = {};
  // size goes in as the buffer's capacity (8) and comes back as the stored length (4).
  uint32_t size = sizeof read;
  uint32_t type = 0;
  ASSERT_TRUE(value.Open(false));
  EXPECT_TRUE(value.Query(&type, &size, read));
  value.Close();
  EXPECT_EQ(type, 4u);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(read, bytes, 4), 0);
  EXPECT_EQ(RegistryString("Software\\Brisvane\\Flags", RegistryRoot::CurrentUser).Read(), "");
}

// A store that does not parse is renamed aside whole, the user is told, and
// the store starts anew; nothing of the old file is written over.
TEST_F(Registry, DamagedStoreIsKeptAsideAndReported) {
  std::vector<std::string> errors;
  // Collects every error message; the handler is reset to nullptr before the checks, so it does
  // not outlive errors.
  RegistryValue::setErrorHandler([&](const std::string& message) { errors.push_back(message); });
  // The text stops inside the closing Key tag, so the store does not parse.
  const std::string damaged =
      "<Registry>\r\n<Key root=\"HKEY_CURRENT_USER\" path=\"Software\\Brisvane\">\r\n"
      "<Value name=\"INSTDIR\" type=\"1\" data=\"/opt/bv\"/>\r\n</Key";
  std::filesystem::create_directories(temp_ / "brisvane");
  ASSERT_TRUE(platform::writeFileAtomically(RegistryValue::storePath(), damaged));

  // The value in the damaged text is not taken over, so Read gives "".
  EXPECT_EQ(RegistryString("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser).Read(), "");
  EXPECT_TRUE(RegistryString("Software\\Brisvane\\Other", RegistryRoot::CurrentUser).Write("x"));
  RegistryValue::setErrorHandler(nullptr);

  std::vector<std::string> aside;
  // Exactly one file named registry.xml.damaged- plus a suffix must exist and hold the damaged
  // bytes unchanged, and the single error must name that file.
  for (const auto& entry : std::filesystem::directory_iterator(temp_ / "brisvane"))
    if (entry.path().filename().string().starts_with("registry.xml.damaged-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  std::string kept;
  ASSERT_TRUE(platform::readWholeFile(aside[0], &kept));
  EXPECT_EQ(kept, damaged);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(aside[0]), std::string::npos) << errors[0];
  // The new store holds what was written after the damage was found.
  EXPECT_EQ(RegistryString("Software\\Brisvane\\Other", RegistryRoot::CurrentUser).Read(), "x");
}

// A store that exists but cannot be read is reported and never replaced.
TEST_F(Registry, UnreadableStoreIsNeverWritten) {
  std::vector<std::string> errors;
  RegistryValue::setErrorHandler([&](const std::string& message) { errors.push_back(message); });
  // A folder with a child in it stands where the store file should be, so the store exists but
  // cannot be read as a file.
  std::filesystem::create_directories(RegistryValue::storePath() + "/inside");  // a folder in its place
  RegistryString value("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser);
  EXPECT_EQ(value.Read(), "");
  // Write fails and Remove changes nothing; the folder and its child must still be there
  // afterwards.
  EXPECT_FALSE(value.Write("/opt/bv"));
  value.Remove();
  RegistryValue::setErrorHandler(nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(RegistryValue::storePath() + "/inside"));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("cannot be read"), std::string::npos) << errors[0];
}

// A value opened while another is open on the same thread works, and the
// changes of both reach the store.
TEST_F(Registry, NestedOpensOnOneThread) {
  RegistryValue outer("Software\\Brisvane\\Outer", RegistryRoot::CurrentUser);
  // outer stays open for writing while inner opens, writes and reads the store through its own
  // calls.
  ASSERT_TRUE(outer.Open(true));
  const uint8_t byte = 7;
  ASSERT_TRUE(outer.SetRaw(4, 1, &byte));
  RegistryString inner("Software\\Brisvane\\Inner", RegistryRoot::CurrentUser);
  EXPECT_FALSE(inner.Exists());
  EXPECT_TRUE(inner.Write("in"));
  EXPECT_TRUE(inner.Exists());
  // outer's value is checked only after Close, showing that its change and inner's were both kept.
  outer.Close();
  EXPECT_TRUE(outer.Exists());
  EXPECT_EQ(inner.Read(), "in");
}

}  // namespace
