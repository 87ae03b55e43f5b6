#include "core/xml_list_file.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "platform/whole_file_read.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"
#include "wlib/markup.h"

namespace {

// Why a file is damaged, in the interface language: these go into the
// boxes that tell of it.
constexpr int kTextNotATextFile = 9303;
constexpr int kTextNotWellFormed = 9304;  // the parser's message
constexpr int kTextOtherRoot = 9305;      // the root element's name
constexpr int kTextTooLarge = 9306;       // the bound in MB

bool isBlankOnly(const std::string& bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

ListFileRead readListFile(const std::string& path) {
  ListFileRead result;
  std::string bytes, error;
  platform::ReadFault fault = platform::ReadFault::none;
  if (!platform::readWholeFile(path, &bytes, &error, &fault)) {
    switch (fault) {
      case platform::ReadFault::missing: return result;
      // A FIFO, device or socket in the file's place, or a file far larger
      // than any list, is no list: it goes aside as a damaged file does.
      case platform::ReadFault::notRegular:
        result.state = ListFileRead::State::Damaged;
        result.error = LangString().Get(kTextNotATextFile);
        return result;
      case platform::ReadFault::tooLarge:
        result.state = ListFileRead::State::Damaged;
        result.error = fillInTexts(LangString().Get(kTextTooLarge), {std::to_string(platform::kWholeFileBound >> 20)});
        return result;
      default:
        result.state = ListFileRead::State::Unreadable;
        result.error = error;
        return result;
    }
  }
  // An empty file holds nothing to keep.
  if (isBlankOnly(bytes)) return result;
  const std::string untilZero = bytes.substr(0, bytes.find('\0'));
  // A file in a 16-bit encoding, or binary data, loses most of its length to
  // its first zero byte.
  if (static_cast<int64_t>(untilZero.size()) < static_cast<int64_t>(bytes.size() / 2) - 20) {
    result.state = ListFileRead::State::Damaged;
    result.error = LangString().Get(kTextNotATextFile);
    return result;
  }
  result.state = ListFileRead::State::Read;
  result.text = untilZero;
  return result;
}

bool parseListFile(MarkupDoc& doc, std::string_view text, std::string_view rootName, std::string* error) {
  doc.SetDoc(text);
  doc.ResetPos();
  if (!doc.IsWellFormed()) {
    *error = fillInTexts(LangString().Get(kTextNotWellFormed), {doc.GetError()});
    return false;
  }
  if (!doc.FindElem() || doc.GetTagName() != rootName) {
    *error = fillInTexts(LangString().Get(kTextOtherRoot), {std::string(rootName)});
    return false;
  }
  return true;
}

void startListFile(MarkupDoc& doc, std::string_view rootName, long version) {
  doc.SetDoc();
  doc.AddElem(rootName);
  doc.SetAttrib("Mod", listFileTimeStamp());
  doc.SetAttrib("Ver", std::to_string(version));
}

std::string listFileTimeStamp() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm utc {};
  ::gmtime_r(&now.tv_sec, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d.%d GMT", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

bool writeListFile(const std::string& path, const MarkupDoc& doc, std::string* error) {
  return platform::writeFileAtomically(path, markupFileImage(doc.GetDoc()), error);
}
