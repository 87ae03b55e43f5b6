// The drives a file can be sent to from the results menu: removable drives,
// and RAM disks that the user mounted as media (under /media, /run/media or
// /mnt). The system's own memory file systems (/dev/shm, /run, /tmp) are no
// drives to send files to, and CD-ROM drives are left out: a disc is not
// written by copying files onto it.
#pragma once

#include <vector>

#include "platform/volumes.h"

// Whether files can be sent to the volume.
bool isSendToDrive(const platform::VolumeInfo& volume);

// The mounted volumes (or the simulated ones) files can be sent to, in the
// order the system lists them, each mount point once.
std::vector<platform::VolumeInfo> sendToDrives();
