/*
 * Checks for, downloads, verifies and installs a program update, posting each stage to the window
 * whose message number is given. A named mutex lets only one run go at a time. The installer is
 * downloaded to a neighbouring temporary name and checked against the publisher's signature and
 * the announced version; only then does it replace the installer file. With a progress message,
 * the running program is asked to close and the installer is started; without one, a marker file
 * records the downloaded version so that later checks count it as installed.
 */
#include "core/program_update_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/instance_search.h"
#include "core/installer_signature.h"
#include "core/program_updater.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/message_bus.h"
#include "platform/named_mutex.h"
#include "wlib/parfile.h"

namespace {

void postState(std::uint32_t message, std::uint64_t state, std::int64_t value = 0) {
  // Message 0 means no window listens, so nothing is posted.
  if (message != 0) platform::postMessage(platform::HWND_BROADCAST, message, state, value);
}

// While downloading: the installer's path with its last character raised by one.
std::string temporaryInstallerPath(const std::string& installer) {
  std::string path = installer;
  // For example, "setup.run" becomes "setup.ruo", a file in the same folder; an empty path stays
  // empty.
  if (!path.empty()) path.back() = static_cast<char>(path.back() + 1);
  return path;
}

// Failure is ignored; a missing file is the usual case.
void removeFile(const std::string& path) { ::unlink(path.c_str()); }

// The running installed program is asked to close before its installer runs.
void closeRunningProgram() {
  // Both checks must pass. The close is then asked for twice: as WM_CLOSE and as the application's
  // exit command.
  if (!platform::namedMutexExists(kProgramMutexName)) return;
  if (!findRunningInstance(kProgramMutexName)) return;
  postToRunningInstance(kProgramMutexName, platform::WM_CLOSE, 0, 0);
  postToRunningInstance(kProgramMutexName, platform::WM_COMMAND, ID_APP_EXIT, 0);
}

}  // namespace

std::int32_t readUpdateMarkerVersion(const std::string& markerPath) {
  std::string text;
  if (!platform::readWholeFile(markerPath, &text)) return 0;
  // Only the first line counts, and an unreadable marker gives 0.
  return parseDecimal(text.substr(0, text.find('\n')));
}

std::string formatUpdateMarker(std::int32_t version) {
  // For example, version 412 gives "412\nversion downloaded\n", which readUpdateMarkerVersion
  // reads back as 412.
  return std::to_string(version) + "\nversion downloaded\n";
}

ProgramUpdateOutcome runProgramUpdate(std::uint32_t progressMessage, const UpdateTransferLimits& limits) {
  platform::NamedMutex updateMutex;
  // The mutex is held until this function returns, so a second run in that time returns
  // AlreadyRunning.
  if (updateMutex.create(kUpdateMutexName) != platform::NamedMutex::Outcome::Created)
    return ProgramUpdateOutcome::AlreadyRunning;

  const std::string installer = getInstallerPath();
  const std::string temporary = temporaryInstallerPath(installer);
  ProgramUpdater updater(std::nullopt, progressMessage, limits);
  updater.setQuiet(true);

  // An update already downloaded counts as installed.
  const std::int32_t current =
      std::max(theApp.getVersionNumber(), readUpdateMarkerVersion(getUpdateMarkerPath()));

  // Result 0 means the update page could not be used, and 2 means nothing newer; any other result
  // goes on as a newer version.
  const int found = updater.checkForUpdate(current);
  if (found == 0) {
    postState(progressMessage, kUpdateFailed);
    return ProgramUpdateOutcome::NoPage;
  }
  if (found == 2) {
    postState(progressMessage, kUpdateNotNewer, updater.pageFault());
    return ProgramUpdateOutcome::NotNewer;
  }
  const std::int32_t version = updater.getNewVersion();
  // A build without the publisher's key could trust nothing it downloads.
  if (!isPublisherKeySet(theApp.settings.getUpdatePublicKey())) {
    std::fprintf(stderr, "Brisvane update: version %d is available, but no public key of the publisher is set\n",
                 version);
    postState(progressMessage, kUpdateNotInstalled, kNoPublisherKey);
    return ProgramUpdateOutcome::NoPublisherKey;
  }
  // The temporary file and the installer go into the installer's folder.
  const std::string folder = installer.substr(0, installer.rfind('/') + 1);
  // Write and search rights are needed to create the temporary file and replace the installer in
  // that folder.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "Brisvane update: version %d is available, but %s: %s\n", version, folder.c_str(),
                 platform::errnoText(errno).c_str());
    postState(progressMessage, kUpdateNotInstalled, kInstallFolderNotWritable);
    return ProgramUpdateOutcome::FolderNotWritable;
  }
  // A leftover from an earlier run is removed before downloading.
  removeFile(temporary);
  postState(progressMessage, kUpdateFound);
  const bool downloaded = updater.download("", temporary);
  postState(progressMessage, kUpdateDownloadEnded);
  if (!downloaded) {
    removeFile(temporary);  // the download removes what it began; nothing half-made stays
    std::fprintf(stderr, "Brisvane update: the download from %s failed: %s\n", updater.getUrl().c_str(),
                 updater.getErrorText().c_str());
    postState(progressMessage, kUpdateNotInstalled, kInstallerNotDownloaded);
    return ProgramUpdateOutcome::DownloadFailed;
  }

  // Nothing downloaded runs, or is even put in place, unless the publisher
  // signed it as the version the page announces, which is newer than the
  // one installed (checkForUpdate compared them).
  std::string error = "version " + std::to_string(version) + " is not newer than " + std::to_string(current);
  // The version is compared again here. The preset error text is what gets reported when that
  // comparison fails; otherwise the signature check fills in the error.
  if (version <= current ||
      checkInstallerSignature(temporary, version, updater.getSignature(), theApp.settings.getUpdatePublicKey(),
                              &error) != InstallerCheck::Passed) {
    removeFile(temporary);
    std::fprintf(stderr, "Brisvane update refused: %s\n", error.c_str());
    postState(progressMessage, kUpdateNotInstalled, kInstallerNotThePublishers);
    return ProgramUpdateOutcome::SignatureRefused;
  }
  // The file is made executable by its owner only before it takes the installer's place; if either
  // step fails, the temporary file is removed.
  if (::chmod(temporary.c_str(), 0700) != 0 || !platform::replaceFile(temporary, installer, &error)) {
    removeFile(temporary);
    reportError(__FILE__, __LINE__, installer.c_str(), nullptr, nullptr, 3, 0);
    postState(progressMessage, kUpdateNotInstalled, kInstallFolderNotWritable);
    return ProgramUpdateOutcome::FolderNotWritable;
  }

  if (progressMessage != 0) {
    // The program is closed first so the installer does not find it running.
    closeRunningProgram();
    if (!startDownloadedInstaller(&error)) {
      reportError(__FILE__, __LINE__, error.c_str(), nullptr, nullptr, 3, 0);
      return ProgramUpdateOutcome::InstallerNotStarted;
    }
    return ProgramUpdateOutcome::InstallerStarted;
  }
  // The marker records the same version that was checked and signed above.
  if (!platform::writeFileAtomically(getUpdateMarkerPath(), formatUpdateMarker(updater.getNewVersion()), &error)) {
    reportError(__FILE__, __LINE__, error.c_str(), nullptr, nullptr, 3, 0);
    return ProgramUpdateOutcome::MarkerNotWritten;
  }
  return ProgramUpdateOutcome::MarkerWritten;
}

bool startDownloadedInstaller(std::string* error) {
  // The installer is started with -update and no wait for it.
  return platform::startChildProcess({getInstallerPath(), "-update"}, std::chrono::milliseconds(0), error);
}

ProgramUpdateOutcome runProgUpdateOption(const std::string& textAfterOption, const std::string& instanceName) {
  const std::int32_t number = parseDecimal(textAfterOption);
  // Option text that is not a positive number gives 0: a silent run that writes the marker.
  const std::uint32_t progressMessage = number > 0 ? static_cast<std::uint32_t>(number) : 0;
  // Broadcasts are forwarded so the running instance's window sees the progress; the forwarder is
  // removed afterwards whatever the outcome.
  if (progressMessage != 0) forwardBroadcastsToRunningInstance(instanceName);
  const ProgramUpdateOutcome outcome = runProgramUpdate(progressMessage);
  platform::installBroadcastForwarder(nullptr);
  return outcome;
}
