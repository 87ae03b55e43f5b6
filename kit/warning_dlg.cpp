#include "kit/warning_dlg.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "kit/lang_window.h"
#include "kit/progress_win.h"
#include "kit/tooltip_kit.h"
#include "kit/wbutton.h"
#include "kit/shown_text.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/text_wrap.h"
#include "kit/window_ownership.h"
#include "kit/window_thread_road.h"

namespace {


const DialogTemplate& warningTemplate() {
  static const DialogTemplate box{519, 350, 284, {
      {kCloseBoxId, ControlKind::SkinButton, 330, 6, 13, 12, ""},
      {kWarnTitleId, ControlKind::SkinButton, 7, 7, 321, 31, ""},
      {kWarnLine1Id, ControlKind::SkinButton, 11, 41, 332, 64, ""},
      {kWarnLine2Id, ControlKind::SkinButton, 11, 103, 332, 156, ""},
      {kWarnCheckId, ControlKind::SkinButton, 7, 262, 221, 16, ""},
      // The buttons in the order Tab visits them: the row from the left.
      {kWarnYesId, ControlKind::SkinButton, 11, 268, 49, 12, "Yes"},
      {kWarnOkId, ControlKind::SkinButton, 11, 268, 49, 12, "Ok"},
      {kWarnYesAllId, ControlKind::SkinButton, 66, 268, 49, 10, "Yes"},
      {kWarnNoId, ControlKind::SkinButton, 146, 268, 49, 12, "No"},
      {kWarnNoAllId, ControlKind::SkinButton, 200, 268, 49, 12, "No"},
      {kWarnCancelId, ControlKind::SkinButton, 282, 268, 62, 12, "Cancel"},
  }};
  return box;
}

enum class IconGroup { None, Warning, Notice, Question };

struct KindLook {
  std::set<int> buttons;
  IconGroup icon;
  bool checkBox;
};

KindLook lookOf(int kind) {
  switch (kind) {
    case 1:
    case 2:
      return {{kCloseBoxId}, IconGroup::Warning, true};
    case 3:
      return {{kWarnOkId}, IconGroup::Notice, false};
    case 4:
      return {{kWarnOkId, kWarnCancelId}, IconGroup::Notice, false};
    case 5:
      return {{kWarnYesId, kWarnNoId}, IconGroup::Question, false};
    case 6:
      return {{kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId}, IconGroup::Question, false};
    case 7:
      return {{kWarnYesId, kWarnNoId, kWarnCancelId}, IconGroup::Question, false};
    case 8:
      return {{}, IconGroup::Warning, false};
    default:
      return {{}, IconGroup::None, false};
  }
}

void setTitleIcon(WButton& title, IconGroup group) {
  switch (group) {
    case IconGroup::Warning:
      title.SetFlatBitmapsAlt(389, 390, -1, kMagentaKey, 358, 359, -1);
      break;
    case IconGroup::Notice:
      title.SetFlatBitmapsAlt(637, 639, -1, kMagentaKey, 638, 636, -1);
      break;
    case IconGroup::Question:
      title.SetFlatBitmapsAlt(426, 428, -1, kMagentaKey, 427, 429, -1);
      break;
    case IconGroup::None:
      title.SetFlat();
      break;
  }
}

}  // namespace

BoxTextArea::BoxTextArea(wxWindow* parent, const wxRect& rect)
    : wxScrolled<wxWindow>(parent, kWarnTextAreaId, rect.GetPosition(), rect.GetSize(), wxVSCROLL) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Every scroll repaints the whole area, so the background gradient stays
  // where the box has it.
  EnableScrolling(false, false);
  ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
  Bind(wxEVT_PAINT, &BoxTextArea::onPaint, this);
}

int BoxTextArea::textWidth() const {
  // The scroll bar's width is known only once the area has been shown.
  const int bar = std::max(16, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  return std::max(1, std::min(GetClientSize().x, GetSize().x - bar) - 4);
}

void BoxTextArea::setBlocks(const std::vector<Block>& blocks) {
  blocks_ = blocks;
  lines_.clear();
  widest_ = 0;
  wxMemoryDC dc;
  wxBitmap scratch(8, 8);
  dc.SelectObject(scratch);
  // As the two lines stand in the box: each starts a pixel down and ends
  // with 5 pixels to spare, the second 3 pixels below the first.
  int y = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    dc.SetFont(blocks_[i].font);
    const int height = dc.GetCharHeight();
    if (i == 0) step_ = std::max(1, height);
    y += 1;
    for (const wxString& text : wrapTextLines(dc, blocks_[i].text, textWidth())) {
      lines_.push_back({text, static_cast<int>(i), y, height});
      widest_ = std::max(widest_, dc.GetTextExtent(text).x);
      y += height;
    }
    y += 5 + 3;
  }
  SetScrollRate(0, step_);
  SetVirtualSize(GetClientSize().x, y);
  Refresh();
}

int BoxTextArea::scrolledBy() const {
  int ppuX = 0, ppuY = 0;
  GetScrollPixelsPerUnit(&ppuX, &ppuY);
  return GetViewStart().y * ppuY;
}

std::pair<int, int> BoxTextArea::shownLines() const {
  const int top = scrolledBy();
  const int bottom = top + GetClientSize().y;
  int first = -1, last = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].y < top || lines_[i].y + lines_[i].height > bottom) continue;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  return {first, last};
}

void BoxTextArea::describe(ControlInfo& info) const {
  for (const Block& block : blocks_) {
    if (!info.text.empty()) info.text += '\n';
    info.text += std::string(block.text.utf8_str());
  }
}

void BoxTextArea::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  paintBackgroundUnder(dc, *this);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int top = scrolledBy();
  const int height = GetClientSize().y;
  for (const Line& line : lines_) {
    if (line.y + line.height < top || line.y > top + height) continue;
    dc.SetFont(blocks_[static_cast<std::size_t>(line.block)].font);
    dc.SetTextForeground(blocks_[static_cast<std::size_t>(line.block)].colour);
    dc.DrawText(line.text, 2, line.y - top);
  }
}

CWarningDlg::CWarningDlg(wxWindow* parent) : CBVDialog(warningTemplate(), parent) {
  anchorOnSize_ = false;  // the box places its controls itself
}

void CWarningDlg::setTextIds(int message1Id, int message2Id, int titleId) {
  message1Id_ = message1Id;
  message2Id_ = message2Id;
  titleId_ = titleId;
}

void CWarningDlg::setTextPointers(const char* message1, const char* message2, const char* title) {
  auto copy = [](const char* text) { return text ? std::optional<std::string>(text) : std::nullopt; };
  message1_ = copy(message1);
  message2_ = copy(message2);
  title_ = copy(title);
}

int CWarningDlg::DoModal() {
  if (kind_ == 0) return IDCANCEL;  // a kind-0 box is never seen
  return CBVDialog::DoModal();
}

CWarningDlg::~CWarningDlg() {
  if (auto end = std::exchange(onEnd_, nullptr)) end(result() != 0 ? result() : defaultWarningAnswer(kind_), applyToAll_);
}

bool CWarningDlg::showModeless(std::function<void(int answer, bool applyToAll)> onEnd) {
  if (!GetHandle() && !CreateDialog()) return false;
  onEnd_ = std::move(onEnd);
  Show();
  Raise();
  return true;
}

void CWarningDlg::OnOK() {
  if (IsModal() || onEnd_) {
    CBVDialog::OnOK();
  } else {
    Hide();
  }
}

bool CWarningDlg::OnEnterKey() {
  const KindLook look = lookOf(kind_);
  WButton* focused = focusedButton();
  if (focused && look.buttons.count(focused->GetId()) != 0) {
    focused->postClick();
    return true;
  }
  if (look.buttons.count(kWarnOkId) == 0 && look.buttons != std::set<int>{kCloseBoxId}) return false;
  OnOK();
  return true;
}

void CWarningDlg::OnCancel() {
  if (IsModal() || onEnd_) {
    CBVDialog::OnCancel();
  } else {
    Hide();
  }
}

bool CWarningDlg::showSplash() {
  if (!CreateDialog()) return false;
  Show();
  Update();
  return true;
}

bool CWarningDlg::OnInitDialog() {
  setUpToolTips();
  // Raised during work that shows a progress window, the box stands above
  // it: a box under it hides its text and buttons.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (ProgressWin* progress = shownProgressWindow(); event.IsShown() && progress) keepAbove(*this, *progress);
  });
  const KindLook look = lookOf(kind_);

  for (int id : {kWarnOkId, kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId, kCloseBoxId}) {
    auto* button = control<WButton>(id);
    button->SetHoverCursor(IDC_HAND);
    button->Show(look.buttons.count(id) != 0);
  }
  for (int id : {kWarnOkId, kWarnYesId, kWarnYesAllId}) control<WButton>(id)->SetFlatBitmaps(596, kMagentaKey, 597);
  for (int id : {kWarnNoId, kWarnNoAllId}) control<WButton>(id)->SetFlatBitmaps(455, kMagentaKey, 454);
  control<WButton>(kWarnCancelId)->SetFlatBitmaps(635, kMagentaKey, 633);
  control<WButton>(kCloseBoxId)->SetFlatBitmaps(130, kGreenKey, -1);

  auto* title = control<WButton>(kWarnTitleId);
  setTitleIcon(*title, look.icon);
  title->SetHotLook(false);
  title->SetTakesFocus(false);
  title->SetTextFont(-15, 700);
  for (int id : {kWarnLine1Id, kWarnLine2Id}) {
    auto* line = control<WButton>(id);
    line->SetFlat();
    line->SetHotLook(false);
    line->SetTextFormat(DT_WORDBREAK);
    line->SetTakesFocus(false);
    line->SetTextFont(-13, 400);
  }
  auto* check = control<WButton>(kWarnCheckId);
  check->SetFlatBitmaps(217, kGreenKey, -1);
  check->SetHoverCursor(IDC_HAND);
  check->SetTextFont(-12, 400);
  check->Show(look.checkBox);

  templateLine2Bottom_ = control<WButton>(kWarnLine2Id)->GetRect().GetBottom() + 1;
  setTexts();

  anchor().attach(this);
  anchor().addControl(kCloseBoxId, 5);
  anchor().addControl(kWarnTitleId, 3);
  anchor().addControl(kWarnLine1Id, 7);
  anchor().addControl(kWarnLine2Id, 7);
  anchor().addControl(kWarnCheckId, 10);
  anchor().addControl(kWarnCancelId, 12);
  for (int id : {kWarnYesId, kWarnYesAllId, kWarnOkId, kWarnNoId, kWarnNoAllId}) anchor().addControl(id, 10);
  setToolTips();
  fitScreenWidth();
  if (kind_ != 1 && kind_ != 2) fitToText();
  anchor().resize(true);
  scrollTextWhenTooTall();
  centreOnOwnersMonitor();

  for (int id : {kWarnOkId, kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId, kCloseBoxId,
                 kWarnCheckId}) {
    control<WButton>(id)->Bind(wxEVT_BUTTON, &CWarningDlg::onButton, this);
  }
  return true;
}

// Steps 1 to 5 of the texts: the title and the two lines, each line as high
// as its text needs in the font it is drawn in.
void CWarningDlg::setTexts() {
  const LangWindowText texts;
  auto* title = control<WButton>(kWarnTitleId);
  if (title_) {
    title->SetLabel(shownLiterally(*title_));
  } else {
    const int id = titleId_ >= 0 ? titleId_ : (kind_ == 1 ? 128 : 129);
    texts.SetWindowText(title, static_cast<std::uint32_t>(id));
  }
  // A box raised without a title carries the program's name.
  if (title->GetLabel().empty()) texts.SetWindowText(title, 129);
  auto lineText = [&texts](const std::optional<std::string>& given, int id) -> std::optional<std::string> {
    if (given) return given;
    if (id == kNoTextId) return std::nullopt;
    return texts.Get(static_cast<std::uint32_t>(id));
  };
  auto* line1 = control<WButton>(kWarnLine1Id);
  auto* line2 = control<WButton>(kWarnLine2Id);
  const auto first = lineText(message1_, message1Id_);
  const auto second = lineText(message2_, message2Id_);
  line1->Show(first.has_value());
  line2->Show(second.has_value());
  // Messages name files: their '&' and bytes that are not UTF-8 show.
  line1->SetLabel(shownLiterally(first.value_or("")));
  line2->SetLabel(shownLiterally(second.value_or("")));
  layoutLines();
  if (textArea_) fillTextArea();

  texts.SetWindowText(control<WButton>(kWarnOkId), 140);
  texts.SetWindowText(control<WButton>(kWarnYesId), 141);
  texts.SetWindowText(control<WButton>(kWarnYesAllId), 142);
  texts.SetWindowText(control<WButton>(kWarnNoId), 143);
  texts.SetWindowText(control<WButton>(kWarnNoAllId), 144);
  texts.SetWindowText(control<WButton>(kWarnCancelId), 145);
  texts.SetWindowText(control<WButton>(kWarnCheckId), kind_ == 1 ? 136 : 137);
  placeButtons();
  anchor().refreshRects();
  Refresh();
  Update();
}

void CWarningDlg::layoutLines() {
  auto* line1 = control<WButton>(kWarnLine1Id);
  auto* line2 = control<WButton>(kWarnLine2Id);
  wxRect r1 = line1->GetRect();
  wxRect r2 = line2->GetRect();
  // The caption of a flat button without bitmap has 2 pixels on each side
  // and starts a pixel down.
  if (line1->IsShown()) {
    r1.height = line1->CaptionExtent(r1.width - 4).y + 6;
    r2.SetTop(r1.GetBottom() + 1 + 2);
  } else {
    r2.SetTop(r1.GetTop() + 1);
  }
  const int top2 = r2.y;
  r2.height = line2->IsShown() ? line2->CaptionExtent(r2.width - 4).y + 6 : 1;
  r2.y = top2;
  line1->SetSize(r1);
  line2->SetSize(r2);
}

// The shown buttons of the bottom row, each as wide as its caption needs,
// from the left in the order Yes/Ok, Yes to all, No, No to all; Cancel at
// the right.
void CWarningDlg::placeButtons() {
  const int gap = ConvertDialogToPixels(wxSize(6, 0)).x;
  int x = ConvertDialogToPixels(wxPoint(11, 0)).x;
  const wxRect row = control<WButton>(kWarnYesId)->GetRect();  // the row's top and height
  for (int id : {kWarnOkId, kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId}) {
    auto* button = control<WButton>(id);
    if (!button->IsShown()) continue;
    wxRect r = button->GetRect();
    r.width = std::max(r.width, button->SizeToContent(false).width);
    r.x = x;
    r.y = row.y;
    r.height = row.height;
    button->SetSize(r);
    x = r.GetRight() + 1 + gap;
  }
  auto* cancel = control<WButton>(kWarnCancelId);
  wxRect r = cancel->GetRect();
  const int right = r.GetRight();
  r.width = std::max(r.width, cancel->SizeToContent(false).width);
  r.y = row.y;
  r.height = row.height;
  r.x = std::max(right + 1 - r.width, x);
  cancel->SetSize(r);
}

// Step 8: the box fitted to its text. It gives up the height the text
// doesn't need, or widens so the text would fit the template's height (no
// wider than its longest line); it never grows past the work area, and
// grows taller when the width is not enough. What still does not fit
// scrolls (scrollTextWhenTooTall).
void CWarningDlg::fitScreenWidth() {
  // A desktop's large texts can make the template wider than the screen:
  // the lines then wrap within the width the screen has.
  const int widest = ownersWorkArea().width - 20;
  const wxSize size = GetClientSize();
  if (widest <= 0 || size.x <= widest) return;
  SetClientSize(widest, size.y);
  anchor().resize(false);
  layoutLines();
  anchor().refreshRects();
}

void CWarningDlg::fitToText() {
  const int top1 = control<WButton>(kWarnLine1Id)->GetRect().y;
  const int needed = control<WButton>(kWarnLine2Id)->GetRect().GetBottom() + 1 - top1;
  const int offered = templateLine2Bottom_ - top1;
  const wxRect work = ownersWorkArea();
  wxRect box = GetRect();
  if (offered > needed) {
    box.height -= offered - needed - 15;
    SetClientSize(box.GetSize());
    return;
  }
  const int width = control<WButton>(kWarnLine1Id)->GetRect().width;
  int wider = offered > 0 ? width * needed / offered - width : 0;
  // Widening helps only as far as the longest line reaches: a list of short
  // lines grows taller instead.
  int longest = 0;
  for (int id : {kWarnLine1Id, kWarnLine2Id}) {
    const auto* line = control<WButton>(id);
    if (line->IsShown()) longest = std::max(longest, line->CaptionExtent(work.width).x + 4);
  }
  wider = std::clamp(longest - width, 0, std::max(0, wider));
  box.width += wider;
  box.width = std::min(box.width, work.width - 20);
  SetClientSize(box.GetSize());  // the box has no frame: client and window are one
  anchor().resize(false);
  layoutLines();
  anchor().refreshRects();
  const int neededNow = control<WButton>(kWarnLine2Id)->GetRect().GetBottom() + 1 - top1;
  if (neededNow > offered) {
    box.height = std::min(box.height + neededNow - offered, work.height - 20);
    SetClientSize(box.GetSize());
  }
}

void CWarningDlg::scrollTextWhenTooTall() {
  auto* line1 = control<WButton>(kWarnLine1Id);
  auto* line2 = control<WButton>(kWarnLine2Id);
  auto* check = control<WButton>(kWarnCheckId);
  const int top = line1->GetRect().y;
  // The lines end 3 pixels above the check box or the buttons' row.
  const int room = (check->IsShown() ? check->GetRect().y : control<WButton>(kWarnYesId)->GetRect().y) - 3;
  // A box without text has nothing to scroll (its hidden lines keep the
  // template's places, which may run past the room).
  if (!line1->IsShown() && !line2->IsShown()) return;
  const wxRect last = line2->IsShown() ? line2->GetRect() : line1->GetRect();
  if (last.GetBottom() < room || room - top < 20) return;
  textArea_ = new BoxTextArea(this, wxRect(line1->GetRect().x, top, line1->GetRect().width, room - top));
  // Tab reaches the text before the buttons, and the keys then scroll it.
  if (wxWindow* first = control<WButton>(kWarnYesId)) textArea_->MoveBeforeInTabOrder(first);
  fillTextArea();
}

void CWarningDlg::fillTextArea() {
  std::vector<BoxTextArea::Block> blocks;
  for (int id : {kWarnLine1Id, kWarnLine2Id}) {
    auto* line = control<WButton>(id);
    if (!line->IsShown()) continue;
    blocks.push_back({wxControl::RemoveMnemonics(wxString::FromUTF8(line->GetText())), line->GetTextFont(),
                      colourFromRef(line->GetTextColour())});
    line->Hide();
  }
  textArea_->setBlocks(blocks);
}

void CWarningDlg::setToolTips() {
  const LangWindowText texts;
  for (wxWindow* child : GetChildren()) child->UnsetToolTip();
  texts.AddToolTip(control<WButton>(kWarnOkId), 205);
  texts.AddToolTip(control<WButton>(kWarnYesId), 206);
  texts.AddToolTip(control<WButton>(kWarnNoId), 207);
  texts.AddToolTip(control<WButton>(kCloseBoxId), 204);
  texts.AddToolTip(control<WButton>(kWarnCheckId), kind_ == 1 ? 202 : 203);
}

void CWarningDlg::onButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kWarnOkId:
    case kCloseBoxId:
      OnOK();
      break;
    case kWarnYesAllId:
      applyToAll_ = true;
      [[fallthrough]];
    case kWarnYesId:
      EndDialog(IDYES);
      break;
    case kWarnNoAllId:
      applyToAll_ = true;
      [[fallthrough]];
    case kWarnNoId:
      EndDialog(IDNO);
      break;
    case kWarnCancelId:
      OnCancel();
      break;
    case kWarnCheckId: {
      auto* check = control<WButton>(kWarnCheckId);
      check->SetFlatBitmaps(218, kGreenKey, -1);
      check->Redraw();
      try {
        theApp.settings.setIsHideWarning(true);
      } catch (const std::exception&) {
        // Before the settings are open there is nowhere to keep it.
      }
      break;
    }
    default:
      event.Skip();
  }
}

// showWarningDlg's runner.

namespace {

struct PendingBox {
  std::mutex mutex;
  int kind = 3;
  bool done = false;  // answered, or given up by the worker that asked
  std::promise<int> answer;
  bool applyToAll = false;
  // Workers that asked for the same box while this one was queued or
  // showing: they get its answer (under pendingMutex).
  std::vector<std::shared_ptr<PendingBox>> followers;
};

std::mutex pendingMutex;
std::set<std::shared_ptr<PendingBox>> pendingBoxes;
// The workers' boxes queued to the main thread or showing, by what they show
// (under pendingMutex).
std::map<std::string, std::shared_ptr<PendingBox>> queuedBoxes;
bool runnerInstalled = false;

// What a box shows: two requests with one key show the same box.
std::string boxKey(const WarningRequest& request) {
  std::string key = std::to_string(request.kind) + "/" + std::to_string(request.textId) + "/" +
                    std::to_string(request.titleId);
  for (const auto* text : {&request.firstLine, &request.secondLine, &request.title})
    key += *text ? "\x01" + **text : std::string("\x02");
  return key;
}

int runBox(const WarningRequest& request, bool* applyToAll) {
  // The box is the innermost modal dialog's child, so that it opens above
  // it also when that dialog stays on top.
  CWarningDlg box(runningModalDialog());
  box.setKind(request.kind);
  box.setTextIds(request.textId, kNoTextId, request.titleId);
  box.setTextPointers(request.firstLine ? request.firstLine->c_str() : nullptr,
                      request.secondLine ? request.secondLine->c_str() : nullptr,
                      request.title ? request.title->c_str() : nullptr);
  if (request.openBox) *request.openBox = &box;
  const int answer = box.DoModal();
  if (request.openBox) *request.openBox = nullptr;
  if (applyToAll) *applyToAll = box.isApplyToAll();
  return answer;
}

// The first answer counts; false when the box had one already.
bool finishOne(PendingBox& pending, int answer, bool applyToAll) {
  std::lock_guard lock(pending.mutex);
  if (pending.done) return false;
  pending.done = true;
  pending.applyToAll = applyToAll;
  pending.answer.set_value(answer);
  return true;
}

// Answers a box and those who asked for it again; it is no longer queued.
bool finish(const std::shared_ptr<PendingBox>& pending, int answer, bool applyToAll) {
  std::vector<std::shared_ptr<PendingBox>> followers;
  {
    std::lock_guard lock(pendingMutex);
    for (auto it = queuedBoxes.begin(); it != queuedBoxes.end(); ++it) {
      if (it->second == pending) {
        queuedBoxes.erase(it);
        break;
      }
    }
    followers = std::move(pending->followers);
  }
  for (const auto& follower : followers) finishOne(*follower, answer, applyToAll);
  return finishOne(*pending, answer, applyToAll);
}

// Shows a worker's box without a modal run (the main thread is inside long
// work that must go on): it answers when it is closed.
void showWithoutHolding(const WarningRequest& request, const std::shared_ptr<PendingBox>& pending) {
  auto* box = new CWarningDlg(runningModalDialog());
  box->setKind(request.kind);
  box->setTextIds(request.textId, kNoTextId, request.titleId);
  box->setTextPointers(request.firstLine ? request.firstLine->c_str() : nullptr,
                       request.secondLine ? request.secondLine->c_str() : nullptr,
                       request.title ? request.title->c_str() : nullptr);
  CWarningDlg** slot = request.openBox;
  if (slot) *slot = box;
  const bool shown = box->showModeless([pending, slot, box](int answer, bool all) {
    if (slot && *slot == box) *slot = nullptr;
    finish(pending, answer, all);
  });
  if (!shown) box->Destroy();
}

int runFromWorker(const WarningRequest& request, bool* applyToAll) {
  auto pending = std::make_shared<PendingBox>();
  pending->kind = request.kind;
  std::future<int> answered = pending->answer.get_future();
  {
    std::lock_guard lock(pendingMutex);
    if (!runnerInstalled) return defaultWarningAnswer(request.kind);
    if (request.waitForAnswer) pendingBoxes.insert(pending);
    const std::string key = boxKey(request);
    if (const auto it = queuedBoxes.find(key); it != queuedBoxes.end()) {
      // The same box is queued or showing: it answers this request too (a
      // worker that meets one error again and again shows one box, not a
      // stack of them).
      it->second->followers.push_back(pending);
    } else {
      queuedBoxes.emplace(key, pending);
      const bool handed = handToWindowThread([pending, request] {
        bool givenUp = false;
        {
          std::lock_guard lock(pending->mutex);
          givenUp = pending->done;
        }
        if (givenUp) {
          // Its worker took the default answer (the main thread waits for
          // the workers): so do those who asked for it again.
          finish(pending, defaultWarningAnswer(request.kind), false);
          return;
        }
        // Reached while the main thread waits for the workers (it dispatches
        // events meanwhile): a box whose worker waits for it is not shown, the
        // worker takes the default answer.
        if (request.waitForAnswer && isMainThreadWaitingForWorkers()) {
          finish(pending, defaultWarningAnswer(request.kind), false);
          return;
        }
        // Inside long work that lets messages through, a modal run would
        // hold the work until the box is closed.
        if (isMainThreadInLongWork()) {
          showWithoutHolding(request, pending);
          return;
        }
        bool all = false;
        const int answer = runBox(request, &all);
        finish(pending, answer, all);
      });
      if (!handed) {
        // The toolkit is stopping: no box shows any more.
        queuedBoxes.erase(key);
        pendingBoxes.erase(pending);
        return defaultWarningAnswer(request.kind);
      }
    }
  }
  // A box that only informs is handed to the main thread: the worker may
  // hold a lock the main thread needs, so it never waits for the answer.
  if (!request.waitForAnswer) return IDOK;
  // Once the main thread waits for the workers it shows no box: the worker
  // then takes the default answer and the box never shows.
  std::optional<int> answer = waitForMainThreadAnswer(answered);
  if (!answer) {
    const int fallback = defaultWarningAnswer(request.kind);
    answer = finishOne(*pending, fallback, false) ? fallback : answered.get();
  }
  {
    std::lock_guard listLock(pendingMutex);
    pendingBoxes.erase(pending);
  }
  if (applyToAll) {
    std::lock_guard lock(pending->mutex);
    *applyToAll = pending->applyToAll;
  }
  return *answer;
}

}  // namespace

void installWarningDialogs() {
  {
    std::lock_guard lock(pendingMutex);
    runnerInstalled = true;
  }
  installWarningBox([](const WarningRequest& request, bool* applyToAll) {
    if (wxIsMainThread()) return runBox(request, applyToAll);
    return runFromWorker(request, applyToAll);
  });
}

void removeWarningDialogs() {
  installWarningBox({});
  std::set<std::shared_ptr<PendingBox>> waiting;
  {
    std::lock_guard lock(pendingMutex);
    runnerInstalled = false;
    waiting = pendingBoxes;
  }
  // Workers still waiting get the answer of a box nobody saw.
  for (const auto& pending : waiting) finish(pending, defaultWarningAnswer(pending->kind), false);
}
