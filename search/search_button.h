// The looks of the search button that the search workers ask the main
// window for, sent as the lParam of UWM_UPDATE_SEARCH_BTN. Each is the skin
// id of the caption picture the button then shows.
#pragma once

#include <cstdint>

// A search runs: a press on the button stops it.
inline constexpr std::int64_t kSearchButtonStop = 350;
// Nothing runs: a press on the button searches.
inline constexpr std::int64_t kSearchButtonSearch = 352;
