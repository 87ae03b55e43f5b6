// The instance name of a start: the name of the single-instance lock and of
// the socket on which the running instance answers, so that only a start of
// the same run mode (and, portable, of the same device; CD viewer, of the
// same index; U3, of the same U3 device) finds it.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"

// The index a CD-viewer start shows: the first argument (made absolute, so
// that the index's folder is known), or "BVindex.bvt" beside the program.
// When the current folder's path cannot be read, the path is taken from
// the opened file, if it leads back to it; else the argument stays
// relative, and the viewer refuses to start (makeInstanceName).
std::string cdViewerIndexPath(const CommandLine& commandLine);

struct InstanceName {
  std::string name;
  // CD viewer: the index that could not be opened; empty otherwise.
  std::string unopenedIndex;
  bool ok() const { return unopenedIndex.empty(); }
};

// Builds the name for the run mode of this start. In CD-viewer mode it opens
// the index read-only for its GUID and fills theApp's viewer texts (path,
// folder, description); when the index can't be opened, or its path is
// not absolute (its folder, which confines the disc's rows, unknown),
// `unopenedIndex` names it.
InstanceName makeInstanceName(const CommandLine& commandLine);
