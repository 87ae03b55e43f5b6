// Lets the data-source list read the headers of external index files: the
// core layer can't open an index itself, so the index layer installs this
// reader at start-up.
#pragma once

#include <optional>
#include <string>

#include "core/data_source_list.h"

// Description, volume label, serial and root folder time of an index file,
// opened for reading; nothing when the file can't be opened or is no index.
std::optional<ExternalIndexHeader> readExternalIndexHeader(const std::string& indexPath);

// Installs readExternalIndexHeader as the data-source list's header reader.
void installSourceListHeaderReader();
