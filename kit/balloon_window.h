// A balloon of the tray icon drawn by the program itself, for desktops
// where no notification service answers (a window manager and a tray, and
// nothing else): a small window by the tray icon with a title and a text.
// The window manager does not manage it, so it never takes the keyboard
// focus; a click on it puts it away, and its owner withdraws it after its
// time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/popupwin.h>

// Where a balloon of `size` stands by the tray icon at `icon` (screen
// coordinates), inside `workArea`: above an icon in the lower half of the
// screen, below one in the upper half, its right edge at the icon's right
// edge as far as the work area allows. Without an icon it stands in the
// bottom right corner of the work area.
wxPoint balloonPlace(const wxSize& size, const std::optional<wxRect>& icon, const wxRect& workArea);

class BalloonWindow : public wxPopupWindow {
 public:
  // `iconKind`: the tray's balloon icon kinds (NIIF_INFO and so on).
  BalloonWindow(const std::string& title, const std::string& text, int iconKind);

  // Shows it by the icon (none: in the corner of the work area).
  void showBy(const std::optional<wxRect>& icon);

  const wxString& title() const { return title_; }
  const std::vector<wxString>& lines() const { return lines_; }

 private:
  void onPaint(wxPaintEvent& event);

  wxString title_;
  std::vector<wxString> lines_;
  wxBitmap picture_;
  wxFont titleFont_, textFont_;
  wxSize titleSize_;
  int lineHeight_ = 0;
};
