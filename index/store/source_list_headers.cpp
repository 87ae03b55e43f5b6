/*
 * Opens an index file for reading through IndexDatabase and copies four header fields into an
 * ExternalIndexHeader; installSourceListHeaderReader hands that reader to DataSourceList.
 */
#include "index/store/source_list_headers.h"

#include "index/store/index_database.h"

std::optional<ExternalIndexHeader> readExternalIndexHeader(const std::string& indexPath) {
  IndexDatabase database;
  if (!database.openFile(indexPath, true)) return std::nullopt;
  const IndexHeader& header = database.header();
  return ExternalIndexHeader{header.description, header.volumeLabel, header.volumeSerial, header.rootFolderTime};
}

void installSourceListHeaderReader() { DataSourceList::setIndexHeaderReader(readExternalIndexHeader); }
