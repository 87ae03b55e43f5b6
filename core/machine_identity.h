// The identity of this computer, which sync pairs record beside the
// device's. It is derived from /etc/machine-id by a keyed hash of the
// program's own, so the raw machine id never leaves the computer on a
// removable drive; "0000" when the computer has no machine id.
#pragma once

#include <string>
#include <string_view>

// Computed once, then kept for the run.
std::string getWindowsProductId();

// The identity made from the text of a machine-id file.
std::string productIdFromMachineId(std::string_view machineIdText);
