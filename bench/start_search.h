// The start of the program on a large local index, as far as the index
// engine goes: the index opened as the program opens it, the start's
// integrity check begun on a thread of its own, as the refresh thread runs
// it, and a search typed right after, run as the search thread runs one.
#pragma once

#include <string>

// Prints check_s=S rows_s=S rows=N: the seconds from the open to the end of
// the check and to the end of the search (its rows handed over), and the
// rows found. 1 when the index cannot be opened.
int runStartSearch(const std::string& indexPath, const std::string& words);
