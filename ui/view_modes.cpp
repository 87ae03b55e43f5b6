/*
 * Works out, for a page change, an ordered list of control ids and whether each is shown. The
 * page's own pictures and the results grid come first. The whole criteria panel follows, but only
 * when a picture page without the panel is entered or left. Last come the controls that the rules
 * hide. Applied in order, a later entry for the same id wins.
 */
#include "ui/view_modes.h"

namespace {

bool isPicturePageWithoutPanel(int mode) { return mode == kBuildIndexPage || mode == kPortablePage; }

}  // namespace

const std::vector<int>& criteriaPanelControls() {
  static const std::vector<int> panel = {1193, 1112, 1068, 1108, 1027, 1039, 1111, 1037, 1047, 1016, 1118,
                                         1122, 1056, 1054, 1055, 1048, 1049, 1052, 1053, 1010, 1009, 1018,
                                         1019, 1040, 1043};
  return panel;
}

std::vector<ControlVisibility> viewModeVisibility(int previousMode, int mode, const ViewModeRules& rules) {
  std::vector<ControlVisibility> changes = {
      {1106, mode == kSearchPage},
      {1062, mode == kWelcomePage},
      {1063, mode == kBuildIndexPage},
      {1065, mode == kBuildIndexPage},
      {1066, false},
      {1180, mode == kPortablePage},
      {1181, mode == kPortablePage},
  };
  // Between pages 1 and 2 the panel is left as it is. Going from 3 to 1 shows it, from 1 to 4
  // hides it, and from 3 to 4 hides it again.
  if (isPicturePageWithoutPanel(previousMode) || isPicturePageWithoutPanel(mode)) {
    const bool shown = !isPicturePageWithoutPanel(mode);
    for (int id : criteriaPanelControls()) changes.push_back({id, shown});
  }
  // The run mode and the data folder hide these whatever the page.
  if (rules.hideSearchExternal) {
    // 1040 and 1043 are also in the panel list, so these entries must come after it to undo a show
    // from the page switch.
    changes.push_back({1040, false});
    changes.push_back({1043, false});
  }
  if (rules.hideSaveSearch) changes.push_back({1039, false});
  return changes;
}
