// AppSettings: the settings object of the program. Every setting it keeps
// between runs is one entry of one of two parameter files in the data
// folder: FixedPars.xml for the values of the installation, UserPars.xml for
// the user's choices. The table of settings below is the one place where the
// file, section, key, type and default of each setting are fixed.
//
// A setting is read from its file on first use and kept; when its entry is
// missing and its default is not empty, the entry is written back with its
// default. Storing a different value writes the file at once. Settings may be
// used from any thread (each file has its own lock).
//
// The typed getters and setters sit on the typed values: a getter reads
// `boolValue(Setting::IsHideSplash).Get()`, a setter calls
// `boolValue(Setting::IsHideSplash).Set(value)`.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "wlib/parfile.h"

enum class SettingsFile { Fixed, User };

// The key that scrambles the stored mail password when no secret service
// keeps it: eight 32-bit words in hexadecimal, the default of `SMTPPwdKey`.
inline constexpr char kDefaultPasswordKeyText[] =
    "5A3C96E1 0B7D24F8 C1E6539A 7F20B4D3 E84A1C67 29D5F03B 96B8E712 4C0F7A5D";

enum class SettingType { Text, Int, Long, Bool, Time };

// Every setting, named after its key, in the order of the table.
enum class Setting {
  // FixedPars.xml
  LocalSourceDesc, DebugTraceDir, ActiveFoldersFile, FixedSelFile, InstDir, SearchListFileName,
  SyncFilesListFileName, SyncFilesLogFileName, SyncFilesPreviewFileName, LocIndexFileNameBase,
  MaxNumResultFiles, IndexBuildIdleTime, MaxMemoryPercentageToUse, MainScreenBmp, SMTPPwdKey,
  UpdateServerUrl, UpdatePublicKey,
  // UserPars.xml
  UserLanguage, NextSeqNum, IsEjectWhenIndexDone, IsCloseWhenIndexDone, IsPlaySoundWhenIndexDone,
  IsHideSplash, IsHideWarning, IsRunAtStartup, IsUpdatedAutomatically, IndexingDoneSoundFile,
  IndexBuildHour, IsIndexBuiltAuto, IsIndexBuiltAutoOnChangedFiles, IsNextSeqNumChk,
  IsIndexBuiltWhenIdle, MAPIEmailSyncLogRecipients, SMTPEmailSyncLogRecipients,
  SMTPEmailSyncServer, SMTPEmailSyncPort, SMTPUser, SMTPPwd, SMTPFrom, SMTPReplyTo, SyncSchedFreq,
  SyncSchedTime, ShowLogAfterSync, IsAutoMAPIEmailSyncLogs, IsAutoSMTPEmailSyncLogs,
  SMTPRequiresAuthentication, WindowPositionFoldersTreeWidth, WindowPositionFixedSelTreeWidth,
  TopBgColor, MidBgColor, BotBgColor, GridBgColor, GridHighlightFgColor, GridHighlightBgColor,
  GridHighlightDisabledFgColor, GridHighlightDisabledBgColor, LastUpdateDate,
  Count
};

struct SettingRow {
  Setting setting;
  SettingsFile file;
  const char* section;
  const char* key;  // case-sensitive, written exactly so
  SettingType type;
  // The default in its stored form; empty means none (an empty text is not
  // written back). Colours are 0x00BBGGRR values in decimal; the time is
  // local time.
  const char* defaultText;
  // The default is "not restricted": true in an ordinary start, false when
  // the program starts in U3, portable or CD-viewer mode.
  bool notRestricted;
};

// The table of every setting, indexed by `Setting`.
std::span<const SettingRow> settingTable();
const SettingRow& settingRow(Setting setting);

class AppSettings {
 public:
  static constexpr const char* kFixedFileName = "FixedPars.xml";
  static constexpr const char* kUserFileName = "UserPars.xml";

  // The two files unopened and every value unbound.
  AppSettings();
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  // Opens both files (every write saves at once) and binds every setting to
  // its file, section, key and default; `restrictedStart` is set in U3,
  // portable and CD-viewer mode. Nothing is read here. A damaged or
  // unreadable file is reported through `onError` (see ParFile::Open).
  void init(bool restrictedStart, const std::string& fixedPath, const std::string& userPath,
            ParFile::ErrorHandler onError = {});

  // The value of a setting, of the type its table row gives; asking for
  // another type is a programming error (std::logic_error).
  ParString& textValue(Setting setting);
  ParInt& intValue(Setting setting);
  ParLong& longValue(Setting setting);
  ParBool& boolValue(Setting setting);
  ParTime& timeValue(Setting setting);
  // Any setting through its stored text.
  ParValue& value(Setting setting);

 private:
  using TypedValue = std::variant<ParString, ParInt, ParLong, ParBool, ParTime>;
  template <typename Par>
  Par& typed(Setting setting);

  ParFile fixedFile_;
  ParFile userFile_;
  std::vector<TypedValue> values_;
};
