// Texts the main window composes from the language module: the result
// count of status line 0, the tray icon's tip and the balloon after an
// index build. Language texts are never used as printf formats: their one
// number or text placeholder is filled in here.
#pragma once

#include <cstdint>
#include <string>

class LangString;

// `text` with its first placeholder (%d, %i, %u, %ld, %lu, %s) replaced by
// `argument` and "%%" shown as "%".
std::string fillTextArgument(const std::string& text, const std::string& argument);

// The text id of the result count: 37 for one result, 38 when the count
// reached the cap of results, else 36.
int resultCountStringId(std::int32_t count, std::int32_t maxResults);
std::string resultCountText(std::int32_t count, std::int32_t maxResults, const LangString& texts);

// The tray tip: the index build's status text when there is one (at most
// 127 bytes), else 113 while no entry is counted, else 110 with the percent
// of the entries done while the index thread is busy, else 111 with the
// number of files indexed (the entries less the folders), its digits grouped
// as the module's language groups them.
std::string trayTipText(const std::string& statusText, std::int32_t filesDone, std::int32_t filesTotal,
                        std::int32_t filesIndexed, bool indexThreadBusy, const LangString& texts);

// The text of the balloon after an index build: 111 with the number of
// files, grouped as in the tip.
std::string indexingDoneText(std::int32_t filesIndexed, const LangString& texts);

// Status line 1 at rest: "Version: " and the program's version.
std::string versionStatusText(const std::string& version, const LangString& texts);

// A status line that says nothing (empty or blanks only).
bool isBlankStatusLine(const std::string& text);

// A language text for the tray, "??" when the module lacks it.
std::string trayText(std::uint32_t id, const LangString& texts);
