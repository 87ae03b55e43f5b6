/*
 * Implements the data-source record: parsing the one-line text form, and expanding the file-type
 * text into a dot-separated extension list. Every change of the file types passes through
 * storeFileTypes, which drops both cached expansions; getExtensionList and getExtensionListUpper
 * rebuild them on the next call. Category tokens are found in the text by substring search.
 * getOtherExtensions strips those tokens, and rebuildFileTypes writes what is left back as the
 * whole text.
 */
#include "core/data_source.h"

#include <strings.h>

#include <utility>

#include "core/file_type_categories.h"

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string text) {
  for (char& c : text) c = upperAscii(c);
  return text;
}

// The extensions of a category token (any case), "" for an unknown token.
std::string categoryExtensions(std::string_view token) {
  // Built again at each call. The token passed in starts at its ':', so a category matches only if
  // it begins with ':' too.
  const std::pair<std::string, std::string> categories[] = {
      {getDocsCategory(), getDocsExtensions()},
      {getMMediaCategory(), getMMediaExtensions()},
      {getInetCategory(), getInetExtensions()},
  };
  // An equal length plus a compare that ignores case makes this an exact match in any case, so a
  // prefix of a category never matches.
  for (const auto& [category, extensions] : categories)
    if (token.size() == category.size() && strncasecmp(token.data(), category.data(), token.size()) == 0)
      return extensions;
  return {};
}

// Removes the first occurrence of `token` (exact case); false when absent.
bool eraseFirst(std::string& text, const std::string& token) {
  // Only the first occurrence goes; a token that is present twice keeps its second copy.
  const size_t at = text.find(token);
  if (at == std::string::npos) return false;
  text.erase(at, token.size());
  return true;
}

}  // namespace

std::optional<std::string> expandFileTypes(std::string_view fileTypes) {
  // An empty text gives nothing, but a text with no part that is recognised still gives "." from
  // the closing dot below.
  if (fileTypes.empty()) return std::nullopt;
  std::string expansion;
  size_t i = 0;
  while (i < fileTypes.size()) {
    // For ".TXT.PDF", i is 0 and there is no ':', so the whole text is appended and the result is
    // ".TXT.PDF.". Characters before the first '.' or ':' are skipped one by one.
    if (fileTypes[i] == '.') {
      // An explicit extension, or several: everything up to the next category.
      const size_t end = std::min(fileTypes.find(':', i), fileTypes.size());
      expansion.append(fileTypes.substr(i, end - i));
      i = end;
    } else if (fileTypes[i] == ':') {
      // A category runs to the next '.' or ':'; an unknown one adds nothing.
      const size_t end = std::min(fileTypes.find_first_of(".:", i + 1), fileTypes.size());
      expansion += categoryExtensions(fileTypes.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  expansion += '.';
  // Cutting at the last '.' at index 40958 or lower keeps the result at most kMaxFileTypesLength
  // characters long, still ending in a dot.
  if (expansion.size() > DataSourceBase::kMaxFileTypesLength) {
    // Cut after the last whole extension that fits, so that no extension is
    // cut into another.
    expansion.resize(expansion.rfind('.', DataSourceBase::kMaxFileTypesLength - 1) + 1);
  }
  return expansion;
}

DataSourceBase::DataSourceBase(int type, bool selected, bool deletable, bool readOnly, bool indexed,
                               std::string sourceKey, std::string name, std::string id,
                               std::optional<std::string> fileTypes, std::string path, std::string indexPath)
    : type_(type),
      selected_(selected),
      deletable_(deletable),
      readOnly_(readOnly),
      indexed_(indexed),
      sourceKey_(std::move(sourceKey)),
      name_(std::move(name)),
      id_(std::move(id)),
      fileTypes_(std::move(fileTypes)),
      path_(std::move(path)),
      indexPath_(std::move(indexPath)) {}

// Selected and indexed start true, so a text that leaves out the indexed letter makes an indexed
// record.
DataSourceBase::DataSourceBase(std::string_view text) : selected_(true), indexed_(true) { parseText(text); }

// Copies every field, the caches included, but gives the copy a new ListNode instead of the
// other's links.
DataSourceBase::DataSourceBase(const DataSourceBase& other)
    : ListNode(),
      parseError_(other.parseError_),
      type_(other.type_),
      selected_(other.selected_),
      deletable_(other.deletable_),
      readOnly_(other.readOnly_),
      indexed_(other.indexed_),
      sourceKey_(other.sourceKey_),
      name_(other.name_),
      id_(other.id_),
      fileTypes_(other.fileTypes_),
      path_(other.path_),
      indexPath_(other.indexPath_),
      otherExtensions_(other.otherExtensions_),
      deleted_(other.deleted_),
      modified_(other.modified_),
      extensionList_(other.extensionList_),
      extensionListUpper_(other.extensionListUpper_) {}

// The text form, read field by field; the first fault ends the parse with
// parseError set and the fields not reached left empty.
void DataSourceBase::parseText(std::string_view text) {
  // Set at the start so that each early return below leaves the record marked as failed.
  parseError_ = true;
  // Past the end this gives '\0', so a short text fails the letter checks instead of being read
  // beyond its end.
  const auto letter = [&](size_t i) { return i < text.size() ? upperAscii(text[i]) : '\0'; };
  const auto yesNo = [](char c, bool* flag) {
    if (c != 'Y' && c != 'N') return false;
    *flag = c == 'Y';
    return true;
  };

  const char type = letter(0);
  if (type != 'L' && type != 'E' && type != 'R') return;
  type_ = type;
  if (!yesNo(letter(1), &selected_) || !yesNo(letter(2), &deletable_) || !yesNo(letter(3), &readOnly_)) return;
  size_t bar = 4;  // the indexed letter may be left out
  // For "LYNNY|..." the bar is at 5. For "LYNN|..." it is at 4, and indexed keeps the value the
  // constructor gave it.
  if (letter(4) == 'Y' || letter(4) == 'N') {
    indexed_ = letter(4) == 'Y';
    bar = 5;
  } else if (letter(4) != '|') {
    return;
  }
  if (letter(bar) != '|') return;

  size_t next = bar + 1;
  const auto field = [&](std::string* out) {
    const size_t end = text.find('|', next);
    if (end == std::string_view::npos) return false;
    *out = std::string(text.substr(next, end - next));
    next = end + 1;
    return true;
  };
  std::string types;
  // Each of these fields must end in '|'. The types are put in upper case, and an empty types
  // field is stored as nothing.
  if (!field(&sourceKey_) || !field(&name_) || !field(&id_) || !field(&types)) return;
  storeFileTypes(types.empty() ? std::nullopt : std::optional<std::string>(upperAscii(types)));
  // The path runs to the next bar or to the end. A second bar starts the index path, and any text
  // after a third bar is ignored.
  const size_t pathEnd = text.find('|', next);
  path_ = std::string(text.substr(next, pathEnd == std::string_view::npos ? std::string_view::npos : pathEnd - next));
  if (pathEnd != std::string_view::npos) {
    const size_t indexEnd = text.find('|', pathEnd + 1);
    indexPath_ = std::string(text.substr(
        pathEnd + 1, indexEnd == std::string_view::npos ? std::string_view::npos : indexEnd - pathEnd - 1));
  }
  parseError_ = false;
}

bool DataSourceBase::isEqual(const DataSourceBase& other) const {
  // The other extensions, modified and the two expansion caches are left out of the comparison.
  return parseError_ == other.parseError_ && type_ == other.type_ && selected_ == other.selected_ &&
         deletable_ == other.deletable_ && readOnly_ == other.readOnly_ && indexed_ == other.indexed_ &&
         sourceKey_ == other.sourceKey_ && name_ == other.name_ && id_ == other.id_ &&
         // Nothing and "" both mean no file types.
         fileTypes_.value_or(std::string()) == other.fileTypes_.value_or(std::string()) && path_ == other.path_ && indexPath_ == other.indexPath_ &&
         deleted_ == other.deleted_;
}

bool DataSourceBase::hasFileTypes() const { return fileTypes_ && !fileTypes_->empty(); }
bool DataSourceBase::hasNoFileTypes() const { return !hasFileTypes(); }
bool DataSourceBase::holds(const std::string& token) const {
  // No text counts as holding every token; otherwise this is a plain substring search, so a token
  // inside a longer one also counts.
  return !fileTypes_ || fileTypes_->find(token) != std::string::npos;
}
bool DataSourceBase::hasAllFileTypes() const { return holds(getAllFileTypesToken()); }
bool DataSourceBase::hasDocs() const { return holds(getDocsCategory()); }
bool DataSourceBase::hasMultimedia() const { return holds(getMMediaCategory()); }
bool DataSourceBase::hasInternet() const { return holds(getInetCategory()); }

void DataSourceBase::addToken(const std::string& token) {
  // holds is true when there is no text, so the dereference below only ever meets a present value.
  if (holds(token)) return;
  storeFileTypes(*fileTypes_ + token);
  modified_ = true;
}

void DataSourceBase::removeToken(const std::string& token) {
  if (!holds(token)) return;
  // On a record with no text, holds is true, so the result is "" and modified is still set.
  std::string types = fileTypes_.value_or(std::string());
  eraseFirst(types, token);
  storeFileTypes(std::move(types));
  modified_ = true;
}

void DataSourceBase::addDocs() { addToken(getDocsCategory()); }
void DataSourceBase::addMultimedia() { addToken(getMMediaCategory()); }
void DataSourceBase::addInternet() { addToken(getInetCategory()); }
void DataSourceBase::removeDocs() { removeToken(getDocsCategory()); }
void DataSourceBase::removeMultimedia() { removeToken(getMMediaCategory()); }
void DataSourceBase::removeInternet() { removeToken(getInetCategory()); }

// Every change of the file types goes through here, so that the expansion
// made from the old text is never handed out for the new one.
void DataSourceBase::storeFileTypes(std::optional<std::string> fileTypes) {
  fileTypes_ = std::move(fileTypes);
  extensionList_.reset();
  extensionListUpper_.reset();
}

void DataSourceBase::setFileTypes(std::string_view text) {
  storeFileTypes(text.empty() ? std::nullopt : std::optional<std::string>(text));
}

void DataSourceBase::selectAllFileTypes() {
  storeFileTypes(getAllFileTypesToken());
  modified_ = true;
}

void DataSourceBase::clearFileTypes() {
  // Without file types nothing changes, and modified is left as it was.
  if (!hasFileTypes()) return;
  storeFileTypes(std::nullopt);
  modified_ = true;
}

const std::optional<std::string>& DataSourceBase::getOtherExtensions() {
  if (!hasFileTypes()) {
    otherExtensions_.reset();
    return otherExtensions_;
  }
  std::string others = *fileTypes_;
  // Each token is erased once, in exact case.
  for (const std::string& token : {getDocsCategory(), getMMediaCategory(), getInetCategory(), getAllFileTypesToken()})
    eraseFirst(others, token);
  otherExtensions_ = std::move(others);
  return otherExtensions_;
}

bool DataSourceBase::hasOtherExtensions() {
  const auto& others = getOtherExtensions();
  return others && !others->empty();
}

const std::optional<std::string>& DataSourceBase::setOtherExtensions(std::string_view text) {
  otherExtensions_ = std::string(text);
  return rebuildFileTypes();
}

const std::optional<std::string>& DataSourceBase::rebuildFileTypes() {
  // A source that is not indexed loses its types. Explicit extensions replace the whole text and
  // drop its categories; otherwise the all-types token is stored.
  if (!indexed_) storeFileTypes(std::nullopt);
  else if (otherExtensions_ && !otherExtensions_->empty()) storeFileTypes(*otherExtensions_);
  else storeFileTypes(getAllFileTypesToken());
  return fileTypes_;
}

const std::optional<std::string>& DataSourceBase::getExtensionList() {
  // Worked out once for each file-type text; storeFileTypes resets it, and without file types it
  // stays nothing.
  if (!extensionList_ && hasFileTypes()) extensionList_ = expandFileTypes(*fileTypes_);
  return extensionList_;
}

const std::optional<std::string>& DataSourceBase::getExtensionListUpper() {
  // Going through getExtensionList fills the lower-case cache as well when it is still empty.
  if (!extensionListUpper_ && getExtensionList()) extensionListUpper_ = upperAscii(*extensionList_);
  return extensionListUpper_;
}
