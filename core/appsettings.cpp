/*
 * Defines the one table that gives each setting its file, section, key, type and default, and
 * builds the settings object on it. A compile-time check ties row i of the table to enum value i,
 * so a Setting indexes both the table and values_ directly. The constructor makes one empty typed
 * value per row in that same order; init then opens both parameter files and binds each value to
 * its file, section, key and default. The accessors find a value by index and check its type at
 * run time.
 */
#include "core/appsettings.h"

#include <iterator>
#include <stdexcept>

namespace {

// Rows must stay in the order of the Setting enum, one per member. Defaults are in their stored
// text form and are parsed by type in init; rows whose last field is true get their default text
// replaced there, so the text written in the row is not used.
constexpr SettingRow kSettings[] = {
    // FixedPars.xml
    {Setting::LocalSourceDesc, SettingsFile::Fixed, "Config", "LocalSourceDesc",
      SettingType::Text, "Local", false},
    {Setting::DebugTraceDir, SettingsFile::Fixed, "Paths", "DebugTraceDir", SettingType::Text, "", false},
    {Setting::ActiveFoldersFile, SettingsFile::Fixed, "Paths", "ActiveFoldersFile",
      SettingType::Text, "ActiveFolders.xml", false},
    {Setting::FixedSelFile, SettingsFile::Fixed, "Paths", "FixedSelFile",
      SettingType::Text, "FixedSel.xml", false},
    {Setting::InstDir, SettingsFile::Fixed, "Paths", "InstDir", SettingType::Text, "", false},
    {Setting::SearchListFileName, SettingsFile::Fixed, "Paths", "SearchListFileName",
      SettingType::Text, "sourcelist.xml", false},
    {Setting::SyncFilesListFileName, SettingsFile::Fixed, "Paths", "SyncFilesListFileName",
      SettingType::Text, "syncFiles.xml", false},
    {Setting::SyncFilesLogFileName, SettingsFile::Fixed, "Paths", "SyncFilesLogFileName",
      SettingType::Text, "syncLog.txt", false},
    {Setting::SyncFilesPreviewFileName, SettingsFile::Fixed, "Paths", "SyncFilesPreviewFileName",
      SettingType::Text, "syncPreview.txt", false},
    {Setting::LocIndexFileNameBase, SettingsFile::Fixed, "IndexConfig", "LocIndexFileNameBase",
      SettingType::Text, "", false},
    {Setting::MaxNumResultFiles, SettingsFile::Fixed, "IndexConfig", "MaxNumResultFiles",
      SettingType::Int, "500", false},
    {Setting::IndexBuildIdleTime, SettingsFile::Fixed, "IndexConfig", "IndexBuildIdleTime",
      SettingType::Long, "5000", false},
    {Setting::MaxMemoryPercentageToUse, SettingsFile::Fixed, "IndexConfig", "MaxMemoryPercentageToUse",
      SettingType::Long, "25", false},
    {Setting::MainScreenBmp, SettingsFile::Fixed, "Appearance", "MainScreenBmp",
      SettingType::Int, "534", false},
    {Setting::SMTPPwdKey, SettingsFile::Fixed, "SyncConfig", "SMTPPwdKey",
      SettingType::Text, kDefaultPasswordKeyText, false},
    // The program-update check: the update server's base address, and the
    // publisher's Ed25519 public key (Base64 of its 32 bytes) that every
    // downloaded installer must be signed with; without a key no download is
    // trusted.
    {Setting::UpdateServerUrl, SettingsFile::Fixed, "Config", "UpdateServerUrl",
      SettingType::Text, "https://update.brisvane.example", false},
    {Setting::UpdatePublicKey, SettingsFile::Fixed, "Config", "UpdatePublicKey", SettingType::Text, "", false},
    // UserPars.xml
    {Setting::UserLanguage, SettingsFile::User, "Config", "UserLanguage", SettingType::Text, "", false},
    {Setting::NextSeqNum, SettingsFile::User, "Config", "NextSeqNum", SettingType::Text, "1", false},
    {Setting::IsEjectWhenIndexDone, SettingsFile::User, "Config", "IsEjectWhenIndexDone",
      SettingType::Bool, "true", false},
    {Setting::IsCloseWhenIndexDone, SettingsFile::User, "Config", "IsCloseWhenIndexDone",
      SettingType::Bool, "false", false},
    {Setting::IsPlaySoundWhenIndexDone, SettingsFile::User, "Config", "IsPlaySoundWhenIndexDone",
      SettingType::Bool, "true", false},
    {Setting::IsHideSplash, SettingsFile::User, "Config", "IsHideSplash", SettingType::Bool, "false", false},
    {Setting::IsHideWarning, SettingsFile::User, "Config", "IsHideWarning",
      SettingType::Bool, "false", false},
    {Setting::IsRunAtStartup, SettingsFile::User, "Config", "IsRunAtStartup",
      SettingType::Bool, "true", true},
    {Setting::IsUpdatedAutomatically, SettingsFile::User, "Config", "IsUpdatedAutomatically",
      SettingType::Bool, "true", true},
    {Setting::IndexingDoneSoundFile, SettingsFile::User, "Paths", "IndexingDoneSoundFile",
      SettingType::Text, "IndexingDone.wav", false},
    {Setting::IndexBuildHour, SettingsFile::User, "IndexConfig", "IndexBuildHour",
      SettingType::Long, "0", false},
    {Setting::IsIndexBuiltAuto, SettingsFile::User, "IndexConfig", "IsIndexBuiltAuto",
      SettingType::Bool, "true", true},
    {Setting::IsIndexBuiltAutoOnChangedFiles, SettingsFile::User, "IndexConfig", "isIndexBuiltAutoOnChangedFiles",
      SettingType::Bool, "true", false},
    {Setting::IsNextSeqNumChk, SettingsFile::User, "IndexConfig", "IsNextSeqNumChk",
      SettingType::Bool, "false", false},
    {Setting::IsIndexBuiltWhenIdle, SettingsFile::User, "IndexConfig", "IsIndexBuiltWhenIdle",
      SettingType::Bool, "false", false},
    {Setting::MAPIEmailSyncLogRecipients, SettingsFile::User, "SyncConfig", "MAPIEmailSyncLogRecipients",
      SettingType::Text, "", false},
    {Setting::SMTPEmailSyncLogRecipients, SettingsFile::User, "SyncConfig", "SMTPEmailSyncLogRecipients",
      SettingType::Text, "", false},
    {Setting::SMTPEmailSyncServer, SettingsFile::User, "SyncConfig", "SMTPEmailSyncServer",
      SettingType::Text, "", false},
    {Setting::SMTPEmailSyncPort, SettingsFile::User, "SyncConfig", "SMTPEmailSyncPort",
      SettingType::Text, "25", false},
    {Setting::SMTPUser, SettingsFile::User, "SyncConfig", "SMTPUser", SettingType::Text, "", false},
    {Setting::SMTPPwd, SettingsFile::User, "SyncConfig", "SMTPPwd", SettingType::Text, "", false},
    {Setting::SMTPFrom, SettingsFile::User, "SyncConfig", "SMTPFrom", SettingType::Text, "", false},
    {Setting::SMTPReplyTo, SettingsFile::User, "SyncConfig", "SMTPReplyTo", SettingType::Text, "", false},
    {Setting::SyncSchedFreq, SettingsFile::User, "SyncConfig", "SyncSchedFreq", SettingType::Int, "0", false},
    {Setting::SyncSchedTime, SettingsFile::User, "SyncConfig", "SyncSchedTime",
      SettingType::Long, "0", false},
    {Setting::ShowLogAfterSync, SettingsFile::User, "SyncConfig", "ShowLogAfterSync",
      SettingType::Bool, "true", false},
    {Setting::IsAutoMAPIEmailSyncLogs, SettingsFile::User, "SyncConfig", "IsAutoMAPIEmailSyncLogs",
      SettingType::Bool, "false", false},
    {Setting::IsAutoSMTPEmailSyncLogs, SettingsFile::User, "SyncConfig", "IsAutoSMTPEmailSyncLogs",
      SettingType::Bool, "false", false},
    {Setting::SMTPRequiresAuthentication, SettingsFile::User, "SyncConfig", "SMTPRequiresAuthentication",
      SettingType::Bool, "false", false},
    {Setting::WindowPositionFoldersTreeWidth, SettingsFile::User, "Appearance", "WindowPositionFoldersTreeWidth",
      SettingType::Long, "80", false},
    {Setting::WindowPositionFixedSelTreeWidth, SettingsFile::User, "Appearance", "WindowPositionFixedSelTreeWidth",
      SettingType::Long, "80", false},
    {Setting::TopBgColor, SettingsFile::User, "Appearance", "TopBgColor",
      SettingType::Long, "16711680", false},
    {Setting::MidBgColor, SettingsFile::User, "Appearance", "MidBgColor",
      SettingType::Long, "16744576", false},
    {Setting::BotBgColor, SettingsFile::User, "Appearance", "BotBgColor",
      SettingType::Long, "16760767", false},
    {Setting::GridBgColor, SettingsFile::User, "Appearance", "GridBgColor",
      SettingType::Long, "10526880", false},
    {Setting::GridHighlightFgColor, SettingsFile::User, "Appearance", "GridHighlightFgColor",
      SettingType::Long, "7226930", false},
    {Setting::GridHighlightBgColor, SettingsFile::User, "Appearance", "GridHighlightBgColor",
      SettingType::Long, "13806230", false},
    {Setting::GridHighlightDisabledFgColor, SettingsFile::User, "Appearance", "GridHighlightDisabledFgColor",
      SettingType::Long, "10187615", false},
    {Setting::GridHighlightDisabledBgColor, SettingsFile::User, "Appearance", "GridHighlightDisabledBgColor",
      SettingType::Long, "16766915", false},
    {Setting::LastUpdateDate, SettingsFile::User, "Installation", "LastUpdateDate",
      SettingType::Time, "20050101000000", false},
};

// Example: adding a member to Setting before Count without a row makes the size test fail;
// swapping two rows makes the first of them fail the index test. Either one stops compilation
// through the static_assert below.
constexpr bool tableFollowsTheEnum() {
  for (size_t i = 0; i < std::size(kSettings); ++i)
    if (static_cast<size_t>(kSettings[i].setting) != i) return false;
  return std::size(kSettings) == static_cast<size_t>(Setting::Count);
}
static_assert(tableFollowsTheEnum(), "one row per setting, in the order of the enum");

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const SettingRow> settingTable() { return kSettings; }

// No range check: the static_assert gives every member before Count its row, so only
// Setting::Count or an out-of-range cast value would read past the table.
const SettingRow& settingRow(Setting setting) { return kSettings[static_cast<size_t>(setting)]; }

// values_[i] belongs to row i and so to Setting i, which init and typed rely on. The switch covers
// all five types, so every row adds exactly one value, and reserve makes a single allocation for
// them all.
AppSettings::AppSettings() {
  values_.reserve(std::size(kSettings));
  for (const SettingRow& row : kSettings) {
    switch (row.type) {
      case SettingType::Text: values_.emplace_back(ParString()); break;
      case SettingType::Int: values_.emplace_back(ParInt()); break;
      case SettingType::Long: values_.emplace_back(ParLong()); break;
      case SettingType::Bool: values_.emplace_back(ParBool()); break;
      case SettingType::Time: values_.emplace_back(ParTime()); break;
    }
  }
}

void AppSettings::init(bool restrictedStart, const std::string& fixedPath, const std::string& userPath,
                       ParFile::ErrorHandler onError) {
  // The handlers are set before Open so that a damaged or unreadable file found while opening
  // already reaches onError.
  fixedFile_.setErrorHandler(onError);
  userFile_.setErrorHandler(onError);
  fixedFile_.Open(fixedPath, false);
  userFile_.Open(userPath, false);

  for (const SettingRow& row : kSettings) {
    // Each key is bound only in the file its row names.
    ParFile& file = row.file == SettingsFile::Fixed ? fixedFile_ : userFile_;
    // Example: IsRunAtStartup in an ordinary start gets ParBool::toText(true), in a portable start
    // ParBool::toText(false); its table text plays no part. Every other row keeps its table
    // default.
    const std::string defaultText = row.notRestricted ? ParBool::toText(!restrictedStart) : row.defaultText;
    // The alternative held was chosen by the constructor from this same row's type, so exactly one
    // branch below matches.
    TypedValue& value = values_[static_cast<size_t>(row.setting)];
    // Int and Long rows go through parseDecimal, as "500" for MaxNumResultFiles; Bool and Time
    // rows go through their own fromText.
    if (auto* text = std::get_if<ParString>(&value))
      text->Init(file, row.section, row.key, defaultText);
    else if (auto* number = std::get_if<ParInt>(&value))
      number->Init(file, row.section, row.key, parseDecimal(defaultText));
    else if (auto* longNumber = std::get_if<ParLong>(&value))
      longNumber->Init(file, row.section, row.key, parseDecimal(defaultText));
    else if (auto* flag = std::get_if<ParBool>(&value))
      flag->Init(file, row.section, row.key, ParBool::fromText(defaultText));
    else if (auto* time = std::get_if<ParTime>(&value))
      time->Init(file, row.section, row.key, ParTime::fromText(defaultText));
  }
}

template <typename Par>
Par& AppSettings::typed(Setting setting) {
  // values_.at throws std::out_of_range for an index past the table; get_if gives null when the
  // stored alternative is another type. Example: boolValue(Setting::InstDir) finds a ParString and
  // throws with "the setting InstDir has another type".
  if (auto* value = std::get_if<Par>(&values_.at(static_cast<size_t>(setting)))) return *value;
  throw std::logic_error(std::string("the setting ") + settingRow(setting).key + " has another type");
}

// Each accessor fixes the template type; the returned reference stays valid as long as this
// object, since in the code here values_ is filled only in the constructor.
ParString& AppSettings::textValue(Setting setting) { return typed<ParString>(setting); }
ParInt& AppSettings::intValue(Setting setting) { return typed<ParInt>(setting); }
ParLong& AppSettings::longValue(Setting setting) { return typed<ParLong>(setting); }
ParBool& AppSettings::boolValue(Setting setting) { return typed<ParBool>(setting); }
ParTime& AppSettings::timeValue(Setting setting) { return typed<ParTime>(setting); }

// The visitor returns whichever alternative is held as a ParValue reference, so each of the five
// types must convert to ParValue&; unlike typed, no type can fail here.
ParValue& AppSettings::value(Setting setting) {
  return std::visit([](auto& typedValue) -> ParValue& { return typedValue; },
                    values_.at(static_cast<size_t>(setting)));
}
