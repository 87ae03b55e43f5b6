// ControlAnchor: moves and stretches the registered controls of a dialog
// when its client size changes. Per axis, both flags stretch the control,
// the far flag alone (right, bottom) moves it, the near flag alone leaves it,
// and no flag keeps it at its distance from the middle.
#pragma once

#include <cstdint>
#include <vector>

class wxWindow;

// Edges in a dialog's client coordinates.
struct AnchorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const AnchorRect&) const = default;
};

class ControlAnchor {
 public:
  enum : std::uint32_t { Top = 0x1, Left = 0x2, Right = 0x4, Bottom = 0x8 };

  // False, and nothing stored, for a null window.
  bool attach(wxWindow* dialog);
  // Registers a control of the dialog by id with its current rectangle;
  // false (nothing registered) when the dialog has no such control.
  bool addControl(int controlId, std::uint32_t flags);
  // Re-reads every registered control's rectangle (after a dialog placed
  // them itself).
  void refreshRects();
  // Moves the controls for the dialog's new client size; false when no
  // dialog is attached.
  bool resize(bool repaint);

  // Where a control of rectangle `r` goes when the client changes from
  // `before` to `after`.
  static AnchorRect anchored(AnchorRect r, std::uint32_t flags, const AnchorRect& before, const AnchorRect& after);

 private:
  struct Item {
    int id;
    std::uint32_t flags;
    AnchorRect rect;
  };
  wxWindow* dialog_ = nullptr;
  AnchorRect client_;
  std::vector<Item> items_;
};
