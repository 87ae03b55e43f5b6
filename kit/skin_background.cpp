/*
 * Supplies the skin colours and paints the skinned background. skinColours prefers an installed
 * provider, then reads the three settings, and falls back to colours taken from header picture 534
 * when the settings throw or all three are zero. paintSkinBackground draws the two gradient halves
 * and a bottom line. paintBackgroundUnder walks up from a child to its top-level window; a
 * SkinnedSurface there paints itself shifted into the child's coordinates, and any other window
 * gets the parent's flat background colour.
 */
#include "kit/skin_background.h"

#include <stdexcept>

#include <wx/dc.h>
#include <wx/window.h>

#include "core/brisvane_app.h"
#include "kit/skin.h"

namespace {

std::function<SkinColours()> installedColours;

}  // namespace

SkinColours skinColoursOfHeader(const wxImage& header, bool* lightHeader);

void installSkinColours(std::function<SkinColours()> colours) { installedColours = std::move(colours); }

SkinColours skinColours() {
  if (installedColours) return installedColours();
  SkinColours colours;
  try {
    colours.top = static_cast<std::uint32_t>(theApp.settings.getTopBgColor());
    colours.middle = static_cast<std::uint32_t>(theApp.settings.getMidBgColor());
    colours.bottom = static_cast<std::uint32_t>(theApp.settings.getBotBgColor());
  } catch (const std::exception&) {
    colours = SkinColours{0, 0, 0};
  }
  // All three zero counts as unread settings, so a skin set entirely to black also falls back to
  // the header colours. The fallback is computed once and cached.
  if (colours.top == 0 && colours.middle == 0 && colours.bottom == 0) {
    // Before the settings are open: the colours of the default header.
    static const SkinColours header = skinColoursOfHeader(Skin::image(534));
    return header;
  }
  return colours;
}

wxColour readableTextOn(std::uint32_t background) {
  const wxColour colour = colourFromRef(background);
  // Perceived brightness (ITU-R BT.601 weights), 0..255000.
  const int brightness = 299 * colour.Red() + 587 * colour.Green() + 114 * colour.Blue();
  // A mid grey of 128 in each channel gives 128 * 1000 = 128000, which is exactly the threshold,
  // so it gets black text.
  return brightness >= 128000 ? *wxBLACK : *wxWHITE;
}

void paintSkinBackground(wxDC& dc, const wxRect& client, const SkinColours& colours) {
  if (client.IsEmpty()) return;
  const wxColour top = colourFromRef(colours.top);
  const wxColour middle = colourFromRef(colours.middle);
  const wxColour bottom = colourFromRef(colours.bottom);
  // For a height of 101, halfway is 50: the lower fill spans 50 rows from y + 50, which leaves row
  // y + 100 (GetBottom) free for the line.
  const int halfway = client.GetHeight() / 2;
  dc.GradientFillLinear(wxRect(client.x, client.y, client.width, halfway), top, middle, wxSOUTH);
  dc.GradientFillLinear(wxRect(client.x, client.y + halfway, client.width, client.height - halfway - 1), middle,
                        bottom, wxSOUTH);
  // The outline of the middle-coloured rectangle that stays visible: its
  // bottom row.
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(client.x, client.GetBottom(), client.GetRight() + 1, client.GetBottom());
}

void paintBackgroundUnder(wxDC& dc, const wxWindow& child) {
  const wxWindow* top = &child;
  while (top->GetParent() && !top->IsTopLevel()) top = top->GetParent();
  const wxSize size = child.GetClientSize();
  const auto* surface = dynamic_cast<const SkinnedSurface*>(top);
  // top equals the child when the child has no parent or is top-level itself, so no surface lies
  // under it.
  if (!surface || top == &child) {
    const wxWindow* parent = child.GetParent() ? child.GetParent() : &child;
    dc.SetBrush(wxBrush(parent->GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    return;
  }
  // The top-level client, placed in the child's client coordinates.
  wxPoint origin(0, 0);
  // For a child at (10, 20) inside a panel at (5, 5) on the top window, origin becomes (-15, -25).
  for (const wxWindow* w = &child; w != top; w = w->GetParent()) origin -= w->GetPosition();
  const wxSize topSize = top->GetClientSize();
  dc.SetClippingRegion(0, 0, size.x, size.y);
  surface->paintSurface(dc, wxRect(origin, topSize));
  dc.DestroyClippingRegion();
}

SkinColours skinColoursOfHeader(const wxImage& header, bool* lightHeader) {
  SkinColours colours{0, 0xFF8080, 0x8080FF};
  // An unusable or tiny picture keeps these defaults, with lightHeader left unwritten.
  if (!header.IsOk() || header.GetWidth() < 3 || header.GetHeight() < 3) return colours;
  auto pixel = [&header](int x, int y) {
    return static_cast<std::uint32_t>(header.GetRed(x, y)) | (static_cast<std::uint32_t>(header.GetGreen(x, y)) << 8) |
           (static_cast<std::uint32_t>(header.GetBlue(x, y)) << 16);
  };
  colours.middle = pixel(2, 2);
  colours.bottom = pixel(header.GetWidth() - 2, header.GetHeight() - 2);
  int lightChannels = 0;
  colours.top = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t channel = (colours.middle >> shift) & 0xFF;
    // A channel of 128 gives 255 - 127 / 4 = 255 - 31 = 224.
    colours.top |= (255 - (255 - channel) / 4) << shift;
    if (channel > 128) ++lightChannels;
  }
  if (lightHeader) *lightHeader = lightChannels >= 2;
  return colours;
}

int headerBitmapId() {
  int id = 0;
  try {
    id = theApp.settings.getMainScreenBmp();
  } catch (const std::exception&) {
  }
  // A throw or an id of zero or less gives the default header 534.
  return id > 0 ? id : 534;
}
