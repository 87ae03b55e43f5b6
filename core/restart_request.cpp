#include "core/restart_request.h"

std::atomic<bool> restartRequested{false};
