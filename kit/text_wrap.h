// Captions drawn in a rectangle by the DT_ flags of the skinned controls:
// alignment, vertical centring, and word wrapping when asked for (or, for a
// single-line caption, when it doesn't fit the width but the rectangle has
// room for more lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dc.h>

// The lines of `text` broken at blanks to fit `width` in the DC's font
// (explicit line breaks kept; a word wider than the width is broken between
// its characters).
std::vector<wxString> wrapTextLines(wxDC& dc, const wxString& text, int width);
// The size the text takes in `width` by `format`.
wxSize textBlockExtent(wxDC& dc, const std::string& text, int width, std::uint32_t format);
void drawTextBlock(wxDC& dc, const std::string& text, const wxRect& rect, std::uint32_t format);
