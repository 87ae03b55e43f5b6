// Real volumes for the sync tests: the shared helpers of tests/real_volumes.h.
#pragma once

#include "tests/real_volumes.h"

namespace synctest {
using namespace realvolumes;
}  // namespace synctest
