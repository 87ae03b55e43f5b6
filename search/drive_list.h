// The drive counting of the external-source wizard and the advance of the
// external-source sequence number, over the drive list of core/drive_list.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/drive_list.h"

// The roots of the mounted volumes whose mask is in `typeMask`, in the order
// the system lists them, each once.
std::vector<std::string> listDriveRoots(int typeMask);
int countDrives(int typeMask);
// The n-th of those roots, counted from 1; "" when there is none.
std::string getDriveRoot(int typeMask, int n);
// The same into a buffer of `size` bytes: cleared first, then the root
// copied when it fits whole with its terminating zero (a cut root would name
// another folder); empty when there is no such root or it does not fit.
void getDriveRoot(int typeMask, char* buffer, int size, int n);
// The drive combo's items (root, volume description) and the index of the
// first with a medium (-1 when none): the engine half of filling the combo.
std::vector<std::pair<std::string, std::string>> listDriveChoices(int typeMask, int* firstWithMedium);

// The sequence number after `text`: its decimal digits, taken as one
// number, plus one, written back into the digit positions with the same
// number of digits or one more when the number grows ("09" gives "10",
// "99" gives "100", "CD-07a" gives "CD-08a"); a text without digits gets a
// "0" appended; an empty text counts as "0".
std::string nextSequenceNumber(const std::string& text);
// Advances the NextSeqNum setting by one.
void advanceNextSeqNum();
