// Where the program's idle throttle learns how long the user has been idle:
// the X screensaver extension, else the time since the last input the
// program's own windows saw. Tests install a settable clock instead
// (installPumpThrottle).
#pragma once

#include <cstdint>

#include "core/message_pump.h"

// The windows call this on every keyboard and mouse input they receive.
void noteUserInput();
// Milliseconds since the user's last input, by the sources above.
std::uint64_t systemUserIdleTime();
// The throttle of the running program: the settings IsIndexBuiltWhenIdle and
// IndexBuildIdleTime of theApp and systemUserIdleTime. The main window
// installs it at start-up.
PumpThrottle programPumpThrottle();
