// Helpers of IndexDatabase::search that the index builder and the tests use
// on their own.
#pragma once

#include <string>

class IndexDatabase;

// The number of results after which a search stops: the MaxNumResultFiles
// setting, or its default of 500 when the setting holds no positive number.
int maxResultFiles();

// Puts a stored path where its medium is now mounted, `devicePrefix`.
// Local index: "3:/rest" (the program's device in U3 and portable mode)
// becomes the prefix + "/rest", a relative path is put under the prefix,
// absolute paths stay. External index: every path is relative to its
// medium and gets the prefix in front. Returns false when the path is left
// without a place on this machine (drive-less): no prefix was given for it.
bool applyDevicePrefix(std::string& path, const char* devicePrefix, bool externalIndex = false);

// Returns once the index's busy flag is clear (polled every second).
void waitIndexIdle(IndexDatabase& index);
