/*
 * Builds and places a tray balloon that the program draws itself. The constructor measures the
 * bold title and the wrapped text lines once, using a scratch memory context, and sizes the window
 * from them. onPaint then draws at the same offsets from those stored sizes, so layout and
 * painting must change together. showBy picks the work area of the icon's monitor and moves the
 * window to balloonPlace's point before showing it.
 */
#include "kit/balloon_window.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/system_tray.h"
#include "kit/text_wrap.h"

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 8;          // between the picture and the words, the title and the text
constexpr int kTextWidth = 300;  // the text wraps at this width
constexpr int kPictureSide = 32;
// Between the balloon and the icon it points at.
constexpr int kIconDistance = 4;

wxBitmap balloonPicture(int iconKind) {
  const wxArtID art = iconKind == NIIF_ERROR     ? wxART_ERROR
                      : iconKind == NIIF_WARNING ? wxART_WARNING
                                                 : wxART_INFORMATION;
  wxBitmap picture = wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, wxSize(kPictureSide, kPictureSide));
  if (picture.IsOk()) return picture;
  // A desktop without the theme's pictures: the program's own mark.
  const wxIcon mark = Skin::icon(128);
  return mark.IsOk() ? wxBitmap(mark) : wxBitmap();
}

}  // namespace

wxPoint balloonPlace(const wxSize& size, const std::optional<wxRect>& icon, const wxRect& workArea) {
  // Start at the work area's bottom right corner; GetRight and GetBottom are inclusive, hence the
  // +1.
  wxPoint at(workArea.GetRight() + 1 - size.x, workArea.GetBottom() + 1 - size.y);
  if (icon) {
    at.x = icon->GetRight() + 1 - size.x;
    // The icon's centre is compared with the work area's centre. Example: a work area at y 0 with
    // height 1000 and an icon at y 980 with height 24 gives a centre of 992, which is at least
    // 500, so the balloon goes above the icon, its bottom 4 pixels over the icon's top.
    const bool iconBelowMiddle = icon->y + icon->height / 2 >= workArea.y + workArea.height / 2;
    at.y = iconBelowMiddle ? icon->y - kIconDistance - size.y : icon->GetBottom() + 1 + kIconDistance;
  }
  // The max keeps the clamp's bounds ordered when the balloon is wider or taller than the work
  // area; it then sits at the area's left or top edge.
  at.x = std::clamp(at.x, workArea.x, std::max(workArea.x, workArea.GetRight() + 1 - size.x));
  at.y = std::clamp(at.y, workArea.y, std::max(workArea.y, workArea.GetBottom() + 1 - size.y));
  return at;
}

BalloonWindow::BalloonWindow(const std::string& title, const std::string& text, int iconKind)
    : wxPopupWindow(nullptr, wxBORDER_NONE), title_(wxString::FromUTF8(title)), picture_(balloonPicture(iconKind)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The desktop learns what the window is (a notification), so that a
  // compositor or a screen reader treats it as one.
  gtk_window_set_type_hint(GTK_WINDOW(GetHandle()), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  gtk_window_set_accept_focus(GTK_WINDOW(GetHandle()), FALSE);

  textFont_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  titleFont_ = textFont_.Bold();
  // A one-pixel bitmap gives a device context in which to measure text before the window is shown.
  wxBitmap scratch(1, 1);
  wxMemoryDC measure(scratch);
  measure.SetFont(titleFont_);
  titleSize_ = measure.GetTextExtent(title_);
  measure.SetFont(textFont_);
  lines_ = wrapTextLines(measure, wxString::FromUTF8(text), kTextWidth);
  lineHeight_ = measure.GetCharHeight();
  int widest = titleSize_.x;
  for (const wxString& line : lines_) widest = std::max(widest, measure.GetTextExtent(line).x);

  const int pictureWidth = picture_.IsOk() ? picture_.GetWidth() + kGap : 0;
  const int wordsHeight = titleSize_.y + kGap + static_cast<int>(lines_.size()) * lineHeight_;
  const int pictureHeight = picture_.IsOk() ? picture_.GetHeight() : 0;
  // The height takes the taller of the words and the picture; the picture's column and gap count
  // only when it loaded.
  SetClientSize(kMargin + pictureWidth + widest + kMargin, kMargin + std::max(wordsHeight, pictureHeight) + kMargin);

  Bind(wxEVT_PAINT, &BalloonWindow::onPaint, this);
  // A click puts it away.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Hide(); });
}

void BalloonWindow::showBy(const std::optional<wxRect>& icon) {
  const int display = icon ? wxDisplay::GetFromPoint(icon->GetPosition()) : 0;
  // With no icon, or an icon on no display, display 0 is used.
  const wxRect workArea = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  Move(balloonPlace(GetSize(), icon, workArea));
  Show();
}

void BalloonWindow::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect client(GetClientSize());
  const SkinColours colours = skinColours();
  paintSkinBackground(dc, client, colours);
  // A frame line in a darker shade of the gradient's bottom colour.
  dc.SetPen(wxPen(colourFromRef(colours.bottom).ChangeLightness(60)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(client);

  int left = kMargin;
  if (picture_.IsOk()) {
    dc.DrawBitmap(picture_, left, kMargin, true);
    left += picture_.GetWidth() + kGap;
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(wxColour(0x20, 0x20, 0x20));
  dc.SetFont(titleFont_);
  dc.DrawText(title_, left, kMargin);
  dc.SetFont(textFont_);
  int top = kMargin + titleSize_.y + kGap;
  for (const wxString& line : lines_) {
    dc.DrawText(line, left, top);
    top += lineHeight_;
  }
}
