/*
 * Tests the settings accessors against an installed start of the app. Values written through
 * setters are read back after the app is released and started again, next to the defaults of an
 * ordinary start. Further tests cover the autostart entry behind run-at-startup, the
 * folder-watcher callbacks and broadcast tied to the changed-files switch, where the sound file is
 * looked for, and how the SMTP password and its key are stored when no secret store is used.
 */
#include "core/setting_accessors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/mail_password.h"
#include "core/registered_messages.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/message_recorder.h"

namespace {

// Each test starts an installed app; restart releases theApp and starts it again, so the getters
// read what was saved, and userFile returns the text of UserPars.xml in the data folder.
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
  // The entry's Exec line runs the program from its installed folder with -minimize.
  EXPECT_NE(entry.find("Exec=" + program_ + "/brisvane -minimize\n"), std::string::npos);
  EXPECT_TRUE(settings.getIsRunAtStartup());
  ASSERT_TRUE(settings.setIsRunAtStartup(false));
  EXPECT_FALSE(platform::autostartEntryExists());
  EXPECT_FALSE(settings.getIsRunAtStartup());

  // An entry that can't be written is reported and the setting stays off.
  std::filesystem::remove_all(dir_ + "/home/.config/autostart");
  // A plain file written where the autostart folder belongs makes the entry impossible to create.
  ASSERT_TRUE(platform::writeFileAtomically(dir_ + "/home/.config/autostart", "not a folder"));
  std::string error;
  EXPECT_FALSE(settings.setIsRunAtStartup(true, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(settings.getIsRunAtStartup());
}

TEST_F(Accessors, ChangedFilesWatcherStartsOnceAndCancelsAlways) {
  int starts = 0;
  int cancels = 0;
  registerProgramMessages();
  MessageRecorder messages;
  // The callbacks count the watcher's starts and cancels; the empty control set at the end of the
  // test leaves none behind for later tests.
  BrisvaneSettings::setFolderWatcherControl({[&] { ++starts; }, [&] { ++cancels; }});
  BrisvaneSettings& settings = theApp.settings;
  ASSERT_TRUE(settings.getIsIndexBuiltAutoOnChangedFiles());
  // The setting starts on, so setting it on again starts nothing, while every switch off cancels,
  // even a repeated one.
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  EXPECT_EQ(starts, 0);
  settings.setIsIndexBuiltAutoOnChangedFiles(false);
  settings.setIsIndexBuiltAutoOnChangedFiles(false);
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(messages.countOf(UWM_HOLD_UPDATE_INDEX), 0u);
  // Only the first of these two switches on starts the watcher; the second finds the setting
  // already on.
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  settings.setIsIndexBuiltAutoOnChangedFiles(true);
  EXPECT_EQ(starts, 1);
  // Switching on releases the hold of automatic updates, once.
  const auto holds = messages.of(UWM_HOLD_UPDATE_INDEX);
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_EQ(holds[0].window, platform::HWND_BROADCAST);
  EXPECT_EQ(holds[0].wParam, 0u);
  EXPECT_EQ(holds[0].lParam, 0);
  // The new value is already written to UserPars.xml, without a restart.
  EXPECT_NE(userFile().find("\"isIndexBuiltAutoOnChangedFiles\" value=\"true\""), std::string::npos);
  BrisvaneSettings::setFolderWatcherControl({});
}

TEST_F(Accessors, SoundFileBesideTheProgramUnlessAFullPath) {
  BrisvaneSettings& settings = theApp.settings;
  // The default bare name is resolved to the program's folder; a full path is returned exactly as
  // set.
  EXPECT_EQ(settings.getIndexingDoneSoundFile(), program_ + "/IndexingDone.wav");
  settings.setIndexingDoneSoundFile("/usr/share/sounds/done.wav");
  EXPECT_EQ(settings.getIndexingDoneSoundFile(), "/usr/share/sounds/done.wav");
}

TEST_F(Accessors, PasswordWithoutSecretServiceIsScrambledInAPrivateFile) {
  // With no secret store the password goes into UserPars.xml without its plain text, and the file
  // loses every group and other permission bit (mask 077).
  useSecretStore(nullptr);
  theApp.settings.setSMTPPwd("p@ss w0rd");
  EXPECT_EQ(userFile().find("p@ss"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((getDataFolder() + "/UserPars.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  restart();
  EXPECT_EQ(theApp.settings.getSMTPPwd(), "p@ss w0rd");
  // An empty password clears the stored one and reads back empty.
  theApp.settings.setSMTPPwd("");
  EXPECT_EQ(theApp.settings.getSMTPPwd(), "");
}

TEST_F(Accessors, PasswordKeyIsASetting) {
  // The key starts as the former built-in value and can be changed in the
  // installation's parameter file; a key that doesn't read falls back to it.
  useSecretStore(nullptr);
  EXPECT_EQ(theApp.settings.textValue(Setting::SMTPPwdKey).Get(), kDefaultPasswordKeyText);
  // The setting's text parses to the very key the getter returns.
  EXPECT_EQ(theApp.settings.getSMTPPwdKey(), *parsePasswordKey(kDefaultPasswordKeyText));
  theApp.settings.setSMTPPwd("secret");
  const std::string withDefaultKey = theApp.settings.textValue(Setting::SMTPPwd).Get();

  const PasswordKey other = {1, 2, 3, 4, 5, 6, 7, 8};
  // Setting the formatted text of another eight-number key changes the key used, so the next
  // scrambling of the same password gives a different stored text.
  theApp.settings.textValue(Setting::SMTPPwdKey).Set(formatPasswordKey(other));
  EXPECT_EQ(theApp.settings.getSMTPPwdKey(), other);
  theApp.settings.setSMTPPwd("secret");
  EXPECT_NE(theApp.settings.textValue(Setting::SMTPPwd).Get(), withDefaultKey);
  restart();
  // The password still reads back after a restart, so the saved key is the one used to unscramble
  // it.
  EXPECT_EQ(theApp.settings.getSMTPPwd(), "secret");

  theApp.settings.textValue(Setting::SMTPPwdKey).Set("not a key");
  EXPECT_EQ(theApp.settings.getSMTPPwdKey(), *parsePasswordKey(kDefaultPasswordKeyText));
}

}  // namespace
