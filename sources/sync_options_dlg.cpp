/*
 * Builds the sync-options dialog from a fixed template. The constructor loads every setting into
 * members, and OnInitDialog styles and binds the controls before the base class initialises. A
 * check-box click flips its member, writes the setting at once and redraws the box; the three
 * boxes that gate other lines then rerun applyVisibility. Each edit field is bound to its member
 * string with a character limit and a store callback, so each change reaches the settings as it is
 * typed. Texts and tool tips come from zero-terminated id/text-id tables.
 */
#include "sources/sync_options_dlg.h"

#include "core/brisvane_app.h"
#include "sources/options_look.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"
#include "kit/wedit.h"

using namespace syncoptions;

namespace {

// The widths of the fields. The password has none: a password of any
// length is taken and a stored one is never cut.
constexpr std::size_t kAddressListChars = 512;
constexpr std::size_t kNameChars = 80;
constexpr std::size_t kPortChars = 19;
constexpr std::size_t kPasswordChars = 30000;

// Built on the first call and kept from then on. Each row gives a control id, its kind, position,
// size and text. The Password row adds wxTE_PASSWORD, so typed characters are masked.
const DialogTemplate& syncOptionsTemplate() {
  static const DialogTemplate dialog{709, 419, 342, {
      {Title, ControlKind::SkinButton, 7, 7, 302, 40, ""},
      {ShowReport, ControlKind::SkinButton, 7, 55, 300, 11, ""},
      {MailProgram, ControlKind::SkinButton, 7, 114, 344, 11, ""},
      {MailRecipientsLabel, ControlKind::SkinButton, 22, 134, 127, 11, ""},
      {MailRecipients, ControlKind::Edit, 153, 134, 164, 11, ""},
      {Smtp, ControlKind::SkinButton, 7, 170, 344, 11, ""},
      {SmtpRecipientsLabel, ControlKind::SkinButton, 22, 191, 127, 11, ""},
      {SmtpRecipients, ControlKind::Edit, 153, 191, 164, 11, ""},
      {SenderLabel, ControlKind::SkinButton, 22, 211, 127, 11, ""},
      {Sender, ControlKind::Edit, 153, 211, 164, 11, ""},
      {ServerLabel, ControlKind::SkinButton, 22, 246, 127, 11, ""},
      {Server, ControlKind::Edit, 153, 246, 164, 11, ""},
      {PortLabel, ControlKind::SkinButton, 22, 265, 127, 11, ""},
      {Port, ControlKind::EditNum, 153, 265, 40, 11, ""},
      {Authentication, ControlKind::SkinButton, 19, 284, 127, 11, ""},
      {UserLabel, ControlKind::SkinButton, 162, 284, 69, 11, ""},
      {User, ControlKind::Edit, 235, 284, 164, 11, ""},
      {PasswordLabel, ControlKind::SkinButton, 162, 301, 69, 11, ""},
      {Password, ControlKind::Edit, 235, 301, 164, 11, "", wxTE_PASSWORD},
      {kCloseBoxId, ControlKind::SkinButton, 399, 7, 13, 12, ""},
  }};
  return dialog;
}

// Pairs of control id and language text id, ended by a 0 in the id position. setTexts steps two at
// a time and stops at that 0, so the terminator must stay last.
const int kTexts[] = {Title, 250, ShowReport, 1150, MailProgram, 1152, MailRecipientsLabel, 1153, Smtp, 1154,
                      SmtpRecipientsLabel, 1155, SenderLabel, 1161, ServerLabel, 1156, PortLabel, 1157,
                      Authentication, 1158, UserLabel, 1159, PasswordLabel, 1160, 0};

// Same layout as kTexts, pairing controls with tool-tip text ids; the whole table goes to
// setControlToolTips.
const int kToolTips[] = {kCloseBoxId, 337, ShowReport, 1174, MailProgram, 1175, MailRecipients, 1176, Smtp, 1177,
                         SmtpRecipients, 1178, Sender, 1184, Server, 1179, Port, 1180, Authentication, 1181,
                         User, 1182, Password, 1183, 0};

// The captions that only label other lines; setUpControls gives each the flat label look that
// takes no focus.
constexpr int kLabels[] = {MailRecipientsLabel, SmtpRecipientsLabel, SenderLabel, ServerLabel,
                           PortLabel, UserLabel, PasswordLabel};

}  // namespace

// User and password show only when SMTP and authentication are both on. Example: (true, false,
// true) gives {true, false, false}, so a stored login stays hidden while SMTP is off.
SyncOptionLines syncOptionLines(bool mailProgramOn, bool smtpOn, bool authenticationOn) {
  return {mailProgramOn, smtpOn, smtpOn && authenticationOn};
}

// All members are filled here, before any control exists, so that bindEdit can later seed the
// fields from them. extraStyle_ keeps the dialog above other windows.
SyncOptionsDlg::SyncOptionsDlg(wxWindow* parent) : CBVDialog(syncOptionsTemplate(), parent) {
  extraStyle_ = wxSTAY_ON_TOP;
  BrisvaneSettings& settings = theApp.settings;
  showReport_ = settings.getShowLogAfterSync();
  mailProgram_ = settings.getIsAutoMAPIEmailSyncLogs();
  smtp_ = settings.getIsAutoSMTPEmailSyncLogs();
  authentication_ = settings.getSMTPRequiresAuthentication();
  mailRecipients_ = settings.getMAPIEmailSyncLogRecipients();
  smtpRecipients_ = settings.getSMTPEmailSyncLogRecipients();
  server_ = settings.getSMTPEmailSyncServer();
  port_ = settings.getSMTPEmailSyncPort();
  user_ = settings.getSMTPUser();
  password_ = settings.getSMTPPwd();
  sender_ = settings.getSMTPFrom();
}

bool SyncOptionsDlg::OnInitDialog() {
  setUpControls();
  return CBVDialog::OnInitDialog();
}

void SyncOptionsDlg::setUpControls() {
  // control<WButton> may return null; the look helpers then do nothing, so a missing control is
  // skipped quietly.
  setUpCloseBox(control<WButton>(kCloseBoxId));
  setUpTitle(control<WButton>(Title));
  setUpCheckBox(control<WButton>(ShowReport), showReport_);
  setUpCheckBox(control<WButton>(MailProgram), mailProgram_);
  setUpCheckBox(control<WButton>(Smtp), smtp_);
  setUpCheckBox(control<WButton>(Authentication), authentication_);
  // The check boxes are buttons, so their clicks arrive as wxEVT_BUTTON, routed by control id to
  // the toggle handlers.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onShowReport(); }, ShowReport);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onMailProgram(); }, MailProgram);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSmtp(); }, Smtp);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAuthentication(); }, Authentication);
  for (int id : kLabels) setUpLabel(control<WButton>(id));

  // The store lambdas capture nothing, so they convert to the plain function pointer that bindEdit
  // takes; each writes its field straight to the settings.
  bindEdit(MailRecipients, &mailRecipients_, kAddressListChars,
           [](const std::string& text) { theApp.settings.setMAPIEmailSyncLogRecipients(text); });
  bindEdit(SmtpRecipients, &smtpRecipients_, kAddressListChars,
           [](const std::string& text) { theApp.settings.setSMTPEmailSyncLogRecipients(text); });
  bindEdit(Sender, &sender_, kNameChars, [](const std::string& text) { theApp.settings.setSMTPFrom(text); });
  bindEdit(Server, &server_, kAddressListChars,
           [](const std::string& text) { theApp.settings.setSMTPEmailSyncServer(text); });
  // Port is a numeric field, yet it is kept and stored as a string of at most kPortChars
  // characters.
  bindEdit(Port, &port_, kPortChars, [](const std::string& text) { theApp.settings.setSMTPEmailSyncPort(text); });
  bindEdit(User, &user_, kNameChars, [](const std::string& text) { theApp.settings.setSMTPUser(text); });
  bindEdit(Password, &password_, kPasswordChars,
           [](const std::string& text) { theApp.settings.setSMTPPwd(text); });
}

// With no such control, the member stays as loaded and no callback is bound for it. The buffer
// handed to BindBuffer is limit + 1 long, one more than the characters the field allows. Each
// change calls store with the edit's whole text.
void SyncOptionsDlg::bindEdit(int id, std::string* text, std::size_t limit, void (*store)(const std::string&)) {
  auto* edit = control<WEdit>(id);
  if (!edit) return;
  // A stored text longer than the field is shown cut; the setting keeps it
  // until the user edits the field.
  *text = cutUtf8(*text, limit);
  edit->SetLimitText(limit);
  // ChangeValue, unlike SetValue, sends no text-change event, so seeding the field is not itself
  // an edit.
  edit->ChangeValue(wxString::FromUTF8(*text));
  edit->BindBuffer(text, limit + 1, [store](WEdit& changed) { store(changed.GetText()); });
}

// Only the visibility needs setting here; it follows the flags loaded in the constructor.
void SyncOptionsDlg::initControls() { applyVisibility(); }

// Shows or hides whole groups by id through FindWindow, skipping ids that are not found. The
// Authentication box belongs to the SMTP group, so it hides with SMTP while its flag keeps its
// value.
void SyncOptionsDlg::applyVisibility() {
  const SyncOptionLines lines = syncOptionLines(mailProgram_, smtp_, authentication_);
  auto show = [this](std::initializer_list<int> ids, bool shown) {
    for (int id : ids) {
      if (wxWindow* window = FindWindow(id)) window->Show(shown);
    }
  };
  show({MailRecipientsLabel, MailRecipients}, lines.mailProgram);
  show({SmtpRecipientsLabel, ServerLabel, PortLabel, SenderLabel, SmtpRecipients, Server, Port, Sender, Authentication},
       lines.smtp);
  show({UserLabel, PasswordLabel, User, Password}, lines.authentication);
}

void SyncOptionsDlg::setTexts() {
  const LangWindowText texts;
  // A pair whose control is missing is skipped; the loop ends at the first 0 id.
  for (const int* pair = kTexts; pair[0] != 0; pair += 2) {
    if (auto* button = control<WButton>(pair[0])) texts.SetButtonText(button, static_cast<std::uint32_t>(pair[1]));
  }
  // The title is sized only after its text is set, so it fits the language's text.
  if (auto* title = control<WButton>(Title)) title->SizeToContent(true);
  Refresh();
}

void SyncOptionsDlg::setToolTips() { setControlToolTips(kToolTips); }

// The member is flipped first, then both the setting and the box image take that same new value,
// so all three stay in step.
void SyncOptionsDlg::onShowReport() {
  showReport_ = !showReport_;
  theApp.settings.setShowLogAfterSync(showReport_);
  showCheckState(control<WButton>(ShowReport), showReport_);
}

void SyncOptionsDlg::onMailProgram() {
  mailProgram_ = !mailProgram_;
  theApp.settings.setIsAutoMAPIEmailSyncLogs(mailProgram_);
  showCheckState(control<WButton>(MailProgram), mailProgram_);
  // The mail-program, SMTP and authentication flags gate other lines, so their handlers rerun
  // applyVisibility; ShowReport gates nothing.
  applyVisibility();
}

void SyncOptionsDlg::onSmtp() {
  smtp_ = !smtp_;
  theApp.settings.setIsAutoSMTPEmailSyncLogs(smtp_);
  showCheckState(control<WButton>(Smtp), smtp_);
  applyVisibility();
}

void SyncOptionsDlg::onAuthentication() {
  authentication_ = !authentication_;
  theApp.settings.setSMTPRequiresAuthentication(authentication_);
  showCheckState(control<WButton>(Authentication), authentication_);
  applyVisibility();
}
