// The last step of the program's end. A thread held in the driver of a
// medium that stopped answering (a stick, a share) keeps the process from
// ending until the driver answers, and with it every file the process has
// open: its windows' connection to the display (the windows stay on the
// screen), the running instance's socket and lock. The program lets them go
// itself before it ends.
#pragma once

namespace platform {

// Lets go of the process's sockets and its files on the machine's own disks
// (never standard input, output and error). Files on removable, network and
// FUSE volumes stay open, as their close may wait for the driver; so do the
// toolkit's inotify, event and timer descriptors, pipes and devices, which
// its threads still read. The numbers of the files let go stay
// taken (by the null device) until the process ends, so that a late write of
// a thread that held one reaches no other file. The process must be ending.
void closeFilesOffMedia();

}  // namespace platform
