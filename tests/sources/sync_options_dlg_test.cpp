// The sync and mail options driven by clicks and typed text: every field is
// stored as typed in its own setting, the lines show by the three flags, and
// the password goes to the secret store, never into a file in clear.
#include <gtest/gtest.h>

#include <functional>

#include "sources/sync_options_dlg.h"
#include "tests/sources/options_fixture.h"

using namespace syncoptions;

namespace {

class SyncOptions : public OptionsTest {};

// prepare runs before the dialog opens, to make the control visible. act then clicks or types, and
// expected lists every settings entry that may change, with its new value.
struct FieldCase {
  const char* name;
  std::function<void()> prepare;
  std::function<void()> act;
  SettingsEntries expected;
};

}  // namespace

TEST_F(SyncOptions, EveryControlStoresItsOwnSettingOnly) {
  const std::string sync = "UserPars.xml/SyncConfig/";
  // Switching SMTP on shows the SMTP fields that several cases type into.
  auto smtpOn = [] { theApp.settings.setIsAutoSMTPEmailSyncLogs(true); };
  const std::vector<FieldCase> cases = {
      {"show report", {}, [this] { click(ShowReport); }, {{sync + "ShowLogAfterSync", "false"}}},
      {"mail program", {}, [this] { click(MailProgram); }, {{sync + "IsAutoMAPIEmailSyncLogs", "true"}}},
      {"mail recipients", [] { theApp.settings.setIsAutoMAPIEmailSyncLogs(true); },
       [this] { type(MailRecipients, "team"); }, {{sync + "MAPIEmailSyncLogRecipients", "team"}}},
      {"smtp", {}, [this] { click(Smtp); }, {{sync + "IsAutoSMTPEmailSyncLogs", "true"}}},
      {"smtp recipients", smtpOn, [this] { type(SmtpRecipients, "ops"); },
       {{sync + "SMTPEmailSyncLogRecipients", "ops"}}},
      {"sender", smtpOn, [this] { type(Sender, "backup"); }, {{sync + "SMTPFrom", "backup"}}},
      {"server", smtpOn, [this] { type(Server, "mail.example.org"); },
       {{sync + "SMTPEmailSyncServer", "mail.example.org"}}},
      {"port", smtpOn, [this] { type(Port, "587"); }, {{sync + "SMTPEmailSyncPort", "587"}}},
      {"authentication", smtpOn, [this] { click(Authentication); }, {{sync + "SMTPRequiresAuthentication", "true"}}},
      {"user",
       [] {
         theApp.settings.setIsAutoSMTPEmailSyncLogs(true);
         theApp.settings.setSMTPRequiresAuthentication(true);
       },
       [this] { type(User, "robin"); }, {{sync + "SMTPUser", "robin"}}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh application, so prepare acts on default settings.
    ASSERT_TRUE(startInstalled());
    if (c.prepare) c.prepare();
    open<SyncOptionsDlg>();
    // Read after open because opening the dialog writes the skin colour defaults, which are not a
    // change of the control.
    const SettingsEntries before = readSettingsEntries();
    c.act();
    // Exact equality: a control that also writes any other setting fails.
    EXPECT_EQ(changedEntries(before, readSettingsEntries()), c.expected);
    // Taken before release and forgetAppPaths, after which the data folder's path is forgotten.
    // Removing the folder gives the next case default settings files.
    const std::string data = getDataFolder();
    closeDialog();
    theApp.release();
    forgetAppPaths();
    std::filesystem::remove_all(data);
  }
}

TEST_F(SyncOptions, PasswordGoesToTheSecretStoreWithAnyLength) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsAutoSMTPEmailSyncLogs(true);
  theApp.settings.setSMTPRequiresAuthentication(true);
  open<SyncOptionsDlg>();
  const SettingsEntries before = readSettingsEntries();
  // 25 characters long, so the password is stored as typed whatever its length.
  const std::string password = "abcdefghijklmnopqrstuvw25";
  ASSERT_EQ(password.size(), 25u);
  type(Password, password);
  ASSERT_EQ(secrets_->secrets.size(), 1u);
  EXPECT_EQ(secrets_->secrets.begin()->second, password);
  // The password reaches the store, and no entry of either settings file changes.
  EXPECT_TRUE(changedEntries(before, readSettingsEntries()).empty());
  EXPECT_EQ(theApp.settings.getSMTPPwd(), password);
  // The field never shows the characters.
  EXPECT_TRUE(window(Password)->HasFlag(wxTE_PASSWORD));
  // Opened again, the whole password is there.
  closeDialog();
  // Reopened, the field is filled from the secret store with the whole password.
  open<SyncOptionsDlg>();
  EXPECT_EQ(std::string(dynamic_cast<wxTextCtrl*>(window(Password))->GetValue().utf8_str()), password);
}

TEST_F(SyncOptions, WithoutASecretServiceTheFileHoldsNoClearPassword) {
  // Cleared before start, so the application starts with no secret service.
  useSecretStore(nullptr);
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsAutoSMTPEmailSyncLogs(true);
  theApp.settings.setSMTPRequiresAuthentication(true);
  open<SyncOptionsDlg>();
  const std::string password = "opensesame2024xyz";
  type(Password, password);
  std::string file;
  platform::readWholeFile(getDataFolder() + "/UserPars.xml", &file);
  EXPECT_EQ(file.find(password), std::string::npos);
  // The file gets a non-empty SMTPPwd entry, yet the clear password appears nowhere in it; the
  // getter still returns the clear text.
  EXPECT_NE(readSettingsEntries()["UserPars.xml/SyncConfig/SMTPPwd"], "");
  EXPECT_EQ(theApp.settings.getSMTPPwd(), password);
}

TEST_F(SyncOptions, LinesShowByTheThreeFlags) {
  // Bit 0 is the mail program, bit 1 SMTP and bit 2 authentication, so all eight combinations are
  // tried. For example, flags 6 means SMTP and login on and the mail program off: the user and
  // password lines show and the mail recipients line does not.
  for (int flags = 0; flags < 8; ++flags) {
    const bool mapi = flags & 1, smtp = flags & 2, authentication = flags & 4;
    SCOPED_TRACE(flags);
    ASSERT_TRUE(startInstalled());
    theApp.settings.setIsAutoMAPIEmailSyncLogs(mapi);
    theApp.settings.setIsAutoSMTPEmailSyncLogs(smtp);
    theApp.settings.setSMTPRequiresAuthentication(authentication);
    open<SyncOptionsDlg>();
    for (int id : {MailRecipientsLabel, MailRecipients}) EXPECT_EQ(shown(id), mapi) << id;
    for (int id : {SmtpRecipientsLabel, SmtpRecipients, SenderLabel, Sender, ServerLabel, Server, PortLabel, Port,
                   Authentication}) {
      EXPECT_EQ(shown(id), smtp) << id;
    }
    for (int id : {UserLabel, User, PasswordLabel, Password}) EXPECT_EQ(shown(id), smtp && authentication) << id;
    EXPECT_TRUE(shown(ShowReport));
    closeDialog();
    // Only released, because every loop sets all three flags again.
    theApp.release();
  }
}

TEST_F(SyncOptions, SmtpSwitchedOnWithLoginAlreadyOnShowsTheLoginAtOnce) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setSMTPRequiresAuthentication(true);
  open<SyncOptionsDlg>();
  // Login is on but SMTP is off, so the login lines start hidden.
  EXPECT_FALSE(shown(User));
  click(Smtp);
  EXPECT_TRUE(shown(User));
  EXPECT_TRUE(shown(Password));
  // Switching SMTP off hides the login lines together with the Authentication box.
  click(Smtp);
  EXPECT_FALSE(shown(Password));
  EXPECT_FALSE(shown(Authentication));
}

TEST_F(SyncOptions, LongStoredRecipientsShowCutAndStayStored) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsAutoMAPIEmailSyncLogs(true);
  const std::string recipients(600, 'a');
  theApp.settings.setMAPIEmailSyncLogRecipients(recipients);
  open<SyncOptionsDlg>();
  // The field shows only the first 512 characters; since nothing is typed, the stored 600 stay
  // unchanged.
  EXPECT_EQ(text(MailRecipients), recipients.substr(0, 512));
  EXPECT_EQ(theApp.settings.getMAPIEmailSyncLogRecipients(), recipients);
}
