#include "wlib/registry_value.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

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
  EXPECT_TRUE(installDir.Write("/opt/Bris vane & <co>"));
  EXPECT_TRUE(installDir.Exists());
  EXPECT_EQ(RegistryString("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser).Read(), "/opt/Bris vane & <co>");
  // Roots are apart.
  EXPECT_FALSE(RegistryValue("Software\\Brisvane\\INSTDIR", RegistryRoot::LocalMachine).Exists());
  struct stat info {};
  ASSERT_EQ(stat(RegistryValue::storePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);

  RegistryString empty("Software\\Brisvane\\Empty", RegistryRoot::CurrentUser);
  EXPECT_TRUE(empty.Write(""));
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_TRUE(empty.Open(false));
  EXPECT_TRUE(empty.Query(&type, &size, nullptr));
  empty.Close();
  EXPECT_EQ(type, kRegistryText);
  EXPECT_EQ(size, 1u);

  installDir.Remove();
  EXPECT_FALSE(installDir.Exists());
  EXPECT_EQ(installDir.Read(), "");
  EXPECT_TRUE(empty.Exists());
}

TEST_F(Registry, ExpandableTextsExpandOnlyKnownVariables) {
  env_.set("BV_TEST_HOME", "/home/u");
  RegistryValue value("Software\\Brisvane\\Data", RegistryRoot::CurrentUser);
  const std::string text = "%BV_TEST_HOME%/data %NOPE% $(rm -rf ~) 100%";
  ASSERT_TRUE(value.Open(true));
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
  ASSERT_TRUE(value.SetRaw(4, sizeof bytes, bytes));
  value.Close();
  uint8_t read[8] = {};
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

TEST_F(Registry, DamagedStoreReadsEmpty) {
  std::filesystem::create_directories(temp_ / "brisvane");
  ASSERT_TRUE(platform::writeFileAtomically(RegistryValue::storePath(), "<Registry><Key"));
  EXPECT_EQ(RegistryString("Software\\Brisvane\\INSTDIR", RegistryRoot::CurrentUser).Read(), "");
}

}  // namespace
