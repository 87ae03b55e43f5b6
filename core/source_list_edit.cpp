/*
 * Keeps an editable copy of the source list file in memory, together with a snapshot of each
 * record as it was loaded, kept by its place in the list. The editing methods change records in
 * place and mark them modified, and they never take a record out of `list_`, so a place stays a
 * valid index into `loaded_`. `save` reads the file again and uses `matchIn` to find where each
 * changed record sits in that fresh copy. It then replaces, removes or appends the record, writes
 * the file and calls `reload`, which takes a new snapshot. `indexUpdateQuestion` builds the text
 * of the question asked after a save from language strings.
 */
#include "core/source_list_edit.h"

#include "core/volume_id.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// Strips every trailing '/' but keeps a lone "/" so that the root stays a path; for example
// "/home/a//" becomes "/home/a".
std::string_view withoutTrailingSlash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The record of `file` that a loaded record stands for: the same key, and
// for a local one also the same path.
DataSourceBase* matchIn(const DataSourceList& file, const DataSourceBase& loaded) {
  // Returns the first match; nullptr when the record is no longer in the file, in which case save
  // appends the edited record instead of replacing one.
  for (ListNode* node = file.GetHead(); node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    if (source->getSourceKey() != loaded.getSourceKey()) continue;
    // Local records share one key, so for them the path must match as well.
    if (loaded.getType() == 'L' && (source->getType() != 'L' || source->getPath() != loaded.getPath())) continue;
    return source;
  }
  return nullptr;
}

}  // namespace

SourceListEdit::SourceListEdit(std::string fileName) : fileName_(std::move(fileName)) { reload(); }

void SourceListEdit::reload() {
  // A default list, made because there was no readable file, holds nothing
  // of a file: all of it counts as added.
  const bool fromFile = list_.load(fileName_, std::nullopt, true);
  loaded_.clear();
  for (ListNode* node = list_.GetHead(); node; node = node->GetNext())
    loaded_.push_back(fromFile ? std::make_unique<DataSourceBase>(*static_cast<DataSourceBase*>(node)) : nullptr);
}

std::vector<int> SourceListEdit::shownPositions() const {
  std::vector<int> shown;
  int position = 0;
  for (ListNode* node = list_.GetHead(); node; node = node->GetNext(), ++position) {
    const auto* source = static_cast<const DataSourceBase*>(node);
    // The places returned count the hidden records too; for example records L, X, deleted L and L,
    // all selected, give {0, 3}.
    if (source->getType() == 'L' && source->isSelected() && !source->isDeleted()) shown.push_back(position);
  }
  return shown;
}

bool SourceListEdit::isChangedAt(int position) const {
  const DataSourceBase* source = list_.sourceAt(position);
  const auto index = static_cast<std::size_t>(position);
  // Records appended after the load lie past the end of loaded_ and so have no snapshot.
  const DataSourceBase* loaded = index < loaded_.size() ? loaded_[index].get() : nullptr;
  // An added record is a change unless it was also removed before saving, so adding and then
  // removing a folder leaves nothing to save.
  if (!loaded) return !source->isDeleted();
  return source->isDeleted() || !source->isEqual(*loaded);
}

bool SourceListEdit::isChanged() const {
  for (int position = 0; position < list_.GetCount(); ++position)
    if (isChangedAt(position)) return true;
  return false;
}

bool SourceListEdit::isListed(const std::string& path) const {
  const std::string_view wanted = withoutTrailingSlash(path);
  for (ListNode* node = list_.GetHead(); node; node = node->GetNext())
    if (withoutTrailingSlash(static_cast<const DataSourceBase*>(node)->getPath()) == wanted) return true;
  return false;
}

bool SourceListEdit::addFolder(const std::string& path, const std::string& key, const std::string& name) {
  // isListed also sees deleted records, so a folder removed in this session can't be added again
  // before a save.
  if (isListed(path)) return false;
  const std::string folder(withoutTrailingSlash(path));
  auto* source =
      new DataSourceBase('L', true, true, false, true, key, name, getVolumeId(folder), std::string(".*"), folder, "");
  source->setModified(true);
  // Appending keeps the places of all existing records unchanged.
  list_.Insert(nullptr, source);
  return true;
}

void SourceListEdit::remove(int position) {
  DataSourceBase* source = list_.sourceAt(position);
  // The record stays in the list, only flagged, so later places don't shift.
  source->setDeleted(true);
  source->setModified(true);
}

void SourceListEdit::toggleSelected(int position) {
  DataSourceBase* source = list_.sourceAt(position);
  source->toggleSelected();
  source->setModified(true);
}

bool SourceListEdit::changeFolder(int position, const std::string& path) {
  // The record's own current path counts too, so choosing the folder it already has returns false.
  if (isListed(path)) return false;
  const std::string folder(withoutTrailingSlash(path));
  DataSourceBase* source = list_.sourceAt(position);
  source->setPath(folder);
  source->setId(getVolumeId(folder));
  source->setModified(true);
  return true;
}

void SourceListEdit::switchIndexing(int position) {
  if (list_.sourceAt(position)->isIndexed()) list_.disableIndexingAt(position);
  else list_.enableIndexingAt(position);
  list_.sourceAt(position)->setModified(true);
}

void SourceListEdit::setOtherExtensions(int position, const std::string& list) {
  DataSourceBase* source = list_.sourceAt(position);
  // A missing list reads as empty text, so setting "" on a record that has none does not mark it
  // modified.
  const std::string before = source->getOtherExtensions().value_or(std::string());
  // Made indexed first, so that the rebuilt file types are the chosen ones.
  if (!source->isIndexed()) source->setIndexed(true);
  list_.setOtherExtensionsAt(position, list);
  if (list != before) source->setModified(true);
}

bool SourceListEdit::save(std::string* error) {
  DataSourceList file;
  // A failed load with no error text means the file is absent; any other failure stops the save
  // and leaves the editor's state untouched.
  if (!file.load(fileName_)) {
    if (!file.getLoadError().empty()) {
      if (error) *error = file.getLoadError();
      return false;
    }
    // The file went away meanwhile (set aside by another editor that found
    // it damaged): the records as this editor loaded them stand for it, so
    // that the ones it did not change are not lost.
    for (const auto& loaded : loaded_)
      if (loaded) file.Insert(nullptr, new DataSourceBase(*loaded));
  }
  for (int position = 0; position < list_.GetCount(); ++position) {
    if (!isChangedAt(position)) continue;
    const DataSourceBase* source = list_.sourceAt(position);
    const DataSourceBase* loaded = loaded_.size() > static_cast<std::size_t>(position) ? loaded_[position].get() : nullptr;
    // The match uses the snapshot and not the current record, because changeFolder may have given
    // the record a different path since the load.
    DataSourceBase* inFile = loaded ? matchIn(file, *loaded) : nullptr;
    if (source->isDeleted()) {
      // A loaded record that the file no longer holds needs nothing more.
      if (inFile) file.Remove(inFile, true);
      continue;
    }
    auto* copy = new DataSourceBase(*source);
    copy->setDeleted(false);
    if (inFile) {
      // The copy goes in next to the old record before that record is removed, so it keeps the old
      // record's place in the file.
      file.Insert(inFile, copy);
      file.Remove(inFile, true);
    } else {
      file.Insert(nullptr, copy);
    }
  }
  // On a write failure list_ and loaded_ are left as they were, so the edits survive for another
  // try.
  if (!file.save(fileName_)) {
    if (error) *error = "The source list " + fileName_ + " could not be written.";
    return false;
  }
  // Takes a new snapshot of what was written, so every record now compares as unchanged.
  reload();
  return true;
}

std::string indexUpdateQuestion(bool builtAuto, long buildHour, bool builtOnChangedFiles) {
  const LangString texts;
  std::string plan;
  if (builtAuto) {
    // buildHour is HHMMSS: 143005 / 100 = 1430, and 1430 % 100 = 30 minutes; 143005 / 10000 = 14
    // hours; the seconds are dropped.
    const long minutes = (buildHour / 100) % 100;
    std::string twoDigitMinutes = std::to_string(minutes);
    // Only the minutes are padded: 90500 gives hour "9" and minutes "05".
    if (minutes < 10) twoDigitMinutes.insert(twoDigitMinutes.begin(), '0');
    // String 294 is filled with the hour first and then the minutes.
    plan = fillInTexts(texts.Get(294), {std::to_string(buildHour / 10000), twoDigitMinutes});
  } else if (builtOnChangedFiles) {
    plan = texts.Get(295);
  }
  std::string question = plan;
  // Two spaces separate the sentences; when there is no plan, the question starts without leading
  // spaces.
  if (!plan.empty()) question += "  ";
  question += texts.Get(300) + "  " + texts.Get(298) + " ";
  // Because of the else-if above, an automatic build with changed-file updates as well shows only
  // 294, and 299 is left out.
  if (!builtAuto && !builtOnChangedFiles) question += texts.Get(299);
  return question;
}
