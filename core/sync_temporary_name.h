// The names of the temporary files that a sync's copies are written into
// before they are renamed over their destinations. They are no user's
// files: the sync's listings leave them out, a later run removes those a
// killed run left behind, and the live index does not take them for
// changes of the user's files.
//
// Two forms: ".~bvsync-XXXXXXXX.tmp" (eight of a-z0-9), and the short form
// "~BVXXXXX.TMP" (five of A-Z0-9, an 8.3 name) for volumes whose drivers
// take only short names, or mishandle long ones (FAT sticks). A volume may
// show a short name in lower case, so the short form is recognised in
// either case.
#pragma once

#include <string>
#include <string_view>

// Whether `name` (a file name, not a path) is one of the two forms.
bool isSyncTemporaryName(std::string_view name);
// Whether the last name of `path` is one.
bool isSyncTemporaryPath(std::string_view path);
// A new name of the long or the short form, its random part from `random`
// (called once per letter; any value).
std::string makeSyncTemporaryName(bool shortForm, unsigned (*random)());
