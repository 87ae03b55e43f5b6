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

// Null (with the reason in `error`) when the file cannot be opened, and for
// the local index file while it is refused (a damaged one that could not be
// set aside, see isLocalIndexRefused). The reason is not reported as an
// index error: it is kept for the damaged-index path (localIndexOpenError),
// which tells the user in the interface language.
std::shared_ptr<IndexDatabase> openLocalIndex(const std::string& path, std::string* error = nullptr);

// Why openLocalIndex last failed; empty once it opened.
std::string localIndexOpenError();
