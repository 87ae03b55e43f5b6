#include "search/result_item.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app_language.h"
#include "core/brisvane_app.h"
#include "core/location_kind.h"
#include "core/run_mode.h"
#include "core/volume_id.h"
#include "core/warning_box.h"
#include "platform/confined_path.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"
#include "search/drive_list.h"
#include "wlib/langstring.h"
#include "wlib/path_text.h"

namespace {

constexpr uint32_t kTextInsertMedium = 123;
// The same while a medium does not answer: it may be the one asked for.
constexpr uint32_t kTextInsertSilentMedium = 1261;
constexpr int kTextInsertMediumTitle = 122;
constexpr int kBoxOk = 3;
constexpr uint32_t kTextBytes = 461, kTextKilobytes = 462, kTextMegabytes = 463;

CWarningDlg** questionBoxRecord = nullptr;

std::string joinPath(std::string root, const std::string& tail) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  if (tail.empty()) return root.empty() ? "/" : root;
  if (tail.front() == '/') return root + tail;
  return root.empty() ? tail : root + "/" + tail;
}

// The language text with its one "%s" replaced by `argument` (the text is
// never used as a format).
std::string withArgument(const std::string& text, const std::string& argument) {
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + argument + text.substr(at + 2);
}

bool isRemovableKind(int kind) {
  switch (kind) {
    case 2: case 3: case 4: case 6: case 19: case 20: case 21: case 23:
      return true;
    default:
      return false;
  }
}

// The extension of the file name with its dot.
std::string extensionWithDot(const std::string& path) {
  const size_t dot = extensionDotOf(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace

bool isDirectShowCompatible(const char* path, bool) {
  if (!path) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  std::string extension(dot);
  if (extension.size() > 18) return false;
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string_view(".mp3.avi.mov.mpg.wav.").find(extension + ".") != std::string_view::npos;
}

void ResultItem::setQuestionBoxRecord(CWarningDlg** record) { questionBoxRecord = record; }

std::string ResultItem::detailsText() const {
  return resultDetailsText(lastWriteTime_, size_, isFolder_, interfaceLanguageCode());
}

std::string resultDetailsText(uint64_t localFileTime, double size, bool isFolder, std::string_view code) {
  // The FILETIME holds the local time already: read as UTC, it gives the
  // local calendar.
  const std::time_t seconds = static_cast<std::time_t>(platform::unixFromFileTime(localFileTime));
  struct tm local {};
  gmtime_r(&seconds, &local);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  std::string text = " <" + languageDateText(code, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + " " +
                     clock + ">";
  if (isFolder) return text;
  uint64_t shown = size > 0 ? static_cast<uint64_t>(size) : 0;
  uint32_t unit = kTextBytes;
  if (shown >= 100000000) {
    shown /= 1000000;
    unit = kTextMegabytes;
  } else if (shown >= 100000) {
    shown /= 1000;
    unit = kTextKilobytes;
  }
  return text + " <" + languageNumberText(code, shown) + " " + LangString().Get(unit) + ">";
}

void ResultItem::set(const std::string& path, const std::string& fullPath, const std::string& name,
                     const std::string& folder, uint64_t lastWriteTime, double size, bool isFolder,
                     const std::string& volumeId, const std::string& description, const std::string& label,
                     QueryWordList* highlightList, bool onMedium) {
  path_ = path;
  fullPath_ = fullPath;
  name_ = name;
  folder_ = folder;
  lastWriteTime_ = lastWriteTime;
  size_ = size;
  isFolder_ = isFolder;
  volumeId_ = volumeId;
  description_ = description;
  label_ = label;
  highlightList_ = highlightList;
  onMedium_ = onMedium;
  outOfDisc_ = false;
  {
    std::lock_guard lock(mediumMutex_);
    mediumPath_.reset();
  }
  classify();
}

std::optional<std::string> ResultItem::mediaRoot() const {
  std::lock_guard lock(mediumMutex_);
  return mediumRoot_;
}

std::optional<std::string> ResultItem::mediumPath() const {
  std::lock_guard lock(mediumMutex_);
  return mediumPath_;
}

std::optional<std::string> ResultItem::pathOnViewedDisc(const std::string& tail) {
  std::optional<std::string> path = platform::confinedPath(theApp.viewerIndexFolder, tail);
  outOfDisc_ = !path && platform::pathExists(theApp.viewerIndexFolder);
  return path;
}

std::optional<std::string> ResultItem::fullPath(bool folderForm, bool ask) {
  // A folder's row stands for the folder itself: its folder form is the
  // folder, never the folder that holds it.
  const std::string& tail = folderForm && !isFolder_ ? folder_ : fullPath_;
  // The CD viewer's files lie under the folder of the index it shows (the
  // disc's root): no medium is looked up there, as none carries the
  // identity in the header of an index made in the folder to burn. The
  // index comes from the disc: a path of it that leads out of that folder
  // (by "..", or through a link on the disc) is no file of the disc.
  if (isCDViewerMode()) return pathOnViewedDisc(tail);
  if (!onMedium_) return tail;

  if (const std::optional<std::string> cached = mediaRoot()) {
    const std::string candidate = joinPath(*cached, tail);
    if (holdsMedium(*cached, volumeId_) && platform::pathExists(candidate))
      return platform::confinedPath(*cached, tail);
  }
  std::optional<std::string> root = findMountedSourceRoot(theDriveList, volumeId_, nullptr);
  // The drive list is read when a search starts: another medium may have
  // come to the drive since.
  if (root && !holdsMedium(*root, volumeId_)) root.reset();
  if (!root) {
    if (!ask) return std::nullopt;
    askForMedium();
    return fullPathOnInsertedMedium(folderForm);
  }
  return pathOnMedium(*root, tail);
}

void ResultItem::askForMedium() const {
  const std::string question = withArgument(
      LangString().Get(platform::anyMediumSilent() ? kTextInsertSilentMedium : kTextInsertMedium), description_);
  showWarningDlg(kNoTextId, kTextInsertMediumTitle, kBoxOk, questionBoxRecord, question.c_str(), nullptr, nullptr,
                 nullptr);
}

std::optional<std::string> ResultItem::fullPathOnInsertedMedium(bool folderForm) {
  const std::optional<std::string> root = findDriveBySerial(kRemovableOrCdRom, volumeId_);
  if (!root) return std::nullopt;
  return pathOnMedium(*root, folderForm && !isFolder_ ? folder_ : fullPath_);
}

void ResultItem::setMediaRoot(const std::string& root) {
  std::lock_guard lock(mediumMutex_);
  mediumRoot_ = root;
}

std::optional<std::string> ResultItem::pathOnMedium(std::string root, const std::string& tail) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  setMediaRoot(root);
  // The same holds for the index of a medium: its paths stay on it.
  return platform::confinedPath(root, tail);
}

void ResultItem::classify() {
  if (onMedium_) {
    if (std::optional<std::string> resolved = fullPath(false, false)) {
      std::lock_guard lock(mediumMutex_);
      mediumPath_ = std::move(resolved);
    }
  }
  const std::optional<std::string> usable = onMedium_ ? mediumPath() : std::optional<std::string>(fullPath_);
  const LocationKind location(usable ? usable->c_str() : nullptr);
  Classes found;
  found.locationKind = static_cast<int16_t>(location.getKind());
  found.locationBitmap = static_cast<int16_t>(location.getBitmapId(false, found.locationKind));
  found.iconIndex = theApp.fileIcons.getIconIndex(extensionWithDot(fullPath_));
  classes_.store(found, std::memory_order_relaxed);
}

void ResultItem::takeClassesOf(const ResultItem& twin) {
  std::optional<std::string> root = twin.mediaRoot(), path = twin.mediumPath();
  {
    std::lock_guard lock(mediumMutex_);
    if (root) mediumRoot_ = std::move(root);
    if (path) mediumPath_ = std::move(path);
  }
  classes_.store(twin.classes_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

bool ResultItem::isRemovableLocation() const { return isRemovableKind(locationKind()); }

int compareResults(const ListNode* a, const ListNode* b) {
  const auto* left = static_cast<const ResultItem*>(a);
  const auto* right = static_cast<const ResultItem*>(b);
  if (left->lastWriteTime() != right->lastWriteTime()) return left->lastWriteTime() < right->lastWriteTime() ? 1 : -1;
  return ::strcasecmp(left->fullPathText().c_str(), right->fullPathText().c_str());
}

std::optional<std::string> findMountedSourceRoot(const DriveList& list, const std::string& volumeId,
                                                 const char* relativePath) {
  if (volumeId.empty()) return std::nullopt;
  const auto drives = list.drives();
  for (int pass = 0; pass < 2; ++pass) {
    for (const DriveInfo& drive : *drives) {
      if (!drive.mediaPresent) continue;
      // Then the same medium under an identity made otherwise: the same
      // serial, where one side has no creation time (isSameVolume). Two
      // creation times that differ are two media of one serial (discs burnt
      // on one day).
      const bool matches = pass == 0 ? drive.text == volumeId : isSameVolume(volumeId, drive.text);
      if (!matches) continue;
      std::string root = drive.root;
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      if (!relativePath || platform::pathExists(joinPath(root, relativePath))) return root;
    }
  }
  return std::nullopt;
}

namespace {

// Whether a volume's serial is the one a volume identity begins with.
bool serialMatches(uint32_t volumeSerial, const std::string& volumeId) {
  char serial[9];
  std::snprintf(serial, sizeof serial, "%08X", volumeSerial);
  return volumeId.size() >= 8 && ::strncasecmp(serial, volumeId.c_str(), 8) == 0;
}

}  // namespace

bool holdsMedium(const std::string& root, const std::string& volumeId) {
  if (volumeId.size() < 8) return true;  // an identity without a serial tells nothing
  const std::optional<platform::VolumeInfo> volume = platform::volumeOfPath(root);
  return volume && volume->mountPoint == root && serialMatches(volume->serial, volumeId);
}

std::optional<std::string> findDriveBySerial(int typeMask, const std::string& volumeId) {
  if (volumeId.size() < 8) return std::nullopt;
  for (const platform::VolumeInfo& volume : platform::listVolumes()) {
    if (typeMask != 0 && (static_cast<uint32_t>(typeMask) & volume.driveType) == 0) continue;
    if (!platform::pathExists(volume.mountPoint)) continue;  // no medium in the drive
    if (serialMatches(volume.serial, volumeId)) return volume.mountPoint;
  }
  return std::nullopt;
}
