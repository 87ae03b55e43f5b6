// The copies to a drive ("Copy to", "Send to") that have not finished, kept
// in "unfinishedCopies.txt" in the data folder: one line per copy under way,
// its temporary file's path and the copied file's path, separated by a TAB,
// and a third field while the copy holds its final name with an empty file
// of its own (its placeholder, on drives such as exFAT through exfat-fuse).
// A copy's line goes when its temporary has its final name or was removed.
//
// A copy held by a medium that stops answering can't finish nor remove its
// temporary (a hidden ".brisvane-copy-…" file as large as the copy) when the
// program ends meanwhile; its line stays. The next start removes such
// temporaries on media that answer, with the empty placeholder the copy
// left under the file's name, tells the user which copies did not finish,
// and keeps the lines of media that do not answer (or are not there) for a
// later start.
#pragma once

#include <string>
#include <vector>

#include "platform/numbered_copy.h"

struct UnfinishedCopy {
  std::string temporary;
  std::string source;
  std::string placeholder;  // empty: none
};

// The notes that keep the line of one copy of `source` (any thread).
platform::CopyTemporaryNotes unfinishedCopyNotes(const std::string& source);

// Removes the temporaries that earlier runs left on media that answer, and
// their lines; returns those copies. A copy's placeholder goes with its
// temporary only while the temporary is still there (the rename never came)
// and the placeholder is still an empty file beside it: a file that holds
// data, or an empty copy that took its name, stays. Lines of media that do
// not answer (or are not there) stay; a line that names no copy's temporary
// goes, and its files stay.
std::vector<UnfinishedCopy> settleUnfinishedCopies();

// At the start: settles them on a worker of its own (never waited for) and
// tells each copy settled in a box (text 9597).
void settleUnfinishedCopiesInBackground();
