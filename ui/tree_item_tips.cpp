/*
 * Builds the tooltip texts of tree items from language texts. A saved search gives its name, an
 * empty line, and one line for each criterion that is set. A fixed selection on an external medium
 * gives a captioned disk label. Captions placed before a value pass through captioned, so texts
 * that already end in a colon keep just that one colon. Dates are written by the caller's
 * formatter, while words, file names and sizes are written as stored.
 */
#include "ui/tree_item_tips.h"

#include "core/status_line.h"
#include "search/search_criteria.h"
#include "ui/period_list.h"
#include "wlib/langstring.h"

namespace {

// The language texts are read into 512 bytes each.
std::string text(const LangString& texts, int id) { return cutAtCharacter(texts.Get(static_cast<uint32_t>(id)), 511); }

// A caption and its colon before a value. The criteria panel's labels
// ("All of these words:", "Tous ces mots :") bring their own.
std::string captioned(const std::string& caption) {
  // Trailing blanks are looked past, so "Tous ces mots :" is found to end at its colon and gets
  // one blank after it, while "Size" becomes "Size: ". An empty or all-blank caption just gets ":
  // " appended.
  const size_t end = caption.find_last_not_of(' ');
  if (end != std::string::npos && caption[end] == ':') return caption.substr(0, end + 1) + " ";
  return caption + ": ";
}

}  // namespace

std::string savedSearchToolTip(const std::string& name, const SearchCriteria* criteria, const LangString& texts,
                               const TipDateFormat& formatDate) {
  std::string tip = name + "\n\n";
  // Without criteria (a folder) the tip stops after the name and the empty line.
  if (!criteria) return tip;
  const SearchCriteria& c = *criteria;
  auto line = [&](const std::string& caption, const char* value) {
    // The criteria's text fields are tested by their first character, so an empty field adds no
    // line at all.
    if (value[0] != '\0') tip += captioned(caption) + value + "\n";
  };
  line(text(texts, 18), c.AllWords);
  line(text(texts, 17), c.ExactPhrase);
  line(text(texts, 19), c.AnyWord);
  line(text(texts, 20), c.NoneOfThoseWords);
  if (c.FuzzyOn) tip += text(texts, 16) + "\n";
  if (c.SearchExternal) tip += text(texts, 31) + "\n";
  line(text(texts, 21), c.FileName);
  // Each date line is text 22, a blank, then caption 23 (from) or 24 (to) with its colon, then the
  // formatted date.
  if (c.HasDateFrom) tip += text(texts, 22) + " " + captioned(text(texts, 23)) + formatDate(c.DateFrom) + "\n";
  if (c.HasDateTo) tip += text(texts, 22) + " " + captioned(text(texts, 24)) + formatDate(c.DateTo) + "\n";
  // A period key that is "00" or empty counts as no period; any other key has its own text id from
  // periodStringId.
  if (std::string(c.PeriodKey) != "00" && c.PeriodKey[0] != '\0')
    tip += captioned(text(texts, 83)) + text(texts, periodStringId(c)) + "\n";
  // Sizes are written as stored, followed by the unit text 29 (from) or 30 (to).
  if (c.SizeFrom[0] != '\0')
    tip += text(texts, 26) + " " + captioned(text(texts, 27)) + c.SizeFrom + " " + text(texts, 29) + "\n";
  if (c.SizeTo[0] != '\0')
    tip += text(texts, 26) + " " + captioned(text(texts, 28)) + c.SizeTo + " " + text(texts, 30) + "\n";
  return tip;
}

std::string fixedSelectionToolTip(bool external, const std::string& diskLabel, const LangString& texts) {
  if (!external) return {};
  // Text 50 is read into 128 bytes here, not the 512 that text() uses.
  return captioned(cutAtCharacter(texts.Get(50), 127)) + diskLabel;
}
