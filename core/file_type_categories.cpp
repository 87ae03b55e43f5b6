/*
 * Returns the category tokens, the all-types token and each category's extension run as new
 * strings; the runs carry no final dot.
 */
#include "core/file_type_categories.h"

std::string getDocsCategory() { return ":DOCS"; }
std::string getMMediaCategory() { return ":MMEDIA"; }
std::string getInetCategory() { return ":INET"; }
std::string getAllFileTypesToken() { return ".*"; }

std::string getDocsExtensions() { return ".TXT.DOC.PDF"; }
std::string getMMediaExtensions() { return ".MP3"; }
std::string getInetExtensions() { return ".HTM.HTML"; }
