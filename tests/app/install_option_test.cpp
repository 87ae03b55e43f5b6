// "-install": the U3 host's language becomes the interface language.
#include <gtest/gtest.h>

#include "app/one_shot_options.h"
#include "tests/core/app_start_fixture.h"

namespace {

// Starts the program installed with "-install" in a U3 environment whose host language is the
// given value, creating the stick's data folder and the host folder that the variables point at.
// The test restarts it this way for each case, calls storeU3HostLanguage, and expects the stored
// user language to be the paired code, an empty value included.
class InstallOptionTest : public AppStart {
 protected:
  void startU3(const char* language) {
    env_.set("U3_DEVICE_SERIAL", "0000123456789");
    env_.set("U3_DEVICE_PATH", stick_);
    env_.set("U3_APP_DATA_PATH", stick_ + "/data");
    env_.set("U3_HOST_EXEC_PATH", dir_ + "/host");
    env_.set("U3_IS_DEVICE_AVAILABLE", "1");
    env_.set("U3_ENV_LANGUAGE", language);
    std::filesystem::create_directories(stick_ + "/data");
    std::filesystem::create_directories(dir_ + "/host");
    ASSERT_TRUE(startInstalled({"brisvane", "-install"}));
  }
};

TEST_F(InstallOptionTest, TheHostLanguageIsStored) {
  const std::pair<const char*, const char*> cases[] = {
      {"1036", "FR"}, {"3082", "ES"}, {"1040", "ES"}, {"1033", "EN"}, {"", "EN"}};
  for (const auto& [language, code] : cases) {
    startU3(language);
    storeU3HostLanguage();
    EXPECT_EQ(theApp.settings.getUserLanguage(), code) << language;
  }
}

}  // namespace
