// The tokens of a data source's file-type text and what they stand for. The
// text is a run of tokens with no separator: explicit extensions with their
// leading dot (".XLS.PPT"), the category tokens ":DOCS", ":MMEDIA" and
// ":INET", and the all-types token ".*". The source dialogs and the
// data-source records use the same tokens.
#pragma once

#include <string>

// ":DOCS", ":MMEDIA", ":INET".
std::string getDocsCategory();
std::string getMMediaCategory();
std::string getInetCategory();
// ".*".
std::string getAllFileTypesToken();

// The extensions of each category: ".TXT.DOC.PDF", ".MP3", ".HTM.HTML".
std::string getDocsExtensions();
std::string getMMediaExtensions();
std::string getInetExtensions();
