/*
 * Works out the run mode and the program's folders from the start record, the environment and the
 * volume the program sits on. initRunMode stores the start in the locked RunModeState and clears
 * its cached answers, then fills theU3Environment and theProgramDrive, which are read afterwards
 * without the lock. The viewer flag and the temp and work folders are worked out on first use and
 * cached until the next initRunMode. replaceDeviceDrive takes the mount point of the active
 * device, U3 before portable, to swap it for the "3:" placeholder and back.
 */
#include "core/run_mode.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>

#include "core/status_line.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "platform/volumes.h"
#include "wlib/base64.h"
#include "wlib/hmac_md5.h"

U3Environment theU3Environment;
ProgramDriveContext theProgramDrive;

namespace {

// Mixed into every device identifier, so that the identifier means "this
// device as Brisvane knows it". Not a secret: it only makes the identifier
// the program's own.
constexpr char kDeviceIdentityKey[] = "BvDevId1";

// Every field is read and written under mutex; an empty cdViewer means not yet decided, an empty
// folder means not yet found.
struct RunModeState {
  std::mutex mutex;
  ProgramStart start;
  std::optional<bool> cdViewer;
  std::string tempFolder;
  std::string workFolder;
  bool tempFolderReported = false;
  bool workFolderReported = false;
};

// Built on first use, so callers during static initialisation still get a constructed state.
RunModeState& state() {
  static RunModeState runMode;
  return runMode;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A lone "/" is kept so the root stays a path; "/media/usb//" becomes "/media/usb".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string withTrailingSlash(std::string path) {
  // An empty path becomes "/".
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool beginsWithIgnoringCase(const std::string& text, const char* prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  // The size check comes first, so strncasecmp never compares past the end of a shorter text.
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string argumentZero() {
  std::lock_guard lock(state().mutex);
  return state().start.arguments.empty() ? std::string() : state().start.arguments[0];
}

// The mount point of the program's own device in U3 or portable mode.
std::optional<std::string> deviceMountPoint() {
  // U3 is tested first, so it wins when both modes are present.
  if (isU3Mode()) return withoutTrailingSlash(theU3Environment.devicePath);
  if (isPortableMode()) return withoutTrailingSlash(theProgramDrive.devicePath);
  return std::nullopt;
}

}  // namespace

ProgramStart ProgramStart::fromCommandLine(int argc, const char* const* argv) {
  ProgramStart start;
  start.executablePath = platform::executablePath();
  // Null entries become empty strings, so arguments keeps one entry per argc.
  for (int i = 0; i < argc; ++i) start.arguments.emplace_back(argv[i] ? argv[i] : "");
  return start;
}

void U3Environment::readEnvironment() {
  deviceSerial = environment("U3_DEVICE_SERIAL");
  // Only the serial decides presence; without it every other field keeps its default.
  present = !deviceSerial.empty();
  if (!present) return;
  devicePath = environment("U3_DEVICE_PATH");
  deviceDocumentPath = environment("U3_DEVICE_DOCUMENT_PATH");
  deviceExecPath = environment("U3_DEVICE_EXEC_PATH");
  appDataPath = environment("U3_APP_DATA_PATH");
  hostExecPath = environment("U3_HOST_EXEC_PATH");
  // strtol gives 0 for a missing or non-numeric value.
  language = static_cast<int32_t>(std::strtol(environment("U3_ENV_LANGUAGE").c_str(), nullptr, 10));
  // Only whether the variable exists counts, not its value.
  deviceAvailable = std::getenv("U3_IS_DEVICE_AVAILABLE") != nullptr;
}

void ProgramDriveContext::detectPortable(const std::string& programFolder, const std::string& programFileName) {
  // Either test alone is enough; the name test ignores case, so "bvPORT-x" counts.
  present = fileExists(programFolder + "/BVport.xml") || beginsWithIgnoringCase(programFileName, "BVport");
}

void ProgramDriveContext::init(const std::string& programFolder, const std::string& programFileName) {
  const auto volume = platform::volumeOfPath(programFolder);
  // Without a known volume the root stands for the device.
  const std::string drive = volume ? volume->mountPoint : std::string("/");
  detectPortable(programFolder, programFileName);
  deviceSerial = DeviceIdentifier(drive);
  devicePath = drive;
  deviceDocumentPath = withTrailingSlash(drive);
  deviceExecPath = appDataPath = hostExecPath = programFolder;
  language = 0;
  deviceAvailable = true;
}

void initRunMode(const ProgramStart& start) {
  {
    std::lock_guard lock(state().mutex);
    state().start = start;
    // Cleared so the viewer flag and folders are worked out again for the new start, and a missing
    // folder can be reported once more.
    state().cdViewer.reset();
    state().tempFolder.clear();
    state().workFolder.clear();
    state().tempFolderReported = state().workFolderReported = false;
  }
  // Reset before reading, so no value of an earlier start survives when a variable is now unset.
  theU3Environment = U3Environment();
  theU3Environment.readEnvironment();
  theProgramDrive = ProgramDriveContext();
  // getExeFolder and getExeName read the start stored above, so that store must come first.
  theProgramDrive.init(getExeFolder(), getExeName());
}

std::string DeviceIdentifier(const std::string& mountPoint) {
  // A serial or size that can't be read counts as 0, so the identifier is
  // always made from defined values.
  const auto volume = platform::volumeOfPath(mountPoint);
  char serial[16];
  // Pads to eight hex digits, e.g. serial 0x1A2B gives "00001A2B"; the total byte count follows in
  // decimal.
  std::snprintf(serial, sizeof serial, "%08X", volume ? volume->serial : 0u);
  const std::string text = serial + std::to_string(platform::totalBytes(mountPoint));
  const Md5Hash mac = HmacMd5(text, kDeviceIdentityKey);
  std::string identifier =
      Base64Codec().Encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())).substr(0, 16);
  for (char& c : identifier) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return identifier;
}

bool isU3Mode() { return theU3Environment.present; }
bool isPortableMode() { return theProgramDrive.present; }

bool isCDViewerMode() {
  // Portable mode returns before the lock and the cache are touched.
  if (isPortableMode()) return false;
  std::lock_guard lock(state().mutex);
  RunModeState& s = state();
  if (!s.cdViewer) {
    const auto& args = s.start.arguments;
    // A first argument not starting with '-' decides at once, e.g. "brisvane /disc/index";
    // "brisvane -x" falls through to the name test.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
      s.cdViewer = true;
    } else {
      const std::string zero = args.empty() ? std::string() : args[0];
      const size_t slash = zero.rfind('/');
      // Only the part after the last slash is compared, e.g. "/opt/bv/brisvane-bin" is not the
      // viewer while "/cd/view" is.
      s.cdViewer = !beginsWithIgnoringCase(slash == std::string::npos ? zero : zero.substr(slash + 1), "brisvane");
    }
  }
  return *s.cdViewer;
}

namespace {

// Tells the user, once per start, that a private folder of the program
// cannot be had; the paths in it come back empty rather than as bare names
// in whatever folder is current.
void reportMissingFolder(bool RunModeState::*reported, const std::string& what, const std::string& error) {
  {
    std::lock_guard lock(state().mutex);
    // Tested and set under the lock so concurrent callers report only once; the message itself is
    // written after the lock is released.
    if (state().*reported) return;
    state().*reported = true;
  }
  const std::string text = "The program's " + what + " cannot be used (" + error + ").";
  std::fprintf(stderr, "%s\n", text.c_str());
  setStatusBalloon("Brisvane", text.c_str());
}

// The folder text (ending in '/') of `slot`, found by `find` on first use;
// empty when it cannot be had.
std::string privateFolder(std::string RunModeState::*slot, bool RunModeState::*reported, const char* what,
                          const std::function<std::string(std::string* error)>& find) {
  std::string error;
  {
    std::lock_guard lock(state().mutex);
    // A cached folder returns at once; find runs under the lock, so two threads never look up or
    // create the folder together.
    if (!(state().*slot).empty()) return state().*slot;
    const std::string folder = find(&error);
    // Only a found folder is cached, so a failed lookup is tried again on the next call though
    // reported only once.
    if (!folder.empty()) return state().*slot = withTrailingSlash(folder);
  }
  reportMissingFolder(reported, what, error);
  return {};
}

std::string inFolder(const std::string& folder, const std::string& name) {
  // An empty folder stays empty rather than turning into a bare name; an empty name gives the
  // folder itself.
  return folder.empty() || name.empty() ? folder : folder + name;
}

}  // namespace

std::string getTempPath(const std::string& name) {
  const std::string folder =
      privateFolder(&RunModeState::tempFolder, &RunModeState::tempFolderReported, "temp folder",
                    [](std::string* error) -> std::string {
                      if (!isU3Mode()) return platform::privateTempDir(error);
                      const std::string u3Temp = withTrailingSlash(theU3Environment.hostExecPath) + "Temp";
                      // When mkdir fails, errno is saved before fileExists can change it, and an
                      // entry that already exists is used.
                      if (::mkdir(u3Temp.c_str(), 0700) == 0) return u3Temp;
                      const int code = errno;
                      if (fileExists(u3Temp)) return u3Temp;
                      *error = "cannot create " + u3Temp + ": " + platform::errnoText(code);
                      return {};
                    });
  return inFolder(folder, name);
}

std::string getWorkPath(const std::string& name) {
  // In U3 mode work files share the temp folder, its cache and its one report.
  if (isU3Mode()) return getTempPath(name);
  const std::string folder = privateFolder(&RunModeState::workFolder, &RunModeState::workFolderReported,
                                           "folder for work files", [](std::string* error) {
                                             return platform::privateWorkDir(error);
                                           });
  return inFolder(folder, name);
}

std::string getU3DeviceSerial() { return theU3Environment.deviceSerial; }
std::string getU3AppDataPath() { return theU3Environment.appDataPath; }
std::string getU3DeviceDocumentPath() { return theU3Environment.deviceDocumentPath; }
std::string getU3HostExecPath() { return theU3Environment.hostExecPath; }
std::string getU3DevicePath() { return theU3Environment.devicePath; }
std::string getPortableDeviceSerial() { return theProgramDrive.deviceSerial; }
std::string getPortableDeviceDocumentPath() { return theProgramDrive.deviceDocumentPath; }
std::string getPortableHostExecPath() { return theProgramDrive.hostExecPath; }
std::string getPortableDevicePath() { return theProgramDrive.devicePath; }

void replaceDeviceDrive(std::string& path, bool fromPlaceholder) {
  const auto mount = deviceMountPoint();
  // Nothing changes outside U3 and portable mode, for an empty mount point or for an empty path.
  if (!mount || mount->empty() || path.empty()) return;
  // The device root itself ("/") adds nothing before the rest of a path.
  const std::string prefix = *mount == "/" ? std::string() : *mount;
  if (fromPlaceholder) {
    // Only "3:" alone or followed by '/' is replaced, e.g. with mount "/media/usb",
    // "3:/docs/a.txt" becomes "/media/usb/docs/a.txt"; "3:x" is left alone.
    if (path.rfind("3:", 0) == 0 && (path.size() == 2 || path[2] == '/')) path = prefix + path.substr(2);
    return;
  }
  // The prefix must end at a '/' or at the path's end, so "/media/usb2/a" is not on "/media/usb";
  // an empty prefix matches only absolute paths, turning "/a" into "3:/a".
  if (path.rfind(prefix, 0) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/') &&
      !(prefix.empty() && path[0] != '/'))
    path = "3:" + path.substr(prefix.size());
}

std::string getExeFolder() {
  std::string exe;
  {
    std::lock_guard lock(state().mutex);
    exe = state().start.executablePath;
  }
  // Falls back to the platform's path when no start was stored.
  if (exe.empty()) exe = platform::executablePath();
  const size_t slash = exe.rfind('/');
  // A path without a slash gives "."; a slash at index 0 gives "/".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string getExeName() {
  const std::string zero = argumentZero();
  const size_t slash = zero.rfind('/');
  // Taken from argument 0 as started, which can differ from the executable's own file name.
  return slash == std::string::npos ? zero : zero.substr(slash + 1);
}
