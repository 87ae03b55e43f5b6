#include "core/data_source_list.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/file_type_categories.h"
#include "core/run_mode.h"
#include "core/special_folders.h"
#include "core/volume_id.h"
#include "core/xml_list_file.h"
#include "platform/files.h"
#include "platform/regular_file.h"
#include "platform/volumes.h"
#include "wlib/markup.h"

namespace {

constexpr char kRootName[] = "DataSourceList";
constexpr char kSourceName[] = "DataSource";

struct ListHooks {
  std::mutex mutex;
  DataSourceList::IndexHeaderReader headerReader;
  DataSourceList::ErrorHandler errorHandler;
};

ListHooks& hooks() {
  static ListHooks installed;
  return installed;
}

void report(const std::string& message) {
  DataSourceList::ErrorHandler handler;
  {
    std::lock_guard lock(hooks().mutex);
    handler = hooks().errorHandler;
  }
  if (handler) handler(message);
  else std::fprintf(stderr, "%s\n", message.c_str());
}

std::optional<ExternalIndexHeader> readIndexHeader(const std::string& indexPath) {
  DataSourceList::IndexHeaderReader reader;
  {
    std::lock_guard lock(hooks().mutex);
    reader = hooks().headerReader;
  }
  return reader ? reader(indexPath) : std::nullopt;
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t length = std::char_traits<char>::length(suffix);
  return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

std::string yesNo(bool flag) { return listFileYesNo(flag); }
bool isYes(const std::string& text) { return isListFileYes(text); }

std::string toStoredForm(std::string path) {
  replaceDeviceDrive(path, false);
  return path;
}

std::string fromStoredForm(std::string path) {
  replaceDeviceDrive(path, true);
  return path;
}

// The mounted volumes whose roots stand for the computer's fixed and network
// drives: data file systems mounted under /mnt, /media, /run/media or /srv.
// The root file system and the system's own mounts are left out, as a
// Windows drive list leaves out what is not a data drive. Simulated volumes
// are taken wherever they are mounted.
std::vector<std::string> dataVolumeRoots() {
  std::vector<std::string> roots;
  for (const platform::VolumeInfo& volume : platform::listVolumes()) {
    if (!(volume.driveType & (platform::kDriveFixed | platform::kDriveRemote))) continue;
    const std::string& mount = volume.mountPoint;
    const bool dataPlace = mount.rfind("/mnt/", 0) == 0 || mount.rfind("/media/", 0) == 0 ||
                           mount.rfind("/run/media/", 0) == 0 || mount.rfind("/srv/", 0) == 0;
    if (mount == "/" || !(dataPlace || volume.simulated)) continue;
    if (std::find(roots.begin(), roots.end(), mount) == roots.end()) roots.push_back(mount);
  }
  return roots;
}

// The index files of external sources in the data folder ("ext*.bvt"), in
// name order.
std::vector<std::string> externalIndexFiles(const std::string& dataFolder) {
  std::vector<std::string> files;
  std::error_code ec, entryError;
  // A folder that can't be read ends the search quietly: the default list
  // then names fewer external sources. An entry that vanishes is passed over.
  for (std::filesystem::directory_iterator entry(dataFolder, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::string name = entry->path().filename().string();
    if (name.size() >= 7 && name.rfind("ext", 0) == 0 && name.compare(name.size() - 4, 4, ".bvt") == 0 &&
        entry->is_regular_file(entryError))
      files.push_back(entry->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void DataSourceList::setIndexHeaderReader(IndexHeaderReader reader) {
  std::lock_guard lock(hooks().mutex);
  hooks().headerReader = std::move(reader);
}

void DataSourceList::setErrorHandler(ErrorHandler handler) {
  std::lock_guard lock(hooks().mutex);
  hooks().errorHandler = std::move(handler);
}

// ---------------------------------------------------------------- load

DataSourceList::FileState DataSourceList::readFile(std::string* text) {
  ListFileRead read = readListFile(fileName_);
  loadError_ = read.error;
  *text = std::move(read.text);
  switch (read.state) {
    case ListFileRead::State::Read: return FileState::Read;
    case ListFileRead::State::Missing: return FileState::Missing;
    case ListFileRead::State::Unreadable: return FileState::Unreadable;
    case ListFileRead::State::Damaged: break;
  }
  return FileState::Damaged;
}

bool DataSourceList::load(const std::optional<std::string>& fileName, const std::optional<std::string>& keyToKeep,
                          bool buildDefaultList, bool selectedOnly, bool externalOnly, bool localOnly) {
  // A filtered list is a partial view: written back, it would delete the
  // sources it left out.
  savable_ = !keyToKeep && !selectedOnly && !externalOnly && !localOnly;
  RemoveAll();
  loadError_.clear();
  fileName_ = fileName ? *fileName : getSourceListPath();
  const bool defaultWanted = buildDefaultList && !selectedOnly;

  std::string text;
  FileState state = readFile(&text);
  if (state == FileState::Read) {
    MarkupDoc doc;
    if (!parseListFile(doc, text, kRootName, &loadError_)) {
      state = FileState::Damaged;
    } else if (readSources(doc, keyToKeep, selectedOnly, externalOnly, localOnly)) {
      return true;
    } else {
      // The sources before the fault stay in the list; the file keeps the rest.
      handleFailedLoad(FileState::Damaged, buildDefaultList);
      return false;
    }
  }
  if (state != FileState::Missing) handleFailedLoad(state, buildDefaultList);
  if (defaultWanted) buildDefault(getLocalIndexBase());
  return false;
}

// A file that exists but did not load is never written over by this list.
// The load of an editor, whose list is written back, renames a damaged file
// aside first, so that nothing of it is lost and the editor may replace it.
void DataSourceList::handleFailedLoad(FileState state, bool buildDefaultList) {
  const bool editorLoad = savable_ && buildDefaultList;
  std::string message = "The source list " + fileName_ + " did not load: " + loadError_;
  if (state == FileState::Damaged && editorLoad) {
    std::string error;
    const std::string aside = platform::moveAsideDamaged(fileName_, &error);
    if (!aside.empty()) {
      report(message + ". It was renamed to " + aside + ".");
      return;
    }
    message += "; it could not be renamed aside (" + error + ")";
  }
  savable_ = false;
  if (editorLoad) report(message + ". It is kept as it is and not replaced.");
}

bool DataSourceList::readSources(MarkupDoc& doc, const std::optional<std::string>& keyToKeep, bool selectedOnly,
                                 bool externalOnly, bool localOnly) {
  doc.IntoElem();
  int32_t position = 0;
  bool localPassed = false;
  while (doc.FindElem()) {
    if (doc.GetTagName() != kSourceName) {
      loadError_ = "it holds the element <" + doc.GetTagName() + "> among its sources";
      return false;
    }
    const std::string typeText = doc.GetAttrib("Type");
    const int type = typeText.empty() ? 0 : static_cast<unsigned char>(typeText[0]);
    std::string key, name, id, path, indexPath;
    std::optional<std::string> fileTypes;
    const std::pair<const char*, std::string*> texts[] = {
        {"SourceKey", &key}, {"Name", &name}, {"ID", &id}, {"Path", &path}, {"IndexPath", &indexPath}};
    doc.IntoElem();
    while (doc.FindElem()) {
      const std::string tag = doc.GetTagName();
      if (tag == "FileTypes") fileTypes = doc.GetData();
      for (const auto& [textTag, field] : texts)
        if (tag == textTag) *field = doc.GetData();
    }
    doc.OutOfElem();

    auto source = std::make_unique<DataSource>(
        position++, type, isYes(doc.GetAttrib("Selected")), isYes(doc.GetAttrib("Deletable")),
        isYes(doc.GetAttrib("ReadOnly")), isYes(doc.GetAttrib("Indexed")), fromStoredForm(key), std::move(name),
        std::move(id), std::move(fileTypes), fromStoredForm(path), std::move(indexPath));
    source->setModified(false);

    // Another key's records, and every record of a search's list, take
    // part only when selected, and of their local records only the first
    // (they all stand for the one local index).
    if ((keyToKeep && source->getSourceKey() != *keyToKeep) || selectedOnly) {
      if (!source->isSelected() || (type == 'L' && localPassed)) continue;
    }
    if (type == 'L') localPassed = true;
    if ((externalOnly && type != 'E') || (localOnly && type != 'L')) continue;
    if (type != 'L' && !pathExists(getIndexFilePath(source->getSourceKey()))) continue;
    Insert(nullptr, source.release());
  }
  return true;
}

// ---------------------------------------------------------------- save

bool DataSourceList::save(const std::optional<std::string>& fileName) {
  if (!savable_) return false;
  const std::string target = fileName ? *fileName : !fileName_.empty() ? fileName_ : getSourceListPath();

  MarkupDoc doc;
  startListFile(doc, kRootName, theApp.getVersionNumber());
  for (ListNode* node = GetHead(); node; node = node->GetNext()) {
    const auto* source = static_cast<const DataSourceBase*>(node);
    if (source->isDeleted()) continue;
    doc.AddChildElem(kSourceName);
    const int type = source->getType();
    doc.SetChildAttrib("Type", type ? std::string(1, static_cast<char>(type)) : std::string());
    doc.SetChildAttrib("Selected", yesNo(source->isSelected()));
    doc.SetChildAttrib("Deletable", yesNo(source->isDeletable()));
    doc.SetChildAttrib("ReadOnly", yesNo(source->isReadOnly()));
    doc.SetChildAttrib("Indexed", yesNo(source->isIndexed()));
    // The stored forms are made from copies: the records keep their paths.
    doc.IntoElem();
    doc.AddChildElem("SourceKey", toStoredForm(source->getSourceKey()));
    doc.AddChildElem("Name", source->getName());
    doc.AddChildElem("ID", source->getId());
    doc.AddChildElem("FileTypes", source->getFileTypes().value_or(std::string()));
    doc.AddChildElem("Path", toStoredForm(source->getPath()));
    doc.AddChildElem("IndexPath", source->getIndexPath());
    doc.OutOfElem();
  }
  std::string error;
  return writeListFile(target, doc, &error);
}

// ---------------------------------------------------------------- default list

void DataSourceList::buildDefault(const std::string& localIndexBase) {
  int32_t position = 0;
  const std::string localName = theApp.settings.getLocalSourceDesc();
  const std::string all = getAllFileTypesToken();
  const auto addLocal = [&](const std::string& path, bool selected, bool indexed, const std::string& fileTypes) {
    Insert(nullptr, new DataSource(position++, 'L', selected, false, false, indexed, localIndexBase, localName,
                                   getVolumeId(path), fileTypes, path, ""));
  };
  // Folders of the user that this system may not have are left out.
  const auto addFolder = [&](const std::optional<std::string>& folder, bool selected, bool indexed,
                             const std::string& fileTypes) {
    if (folder && !folder->empty() && isFolder(*folder))
      addLocal(withoutTrailingSlash(*folder), selected, indexed, fileTypes);
  };

  if (isU3Mode()) {
    addLocal(getU3DeviceDocumentPath(), true, true, all);
    return;
  }
  if (isPortableMode()) {
    addLocal(getPortableDeviceDocumentPath(), true, true, all);
    addLocal(getDataFolder(), true, false, all);
    return;
  }
  for (const std::string& root : dataVolumeRoots()) addLocal(root, true, true, all);
  addFolder(getProfilesFolder(), true, true, all);
  addFolder(getFavoritesFolder(), false, true, "");
  addFolder(getDesktopFolder(), true, true, all);
  addFolder(getProgramFilesFolder(), true, true, all);
  for (const std::string& indexFile : externalIndexFiles(getDataFolder())) {
    const auto header = readIndexHeader(indexFile);
    Insert(nullptr, new DataSource(position++, 'E', true, true, false, true,
                                   indexFile.substr(0, indexFile.size() - 4), header ? header->description : "",
                                   header ? formatVolumeId(header->volumeSerial, header->rootFolderTime, false)
                                          : formatVolumeId(0, 0, false),
                                   all, "", ""));
  }
  // Selected but not indexed: these folders are passed over by the walk of
  // the folders above them.
  addLocal(getDataFolder(), true, false, all);
  // The cache folder holds the program's work folder, which the program
  // makes on first use: its row is there before the folder is, or a walk
  // of the home would take the work files of a new account.
  if (const auto cache = getInternetCacheFolder(); cache && !cache->empty())
    addLocal(withoutTrailingSlash(*cache), true, false, "");
  addFolder(getTempPath(), true, false, "");
  addFolder(getWindowsFolder(), true, false, "");
}

// ---------------------------------------------------------------- other lists

bool DataSourceList::setFromIndexFile(const std::string& indexPath) {
  RemoveAll();
  fileName_.clear();
  // The list of a viewed index never replaces the user's source list.
  savable_ = false;
  if (indexPath.size() > 4 && !endsWithIgnoringCase(indexPath, ".bvt")) return false;
  // Only a regular file, opened without waiting (a FIFO would hold the open).
  const int fd = platform::openRegularFile(indexPath);
  if (fd < 0) return false;
  ::close(fd);
  const std::string key = indexPath.substr(0, indexPath.size() >= 4 ? indexPath.size() - 4 : 0);
  auto* source = new DataSource(0, 'E', true, false, true, true, key, "", "", std::string(), "", "");
  source->setModified(false);
  Insert(nullptr, source);
  return true;
}

void DataSourceList::appendCopies(const DataSourceList* other) {
  if (!other) return;
  for (ListNode* node = other->GetHead(); node; node = node->GetNext()) {
    const auto* source = static_cast<const DataSourceBase*>(node);
    if (!source->isDeleted()) Insert(nullptr, new DataSourceBase(*source));
  }
}

DataSourceBase* DataSourceList::findById(const std::string& id) const {
  for (ListNode* node = GetHead(); node; node = node->GetNext())
    if (static_cast<DataSourceBase*>(node)->getId() == id) return static_cast<DataSourceBase*>(node);
  return nullptr;
}

DataSourceBase* DataSourceList::findByMedium(const std::string& id) const {
  if (id.empty()) return nullptr;
  if (DataSourceBase* same = findById(id)) return same;
  for (ListNode* node = GetHead(); node; node = node->GetNext()) {
    auto* source = static_cast<DataSourceBase*>(node);
    if (source->getType() == 'E' && isSameVolume(source->getId(), id)) return source;
  }
  return nullptr;
}

DataSourceBase* DataSourceList::findByKey(const std::string& key) const {
  for (ListNode* node = GetHead(); node; node = node->GetNext())
    if (static_cast<DataSourceBase*>(node)->getSourceKey() == key) return static_cast<DataSourceBase*>(node);
  return nullptr;
}

bool DataSourceList::hasIndexedLocalSource() const {
  for (ListNode* node = GetHead(); node; node = node->GetNext()) {
    const auto* source = static_cast<const DataSourceBase*>(node);
    if (source->getType() == 'L' && source->isSelected() && source->isIndexed() && source->hasFileTypes())
      return true;
  }
  return false;
}

DataSourceBase* DataSourceList::sourceAt(int position) const { return static_cast<DataSourceBase*>(GetAt(position)); }
bool DataSourceList::hasDocsAt(int position) const { return sourceAt(position)->hasDocs(); }
bool DataSourceList::hasMultimediaAt(int position) const { return sourceAt(position)->hasMultimedia(); }
bool DataSourceList::hasInternetAt(int position) const { return sourceAt(position)->hasInternet(); }
bool DataSourceList::hasOtherExtensionsAt(int position) const { return sourceAt(position)->hasOtherExtensions(); }

void DataSourceList::setDocsAt(int position, bool on) {
  if (on) sourceAt(position)->addDocs();
  else sourceAt(position)->removeDocs();
}

void DataSourceList::setMultimediaAt(int position, bool on) {
  if (on) sourceAt(position)->addMultimedia();
  else sourceAt(position)->removeMultimedia();
}

void DataSourceList::setInternetAt(int position, bool on) {
  if (on) sourceAt(position)->addInternet();
  else sourceAt(position)->removeInternet();
}

void DataSourceList::setOtherExtensionsAt(int position, const std::string& text) {
  sourceAt(position)->setOtherExtensions(text);
}

void DataSourceList::enableIndexingAt(int position) {
  DataSourceBase* source = sourceAt(position);
  source->setIndexed(true);
  source->selectAllFileTypes();
}

void DataSourceList::disableIndexingAt(int position) {
  DataSourceBase* source = sourceAt(position);
  source->setIndexed(false);
  source->clearFileTypes();
}

// ---------------------------------------------------------------- external sources

bool hasExternalSources(bool recheck) {
  static std::atomic<bool> found{false};
  if (found && !recheck) return true;
  if (recheck) found = false;
  DataSourceList list;
  if (!list.load()) return found;
  for (ListNode* node = list.GetHead(); node; node = node->GetNext())
    if (static_cast<DataSourceBase*>(node)->getType() == 'E') {
      found = true;
      return true;
    }
  return false;
}
