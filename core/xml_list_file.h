// The program's XML list files (the source list, "syncFiles.xml", the trees'
// "FixedSel.xml" and "ActiveFolders.xml") share one form on disk, read and
// written here:
//   <?xml version="1.0"?>                       (ends CR LF)
//   <Root Mod="2026.12.14 13:05:09.123 GMT" Ver="1034218">   (CR CR LF)
//   ... one element or tag per line ...          (CR CR LF)
//   </Root>                                      (CR CR LF, then CR LF)
// Readers take LF, CR LF and CR CR LF alike.
//
// Reading tells a missing file from one that can't be read and from one that
// is damaged (not text, not well formed, another root), so that the caller
// never writes its defaults over a user's file it could not understand.
// Writing goes to a temporary file that is flushed and renamed over the old
// one, so the old file stays whole when anything fails.
#pragma once

#include <string>
#include <string_view>

class MarkupDoc;

struct ListFileRead {
  enum class State {
    Read,        // `text` holds the file's text
    Missing,     // no file, or one holding only blanks: nothing to keep
    Unreadable,  // the file is there but can't be read
    Damaged,     // not a text file (`error` says why)
  };
  State state = State::Missing;
  std::string text;
  std::string error;
};

// Reads a list file. A text whose first zero byte comes before half its
// length less 20 (a 16-bit encoding, binary data) is Damaged.
ListFileRead readListFile(const std::string& path);

// Gives the text to `doc` and puts its main position on the root element.
// False (with `error`) when the text is not well formed or the root has
// another name.
bool parseListFile(MarkupDoc& doc, std::string_view text, std::string_view rootName, std::string* error);

// A new document of a list file: the root element with `Mod` (now, UTC) and
// `Ver` (`version`).
void startListFile(MarkupDoc& doc, std::string_view rootName, long version);

// The time of writing: "yyyy.mm.dd hh:mm:ss.ms GMT" of the UTC time, the
// milliseconds as a plain number.
std::string listFileTimeStamp();

// Writes the file image of `doc` atomically. False (with `error`) when any
// step fails; the old file is then untouched.
bool writeListFile(const std::string& path, const MarkupDoc& doc, std::string* error);

// "Y" or "N"; and the reading of such a value (true when it begins with 'Y').
inline const char* listFileYesNo(bool flag) { return flag ? "Y" : "N"; }
inline bool isListFileYes(std::string_view text) { return !text.empty() && text[0] == 'Y'; }
