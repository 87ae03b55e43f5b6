// The document-filter handler and our filter table, in place of a system's
// filter registrations: for each extension, the filter that gives the text
// of such files. HTML and RTF are read in process, Word, Excel, PowerPoint
// and PDF by their converter tools, MP3 tags through id3lib, and every
// plain-text type (txt, c, cpp, h, hpp, url, each extension whose content
// type the desktop knows as a kind of text/plain, and files without an
// extension, or with one the desktop does not know, whose content is text)
// as plain text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "index/text/text_extraction_options.h"
#include "index/text/text_reader.h"

enum class DocumentFilter { None, PlainText, Html, Rtf, Doc, Xls, Ppt, Pdf, Mp3 };

// The lower-case form of an extension (ASCII letters only).
std::string lowerCaseExtension(const std::string& extension);

// The filter of one of the program's own types (extension without its dot,
// any case); None for every other extension (the desktop is not asked).
// The one table of own types is behind it: the text handlers choose by it.
DocumentFilter ownDocumentFilter(const std::string& extension);

// The filter of an extension (without its dot, any case), whether or not
// its tool is installed.
DocumentFilter documentFilterFor(const std::string& extension);

// The filter of a file: that of its extension when the desktop knows the
// extension. A name without an extension ("README", "Makefile",
// "copyright") or with one the desktop does not know ("TODO.Debian",
// "gpgconf.conf") is read as plain text when the desktop's content type,
// guessed from the whole name and the file's first bytes, is text.
DocumentFilter documentFilterForFile(const std::string& path);

// An extension whose filter is `filter` (the first of our table), so that
// a file's filter can be named without its name; empty for None.
std::string documentFilterExtension(DocumentFilter filter);

// The extensions of our own table (lower case, table order).
std::vector<std::string> ownFilterExtensions();

// The gate of `fileOpen`: true when the extension has a filter that can run
// here (its converter tool is installed). Plain-text types always have one.
bool hasRegisteredFilter(const std::string& extension, const TextExtractionOptions& options);

// Whether a filter can run here: its converter tool is installed.
bool filterCanRun(DocumentFilter filter, const TextExtractionOptions& options);

// `ifilterOpen`: opens the file's text through its filter
// (`documentFilterForFile`). None when there is no filter or it gives no
// text; `gaveUp` is set when a converter was killed on its time limit, so
// that the file is not tried again.
std::unique_ptr<TextReader> ifilterOpen(const std::string& path, const TextExtractionOptions& options,
                                        bool* gaveUp = nullptr);

// The same with the file's filter known already.
std::unique_ptr<TextReader> openDocumentFilter(DocumentFilter filter, const std::string& path,
                                               const TextExtractionOptions& options, bool* gaveUp = nullptr);

// `ifilterEstimate`: size x 0.25.
double ifilterEstimate(double size);
