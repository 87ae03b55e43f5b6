// The checking instance of the program-update check: the run of the program
// started with "-progupdate <message number>". It looks for a newer version
// on the update server, downloads its installer into a temporary file
// beside the installed program, checks the publisher's signature, and puts
// the installer in place. Started by the running program's update-check
// thread (or the about box), it then closes the running program and starts
// the installer with "-update"; started without a message number, it only
// leaves the marker of a downloaded update for the next exit to install.
//
// Only an installer whose signature names the version announced, which is
// newer than the running one and than any update already downloaded, is put
// in place. A newer version that is not installed is told as such
// (kUpdateNotInstalled with its reason), never as "up to date".
//
// It reports its states (ProgramUpdater's UpdateProgressState) by posting
// the message number to HWND_BROADCAST; the start-up first has its
// broadcasts forwarded to the running instance
// (forwardBroadcastsToRunningInstance).
#pragma once

#include <cstdint>
#include <string>

#include "core/program_updater.h"

// The single-instance mutex of the installed program, and the mutex that
// keeps one checking instance at a time.
inline constexpr char kProgramMutexName[] = "BRISVANE-B02650AD-EACE-4E1B-97F2-70CFD1F5AF34";
inline constexpr char kUpdateMutexName[] = "BRISVANE-B02650AD-EACE-4E1B-97F2-70CFD1F5AF34-UPDATE";
// The framework's exit command.
inline constexpr std::uint64_t ID_APP_EXIT = 57665;

enum class ProgramUpdateOutcome {
  AlreadyRunning,     // another checking instance holds the update mutex
  NoPage,             // no update page could be read
  NotNewer,           // no newer version (also when the marker's version is as new)
  DownloadFailed,     // a newer version, but its installer could not be had
  NoPublisherKey,     // a newer version, but this build holds no key to check it: nothing is downloaded
  FolderNotWritable,  // a newer version, but the installer's folder is not the user's to write
  SignatureRefused,   // the installer failed the check and was deleted
  InstallerStarted,   // the installer runs with "-update"
  InstallerNotStarted,  // the installer is in place but could not be started
  MarkerWritten,      // the installer is in place; the marker names its version
  MarkerNotWritten,   // the installer is in place but the marker could not be written
};

// The checking instance's work, with `progressMessage` from its command line
// (0 when none). A failed download leaves no partial installer behind.
ProgramUpdateOutcome runProgramUpdate(std::uint32_t progressMessage, const UpdateTransferLimits& limits = {});

// The "-progupdate" option as the start-up runs it: `textAfterOption` is
// the message number (empty or not a number: 0). With a number, the
// broadcasts of this process go to the running instance named
// `instanceName` while the check runs.
ProgramUpdateOutcome runProgUpdateOption(const std::string& textAfterOption, const std::string& instanceName);

// Starts the downloaded installer (getInstallerPath) with "-update", to run
// on by itself; used by the checking instance and at the program's exit
// when the user chose to install the downloaded update. False with `error`
// when it could not be started.
bool startDownloadedInstaller(std::string* error);

// The version a downloaded update brings: the number on the marker file's
// first line; 0 when there is no readable marker.
std::int32_t readUpdateMarkerVersion(const std::string& markerPath);
// The marker's text: "<version>\nversion downloaded\n".
std::string formatUpdateMarker(std::int32_t version);
