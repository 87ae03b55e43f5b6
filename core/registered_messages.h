// The program's registered window messages. The first two have fixed names,
// so that separate processes of the program share them; the others are
// registered under a new GUID each at start-up, so no other process knows
// their numbers. Every handler of one of them returns the message's number.
#pragma once

#include <cstdint>

extern std::uint32_t UWM_ARE_YOU_ME;
extern std::uint32_t UWM_SHUTDOWN;
extern std::uint32_t UWM_UPDATE_SEARCH_BTN;
extern std::uint32_t UWM_UPDATE_RESULT_COUNT;
extern std::uint32_t UWM_UPDATE_STATUS_LINE;
extern std::uint32_t UWM_WIZARD_STATUS_TEXT;
extern std::uint32_t UWM_UPDATE_RESULTS;
extern std::uint32_t UWM_UPDATE_INDEX;
extern std::uint32_t UWM_HOLD_UPDATE_INDEX;
extern std::uint32_t UWM_UPDATE_CONTEXT;
extern std::uint32_t UWM_UPDATE_GRID;
extern std::uint32_t UWM_UPDATE_TRAY_ICON;
extern std::uint32_t UWM_UPDATE_FORCE_IDX_ICON;
extern std::uint32_t UWM_PROGUPDATE_PROGRESS;
extern std::uint32_t UWM_UPDATE_CHECK_PROGRESS;
extern std::uint32_t UWM_RUN_SEARCH;
extern std::uint32_t UWM_CLOSE_CHILD_DIALOG;
extern std::uint32_t UWM_RELOAD_TEXTS;
extern std::uint32_t UWM_MEDIA_CHANGED;
// A full build waits for the index work to pause (continuePendingIndexBuild).
extern std::uint32_t UWM_START_INDEX_BUILD;

// The fixed names.
inline constexpr const char* kAreYouMeMessageName = "BRISVANE--B02650AD-EACE-4E1B-97F2-70CFD1F5AF34";
inline constexpr const char* kShutdownMessageName = "BRISVANE--B02650AD-EACE-4E1B-97F2-70CFD1F5AF34-SHUTDOWN";

// Registers a window message under the text form of a new GUID (36
// characters, no braces) and returns its number.
std::uint32_t registerPrivateMessage();

// Registers all of the program's messages, the two fixed ones first, in the
// order of the list above. Runs once, before any worker thread starts; later
// calls change nothing.
void registerProgramMessages();
