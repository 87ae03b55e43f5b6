// Copying a file into a folder without ever overwriting: when the name is
// taken, the copy is named "report [1].txt", "report [2].txt" and so on
// ("report [1]" for a name without extension). The data goes to a hidden
// temporary file in the target folder first and takes its name only when
// whole, so a copy that fails (a full or read-only drive) leaves nothing
// under the name.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name of copy number `n` of `fileName`: the base name, a blank, "[n]"
// and the extension with its dot when there is one.
std::string numberedCopyName(const std::string& fileName, int n);

// Which folder a path names, by its device and inode: a drive unmounted
// after it was offered leaves behind a folder of the same name that is
// another one (the empty mount point on the system's own disk).
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};
std::optional<FolderIdentity> folderIdentity(const std::string& folder);

struct CopyOutcome {
  bool copied = false;
  std::string target;  // the path the copy got
  std::string error;   // why it failed
};

// What is told of a copy's temporary file: `made` once it exists, `gone`
// once it has its final name or was removed. A copy held by a medium that
// stops answering never says `gone`, and a program that ends meanwhile
// leaves the temporary on the medium: its owner keeps a note of it.
//
// On a drive whose rename cannot refuse a taken name, the copy first holds
// its name with an empty file of its own (its placeholder) and renames the
// temporary over it: `placeholder` tells that file's path once it is made,
// and an empty path once it is no longer the copy's (removed, or found
// replaced). A medium that stops answering in between leaves the empty
// file under the name the user sees.
struct CopyTemporaryNotes {
  std::function<void(const std::string& temporary)> made;
  std::function<void(const std::string& temporary)> gone;
  std::function<void(const std::string& temporary, const std::string& placeholder)> placeholder;
};

// The name every copy's temporary file begins with (six letters follow).
inline constexpr std::string_view kCopyTemporaryPrefix = ".brisvane-copy-";

// Copies the file `source` into `folder` under its own name, or the first
// free numbered name. Only a regular file is copied: a pipe or a device
// would keep the copy waiting for ever. Once `stop` (when given) is set the
// copy gives up between two blocks of data and leaves nothing behind.
CopyOutcome copyWithoutOverwrite(const std::string& source, const std::string& folder,
                                 const std::atomic<bool>* stop = nullptr, const CopyTemporaryNotes* notes = nullptr);

}  // namespace platform
