// The settings as the rest of the program reaches them: one typed getter and
// setter per setting, named after its key, over the table of AppSettings;
// and the few accessors that do more than store a value (the start-at-login
// entry, the folder watcher, the skin colours, the sound file and the mail
// password).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "core/appsettings.h"
#include "core/password_scrambler.h"


#define BRISVANE_TEXT_GETTER(Key) \
  std::string get##Key() { return textValue(Setting::Key).Get(); }
#define BRISVANE_TEXT_SETTING(Key) \
  BRISVANE_TEXT_GETTER(Key)        \
  void set##Key(std::string_view value) { textValue(Setting::Key).Set(value); }
#define BRISVANE_BOOL_SETTING(Key)                               \
  bool get##Key() { return boolValue(Setting::Key).Get(); } \
  void set##Key(bool value) { boolValue(Setting::Key).Set(value); }
#define BRISVANE_INT_GETTER(Key) \
  int32_t get##Key() { return intValue(Setting::Key).Get(); }
#define BRISVANE_INT_SETTING(Key) \
  BRISVANE_INT_GETTER(Key)        \
  void set##Key(int32_t value) { intValue(Setting::Key).Set(value); }
#define BRISVANE_LONG_GETTER(Key) \
  int32_t get##Key() { return longValue(Setting::Key).Get(); }
#define BRISVANE_LONG_SETTING(Key) \
  BRISVANE_LONG_GETTER(Key)        \
  void set##Key(int32_t value) { longValue(Setting::Key).Set(value); }

class BrisvaneSettings : public AppSettings {
 public:
  // As AppSettings::init; the user file's path also names the mail password
  // in the secret service, so that two installations keep two passwords.
  void init(bool restrictedStart, const std::string& fixedPath, const std::string& userPath,
            ParFile::ErrorHandler onError = {});

  // FixedPars.xml
  BRISVANE_TEXT_GETTER(LocalSourceDesc)
  BRISVANE_TEXT_GETTER(DebugTraceDir)
  BRISVANE_TEXT_GETTER(ActiveFoldersFile)
  BRISVANE_TEXT_GETTER(FixedSelFile)
  BRISVANE_TEXT_SETTING(InstDir)
  BRISVANE_TEXT_GETTER(SearchListFileName)
  BRISVANE_TEXT_GETTER(SyncFilesListFileName)
  BRISVANE_TEXT_GETTER(SyncFilesLogFileName)
  BRISVANE_TEXT_GETTER(SyncFilesPreviewFileName)
  BRISVANE_TEXT_SETTING(LocIndexFileNameBase)
  BRISVANE_INT_GETTER(MaxNumResultFiles)
  BRISVANE_LONG_SETTING(IndexBuildIdleTime)
  BRISVANE_LONG_GETTER(MaxMemoryPercentageToUse)
  BRISVANE_INT_GETTER(MainScreenBmp)
  BRISVANE_TEXT_GETTER(UpdateServerUrl)
  BRISVANE_TEXT_GETTER(UpdatePublicKey)

  // UserPars.xml
  BRISVANE_TEXT_SETTING(UserLanguage)
  BRISVANE_TEXT_SETTING(NextSeqNum)
  BRISVANE_BOOL_SETTING(IsEjectWhenIndexDone)
  BRISVANE_BOOL_SETTING(IsCloseWhenIndexDone)
  BRISVANE_BOOL_SETTING(IsPlaySoundWhenIndexDone)
  BRISVANE_BOOL_SETTING(IsHideSplash)
  BRISVANE_BOOL_SETTING(IsHideWarning)
  BRISVANE_BOOL_SETTING(IsUpdatedAutomatically)
  BRISVANE_LONG_SETTING(IndexBuildHour)
  BRISVANE_BOOL_SETTING(IsIndexBuiltAuto)
  BRISVANE_BOOL_SETTING(IsNextSeqNumChk)
  BRISVANE_BOOL_SETTING(IsIndexBuiltWhenIdle)
  BRISVANE_TEXT_SETTING(MAPIEmailSyncLogRecipients)
  BRISVANE_TEXT_SETTING(SMTPEmailSyncLogRecipients)
  BRISVANE_TEXT_SETTING(SMTPEmailSyncServer)
  BRISVANE_TEXT_SETTING(SMTPEmailSyncPort)
  BRISVANE_TEXT_SETTING(SMTPUser)
  BRISVANE_TEXT_SETTING(SMTPFrom)
  BRISVANE_TEXT_SETTING(SMTPReplyTo)
  BRISVANE_INT_SETTING(SyncSchedFreq)
  BRISVANE_LONG_SETTING(SyncSchedTime)
  BRISVANE_BOOL_SETTING(ShowLogAfterSync)
  BRISVANE_BOOL_SETTING(IsAutoMAPIEmailSyncLogs)
  BRISVANE_BOOL_SETTING(IsAutoSMTPEmailSyncLogs)
  BRISVANE_BOOL_SETTING(SMTPRequiresAuthentication)
  BRISVANE_LONG_SETTING(WindowPositionFoldersTreeWidth)
  BRISVANE_LONG_SETTING(WindowPositionFixedSelTreeWidth)
  BRISVANE_LONG_GETTER(TopBgColor)
  BRISVANE_LONG_GETTER(MidBgColor)
  BRISVANE_LONG_GETTER(BotBgColor)
  BRISVANE_LONG_GETTER(GridBgColor)
  BRISVANE_LONG_GETTER(GridHighlightFgColor)
  BRISVANE_LONG_GETTER(GridHighlightBgColor)
  BRISVANE_LONG_GETTER(GridHighlightDisabledFgColor)
  BRISVANE_LONG_GETTER(GridHighlightDisabledBgColor)
  std::time_t getLastUpdateDate() { return timeValue(Setting::LastUpdateDate).Get(); }
  void setLastUpdateDate(std::time_t value) { timeValue(Setting::LastUpdateDate).Set(value); }

  // Stores each of the three gradient colours that changed.
  void setBgColors(int32_t top, int32_t middle, int32_t bottom);

  // Reads the setting only.
  bool getIsRunAtStartup() { return boolValue(Setting::IsRunAtStartup).Get(); }
  // Writes or removes the autostart entry (at every call) and stores the
  // setting. When the entry can't be written the setting stays off, and
  // when it can't be removed it stays on; false is then returned with
  // `error`, for the caller to report.
  bool setIsRunAtStartup(bool on, std::string* error = nullptr);

  bool getIsIndexBuiltAutoOnChangedFiles() { return boolValue(Setting::IsIndexBuiltAutoOnChangedFiles).Get(); }
  // Off: the folder watcher is cancelled, whatever was stored. On while
  // stored off: the watcher is started (and index updates are held). Then
  // the setting is stored.
  void setIsIndexBuiltAutoOnChangedFiles(bool on);
  // What starting and cancelling the folder watcher means; installed by the
  // owner of the watcher.
  struct FolderWatcherControl {
    std::function<void()> start;
    std::function<void()> cancel;
  };
  static void setFolderWatcherControl(FolderWatcherControl control);

  // The program folder + the stored name; a stored full path as it stands.
  std::string getIndexingDoneSoundFile();
  void setIndexingDoneSoundFile(std::string_view value) { textValue(Setting::IndexingDoneSoundFile).Set(value); }

  // The mail password (core/mail_password.h).
  std::string getSMTPPwd();
  void setSMTPPwd(const std::string& password);
  // The key of the password's scrambled form.
  PasswordKey getSMTPPwdKey();

 private:
  std::string passwordSecretName() const { return "SMTPPwd " + userPath_; }
  std::string userPath_;
};

#undef BRISVANE_TEXT_GETTER
#undef BRISVANE_TEXT_SETTING
#undef BRISVANE_BOOL_SETTING
#undef BRISVANE_INT_GETTER
#undef BRISVANE_INT_SETTING
#undef BRISVANE_LONG_GETTER
#undef BRISVANE_LONG_SETTING

// Called by the sync options after they store SyncSchedTime; nothing follows from it.
inline void syncSchedTimeChanged(int32_t /*scheduleTime*/) {}
