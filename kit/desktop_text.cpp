#include "kit/desktop_text.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include <wx/settings.h>

namespace {

constexpr double kStandardPoints = 10.0;
constexpr double kStandardDpi = 96.0;
constexpr double kDialogPoints = 8.0;

double snapped(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return 1.0;
  if (std::abs(factor - 1.0) < 0.05) return 1.0;
  // Past four times the texts no longer fit any screen; a smaller font than
  // three quarters of the standard would make the skin's texts unreadable.
  return std::clamp(factor, 0.75, 4.0);
}

// The desktop font's size over the standard, text resolution aside.
double fontFactor() {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (!font.IsOk()) return 1.0;
  const double points = font.GetFractionalPointSize();
  return points > 0 ? points / kStandardPoints : 1.0;
}

}  // namespace

double textResolutionFactor() {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1.0;
  return dpi > 0 ? dpi / kStandardDpi : 1.0;
}

double desktopTextScale() { return snapped(fontFactor() * textResolutionFactor()); }

int desktopTextPixels(int pixels) { return std::max(1, static_cast<int>(std::lround(pixels * desktopTextScale()))); }

wxFont desktopDialogFont() {
  // The points follow the font alone, but the whole factor decides whether
  // anything changes, so that the standard desktop keeps the drawn size.
  const double whole = desktopTextScale();
  const double points = whole == 1.0 ? kDialogPoints : kDialogPoints * whole / textResolutionFactor();
  return wxFont(wxFontInfo(static_cast<float>(points)).Family(wxFONTFAMILY_SWISS));
}
