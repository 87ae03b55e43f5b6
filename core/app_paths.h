// The folders and files of the program in each run mode. Every function
// returns its text by value, so threads never share a result. Cached paths
// are fixed at their first use for the rest of the run (until the
// application object is brought up again).
#pragma once

#include <optional>
#include <string>

#include "wlib/registry_value.h"

std::string getProductName();

// The root of the installer's "Software\Brisvane\INSTDIR" entry: the
// current user's when it is there, else the machine's.
RegistryRoot getInstallRootKey();

// U3: the host's application-data folder; portable: the program folder;
// installed: $XDG_DATA_HOME/brisvane (created, private); CD viewer: the
// folder "viewer" in it (made 0700 and checked to be the user's; without a
// home, "viewer" in the private temp folder), so that a viewer writes
// nothing beside the disc or in the current folder and reads no settings
// from either.
std::string getDataFolder();
// The folder of the Send To launchers: "SendTo" in the data folder; in the
// CD viewer the installed program's, the user's own (never the disc's).
std::string getSendToFolder();
// The setting InstDir; U3 and portable: the host or program folder whenever
// it differs; installed and CD viewer, when empty: the installer's registry
// entry, else the executable's folder. What is taken is stored in InstDir.
std::string getInstallFolder();
std::string getInstallerPath();
std::string getUpdateMarkerPath();
// The setting DebugTraceDir, else the temp folder.
std::string getTraceFolder();
bool isTraceEnabled();
// The trace file of that name; nothing when tracing is off.
std::optional<std::string> getTraceFilePath(const std::string& name);

// The local index without extension: data folder + the setting
// LocIndexFileNameBase, which is set on first use to "local" or, in
// portable mode, "port{GUID}", and then kept.
std::string getLocalIndexBase();
// An external index without extension: data folder + key, or + "ext{GUID}"
// for a new one.
std::string getExtIndexBase(const std::optional<std::string>& key = std::nullopt);
std::string getSourceListPath();
std::string getSyncFilesListPath();
std::string getSyncLogPath();
std::string getSyncPreviewPath();

std::string getIndexFilePath(const std::string& base);
std::string getIndexStatsPath(const std::string& base);
// Work files of a build: beside the index in installed and CD-viewer mode;
// in U3 and portable mode in the computer's work folder (getWorkPath: on
// disk, never the runtime folder in memory), named after the base's file
// name ("tmpIndex" when it has no folder); empty when that folder cannot be
// had. A work file then lies
// on another file system than the index: it is moved over the index with
// platform::replaceFile, which copies, flushes and renames across them.
std::string getRebuildIndexPath(const std::string& base);
std::string getNewIndexPath(const std::string& base);
// Without a base, the result of the last call.
std::string getListFilePath(const std::optional<std::string>& base);
std::string getWordFilePath(const std::optional<std::string>& base);

// True when no new file can be made in the folder (tested by making one).
bool isFolderReadOnly(const std::string& folder);
// isFolderReadOnly of the data folder, decided once unless `recheck`.
bool isDataFolderReadOnly(bool recheck);
// Whether the local index file exists; a found file is remembered until a
// recheck, a missing one is looked for again at every call.
bool indexFileExists(bool recheck);

// Forgets every cached path (a new start of the application object).
void forgetAppPaths();
