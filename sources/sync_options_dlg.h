// SyncOptionsDlg: what happens after a synchronisation (template 709):
// whether the report window shows, whether the log goes to the mail program
// and to whom, and whether it is mailed by SMTP, with the recipients, the
// sender, the server, the port and the optional login. Every field is
// stored as typed, at once; the password goes to the password store, never
// into a file in clear. Always on top; the close box only closes.
#pragma once

#include <cstdint>
#include <string>

#include "kit/bv_dialog.h"

namespace syncoptions {

inline constexpr int Title = 1239, ShowReport = 1240, MailProgram = 1241, MailRecipientsLabel = 1247;
inline constexpr int MailRecipients = 1242, Smtp = 1243, SmtpRecipientsLabel = 1248, SmtpRecipients = 1244;
inline constexpr int SenderLabel = 1263, Sender = 1262, ServerLabel = 1249, Server = 1245, PortLabel = 1250;
inline constexpr int Port = 1246, Authentication = 1251, UserLabel = 1255, User = 1257, PasswordLabel = 1256;
inline constexpr int Password = 1258;

}  // namespace syncoptions

// Which lines of the dialog show for the three flags.
struct SyncOptionLines {
  bool mailProgram = false;     // the recipients of the mail program
  bool smtp = false;            // recipients, sender, server, port, login switch
  bool authentication = false;  // user and password
};
SyncOptionLines syncOptionLines(bool mailProgramOn, bool smtpOn, bool authenticationOn);

class SyncOptionsDlg : public CBVDialog {
 public:
  explicit SyncOptionsDlg(wxWindow* parent = nullptr);

  void setTexts() override;
  void setToolTips() override;

 protected:
  bool OnInitDialog() override;
  void initControls() override;

 private:
  void setUpControls();
  void bindEdit(int id, std::string* text, std::size_t limit, void (*store)(const std::string&));
  void applyVisibility();
  void onShowReport();
  void onMailProgram();
  void onSmtp();
  void onAuthentication();

  bool showReport_ = false;
  bool mailProgram_ = false;
  bool smtp_ = false;
  bool authentication_ = false;
  std::string mailRecipients_;
  std::string smtpRecipients_;
  std::string server_;
  std::string port_;
  std::string user_;
  std::string password_;
  std::string sender_;
};
