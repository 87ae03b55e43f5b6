// Copying the data of one open file into another, block by block, so that a
// copy can be called off between two blocks.
#pragma once

#include <atomic>

namespace platform {

// Copies the data of `in`, from where it stands to its end, into `out`: 0,
// the errno of the read or write that failed, or ECANCELED once `stop`
// (when given) is set. A read held by a medium that does not answer ends
// the copy as soon as it returns.
int copyFileData(int in, int out, const std::atomic<bool>* stop = nullptr);

}  // namespace platform
