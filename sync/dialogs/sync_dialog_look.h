// The look the sync dialogs share: the close box, the skinned check boxes
// (a box picture beside the text), flat titles and the picture buttons.
#pragma once

#include <cstdint>

#include <wx/colour.h>

class WButton;

inline constexpr std::uint32_t kSyncButtonKey = 0x00CEFFCE;   // the buttons' and boxes' transparent colour
inline constexpr std::uint32_t kSyncPictureKey = 0x00FF00FF;  // the pictures'
inline constexpr int kSyncCheckOff = 217;
inline constexpr int kSyncCheckOn = 218;

// The close box 1101: bitmap 130, hand cursor.
void setUpSyncCloseBox(WButton* close);
// A check box showing 217 (off) or 218 (on), flat, hand cursor.
void setUpSyncCheckBox(WButton* box, bool on);
// Swaps the picture for the new state and redraws at once.
void showSyncCheckState(WButton* box, bool on);
// A flat caption that is never clicked: no hot look, no focus.
void setUpSyncTitle(WButton* title, int normal, int hot);
// A flat picture button with a hand cursor and word-wrapped text.
void setUpSyncPictureButton(WButton* button, int normal, int hot);
// A colour of the settings (COLORREF, 0x00BBGGRR).
wxColour syncColour(long colorRef);
