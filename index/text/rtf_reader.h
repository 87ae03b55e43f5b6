// The RTF reader: the plain text of an RTF document, by the keyword-table
// reader published with the RTF format. Groups save and restore the reader
// state; destinations that hold no document text (font and colour tables,
// headers, pictures, document information ...) are skipped whole, and an
// ignorable destination ("\*") that the reader does not know is skipped too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "index/text/text_reader.h"

enum RtfResult {
  kRtfOk = 0,
  kRtfStackUnderflow = 1,
  kRtfStackOverflow = 2,
  kRtfUnmatchedBrace = 3,
  kRtfInvalidHex = 4,
  kRtfBadTable = 5,
  kRtfAssertion = 6,
  kRtfEndOfFile = 7,
};

// `rtfParse`: appends the document's text (UTF-8; "\'hh" and 8-bit bytes
// are Windows-1252) to `text`. On an error, the text read so far stays.
RtfResult rtfParse(std::string_view rtf, std::string& text);

// `rtfOpen`: the document's text handed out by lines; none when the file
// is not a readable regular file.
std::unique_ptr<TextReader> rtfOpen(const std::string& path);
