/*
 * Computes the program's folders and file paths for the current run mode (U3, portable, CD viewer
 * or installed) from settings, the registry, environment folders and the executable's location.
 * Most getters hand a compute function to cached, which runs it once under the single recursive
 * lock of the process-wide PathCache and afterwards returns a copy of the stored value.
 * getInstallFolder, the list and word file paths, the read-only test and the index check keep
 * their own fields under the same lock, because their values can change after the first call.
 * forgetAppPaths clears every field, so each getter computes afresh on its next call.
 */
#include "core/app_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "core/brisvane_app.h"
#include "core/guid_string.h"
#include "core/run_mode.h"
#include "platform/files.h"

namespace {

// Paths fixed at their first use. One lock guards them all, held while a
// path is computed so that two threads never make two different ones (a
// path may ask for another on the way, hence the recursive lock).
struct PathCache {
  std::recursive_mutex mutex;
  std::optional<RegistryRoot> installRoot;
  std::optional<std::string> dataFolder;
  std::optional<std::string> installFolder;
  std::optional<std::string> installerPath;
  std::optional<std::string> updateMarkerPath;
  std::optional<std::string> traceFolder;
  std::optional<bool> traceEnabled;
  std::optional<std::string> localIndexBase;
  std::optional<std::string> sourceListPath;
  std::optional<std::string> syncFilesListPath;
  std::optional<std::string> syncLogPath;
  std::optional<std::string> syncPreviewPath;
  std::optional<bool> dataFolderReadOnly;
  // Only a found index is remembered: false means look again, not that the file is missing.
  bool indexFound = false;
  // The results of the last getListFilePath and getWordFilePath calls that had a base; empty until
  // such a call.
  std::string lastListFile;
  std::string lastWordFile;
};

// A function-local static, so the cache is built on first use whatever order other files' statics
// start in.
PathCache& cache() {
  static PathCache paths;
  return paths;
}

// The lock is held across compute, so a second thread asking for the same path waits and then gets
// the stored one. A compute that throws leaves the slot empty, and the next call tries again.
template <typename T>
T cached(std::optional<T> PathCache::*slot, const std::function<T()>& compute) {
  std::lock_guard lock(cache().mutex);
  if (!(cache().*slot)) cache().*slot = compute();
  return *(cache().*slot);
}

const char kInstallDirEntry[] = "Software\\Brisvane\\INSTDIR";

// XDG_DATA_HOME when it gives a folder, else the .local/share folder under HOME.
std::string xdgDataHome() {
  const std::string data = platform::environmentFolder("XDG_DATA_HOME");
  if (!data.empty()) return data;
  return platform::environmentFolder("HOME") + "/.local/share";
}

// Not cached itself: each call asks getDataFolder, which is.
std::string inDataFolder(const std::string& name) { return getDataFolder() + "/" + name; }

// The CD viewer's own folder for its settings and lists, private to the
// user: never the current folder nor the disc, whose files whoever made the
// disc chose, and which is read-only as a rule. Without a home, a folder in
// the private temp folder.
std::string viewerDataFolder() {
  const std::string own = xdgDataHome() + "/brisvane";
  if (!platform::makePrivateFolder(own, true).empty()) {
    std::string folder = platform::makePrivateFolder(own + "/viewer", false);
    if (!folder.empty()) return folder;
  }
  // Reached when the own folder or its viewer subfolder could not be made; an empty temp folder
  // gives an empty result.
  const std::string temp = platform::privateTempDir();
  return temp.empty() ? std::string() : platform::makePrivateFolder(temp + "/viewer", false);
}

// The work-file rule of the index builds.
std::string workFilePath(const std::string& base, const char* extension) {
  // Installed and CD viewer: base "/home/u/.local/share/brisvane/local" with ".bvd" gives that
  // path plus ".bvd". U3 and portable: only the file name "local" is kept and
  // getWorkPath("local.bvd") decides the folder; a base with no '/' becomes "tmpIndex.bvd".
  if (!isU3Mode() && !isPortableMode()) return base + extension;
  const size_t slash = base.rfind('/');
  const std::string name = slash == std::string::npos ? std::string("tmpIndex") : base.substr(slash + 1);
  return getWorkPath(name + extension);
}

}  // namespace

std::string getProductName() { return "Brisvane"; }

RegistryRoot getInstallRootKey() {
  // Decided once per run by whether the entry exists under the current user.
  return cached<RegistryRoot>(&PathCache::installRoot, [] {
    return RegistryValue(kInstallDirEntry, RegistryRoot::CurrentUser).Exists() ? RegistryRoot::CurrentUser
                                                                               : RegistryRoot::LocalMachine;
  });
}

std::string getDataFolder() {
  return cached<std::string>(&PathCache::dataFolder, []() -> std::string {
    // The modes are tested in this order, so the first one that holds decides the folder.
    if (isU3Mode()) return getU3AppDataPath();
    if (isPortableMode()) return getExeFolder();
    if (isCDViewerMode()) return viewerDataFolder();
    // The folder holds the index of the user's files and the mail password:
    // it is private to the user.
    const std::string folder = xdgDataHome() + "/" + "brisvane";
    std::error_code ec;
    // Errors are only collected in ec: the path is returned whether or not the folder could be
    // made or its mode set.
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    return folder;
  });
}

std::string getSendToFolder() {
  // The viewer's launchers are the user's own, as the installed program's.
  if (isCDViewerMode()) return xdgDataHome() + "/brisvane/SendTo";
  return getDataFolder() + "/SendTo";
}

std::string getInstallFolder() {
  // Not built on cached: in U3 and portable mode the stored folder is compared with the host or
  // program folder at every call and changed in place when it differs, and InstDir is written
  // again. Example: portable, InstDir "/old", program folder "/media/bv": the cache and InstDir
  // both become "/media/bv".
  std::lock_guard lock(cache().mutex);
  if (!cache().installFolder) cache().installFolder = theApp.settings.getInstDir();
  std::string& folder = *cache().installFolder;
  std::optional<std::string> own;
  if (isU3Mode()) own = getU3HostExecPath();
  else if (isPortableMode()) own = getExeFolder();
  if (own) {
    if (*own != folder) {
      folder = *own;
      theApp.settings.setInstDir(folder);
    }
  } else if (folder.empty()) {
    // Installed and CD viewer with an empty InstDir: the current user's entry first, then the
    // machine's.
    std::string registered = RegistryString(kInstallDirEntry, RegistryRoot::CurrentUser).Read();
    if (registered.empty()) registered = RegistryString(kInstallDirEntry, RegistryRoot::LocalMachine).Read();
    // Never the current folder: the program lies in the executable's folder.
    folder = registered.empty() ? getExeFolder() : registered;
    theApp.settings.setInstDir(folder);
  }
  return folder;
}

std::string getInstallerPath() {
  // Built from the install folder of its first call; a later change of that folder in U3 or
  // portable mode shows here only after forgetAppPaths.
  return cached<std::string>(&PathCache::installerPath, [] { return getInstallFolder() + "/BVinst.exe"; });
}

std::string getUpdateMarkerPath() {
  return cached<std::string>(&PathCache::updateMarkerPath, [] { return getInstallFolder() + "/BVinst.exd"; });
}

std::string getTraceFolder() {
  return cached<std::string>(&PathCache::traceFolder, [] {
    const std::string folder = theApp.settings.getDebugTraceDir();
    return folder.empty() ? getTempPath() : folder;
  });
}

bool isTraceEnabled() {
  // Cached apart from getTraceFolder, though both read DebugTraceDir: an empty setting means
  // tracing off and a trace folder equal to the temp folder.
  return cached<bool>(&PathCache::traceEnabled, [] { return !theApp.settings.getDebugTraceDir().empty(); });
}

std::optional<std::string> getTraceFilePath(const std::string& name) {
  if (!isTraceEnabled()) return std::nullopt;
  std::string folder = getTraceFolder();
  // The separator is added only when missing: "/tmp/trace" and "/tmp/trace/" both give
  // "/tmp/trace/" plus the name.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + name;
}

std::string getLocalIndexBase() {
  return cached<std::string>(&PathCache::localIndexBase, [] {
    std::string name = theApp.settings.getLocIndexFileNameBase();
    if (name.empty()) {
      // The name is stored in LocIndexFileNameBase, so later runs find the same index; in portable
      // mode a first run without the setting takes a fresh GUID.
      name = isPortableMode() ? "port{" + GuidString().toString() + "}" : std::string("local");
      theApp.settings.setLocIndexFileNameBase(name);
    }
    return inDataFolder(name);
  });
}

std::string getExtIndexBase(const std::optional<std::string>& key) {
  // Not cached: each call without a key makes a new GUID and so a new base.
  return inDataFolder(key ? *key : "ext{" + GuidString().toString() + "}");
}

std::string getSourceListPath() {
  return cached<std::string>(&PathCache::sourceListPath,
                             [] { return inDataFolder(theApp.settings.getSearchListFileName()); });
}

std::string getSyncFilesListPath() {
  return cached<std::string>(&PathCache::syncFilesListPath,
                             [] { return inDataFolder(theApp.settings.getSyncFilesListFileName()); });
}

std::string getSyncLogPath() {
  return cached<std::string>(&PathCache::syncLogPath,
                             [] { return getTempPath(theApp.settings.getSyncFilesLogFileName()); });
}

std::string getSyncPreviewPath() {
  return cached<std::string>(&PathCache::syncPreviewPath,
                             [] { return getTempPath(theApp.settings.getSyncFilesPreviewFileName()); });
}

// The index and stats files always sit beside the base; only the work files follow workFilePath.
std::string getIndexFilePath(const std::string& base) { return base + ".bvt"; }
std::string getIndexStatsPath(const std::string& base) { return base + ".bve"; }
std::string getRebuildIndexPath(const std::string& base) { return workFilePath(base, ".bvd"); }
std::string getNewIndexPath(const std::string& base) { return workFilePath(base, ".bvp"); }

std::string getListFilePath(const std::optional<std::string>& base) {
  std::lock_guard lock(cache().mutex);
  // The result is stored under the lock, so a later call without a base on any thread gets it;
  // empty before the first call with a base.
  if (base) cache().lastListFile = workFilePath(*base, ".bvx");
  return cache().lastListFile;
}

std::string getWordFilePath(const std::optional<std::string>& base) {
  std::lock_guard lock(cache().mutex);
  if (base) cache().lastWordFile = workFilePath(*base, ".bvw");
  return cache().lastWordFile;
}

bool isFolderReadOnly(const std::string& folder) {
  // The GUID name keeps the probe from meeting an existing file, and O_EXCL makes an existing name
  // fail rather than be opened.
  const std::string probe = folder + "/BV{" + GuidString().toString() + "}.$$$";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Any failure to create counts as read-only, a missing folder included.
  if (fd < 0) return true;
  ::unlink(probe.c_str());
  ::close(fd);
  return false;
}

bool isDataFolderReadOnly(bool recheck) {
  std::lock_guard lock(cache().mutex);
  // recheck replaces the stored answer; without it the first answer holds until forgetAppPaths.
  if (!cache().dataFolderReadOnly || recheck) cache().dataFolderReadOnly = isFolderReadOnly(getDataFolder());
  return *cache().dataFolderReadOnly;
}

bool indexFileExists(bool recheck) {
  std::lock_guard lock(cache().mutex);
  // Only a remembered true skips the test, so an index made later is noticed on the next call
  // without a recheck.
  if (cache().indexFound && !recheck) return true;
  struct stat info {};
  cache().indexFound = ::stat(getIndexFilePath(getLocalIndexBase()).c_str(), &info) == 0;
  return cache().indexFound;
}

void forgetAppPaths() {
  // Reset under the lock so no getter sees a half-cleared cache; a field added to PathCache needs
  // its reset here too.
  PathCache& paths = cache();
  std::lock_guard lock(paths.mutex);
  paths.installRoot.reset();
  paths.dataFolder.reset();
  paths.installFolder.reset();
  paths.installerPath.reset();
  paths.updateMarkerPath.reset();
  paths.traceFolder.reset();
  paths.traceEnabled.reset();
  paths.localIndexBase.reset();
  paths.sourceListPath.reset();
  paths.syncFilesListPath.reset();
  paths.syncLogPath.reset();
  paths.syncPreviewPath.reset();
  paths.dataFolderReadOnly.reset();
  paths.indexFound = false;
  paths.lastListFile.clear();
  paths.lastWordFile.clear();
}
