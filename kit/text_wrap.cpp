/*
 * Breaks captions into lines that fit a width and draws them in a rectangle by the DT_ flags.
 * linesFor chooses between one line and the greedy word wrap of wrapTextLines; drawTextBlock then
 * stacks those lines one character height apart, aligns each and clips to the rectangle, while
 * textBlockExtent measures with wrapping only under DT_WORDBREAK.
 */
#include "kit/text_wrap.h"

#include <algorithm>

#include "kit/wbutton.h"

namespace {

std::vector<wxString> linesFor(wxDC& dc, const wxString& text, int width, int height, std::uint32_t format) {
  const bool wrap = (format & DT_WORDBREAK) != 0;
  if (wrap) return wrapTextLines(dc, text, width);
  std::vector<wxString> single{text};
  // Without wrapping, explicit line breaks become blanks so the caption stays on one line.
  single[0].Replace("\n", " ");
  // A single-line caption too wide for its place wraps when the place has
  // room for a second line rather than being cut.
  if (dc.GetTextExtent(single[0]).x > width && height >= 2 * dc.GetCharHeight()) {
    return wrapTextLines(dc, text, width);
  }
  return single;
}

}  // namespace

std::vector<wxString> wrapTextLines(wxDC& dc, const wxString& text, int width) {
  std::vector<wxString> lines;
  for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
    wxString line;
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
      // Greedy fill: each word joins the current line while the joined text still fits the width.
      const wxString candidate = line.empty() ? word : line + " " + word;
      if (dc.GetTextExtent(candidate).x <= width) {
        line = candidate;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      line = word;
      // A word wider than the line (a long path) is broken between its
      // characters, so none of it is lost at the right edge.
      while (line.length() > 1 && dc.GetTextExtent(line).x > width) {
        wxArrayInt ends;
        dc.GetPartialTextExtents(line, ends);
        // ends[i] is the width of the first i+1 characters; starting at 1 cuts off at least one
        // character each pass, so the loop ends even when one character is wider than the width.
        std::size_t fits = 1;
        while (fits < line.length() && ends[fits] <= width) ++fits;
        lines.push_back(line.Left(fits));
        line = line.Mid(fits);
      }
    }
    // An empty paragraph still adds an empty line, so "a\n\nb" gives three lines.
    lines.push_back(line);
  }
  return lines;
}

wxSize textBlockExtent(wxDC& dc, const std::string& text, int width, std::uint32_t format) {
  const wxString shown = wxString::FromUTF8(text);
  const int lineHeight = dc.GetCharHeight();
  const auto lines = (format & DT_WORDBREAK) ? wrapTextLines(dc, shown, std::max(1, width))
                                             : std::vector<wxString>{shown};
  int widest = 0;
  for (const wxString& line : lines) widest = std::max(widest, dc.GetTextExtent(line).x);
  return wxSize(widest, lineHeight * static_cast<int>(lines.size()));
}

void drawTextBlock(wxDC& dc, const std::string& text, const wxRect& rect, std::uint32_t format) {
  const wxString shown = wxString::FromUTF8(text);
  const int lineHeight = dc.GetCharHeight();
  const auto lines = linesFor(dc, shown, std::max(1, rect.width), rect.height, format);
  const int blockHeight = lineHeight * static_cast<int>(lines.size());
  int y = rect.y;
  if (format & DT_VCENTER) y = rect.y + (rect.height - blockHeight) / 2;
  else if (format & DT_BOTTOM) y = rect.GetBottom() + 1 - blockHeight;
  // A block taller than the rectangle is clipped to it rather than drawn past its edges.
  dc.SetClippingRegion(rect);
  for (const wxString& line : lines) {
    const int lineWidth = dc.GetTextExtent(line).x;
    int x = rect.x;
    if (format & DT_CENTER) x = rect.x + (rect.width - lineWidth) / 2;
    else if (format & DT_RIGHT) x = rect.GetRight() + 1 - lineWidth;
    dc.DrawText(line, x, y);
    y += lineHeight;
  }
  dc.DestroyClippingRegion();
}
