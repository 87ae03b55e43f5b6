/*
 * Holds one list file's path and two flags across a load and later saves. load resets the flags,
 * reads through readListFile and parses. A damaged or unparsable file goes through setAside, and
 * an unreadable one makes the keeper unsavable. save writes only while savable. Every failure
 * reaches the user through tell.
 */
#include "core/list_file_keeper.h"

#include "core/warning_box.h"
#include "core/xml_list_file.h"
#include "platform/files.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

void ListFileKeeper::tell(int textId, const std::string& why, const std::string& asideName) const {
  // Three fill-ins in a fixed order: path, reason, new name. The last is empty for the texts that
  // have no new name.
  const std::string text = fillInTexts(LangString().Get(textId), {path_, why, asideName});
  showWarningDlg(kNoTextId, kNoTextId, 3, boxSlot_, text.c_str(), nullptr, nullptr, nullptr);
}

void ListFileKeeper::setAside(const std::string& why) {
  std::string error;
  const std::string aside = platform::moveAsideDamaged(path_, &error);
  // The file was renamed, so nothing is left at the path and the defaults may be written there.
  if (!aside.empty()) {
    needsDefault_ = true;
    tell(kTextListFileDamaged, why, aside);
    return;
  }
  // Kept where it is: the list must then never be written over it.
  savable_ = false;
  tell(kTextListFileUnreadable, why + "; " + error, {});
}

std::optional<MarkupDoc> ListFileKeeper::load(const std::string& path) {
  path_ = path;
  // The flags are reset so that a keeper reused for another path does not carry over the last
  // load's state.
  savable_ = true;
  needsDefault_ = false;
  const ListFileRead read = readListFile(path_);
  switch (read.state) {
    case ListFileRead::State::Missing:
      needsDefault_ = true;
      return std::nullopt;
    case ListFileRead::State::Unreadable:
      savable_ = false;
      tell(kTextListFileUnreadable, read.error, {});
      return std::nullopt;
    case ListFileRead::State::Damaged:
      setAside(read.error);
      return std::nullopt;
    case ListFileRead::State::Read:
      break;
  }
  MarkupDoc doc;
  std::string error;
  // A file that was read but does not parse as a list with the expected root is set aside like a
  // damaged one.
  if (!parseListFile(doc, read.text, rootName_, &error)) {
    setAside(error);
    return std::nullopt;
  }
  return doc;
}

bool ListFileKeeper::save(const MarkupDoc& doc) {
  if (!savable_ || path_.empty()) return false;
  std::string error;
  if (writeListFile(path_, doc, &error)) {
    // A file now exists, so the defaults are no longer needed.
    needsDefault_ = false;
    return true;
  }
  tell(kTextListFileNotSaved, error, {});
  return false;
}
