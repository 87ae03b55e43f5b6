// The look that the options dialogs and the data-sources popup share: the
// skinned check boxes (a box image beside the text), the flat labels, the
// close box and the title picture.
#pragma once

#include <cstdint>

class WButton;

inline constexpr std::uint32_t kCheckImageKey = 0x00CEFFCE;
inline constexpr std::uint32_t kPictureKey = 0x00FF00FF;
inline constexpr int kCheckOffBitmap = 217;
inline constexpr int kCheckOnBitmap = 218;

// A check box: image 217 (off) or 218 (on), no hot look, flat, hand cursor,
// the text at the left after the image.
void setUpCheckBox(WButton* box, bool on);
// Swaps the image for the new state and redraws at once.
void showCheckState(WButton* box, bool on);
// A flat label: no hot look, no focus, the text at the left.
void setUpLabel(WButton* label);
// The close box 1101: bitmap 130, hand cursor.
void setUpCloseBox(WButton* close);
// The title: pictures 385 / 386 with the alternates 371 / 372, no hot look.
void setUpTitle(WButton* title);
