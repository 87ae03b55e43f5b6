/*
 * Builds the tray icon's frames and picks which one a request shows. trayFrameLimit bounds the
 * progress frames by the icon's height. buildTrayFrames and progressFrameRedRows both place red
 * row k at k + height - limit, so the painted images and the computed rows agree. TrayFrameChooser
 * keeps the twinkle state and the last progress frame between calls.
 */
#include "ui/tray_frames.h"

#include <algorithm>

int trayFrameLimit(int iconHeight) {
  // Height 5 gives 7 (frames 2 to 6) and height 16 gives 10. A height of 0 or below gives 2, which
  // leaves no progress frame.
  return iconHeight + 2 < kTrayFrameCount ? std::max(iconHeight + 2, kFirstProgressFrame) : kTrayFrameCount;
}

std::vector<int> progressFrameRedRows(int frame, int iconHeight) {
  const int limit = trayFrameLimit(iconHeight);
  std::vector<int> rows;
  if (frame < kFirstProgressFrame || frame >= limit) return rows;
  // Rows accumulate: with height 16 (limit 10), frame 2 shows row 8 and frame 9 shows rows 8 to
  // 15.
  for (int k = kFirstProgressFrame; k <= frame; ++k) rows.push_back(k + iconHeight - limit);
  return rows;
}

namespace {

void setRandomPixel(wxImage& image, std::mt19937& random) {
  std::uniform_int_distribution<int> x(0, image.GetWidth() - 1);
  std::uniform_int_distribution<int> y(0, image.GetHeight() - 1);
  std::uniform_int_distribution<int> channel(0, 254);
  const int px = x(random), py = y(random);
  image.SetRGB(px, py, channel(random), channel(random), channel(random));
  if (image.HasAlpha()) image.SetAlpha(px, py, 255);
}

void paintRowRed(wxImage& image, int row) {
  for (int x = 0; x < image.GetWidth(); ++x) {
    image.SetRGB(x, row, 255, 0, 0);
    if (image.HasAlpha()) image.SetAlpha(x, row, 255);
  }
}

}  // namespace

std::array<wxImage, kTrayFrameCount> buildTrayFrames(const wxImage& icon, std::mt19937& random) {
  std::array<wxImage, kTrayFrameCount> frames;
  if (!icon.IsOk() || icon.GetWidth() < 1 || icon.GetHeight() < 1) return frames;
  wxImage picture = icon.Copy();
  setRandomPixel(picture, random);
  frames[0] = picture.Copy();
  setRandomPixel(picture, random);
  frames[1] = picture.Copy();

  const int height = icon.GetHeight();
  wxImage progress = icon.Copy();
  for (int frame = kFirstProgressFrame; frame < trayFrameLimit(height); ++frame) {
    // One image is painted on cumulatively, so each copy keeps the red rows of the frames before
    // it.
    paintRowRed(progress, frame + height - trayFrameLimit(height));
    frames[frame] = progress.Copy();
  }
  return frames;
}

TrayFrameChoice TrayFrameChooser::choose(int64_t request, int iconHeight) {
  if (request == kTrayRequestTwinkle) {
    twinkle_ = (twinkle_ + 1) % 2;
    return {TrayFrameChoice::Kind::Frame, twinkle_};
  }
  if (request < 0) return {TrayFrameChoice::Kind::WindowIcon, 0};
  const int limit = trayFrameLimit(iconHeight);
  const int64_t percent = std::min<int64_t>(request, 1000);
  // Capping at 1000 bounds the product. With limit 10, 50 gives 2 + 8*50/100 = 6, and 100 gives
  // 10, which is clamped to 9.
  const int frame = static_cast<int>(std::min<int64_t>(kFirstProgressFrame + (limit - 2) * percent / 100, limit - 1));
  // lastProgressFrame_ starts at 0, which is never a progress frame, so the first percentage
  // always shows a frame.
  if (frame == lastProgressFrame_) return {};
  lastProgressFrame_ = frame;
  return {TrayFrameChoice::Kind::Frame, frame};
}
