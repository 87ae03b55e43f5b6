// Opening the local index: the ".bvt" file of the local index base, for
// writing, all tables in memory, key length 30, its changes journaled (an
// update that does not finish is undone at the next open). The main window
// opens it at start-up and the index thread after each full build; both
// keep it in theApp.theMainIndex.
#pragma once

#include <memory>
#include <string>

class IndexDatabase;

inline constexpr int kLocalIndexKeyLength = 30;

// Not opened while its journal cannot be read (unreadableJournalOf).
// Opened for reading only when the file cannot be opened for writing (see
// localIndexWriteRefusal): a sound index is searched as it is meanwhile.
// Null (with the reason in `error`) when the file cannot be opened, and for
// the local index file while it is refused (a damaged one that could not be
// set aside, see isLocalIndexRefused). The reason is not reported as an
// index error: it is kept for the damaged-index path (localIndexOpenError),
// which tells the user in the interface language.
std::shared_ptr<IndexDatabase> openLocalIndex(const std::string& path, std::string* error = nullptr);

// The journal beside the index file at `path` when this user may not read
// it (EACCES, EPERM in `error`): left by an update run by another user (a
// "sudo brisvane" killed half-way), it holds what undoes that update, so
// the file is not to be read without it. Empty when there is no journal or
// it can be read.
std::string unreadableJournalOf(const std::string& path, int* error = nullptr);

// Whether the last open of the local index was left undone because its
// journal could not be read (see unreadableJournalOf): no damage, the
// index waits for the file's rights to be mended.
bool isLocalIndexWaitingForJournal();

// Why the file at `path` cannot be opened for writing when that is the
// user's file system or rights (EROFS, EACCES, EPERM); 0 when it can be,
// or fails for any other reason.
int localIndexWriteRefusal(const std::string& path);

// Why openLocalIndex last failed; empty once it opened.
std::string localIndexOpenError();

// Lets go of the program's reference to the local index (theMainIndex).
// When it is the last, the index is closed here and writes back what it
// holds: what fails then goes to the index trace and standard error, never
// to a box. It is called while the program's work stops, when nobody may be
// there to answer one ("-stop", an end signal), and a folder that cannot be
// written has been named to the user already.
void letGoOfLocalIndex();
