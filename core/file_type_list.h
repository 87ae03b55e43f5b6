// The text form of a file-type list (which files a data source or a sync
// pair takes, by extension) and the two operations every user of such a
// list needs: the extension search and the text shown for a list. The
// extension chooser edits lists of this form; this half knows no window.
//
// A chooser's working list is the ticked extensions, each with its leading
// dot, and one more dot at the end (".DOC.TXT."); the empty text means every
// extension, and the none marker ".BRISVANE_NO_EXTENSIONS." means none.
// Comparisons never depend on letter case.
#pragma once

#include <string>
#include <string_view>

// The marker of a list with nothing ticked, with its final dot.
inline constexpr const char* kNoExtensionsMarker = ".BRISVANE_NO_EXTENSIONS.";

// Language texts of the display text: an empty list (every extension) and
// the none marker.
inline constexpr int kTextAllExtensions = 428;
inline constexpr int kTextNoExtensions = 429;

// Looks for `ext`, written with both dots (".DOC."), over its whole length
// and ignoring ASCII letter case, at the start of `list` and at every '.' of
// it, and returns where the first match begins; null when there is none or
// `list` is null. ".DOC." never matches inside ".DOCX."; the last extension
// of a list without its final dot is found (".XLS" holds ".XLS."); the empty
// extension ".." is found in no list.
const char* findExtension(const char* list, const char* ext);

// The extension text of a file name: "." + what follows its last '.' + "."
// ("report.doc" gives ".doc.", a name without a dot gives "..").
std::string extensionTextOf(std::string_view fileName);

// The text shown for a list: `noneText` for the none marker, `allText` for
// the empty list, else the list with a blank before every '.' but one at the
// start (".DOC.PDF." shows as ".DOC .PDF .").
std::string fileTypeListDisplayText(std::string_view list, std::string_view allText, std::string_view noneText);
// The same with the texts 428 and 429 of the current language module.
std::string fileTypeListDisplayText(std::string_view list);
