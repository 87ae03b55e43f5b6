// The four pages of the main window (view modes) and which controls each
// shows: 1 the search page with the results grid, 2 the welcome picture, 3
// the picture for building a first index, 4 the picture of a portable
// start without an index. Entering or leaving page 3 or 4 switches the
// criteria panel as a whole; the controls that the run mode or a read-only
// data folder keep hidden stay hidden.
#pragma once

#include <vector>

inline constexpr int kSearchPage = 1;
inline constexpr int kWelcomePage = 2;
inline constexpr int kBuildIndexPage = 3;
inline constexpr int kPortablePage = 4;

struct ControlVisibility {
  int id = 0;
  bool shown = false;
  bool operator==(const ControlVisibility&) const = default;
};

struct ViewModeRules {
  bool hideSearchExternal = false;  // portable (and U3) mode: toggle 1040 and label 1043
  bool hideSaveSearch = false;      // read-only data folder: button 1039
};

// The criteria panel, as the page switch shows and hides it.
const std::vector<int>& criteriaPanelControls();

// The controls to show and hide when the window goes from `previousMode`
// to `mode`, in the order to apply them.
std::vector<ControlVisibility> viewModeVisibility(int previousMode, int mode, const ViewModeRules& rules);
