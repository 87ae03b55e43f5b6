/*
 * Both restart flags are atomics and start false.
 */
#include "core/restart_request.h"

std::atomic<bool> restartRequested{false};
std::atomic<bool> rebuildRequested{false};
