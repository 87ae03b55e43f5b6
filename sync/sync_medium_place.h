// Where media are mounted by the desktop and by hand: /media/NAME (usbmount,
// pmount, an fstab line), /media/USER/NAME and /run/media/USER/NAME (udisks),
// /mnt/NAME. An empty folder there with nothing mounted on it says nothing of
// the files of the medium that belongs there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The device number of a path (following links); nothing when it can't be
// told.
using SyncDeviceOf = std::function<std::optional<uint64_t>(const std::string& path)>;

// What `folder` (an absolute path with links resolved, no trailing '/') is
// when it is a place where a medium is mounted and nothing is mounted on it
// now: on the same device as its parent (no volume's root) and as the top
// of the places (/media, /run/media, /mnt: it lies on no medium mounted
// above it). Empty when it is none, or when that can't be told. Whether the
// folder is empty is the caller's to know.
std::string unmountedMediumPlace(const std::string& folder, const SyncDeviceOf& deviceOf);
