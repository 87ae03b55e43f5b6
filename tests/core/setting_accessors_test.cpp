#include "core/setting_accessors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/mail_password.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "tests/core/app_start_fixture.h"

namespace {

class Accessors : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
  }
  void restart() {
    theApp.release();
    ASSERT_TRUE(startInstalled());
  }
  std::string userFile() {
    std::string text;
    platform::readWholeFile(getDataFolder() + "/UserPars.xml", &text);
    return text;
  }
};

TEST_F(Accessors, ValuesSurviveARestart) {
  BrisvaneSettings& settings = theApp.settings;
  settings.setSMTPUser("mailer");
  settings.setIsHideWarning(true);
  settings.setIndexBuildHour(233000);
  settings.setSyncSchedFreq(3);
  settings.setLastUpdateDate(1700000000);
  settings.setBgColors(1, 2, 3);
  settings.setWindowPositionFixedSelTreeWidth(120);
  settings.setIndexBuildIdleTime(7000);
  restart();
  EXPECT_EQ(settings.getSMTPUser(), "mailer");
  EXPECT_TRUE(settings.getIsHideWarning());
  EXPECT_EQ(settings.getIndexBuildHour(), 233000);
  EXPECT_EQ(settings.getSyncSchedFreq(), 3);
  EXPECT_EQ(settings.getLastUpdateDate(), 1700000000);
  EXPECT_EQ(settings.getTopBgColor(), 1);
  EXPECT_EQ(settings.getMidBgColor(), 2);
  EXPECT_EQ(settings.getBotBgColor(), 3);
  EXPECT_EQ(settings.getWindowPositionFixedSelTreeWidth(), 120);
  EXPECT_EQ(settings.getIndexBuildIdleTime(), 7000);
  // Defaults of an ordinary start.
  EXPECT_EQ(settings.getGridBgColor(), 10526880);
  EXPECT_EQ(settings.getMaxNumResultFiles(), 500);
  EXPECT_EQ(settings.getSMTPEmailSyncPort(), "25");
  EXPECT_TRUE(settings.getIsIndexBuiltAuto());
}

TEST_F(Accessors, RunAtStartupKeepsTheAutostartEntry) {
  BrisvaneSettings& settings = theApp.settings;
  ASSERT_TRUE(settings.setIsRunAtStartup(true));
  std::string entry;
  ASSERT_TRUE(platform::readWholeFile(platform::autostartFilePath(), &entry));
  EXPECT_NE(entry.find("Exec=" + program_ + "/brisvane -minimize\n"), std::string::npos);
  EXPECT_TRUE(settings.getIsRunAtStartup());
  ASSERT_TRUE(settings.setIsRunAtStartup(false));
  EXPECT_FALSE(platform::autostartEntryExists());
  EXPECT_FALSE(settings.getIsRunAtStartup());

  // An entry that can't be written is reported and the setting stays off.
  std::filesystem::remove_all(dir_ + "/home/.config/autostart");
  ASSERT_TRUE(platform::writeFileAtomically(dir_ + "/home/.config/autostart", "not a folder"));
  std::string error;
  EXPECT_FALSE(settings.setIsRunAtStartup(true, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(settings.getIsRunAtStartup());
}

TEST_F(Accessors, ChangedFilesWatcherStartsOnceAndCancelsAlways) {
  int starts = 0;
  int cancels = 0;
  BrisvaneSettings::setFolderWatcherControl({[&] { ++starts; }, [&] { ++cancels; }});
  BrisvaneSettings& settings = theApp.settings;
  ASSERT_TRUE(settings.getIsIndexBuiltAutoOnChangedFiles());
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  EXPECT_EQ(starts, 0);
  settings.setIsIndexBuiltAutoOnChangedFiles(false);
  settings.setIsIndexBuiltAutoOnChangedFiles(false);
  EXPECT_EQ(cancels, 2);
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  EXPECT_EQ(starts, 1);
  EXPECT_NE(userFile().find("\"isIndexBuiltAutoOnChangedFiles\" value=\"true\""), std::string::npos);
  BrisvaneSettings::setFolderWatcherControl({});
}

TEST_F(Accessors, SoundFileBesideTheProgramUnlessAFullPath) {
  BrisvaneSettings& settings = theApp.settings;
  EXPECT_EQ(settings.getIndexingDoneSoundFile(), program_ + "/IndexingDone.wav");
  settings.setIndexingDoneSoundFile("/usr/share/sounds/done.wav");
  EXPECT_EQ(settings.getIndexingDoneSoundFile(), "/usr/share/sounds/done.wav");
}

TEST_F(Accessors, PasswordWithoutSecretServiceIsScrambledInAPrivateFile) {
  useSecretStore(nullptr);
  theApp.settings.setSMTPPwd("p@ss w0rd");
  EXPECT_EQ(userFile().find("p@ss"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((getDataFolder() + "/UserPars.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  restart();
  EXPECT_EQ(theApp.settings.getSMTPPwd(), "p@ss w0rd");
  theApp.settings.setSMTPPwd("");
  EXPECT_EQ(theApp.settings.getSMTPPwd(), "");
}

}  // namespace
