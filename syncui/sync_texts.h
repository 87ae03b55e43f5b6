// Language texts of the sync dialogs that the program adds to the window
// texts, and the lookup with "%s" filled in.
#pragma once

#include <initializer_list>
#include <string>

#include "sync/sync_pair_list.h"

inline constexpr int kTextReportFileTypes = 9350;    // the Save As dialog's file types (wildcard)
inline constexpr int kTextReplaceReportCopy = 9351;  // path
inline constexpr int kTextNoSyncLogYet = 9352;       // "Sync log" before the first run
inline constexpr int kTextNoPairToSync = 9353;       // "Sync now" or "Preview" without a pair

std::string syncText(int id, std::initializer_list<std::string> values = {});
