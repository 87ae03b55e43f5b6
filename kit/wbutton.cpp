#include "kit/wbutton.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include "kit/desktop_text.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/text_wrap.h"

namespace {

constexpr int kHoverTimerMs = 100;
constexpr int kHotInset = 2;

std::uint32_t defaultTextColour = 0;
WButton* currentHotButton = nullptr;

int lighten(int channel, int add) { return std::min(255, channel / 2 + add); }

wxColour hotTextColour(const wxColour& colour) {
  return wxColour(lighten(colour.Red(), 0x40), lighten(colour.Green(), 0x40), lighten(colour.Blue(), 0x7F));
}

wxBitmap tinted(const wxBitmap& bitmap) {
  wxImage image = bitmap.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.GetAlpha();
  const int pixels = image.GetWidth() * image.GetHeight();
  for (int i = 0; i < pixels; ++i) {
    if (alpha && alpha[i] == 0) continue;
    rgb[3 * i] = static_cast<unsigned char>(lighten(rgb[3 * i], 0x74));
    rgb[3 * i + 1] = static_cast<unsigned char>(lighten(rgb[3 * i + 1], 0x74));
    rgb[3 * i + 2] = static_cast<unsigned char>(lighten(rgb[3 * i + 2], 0x7F));
  }
  return wxBitmap(image);
}

// A raised or sunken two-pixel edge around `r`.
void drawEdge(wxDC& dc, const wxRect& r, int edge) {
  const bool raised = edge == EDGE_RAISED;
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
  const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  auto frame = [&dc](const wxRect& box, const wxColour& topLeft, const wxColour& bottomRight) {
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(box.GetLeft(), box.GetBottom(), box.GetLeft(), box.GetTop());
    dc.DrawLine(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetTop());
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(box.GetRight(), box.GetTop(), box.GetRight(), box.GetBottom());
    dc.DrawLine(box.GetRight(), box.GetBottom(), box.GetLeft() - 1, box.GetBottom());
  };
  if (raised) {
    frame(r, face, dark);
    frame(wxRect(r).Deflate(1), light, shadow);
  } else {
    frame(r, shadow, light);
    frame(wxRect(r).Deflate(1), dark, face);
  }
}

// Texts are measured on a memory DC: a window that was never shown may have
// no surface to measure on yet.
struct MeasuringDC : wxMemoryDC {
  explicit MeasuringDC(const wxFont& font) : wxMemoryDC(scratch()) { SetFont(font); }
  static wxBitmap& scratch() {
    static wxBitmap bitmap(8, 8);
    return bitmap;
  }
};

int standardPixels(const LogFont& description) { return std::max(1, std::abs(description.height)); }

// The description's font whose line is at most `pixels` high. The toolkit
// picks the largest whole point size that fits, in points of the screen's
// text resolution; above 96 dpi those steps are coarse and a caption comes
// out smaller than on the standard desktop for the same pixels (12 pixels
// give a line of 10 at 144 dpi). There the size is picked in whole points
// of the standard resolution instead: a caption of so many pixels draws as
// large as on the standard desktop, and larger desktop texts enlarge the
// captions alike whether they come from the font or from the dpi.
wxFont fontOf(const LogFont& description, int pixels) {
  const auto made = [&description](wxFontInfo info) {
    info.Weight(description.weight > 0 ? description.weight : wxFONTWEIGHT_NORMAL)
        .Italic(description.italic)
        .Underlined(description.underline);
    // The Windows faces the dialogs name become the desktop's sans.
    const std::string& face = description.face;
    if (!face.empty() && face != "MS Sans Serif" && face != "Arial" && face != "MS Shell Dlg" && face != "Tahoma") {
      info.FaceName(wxString::FromUTF8(face));
    } else {
      info.Family(wxFONTFAMILY_SWISS);
    }
    return wxFont(info);
  };
  const double resolution = textResolutionFactor();
  if (resolution == 1.0) return made(wxFontInfo(wxSize(0, pixels)));
  const auto inStandardPoints = [&](int points) { return made(wxFontInfo(static_cast<float>(points / resolution))); };
  using Key = std::tuple<int, int, bool, std::string, double>;
  static std::map<Key, int> chosen;
  const Key key{pixels, description.weight, description.italic, description.face, resolution};
  if (const auto found = chosen.find(key); found != chosen.end()) return inStandardPoints(found->second);
  const auto fits = [&](int points) { return MeasuringDC(inStandardPoints(points)).GetCharHeight() <= pixels; };
  // A line is somewhat higher than the font's size in pixels (4/3 of its
  // points at 96 dpi): start below and step to the largest that fits.
  int points = std::max(1, pixels * 3 / 5);
  while (points > 1 && !fits(points)) --points;
  while (fits(points + 1)) ++points;
  chosen.emplace(key, points);
  return inStandardPoints(points);
}

// The height of the description's text in `button`: the standard
// desktop's, scaled by the desktop's text size. A dialog laid out in a
// smaller font than the desktop's, so as to fit a small screen, draws its
// captions smaller by as much, so that they keep fitting their places.
int captionPixels(const wxWindow& button, const LogFont& description) {
  const int standard = standardPixels(description);
  const int desktop = desktopTextPixels(standard);
  const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&button));
  if (!top || desktop == standard) return desktop;
  const double wanted = desktopDialogFont().GetFractionalPointSize();
  const double has = top->GetFont().GetFractionalPointSize();
  if (!(has > 0 && wanted > 0 && has < wanted)) return desktop;
  // Dialog units follow the width of an average letter, measured as here.
  const auto letterWidth = [](const wxFont& font) {
    MeasuringDC dc(font);
    return (dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").x / 26 + 1) / 2;
  };
  const int wantedWidth = letterWidth(desktopDialogFont());
  if (wantedWidth <= 0) return desktop;
  return std::max(standard, desktop * letterWidth(top->GetFont()) / wantedWidth);
}

}  // namespace

struct WButton::Layout {
  int bitmapId = -1;
  const wxBitmap* bitmap = nullptr;
  bool tint = false;
  wxPoint bitmapAt;
  wxRect caption;
  int offset = 0;
};

WButton::WButton(wxWindow* parent, int id, const std::string& text, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      hoverTimer_(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  normalTextColour_ = downTextColour_ = defaultTextColour;
  makeFont(normalFont_, normalFontDesc_);
  makeFont(downFont_, downFontDesc_);
  text_ = text;
  wxControl::SetLabel(wxString::FromUTF8(text));
  Bind(wxEVT_PAINT, &WButton::onPaint, this);
  // A fixed-size button whose line its new size cuts shows the line whole
  // in its tip before it is next painted.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (!fixedSize_) return;
    MeasuringDC dc(shownFont(down_));
    const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
    showWholeTextInTip(cutsLine(dc, shown, layout(dc).caption.width));
  });
  Bind(wxEVT_LEFT_DOWN, &WButton::onLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &WButton::onLeftDown, this);
  Bind(wxEVT_LEFT_UP, &WButton::onLeftUp, this);
  Bind(wxEVT_MOTION, &WButton::onMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &WButton::onLeave, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &WButton::onCaptureLost, this);
  Bind(wxEVT_TIMER, &WButton::onTimer, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE) spacePressedHere_ = true;
    e.Skip();
  });
  Bind(wxEVT_KEY_UP, &WButton::onKeyUp, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    spacePressedHere_ = false;
    Refresh();
    e.Skip();
  });
}

WButton::~WButton() {
  if (currentHotButton == this) currentHotButton = nullptr;
  if (HasCapture()) ReleaseMouse();
}

void WButton::makeFont(wxFont& font, const LogFont& description) {
  font = fontOf(description, captionPixels(*this, description));
}

wxFont WButton::shownFont(bool down) const {
  const wxFont& font = down ? downFont_ : normalFont_;
  if (!fixedSize_) return font;
  // A skin that cannot grow keeps its texts' lines within its heights.
  const LogFont& description = down ? downFontDesc_ : normalFontDesc_;
  // The room of a caption without a picture (one with a picture is as
  // high as its text).
  const int room = GetClientSize().y - 4;
  const int standard = standardPixels(description);
  int pixels = captionPixels(*this, description);
  wxFont fitted = font;
  MeasuringDC dc(fitted);
  while (pixels > standard && dc.GetCharHeight() > room) {
    fitted = fontOf(description, --pixels);
    dc.SetFont(fitted);
  }
  return fitted;
}

bool WButton::cutsLine(wxDC& dc, const std::string& shown, int width) const {
  if (!fixedSize_ || !(textFormat_ & DT_SINGLELINE) || shown.empty()) return false;
  return dc.GetTextExtent(wxString::FromUTF8(shown)).x > width;
}

void WButton::showWholeTextInTip(bool cut) {
  // A tip the owner gave the button follows the whole text, a blank line
  // between them, and is left alone once the text shows whole again.
  const wxString whole = wxControl::RemoveMnemonics(wxString::FromUTF8(text_));
  const wxString tip = GetToolTip() ? GetToolTip()->GetTip() : wxString();
  const wxString ownPart = whole + "\n\n";
  if (cut) {
    if (tip == whole || tip.StartsWith(ownPart)) return;
    // Whatever tip is there now is the owner's (set anew since, maybe).
    SetToolTip(tip.empty() ? whole : ownPart + tip);
    tipIsWholeText_ = true;
  } else if (tipIsWholeText_) {
    tipIsWholeText_ = false;
    if (tip == whole) {
      UnsetToolTip();
    } else if (tip.StartsWith(ownPart)) {
      SetToolTip(tip.Mid(ownPart.size()));
    }
  }
}

void WButton::SetBitmaps(int normal, int hot, int pressed, std::uint32_t transparent, int altNormal, int altHot,
                         int altPressed) {
  normalId_ = normal;
  hotId_ = hot;
  pressedId_ = pressed == -1 ? normal : pressed;
  transparent_ = transparent;
  altNormalId_ = altNormal;
  altHotId_ = altHot;
  altPressedId_ = altPressed == -1 ? altNormal : altPressed;
  loaded_.clear();
  tinted_.clear();
  InvalidateBestSize();
  if (IsShown()) Refresh();
}

void WButton::SetFlatBitmaps(int normal, std::uint32_t transparent, int hot) {
  SetBitmaps(normal, hot, -1, transparent, -1, -1, -1);
  SetFlat();
}

void WButton::SetFlatBitmapsAlt(int normal, int hot, int /*pressed*/, std::uint32_t transparent, int altNormal,
                                int altHot, int /*altPressed*/) {
  SetBitmaps(normal, hot, -1, transparent, altNormal, altHot, -1);
  SetFlat();
}

void WButton::SetUseAlternate(bool on) {
  useAlternate_ = on;
  Refresh();
}

void WButton::SetFlat() {
  normalEdge_ = downEdge_ = 0;
  textFormat_ &= ~DT_CENTER;
  Refresh();
}

void WButton::SetHoverCursor(int cursorId) {
  hoverCursor_ = cursorId;
  SetCursor(cursorId == IDC_HAND ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

bool WButton::SetHotLook(bool on) {
  const bool previous = hotLook_;
  hotLook_ = on;
  return previous;
}

std::uint32_t WButton::SetDefaultTextColour(std::uint32_t colour) {
  return std::exchange(defaultTextColour, colour);
}

std::uint32_t WButton::SetTextColour(std::uint32_t colour) {
  const std::uint32_t previous = normalTextColour_;
  normalTextColour_ = downTextColour_ = colour;
  Refresh();
  return previous;
}

void WButton::SetTextFont(int height, int weight, const char* face) {
  normalFontDesc_ = LogFont{height, weight, false, false, face ? face : "Arial"};
  makeFont(normalFont_, normalFontDesc_);
  Refresh();
}

void WButton::SetDownTextFont(int height, int weight, const char* face) {
  downFontDesc_ = LogFont{height, weight, false, false, face ? face : "Arial"};
  makeFont(downFont_, downFontDesc_);
  Refresh();
}

void WButton::SetTextFontIndirect(const LogFont& font) {
  normalFontDesc_ = font;
  makeFont(normalFont_, normalFontDesc_);
  Refresh();
}

void WButton::SetDownTextFontIndirect(const LogFont& font) {
  downFontDesc_ = font;
  makeFont(downFont_, downFontDesc_);
  Refresh();
}

void WButton::SetTextFormat(std::uint32_t flags) {
  textFormat_ = flags;
  Refresh();
}

void WButton::SetImageAbove(bool above) {
  imageAbove_ = above;
  Refresh();
}

void WButton::SetDown(bool down) {
  if (down_ == down) return;
  down_ = down;
  Redraw();
}

void WButton::Redraw() {
  Refresh();
  Update();
}

void WButton::SetLabel(const wxString& label) {
  // The tip that showed the old text whole goes with it.
  showWholeTextInTip(false);
  text_ = std::string(label.utf8_str());
  wxControl::SetLabel(label);
  InvalidateBestSize();
  Refresh();
}

// The bitmap of the state: step 1 to 4 of the choice.
int WButton::stateBitmapId() const {
  int id;
  if (useAlternate_) {
    id = altNormalId_;
    if (down_ && altPressedId_ != -1) id = altPressedId_;
    else if (hot_ && hotLook_ && altHotId_ != -1) id = altHotId_;
    if (id != -1) return id;
  }
  if (down_) id = pressedId_;
  else if (hot_ && hotLook_ && hotId_ != -1) id = hotId_;
  else id = normalId_;
  if (id == -1) id = normalId_ != -1 ? normalId_ : altNormalId_;
  return id;
}

int WButton::drawnBitmapId() const {
  const int id = stateBitmapId();
  return bitmapFor(id).IsOk() ? id : -1;
}

bool WButton::drawsTinted() const {
  return !down_ && hot_ && hotLook_ && hotId_ == -1 && !useAlternate_ && drawnBitmapId() != -1;
}

const wxBitmap& WButton::bitmapFor(int id) const {
  static const wxBitmap none;
  if (id < 0) return none;
  auto found = loaded_.find(id);
  if (found == loaded_.end()) found = loaded_.emplace(id, Skin::bitmap(id, transparent_)).first;
  return found->second;
}

WButton::Layout WButton::layout(wxDC& dc) const {
  Layout result;
  const wxSize client = GetClientSize();
  result.bitmapId = drawnBitmapId();
  const wxBitmap& picture = bitmapFor(result.bitmapId);
  if (picture.IsOk()) {
    result.bitmap = &picture;
    result.tint = drawsTinted();
  }
  if (down_ && normalEdge_ != 0 && downEdge_ != 0 && normalEdge_ != downEdge_) result.offset = 2;
  const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
  if (!result.bitmap) {
    result.caption = wxRect(2, 3, client.x - 4, client.y - 4);
    return result;
  }
  const int bw = picture.GetWidth();
  const int bh = picture.GetHeight();
  if (imageAbove_) {
    result.bitmapAt = wxPoint((client.x - bw) / 2, 2);
    result.caption = wxRect(2, bh + 4, client.x - 4, std::max(0, client.y - bh - 6));
  } else {
    const int column = std::max(bw, pictureColumn_);
    result.bitmapAt = wxPoint((client.x - bw > 10 ? 6 : 0) + (column - bw) / 2, (client.y - bh) / 2);
    wxRect caption(7, 2, client.x - 14, client.y - 4);
    caption.x += column + 2;
    caption.width -= column + 2;
    if (!shown.empty()) {
      // The text block stands in the middle of the picture's height: the
      // caption is the block itself, so that the drawing's own centring
      // does not move it down again.
      const wxSize needed = textBlockExtent(dc, shown, caption.width, textFormat_);
      caption.y += (caption.height - needed.y) / 2;
      caption.height = needed.y;
    }
    result.caption = caption;
  }
  result.bitmapAt -= wxPoint(result.offset, result.offset);
  return result;
}

void WButton::Draw(wxDC& dc) {
  paintBackgroundUnder(dc, *this);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetFont(shownFont(down_));
  const Layout at = layout(dc);
  const wxRect client(GetClientSize());
  if (at.bitmap) {
    const wxBitmap* picture = at.bitmap;
    if (at.tint) {
      auto found = tinted_.find(at.bitmapId);
      if (found == tinted_.end()) found = tinted_.emplace(at.bitmapId, tinted(*at.bitmap)).first;
      picture = &found->second;
    }
    const int bw = picture->GetWidth(), bh = picture->GetHeight();
    if (squeezesPicture_ && bh > client.height && client.height > 1) {
      // Both ends of the picture, without the rows between them.
      const int upper = client.height / 2, lower = client.height - upper;
      dc.DrawBitmap(picture->GetSubBitmap(wxRect(0, 0, bw, upper)), at.bitmapAt.x, -at.offset, true);
      dc.DrawBitmap(picture->GetSubBitmap(wxRect(0, bh - lower, bw, lower)), at.bitmapAt.x, upper - at.offset, true);
    } else {
      dc.DrawBitmap(*picture, at.bitmapAt, true);
    }
  }
  const int edge = down_ ? downEdge_ : normalEdge_;
  if (edge != 0) drawEdge(dc, client, edge);
  std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
  const bool cut = cutsLine(dc, shown, at.caption.width);
  showWholeTextInTip(cut);
  if (cut) {
    shown = std::string(
        wxControl::Ellipsize(wxString::FromUTF8(shown), dc, wxELLIPSIZE_END, at.caption.width).utf8_str());
  }
  if (!shown.empty()) {
    wxColour colour = colourFromRef(down_ ? downTextColour_ : normalTextColour_);
    if (hot_ && hotLook_ && !down_) colour = hotTextColour(colourFromRef(normalTextColour_));
    if (!IsEnabled()) colour = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    dc.SetTextForeground(colour);
    wxRect caption = at.caption;
    caption.Offset(-at.offset, -at.offset);
    drawTextBlock(dc, shown, caption, textFormat_);
  }
  if (HasFocus() && takesFocus_) {
    dc.SetPen(wxPen(colourFromRef(normalTextColour_), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(client).Deflate(edge != 0 ? 3 : 1));
  }
}

void WButton::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Draw(dc);
}

void WButton::setHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  Refresh();
  if (hoverCallback) hoverCallback(hot ? 1 : 0, *this);
}

void WButton::onMotion(wxMouseEvent& event) {
  event.Skip();
  const wxRect inner = wxRect(GetClientSize()).Deflate(kHotInset);
  const bool hot = inner.Contains(event.GetPosition());
  if (pressedHere_) pressedPointerInside_ = wxRect(GetClientSize()).Contains(event.GetPosition());
  hoverTimer_.Stop();
  if (style_ == BS_PUSHBUTTON && !hot) SetDown(false);
  if (currentHotButton && currentHotButton != this) {
    WButton* previous = currentHotButton;
    currentHotButton = nullptr;
    previous->hoverTimer_.Stop();
    previous->setHot(false);
  }
  currentHotButton = this;
  if (hot) {
    hoverTimer_.Start(kHoverTimerMs);
    outsideTicks_ = 1;
  } else {
    outsideTicks_ = 0;
  }
  setHot(hot);
}

void WButton::onLeave(wxMouseEvent& event) {
  // The hover timer un-hots the button a moment after the pointer left.
  event.Skip();
}

void WButton::onTimer(wxTimerEvent&) {
  ++outsideTicks_;
  const wxRect inner = GetScreenRect().Deflate(kHotInset);
  if (inner.Contains(wxGetMousePosition())) outsideTicks_ = 1;
  if (outsideTicks_ <= 3) return;
  hoverTimer_.Stop();
  outsideTicks_ = 0;
  setHot(false);
  if (currentHotButton == this) currentHotButton = nullptr;
}

void WButton::releaseRadioGroup() {
  if (style_ != BS_AUTORADIOBUTTON || !radioGroup_ || !GetParent()) return;
  for (const int* id = radioGroup_; *id != 0; ++id) {
    if (*id == GetId()) continue;
    if (auto* other = dynamic_cast<WButton*>(GetParent()->FindWindow(*id))) other->SetDown(false);
  }
}

void WButton::onLeftDown(wxMouseEvent& event) {
  if (takesFocus_ && AcceptsFocus()) SetFocus();
  if (pressCallback) pressCallback(1, *this);
  SetDown(true);
  releaseRadioGroup();
  pressedHere_ = true;
  pressedPointerInside_ = true;
  if (!HasCapture()) CaptureMouse();
  event.Skip(false);
}

void WButton::onLeftUp(wxMouseEvent& event) {
  const bool wasPressedHere = pressedHere_;
  pressedHere_ = false;
  if (HasCapture()) ReleaseMouse();
  if (pressCallback) pressCallback(0, *this);
  if (style_ == BS_PUSHBUTTON) SetDown(false);
  // A click needs both the press and the release on this button. The
  // release's own position is not enough: when a window manager's click
  // grab held the pointer, the server hands the release on with the
  // position the pointer has by then, which a quick hand has already moved
  // off the button. Where the pointer was while the button was held (its
  // motion events, in order) says where it was let go.
  const bool releasedInside = wxRect(GetClientSize()).Contains(event.GetPosition()) || pressedPointerInside_;
  if (wasPressedHere && releasedInside) postClick();
}

void WButton::onCaptureLost(wxMouseCaptureLostEvent&) {
  pressedHere_ = false;
  if (style_ == BS_PUSHBUTTON) SetDown(false);
}

void WButton::onKeyUp(wxKeyEvent& event) {
  // A release alone is no press: the Space that opened this button's
  // window from a control of another one (a grid cell acts as Space goes
  // down) comes up here, and must not press the button that the window
  // gave the keys to first.
  if (event.GetKeyCode() != WXK_SPACE || !std::exchange(spacePressedHere_, false)) {
    event.Skip();
    return;
  }
  pressFromKeyboard();
}

void WButton::pressFromKeyboard() {
  if (pressCallback) pressCallback(1, *this);
  if (style_ == BS_PUSHBUTTON) {
    SetDown(false);
  } else {
    SetDown(true);
    releaseRadioGroup();
  }
  if (pressCallback) pressCallback(0, *this);
  postClick();
}

void WButton::postClick() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  wxPostEvent(GetEventHandler(), click);
}

void WButton::SetText(const std::string& text) {
  SetLabel(wxString::FromUTF8(text));
  if (fixedSize_ || !GetParent()) {
    Redraw();
    return;
  }
  MeasuringDC dc(normalFont_);
  const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text)).utf8_str());
  wxCoord cx = 0, cy = 0;
  dc.GetMultiLineTextExtent(wxString::FromUTF8(shown), &cx, &cy);
  const wxBitmap& picture = bitmapFor(down_ ? pressedId_ : normalId_);
  const int bw = picture.IsOk() ? picture.GetWidth() : 0;
  const int bh = picture.IsOk() ? picture.GetHeight() : 0;
  wxRect r = GetRect();
  const int widthNeeded = r.x + bw + cx + 16;
  int lines = 1;
  if (r.GetRight() + 1 + 30 < widthNeeded) {
    // Too wide by far: keep the width and wrap. A window no wider than its
    // bitmap has no room for a second line either.
    const int room = r.width - bw;
    lines = room > 0 ? (cx * 5) / (room * 4) + 1 : 1;
  } else if (r.GetRight() + 1 < widthNeeded) {
    r.width = widthNeeded - r.x;
  }
  r.height = std::max(bh, (cy + 1) * lines) + 4;
  SetSize(r.GetSize());
  Redraw();
}

wxRect WButton::SizeToContent(bool resize) {
  const wxBitmap& picture = bitmapFor(down_ ? pressedId_ : normalId_);
  const int bw = picture.IsOk() ? (imageAbove_ ? picture.GetWidth() : std::max(picture.GetWidth(), pictureColumn_)) : 0;
  const int bh = picture.IsOk() ? picture.GetHeight() : 0;
  wxSize textSize(0, 0);
  const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
  if (!shown.empty()) {
    MeasuringDC dc(shownFont(down_));
    const int width = picture.IsOk() ? GetSize().x - 14 - bw - 2 : GetSize().x - 4;
    textSize = textBlockExtent(dc, shown, width, textFormat_);
  }
  wxSize size;
  if (imageAbove_) {
    size = wxSize(std::max(bw, textSize.x) + 16, bh + textSize.y + 8);
  } else {
    size = wxSize(bw + textSize.x + 16, std::max(textSize.y, bh) + 6);
  }
  if (resize) SetSize(size);
  return wxRect(GetPosition(), size);
}

wxSize WButton::DoGetBestSize() const {
  const wxBitmap& picture = bitmapFor(normalId_);
  const int bw = picture.IsOk() ? picture.GetWidth() : 0;
  const int bh = picture.IsOk() ? picture.GetHeight() : 0;
  wxCoord cx = 0, cy = 0;
  if (!text_.empty()) {
    MeasuringDC dc(normalFont_);
    dc.GetMultiLineTextExtent(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)), &cx, &cy);
  }
  return wxSize(bw + cx + 16, std::max<int>(cy, bh) + 6);
}

void WButton::describe(ControlInfo& info) const {
  info.text = text_;
  info.down = down_;
  info.bitmapId = drawnBitmapId();
  const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
  if (shown.empty()) return;
  MeasuringDC dc(shownFont(false));
  const wxRect room = layout(dc).caption;
  // A single line needs its whole width; wrapped text needs its lines'
  // height in the width it has.
  const bool oneLine = (textFormat_ & DT_SINGLELINE) != 0;
  info.textNeeded = textBlockExtent(dc, shown, oneLine ? 1 << 20 : room.width, textFormat_);
  info.textRoom = room.GetSize();
}

wxSize WButton::CaptionExtent(int width) const {
  const std::string shown(wxControl::RemoveMnemonics(wxString::FromUTF8(text_)).utf8_str());
  if (shown.empty()) return wxSize(0, 0);
  MeasuringDC dc(normalFont_);
  return textBlockExtent(dc, shown, width, textFormat_);
}
