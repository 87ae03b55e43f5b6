// The animation of the main window's tray icon: two twinkle frames (the
// icon with one, then two, pixels of a random colour) and up to eight
// progress frames in which a red bar grows one row per frame, and which
// frame a request of the index and icon threads shows.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <wx/image.h>

inline constexpr int kTrayFrameCount = 10;
inline constexpr int kFirstProgressFrame = 2;
inline constexpr int64_t kTrayRequestIcon = -1;     // the window's own icon
inline constexpr int64_t kTrayRequestTwinkle = -2;  // the next twinkle frame

// One past the last progress frame: 10, or height + 2 for icons of fewer
// than eight rows.
int trayFrameLimit(int iconHeight);
// The rows (0 at the top) that progress frame `frame` shows red: frame k
// shows k - 1 rows, from the top for icons of up to eight rows, from
// eight rows above the bottom for taller ones, so every frame differs from
// the one before.
std::vector<int> progressFrameRedRows(int frame, int iconHeight);

// The ten frames of `icon`; frames past the limit of its height stay
// invalid.
std::array<wxImage, kTrayFrameCount> buildTrayFrames(const wxImage& icon, std::mt19937& random);

// What a request shows: a frame, the window's icon, or nothing new.
struct TrayFrameChoice {
  enum class Kind { Unchanged, Frame, WindowIcon } kind = Kind::Unchanged;
  int frame = 0;
  bool operator==(const TrayFrameChoice&) const = default;
};

// The choice of frame for a run of requests: -2 alternates the twinkle
// frames 1 and 0, another negative value is the window icon, a percentage
// picks a progress frame (shown only when it differs from the last one).
class TrayFrameChooser {
 public:
  TrayFrameChoice choose(int64_t request, int iconHeight);

 private:
  int twinkle_ = 0;
  int lastProgressFrame_ = 0;
};
