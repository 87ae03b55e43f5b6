// Helpers of IndexDatabase::search that the index builder and the tests use
// on their own.
#pragma once

#include <string>

class IndexDatabase;

// The number of results after which a search stops: the MaxNumResultFiles
// setting, or its default of 500 when the setting holds no positive number.
int maxResultFiles();

// Puts a stored path where its medium is now: "3:" (the program's device in
// U3 and portable mode) becomes the device's mount point `devicePrefix`, and
// a relative path is put under it. Absolute paths and every path without a
// prefix stay as they are.
void applyDevicePrefix(std::string& path, const char* devicePrefix);

// Returns once the index's busy flag is clear (polled every second).
void waitIndexIdle(IndexDatabase& index);
