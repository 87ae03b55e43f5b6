/*
 * Loads and saves the user's sync pairs as a markup list file, keeping whatever the list does not
 * know so that a save writes it back. load resets every piece of state, reads the file through
 * readListFile and hands readable text to readPairs, which builds one SyncFileRecord per pair
 * element. Unknown elements are filed under the root's leading list or under the pair they
 * followed. A failed read goes to setAside or marks the file unsavable, and buildDefault then
 * supplies the default pair. save walks the list in order, puts kept elements back where they were
 * read, and refuses to overwrite the loaded file while savable_ is false.
 */
#include "sync/sync_pair_list.h"

#include <algorithm>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/machine_identity.h"
#include "core/run_mode.h"
#include "core/special_folders.h"
#include "core/warning_box.h"
#include "core/xml_list_file.h"
#include "platform/files.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"
#include "wlib/markup.h"

namespace {

constexpr const char* kRootName = "SyncFilesList";
constexpr const char* kPairName = "SyncFile";

// The inverse of currentForm: save applies it to Sync1 and Sync2 before writing, and readPairs
// applies currentForm to them after reading.
std::string storedForm(std::string path) {
  replaceDeviceDrive(path, false);
  return path;
}

std::string currentForm(std::string path) {
  replaceDeviceDrive(path, true);
  return path;
}

// Normalizes an option attribute to the "Y" or "N" that SyncFileRecord reads; any value
// isListFileYes rejects becomes "N".
std::string optionText(const std::string& value) { return isListFileYes(value) ? "Y" : "N"; }

// The attributes of the main element other than `known`, with their values.
std::vector<std::pair<std::string, std::string>> otherAttributes(const MarkupDoc& doc,
                                                                 std::initializer_list<std::string_view> known) {
  // Names are matched exactly and kept in GetAttribNames order; used for the root (known Mod and
  // Ver) and for each pair element.
  std::vector<std::pair<std::string, std::string>> others;
  for (const std::string& name : doc.GetAttribNames())
    if (std::find(known.begin(), known.end(), name) == known.end()) others.emplace_back(name, doc.GetAttrib(name));
  return others;
}

}  // namespace

// In U3 or portable mode a pair belongs only when both stored identities match the current device
// serial and product id. For example, a portable pair made on another computer fails the s2 check.
// In any other mode every pair is available.
bool SyncFileListStore::isAvailable(const std::string& s1, const std::string& s2) {
  if (isU3Mode()) return s1 == getU3DeviceSerial() && s2 == getWindowsProductId();
  if (isPortableMode()) return s1 == getPortableDeviceSerial() && s2 == getWindowsProductId();
  return true;
}

// The language text gets the values filled in order and is shown in boxSlot_, which may be null.
void SyncFileListStore::tell(int textId, std::initializer_list<std::string> values) const {
  const std::string text = fillInTexts(LangString().Get(textId), values);
  showWarningDlg(kNoTextId, kTextSyncTitle, 3, boxSlot_, text.c_str(), nullptr, nullptr, nullptr);
}

// A file this list could not understand is renamed aside at once, so the
// list may later be saved in its place; when that fails, it is kept and the
// list never replaces it.
void SyncFileListStore::setAside(const std::string& why) {
  // When the rename works, savable_ stays true, so the next save writes a fresh file under the old
  // name; the box names the renamed copy.
  std::string error;
  const std::string aside = platform::moveAsideDamaged(fileName_, &error);
  if (!aside.empty()) {
    tell(kTextPairsFileDamaged, {fileName_, why, aside});
    return;
  }
  savable_ = false;
  unsavableWhy_ = why + "; " + error;
  tell(kTextPairsFileUnreadable, {fileName_, unsavableWhy_});
}

bool SyncFileListStore::load(const std::optional<std::string>& path) {
  // Everything left by an earlier load is cleared first, so kept elements and an earlier unsavable
  // verdict do not carry over to another file.
  RemoveAll();
  keptLeading_.clear();
  keptRootAttributes_.clear();
  // An explicit path wins; otherwise the path from the settings is used.
  fileName_ = path ? *path : getSyncFilesListPath();
  savable_ = true;
  unsavableWhy_.clear();

  const ListFileRead read = readListFile(fileName_);
  std::string error = read.error;
  switch (read.state) {
    // No file yet: the list stays savable and falls through to the default pair.
    case ListFileRead::State::Missing:
      break;
    // The contents are unknown, so the file is not renamed; savable_ false makes save refuse to
    // replace it.
    case ListFileRead::State::Unreadable:
      savable_ = false;
      unsavableWhy_ = error;
      tell(kTextPairsFileUnreadable, {fileName_, unsavableWhy_});
      break;
    case ListFileRead::State::Damaged:
      setAside(error);
      break;
    case ListFileRead::State::Read:
      // The only way to return true. A markup failure in readPairs is set aside just like a
      // damaged file.
      if (readPairs(read.text, &error)) return true;
      setAside(error);
      break;
  }
  // Outside U3 and portable mode this leaves the list empty.
  buildDefault();
  return false;
}

bool SyncFileListStore::readPairs(const std::string& text, std::string* error) {
  MarkupDoc doc;
  // As the document text the file was written from, so that elements kept
  // unread go back as the same bytes.
  if (!parseListFile(doc, markupTextOfFileImage(text), kRootName, error)) return false;
  keptRootAttributes_ = otherAttributes(doc, {"Mod", "Ver"});
  doc.IntoElem();
  SyncFileRecord* last = nullptr;
  while (doc.FindElem()) {
    // An unknown root child goes to keptLeading_ before the first pair, and after that to the
    // preceding pair's keptAfter. For example, <X/><SyncFile/><Y/> keeps X as leading and Y after
    // the pair.
    if (doc.GetTagName() != kPairName) {
      (last ? last->keptAfter() : keptLeading_).push_back(doc.GetSubDoc());
      continue;
    }
    SyncFileRecord::Texts texts;
    texts.s1 = doc.GetAttrib("s1");
    texts.s2 = doc.GetAttrib("s2");
    texts.lastSync = doc.GetAttrib("lastSync");
    texts.syncType = doc.GetAttrib("syncType");
    texts.askUser = optionText(doc.GetAttrib("AskUser"));
    texts.permitDelete = optionText(doc.GetAttrib("PermitDelete"));
    texts.freshen = optionText(doc.GetAttrib("Freshen"));
    texts.moveFiles = optionText(doc.GetAttrib("MoveFiles"));
    texts.subdirs = optionText(doc.GetAttrib("Subdirs"));
    // Set explicitly at 256 because a new record starts selected.
    const bool selected = isListFileYes(doc.GetAttrib("Selected"));
    auto keptAttributes = otherAttributes(doc, {"s1", "s2", "lastSync", "Selected", "syncType", "AskUser",
                                                "PermitDelete", "Freshen", "MoveFiles", "Subdirs"});
    std::vector<SyncFileRecord::KeptElement> kept;
    // Holds the last known child tag, so each unknown child records the known element it followed.
    // For example, <Extra/><Sync1/><Note/> anchors Extra to "" and Note to "Sync1". A repeated
    // Sync1 overwrites the earlier text.
    std::string lastKnown;
    doc.IntoElem();
    while (doc.FindElem()) {
      const std::string tag = doc.GetTagName();
      if (tag == "Sync1") texts.sync1 = currentForm(doc.GetData());
      else if (tag == "Sync2") texts.sync2 = currentForm(doc.GetData());
      else if (tag == "FileTypes") texts.fileTypes = doc.GetData();
      else {
        // Skipping the update of lastKnown lets several unknown elements in a row share one anchor
        // and keep their order.
        kept.push_back({lastKnown, doc.GetSubDoc()});
        continue;
      }
      lastKnown = tag;
    }
    doc.OutOfElem();
    auto pair = std::make_unique<SyncFileRecord>(std::move(texts));
    pair->setSelected(selected);
    // Availability is judged once, from the identities stored in the file.
    pair->setAvailable(isAvailable(pair->getS1(), pair->getS2()));
    pair->keptInside() = std::move(kept);
    pair->keptAttributes() = std::move(keptAttributes);
    last = pair.get();
    Insert(nullptr, pair.release());
  }
  return true;
}

bool SyncFileListStore::save(const std::optional<std::string>& path) {
  // Explicit path first, then the loaded file, then the default path.
  const std::string target = path ? *path : !fileName_.empty() ? fileName_ : getSyncFilesListPath();
  // Only overwriting the loaded file is refused; saving to another path still works while
  // unsavable.
  if (!savable_ && target == fileName_) {
    // A change the user made is not kept: said each time, not only at load.
    tell(kTextPairsFileUnreadable, {fileName_, unsavableWhy_});
    return false;
  }

  MarkupDoc doc;
  startListFile(doc, kRootName, theApp.getVersionNumber());
  for (const auto& [name, value] : keptRootAttributes_) doc.SetAttrib(name, value);
  for (const std::string& text : keptLeading_) doc.AddChildSubDoc(text);
  for (ListNode* node = GetHead(); node; node = node->GetNext()) {
    const auto* pair = static_cast<const SyncFileRecord*>(node);
    // A deleted pair writes nothing of itself but still writes the elements that followed it, so
    // they are not lost with it.
    if (pair->isDeleted()) {
      for (const std::string& text : pair->keptAfter()) doc.AddChildSubDoc(text);
      continue;
    }
    const auto addKept = [&](std::string_view after) {
      for (const SyncFileRecord::KeptElement& kept : pair->keptInside())
        if (kept.after == after) doc.AddChildSubDoc(kept.text);
    };
    doc.AddChildElem(kPairName);
    doc.SetChildAttrib("s1", pair->getS1());
    doc.SetChildAttrib("s2", pair->getS2());
    doc.SetChildAttrib("lastSync", pair->getLastSync());
    doc.SetChildAttrib("Selected", listFileYesNo(pair->isSelected()));
    doc.SetChildAttrib("syncType", pair->getSyncType());
    doc.SetChildAttrib("AskUser", listFileYesNo(pair->isAskUser()));
    doc.SetChildAttrib("PermitDelete", listFileYesNo(pair->isPermitDelete()));
    doc.SetChildAttrib("Freshen", listFileYesNo(pair->isFreshen()));
    doc.SetChildAttrib("MoveFiles", listFileYesNo(pair->isMoveFiles()));
    doc.SetChildAttrib("Subdirs", listFileYesNo(pair->isSubdirs()));
    for (const auto& [name, value] : pair->keptAttributes()) doc.SetChildAttrib(name, value);
    // Into the new pair element, so its children land inside it; OutOfElem at 308 comes before
    // keptAfter, so those become root siblings.
    doc.IntoElem();
    addKept("");
    doc.AddChildElem("Sync1", storedForm(pair->getSync1()));
    addKept("Sync1");
    doc.AddChildElem("Sync2", storedForm(pair->getSync2()));
    addKept("Sync2");
    doc.AddChildElem("FileTypes", pair->getFileTypes());
    addKept("FileTypes");
    doc.OutOfElem();
    for (const std::string& text : pair->keptAfter()) doc.AddChildSubDoc(text);
  }
  std::string error;
  // On failure the target path and error text are shown.
  if (writeListFile(target, doc, &error)) return true;
  tell(kTextPairsFileNotSaved, {target, error});
  return false;
}

void SyncFileListStore::buildDefault() {
  std::string device, serial;
  if (isU3Mode()) {
    device = getU3DeviceDocumentPath();
    serial = getU3DeviceSerial();
  } else if (isPortableMode()) {
    device = getPortableDeviceDocumentPath();
    serial = getPortableDeviceSerial();
  } else {
    return;
  }
  // Each text made where it is declared: assigning a short literal to a
  // string already made sends GCC 12 astray (a false -Wrestrict).
  SyncFileRecord::Texts texts{.sync1 = device,
                              .sync2 = getMyDocumentsFolder().value_or(std::string()),
                              .s1 = serial,
                              .s2 = getWindowsProductId(),
                              .lastSync = {},
                              .syncType = "Newest",
                              .fileTypes = {},
                              .askUser = "Y",
                              .permitDelete = "N",
                              .freshen = "N",
                              .moveFiles = "N",
                              .subdirs = "Y"};
  auto pair = std::make_unique<SyncFileRecord>(std::move(texts));
  // The default pair starts unselected, so no run uses it until the user picks it. Its Sync2 is
  // empty when no documents folder is found.
  pair->setSelected(false);
  Insert(nullptr, pair.release());
}
