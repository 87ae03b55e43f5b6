// A path that an index stored relative to a folder (a disc's root, the
// mount point of a medium) and that must not lead out of that folder: the
// index comes from the medium, and whoever made the medium chose its paths
// and its links.
#pragma once

#include <optional>
#include <string>

namespace platform {

// `root` joined with `tail` when the result stays under `root` once every
// link is resolved (the root itself counts as under it). A tail with a ".."
// component is refused whatever it leads to. The path need not exist: its
// deepest existing folder must then lie under the root, and the part below
// it must not exist at all (a dangling link in it is refused). None when
// the path leads elsewhere, or the root is no absolute path (an empty one
// never stands for "/") or cannot be resolved. The path
// returned is `root` + the tail as stored, with "." components and repeated
// '/' taken out.
std::optional<std::string> confinedPath(const std::string& root, const std::string& tail);

}  // namespace platform
