/*
 * Turns the program's bytes into wxStrings through the shownName helpers and UTF-8, escaping '&'
 * for literal captions.
 */
#include "kit/shown_text.h"

#include <wx/control.h>

#include "wlib/shown_name.h"

wxString shownText(std::string_view bytes) { return wxString::FromUTF8(shownName(bytes)); }

wxString shownOnOneLineText(std::string_view bytes) { return wxString::FromUTF8(shownOnOneLine(bytes)); }

wxString shownLiterally(std::string_view bytes) { return wxControl::EscapeMnemonics(shownText(bytes)); }
