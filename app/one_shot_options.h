// The options with which an installer, the U3 host or a running instance
// has the program do one thing and end; none of them needs a display.
// "-ifilter" is run by `main` before anything else starts.
#pragma once

#include <chrono>
#include <string>

#include "app/command_line.h"

// How long "-stop" gives the running instance to end by itself before it
// is killed: its shutdown waits for the index thread, which may be writing
// the index.
inline constexpr std::chrono::seconds kStopGracePeriod{60};

// Runs the option (not "-ifilter"); `instanceName` is this run mode's. The
// program's exit code: 1 when the option failed in a way its caller must
// learn of.
int runOneShotOption(OneShotOption option, const std::string& textAfterOption, const std::string& instanceName);

// "-version FILE": "1034218\n" into the file; nothing when it can't be written.
void writeVersionFile(const std::string& path);
// "-stats FILE": the local index's statistics between two lines of dashes.
// An index that cannot be opened (missing, damaged, or held by the running
// program) gives a line with the reason instead, also on standard error,
// and false.
bool writeIndexStatisticsFile(const std::string& path);
// "-install": the U3 host's language becomes the interface language.
void storeU3HostLanguage();
// The language code of a Windows language id: 1036 "FR", 1040 and 3082
// "ES", anything else "EN".
std::string languageCodeOfLanguageId(int languageId);
// What "-stop" did: no instance ran, the instance ended, or it is still
// there (killed, yet held by a thread that waits in a medium's driver, or
// not found to be killed).
enum class StopOutcome { NotRunning, Ended, NotEnded };
// "-stop": when this mode's instance runs, asks it to close and waits for it
// to end, at most `gracePeriod`, then kills it. An instance still starting
// (its lock held, its window not yet there) is waited for as long to
// answer; one that never answers is killed.
StopOutcome stopRunningInstance(const std::string& instanceName,
                                std::chrono::milliseconds gracePeriod = kStopGracePeriod);
// "-cleanup": kills the running instance of this mode at once.
void killRunningInstance(const std::string& instanceName);
