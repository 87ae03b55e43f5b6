// What a dialog shows, listed for tests: every control with its id, kind,
// visibility, state, rectangle and texts; a skinned button also tells its
// down state and the bitmap it draws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

struct ControlInfo {
  int id = 0;
  std::string kind;  // "WButton", "WEdit", "WCombo", "wxStaticText", ...
  bool shown = false;
  bool enabled = false;
  wxRect rect;  // in the parent's client coordinates
  std::string text;
  std::string toolTip;
  bool down = false;   // skinned buttons
  int bitmapId = -1;   // skinned buttons: the bitmap drawn now, -1 none
  // The room the control's text needs and the room it has, measured in its
  // own font: its caption or label, or a list's widest item (0 x 0 for a
  // control without such text). The text shows whole when `textNeeded`
  // fits within `textRoom`.
  wxSize textNeeded, textRoom;
  bool textFits() const { return textNeeded.x <= textRoom.x && textNeeded.y <= textRoom.y; }
};

// A control of the kit fills in what it knows beyond the window's own state.
class ListedControl {
 public:
  virtual ~ListedControl() = default;
  virtual void describe(ControlInfo& info) const = 0;
};

// Every child window of `dialog`, depth first (controls inside panels too),
// in creation order.
std::vector<ControlInfo> listControls(const wxWindow& dialog);
// The entry of `id` in a listing.
std::optional<ControlInfo> findControl(const std::vector<ControlInfo>& controls, int id);
