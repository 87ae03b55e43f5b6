#include "sources/index_cd_wiz.h"

#include <filesystem>
#include <system_error>

#include "core/registered_messages.h"
#include "core/special_folders.h"
#include "core/warning_box.h"
#include "sources/extensions_win.h"
#include "kit/folder_picker.h"
#include "kit/shown_text.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/wedit.h"
#include "platform/medium_probe.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

using namespace cdids;

namespace {

// The edits' limits in characters, as the stored buffers had them.
constexpr std::size_t kNameChars = 1023, kFolderChars = 2099;

// Texts of the build's progress and outcome.
constexpr int kTextIndexing = 9370, kTextReady = 9371, kTextStopped = 9372, kTextNothing = 9373,
              kTextFailed = 9374, kTextNoFolder = 9375, kTextStopping = 9376, kTextStop = 9377;

const DialogTemplate& wizardTemplate() {
  static const DialogTemplate dialog{238, 432, 173, {
      {Title, ControlKind::SkinButton, 7, 7, 303, 39, ""},
      {kCloseBoxId, ControlKind::SkinButton, 412, 7, 13, 12, ""},
      {FolderLabel, ControlKind::SkinButton, 7, 54, 62, 11, ""},
      {Folder, ControlKind::Edit, 86, 54, 323, 11, ""},
      {ChooseFolder, ControlKind::SkinButton, 414, 54, 11, 12, ""},
      {NameLabel, ControlKind::SkinButton, 7, 85, 62, 11, ""},
      {Name, ControlKind::Edit, 86, 85, 323, 11, ""},
      {TypesLabel, ControlKind::SkinButton, 7, 116, 62, 11, ""},
      {ChooseTypes, ControlKind::SkinButton, 86, 115, 13, 12, ""},
      {Status, ControlKind::SkinButton, 7, 136, 280, 30, ""},
      {Build, ControlKind::SkinButton, 294, 132, 115, 34, ""},
  }};
  return dialog;
}

std::string text(int id) { return LangString().Get(static_cast<uint32_t>(id)); }

TextSourceOpener& textOpener() {
  static TextSourceOpener opener;
  return opener;
}

}  // namespace

void CIndexCDWiz::setTextOpener(TextSourceOpener opener) { textOpener() = std::move(opener); }

CIndexCDWiz::CIndexCDWiz(wxWindow* parent) : CBVDialog(wizardTemplate(), parent) {}

CIndexCDWiz::~CIndexCDWiz() {
  // A wizard destroyed without ending normally still never leaves its
  // worker running: the build stops and is waited for here.
  build_.reset();
}

// The keys start in the name: the first thing a user gives.
wxWindow* CIndexCDWiz::initialFocus() { return FindWindow(Name); }

bool CIndexCDWiz::OnInitDialog() {
  // The folder starts at the desktop's burning folder, which Linux desktops
  // don't have: the user then chooses one.
  folder_ = getCDBurnAreaFolder().value_or(std::string());
  name_.clear();
  CBVDialog::OnInitDialog();
  return false;
}

void CIndexCDWiz::initControls() {
  auto button = [this](int id) { return control<WButton>(id); };
  button(Title)->SetFlatBitmapsAlt(476, 475, -1, kMagentaKey, -1, -1, -1);
  button(Title)->SetHotLook(false);
  button(Title)->SetTakesFocus(false);
  button(Title)->SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  button(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey);
  button(ChooseFolder)->SetBitmaps(414, 416, -1, kMagentaKey, 415, 417);
  button(ChooseTypes)->SetFlatBitmaps(339, kGreenKey);
  button(Build)->SetBitmaps(397, 399, -1, kMagentaKey, 398, 400);
  for (int id : {FolderLabel, NameLabel, TypesLabel, Status}) {
    button(id)->SetFlat();
    button(id)->SetHotLook(false);
    button(id)->SetTakesFocus(false);
  }
  button(Status)->SetFixedSize(true);
  button(Status)->SetTextFormat(DT_LEFT | DT_WORDBREAK);
  for (int id : {kCloseBoxId, ChooseFolder, ChooseTypes, Build}) button(id)->SetHoverCursor(IDC_HAND);
  sizeButtons();

  if (auto* edit = control<WEdit>(Folder)) {
    edit->SetLimitText(kFolderChars);
    edit->ChangeValue(shownText(folder_));
    edit->BindBuffer(&folder_, kFolderChars + 1, nullptr);
  }
  if (auto* edit = control<WEdit>(Name)) {
    edit->SetLimitText(kNameChars);
    edit->ChangeValue(wxString::FromUTF8(name_));
    edit->BindBuffer(&name_, kNameChars + 1, nullptr);
  }
  Bind(wxEVT_BUTTON, &CIndexCDWiz::onButton, this);
}

void CIndexCDWiz::setTexts() {
  const int texts[] = {Title, 268, FolderLabel, 269, NameLabel, 270, TypesLabel, 271, Build, 274, 0};
  setControlTexts(texts);
  sizeButtons();
}

void CIndexCDWiz::sizeButtons() {
  // To their bitmaps and texts (once the bitmaps are set).
  for (int id : {Title, FolderLabel, NameLabel, TypesLabel, Build})
    if (auto* button = control<WButton>(id)) button->SizeToContent(true);
}

void CIndexCDWiz::setToolTips() {
  const int tips[] = {kCloseBoxId, 399, Folder, 389, ChooseFolder, 389, Name, 390, ChooseTypes, 397, Build, 398, 0};
  setControlToolTips(tips);
}

void CIndexCDWiz::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ChooseFolder: OnChooseFolder(); return;
    case ChooseTypes: OnFileTypes(); return;
    case Build: OnBuildIndex(); return;
    default: event.Skip();
  }
}

void CIndexCDWiz::OnChooseFolder() {
  if (build_) return;
  const std::optional<std::string> chosen = browseForFolder(this, folder_, false);
  if (!chosen || pendingEnd_) return;
  auto* edit = control<WEdit>(Folder);
  if (!edit) return;
  // The box shows the folder (bytes that are not UTF-8 marked), which keeps
  // the chooser's bytes: the box's text could not give a name in Latin-1 back.
  edit->ChangeValue(shownText(*chosen));
  folder_ = *chosen;
  edit->SetFocus();
  edit->SelectAll();
}

void CIndexCDWiz::OnFileTypes() {
  if (build_) return;
  setToolTips();
  CExtensionsWin chooser(this);
  chooser.setExtensions(cdIndexChooserList(fileTypes_).c_str());
  chooser_ = &chooser;
  chooser.DoModal();
  chooser_ = nullptr;
  if (pendingEnd_) {
    EndDialog(*pendingEnd_);
    return;
  }
  // Every way out of the chooser leaves a list of something; its all state
  // ("") stands for every type, Select All included.
  fileTypes_ = chooser.getExtensions();
  showTypesButton();
}

void CIndexCDWiz::showTypesButton() {
  if (auto* button = control<WButton>(ChooseTypes)) {
    button->SetFlatBitmaps(fileTypes_ ? 338 : 339, kGreenKey);
    button->Redraw();
    button->Show();
  }
}

void CIndexCDWiz::OnBuildIndex() {
  if (build_) {
    build_->requestStop();
    showStatus(text(kTextStopping));
    return;
  }
  // The box's text is the folder once typed in; as the chooser left it, it
  // only shows the folder.
  if (auto* edit = control<WEdit>(Folder); edit && edit->GetValue() != shownText(folder_)) edit->GetText();
  if (auto* edit = control<WEdit>(Name)) {
    edit->GetText();
    if (name_.empty()) edit->SetText(cdIndexDefaultName().c_str());
  }
  // A folder on a medium that does not answer counts as missing: the
  // look must not hold the window.
  const std::string folder = folder_;
  if (folder.empty() || !platform::probePath(folder, [folder] {
                          std::error_code error;
                          return std::filesystem::is_directory(folder, error);
                        }).value_or(false)) {
    showStatus(text(kTextNoFolder));
    return;
  }
  CdIndexRequest request{folder_, name_, cdIndexFileTypes(fileTypes_), textOpener()};
  build_ = std::make_unique<CdIndexBuild>(std::move(request), windowHandle());
  enableInputs(false);
  showStatus(fillInTexts(text(kTextIndexing), {"0"}));
}

void CIndexCDWiz::enableInputs(bool on) {
  for (int id : {Folder, ChooseFolder, Name, ChooseTypes})
    if (wxWindow* window = FindWindow(id)) window->Enable(on);
  if (auto* button = control<WButton>(Build)) {
    button->SetText(text(on ? 274 : kTextStop));
    button->SetUseAlternate(!on);
    button->SizeToContent(true);
    button->Redraw();
  }
}

std::uint32_t CIndexCDWiz::OnWindowMessage(const platform::WindowMessage& message) {
  if (message.message == kCdIndexProgressMessage) {
    if (build_ && !build_->isStopRequested())
      showStatus(fillInTexts(text(kTextIndexing), {std::to_string(message.wParam)}));
    return message.message;
  }
  if (message.message == kCdIndexEndMessage) {
    onBuildEnded();
    return message.message;
  }
  if (UWM_CLOSE_CHILD_DIALOG != 0 && message.message == UWM_CLOSE_CHILD_DIALOG) {
    // The chooser goes first; the wizard ends once it and the build have.
    if (chooser_) {
      pendingEnd_ = IDCANCEL;
      chooser_->OnWindowMessage(message);
    } else {
      endAfterBuild(IDCANCEL);
    }
    return message.message;
  }
  return CBVDialog::OnWindowMessage(message);
}

void CIndexCDWiz::onBuildEnded() {
  if (!build_) return;
  build_->join();  // its work is done: this returns at once
  lastResult_ = build_->result();
  build_.reset();
  enableInputs(true);
  switch (lastResult_->outcome) {
    case IndexBuildResult::Outcome::Built:
      showStatus(fillInTexts(text(kTextReady), {std::to_string(lastResult_->entries)}));
      break;
    case IndexBuildResult::Outcome::Cancelled: showStatus(text(kTextStopped)); break;
    case IndexBuildResult::Outcome::NothingToIndex: showStatus(text(kTextNothing)); break;
    case IndexBuildResult::Outcome::Failed: showStatus(fillInTexts(text(kTextFailed), {lastResult_->error})); break;
  }
  if (pendingEnd_) EndDialog(*pendingEnd_);
}

void CIndexCDWiz::OnOK() { endAfterBuild(IDOK); }
void CIndexCDWiz::OnCancel() { endAfterBuild(IDCANCEL); }

void CIndexCDWiz::endAfterBuild(int result) {
  if (chooser_) return;  // the chooser ends first
  if (!build_) {
    EndDialog(result);
    return;
  }
  pendingEnd_ = result;
  build_->requestStop();
  showStatus(text(kTextStopping));
}

void CIndexCDWiz::showStatus(const std::string& status) {
  if (auto* button = control<WButton>(Status)) {
    button->SetText(status);
    button->Refresh();
  }
}

std::string CIndexCDWiz::statusText() const {
  const auto* button = control<WButton>(Status);
  return button ? button->GetText() : std::string();
}
