// A wave file for the tests that play sounds, and GStreamer's fake audio
// sink for them, so that no sound device is needed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testwave {

// Before GStreamer starts: its sound goes to the fake sink.
inline const bool fakeAudioSink = [] {
  setenv("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX", 0);
  return true;
}();

inline std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string chunk(const std::string& id, const std::string& payload) {
  return id + le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// A mono 16-bit tone at 8 kHz, long enough to be still playing when looked
// at on a busy machine.
inline void writeWav(const std::string& path) {
  const std::uint32_t rate = 8000;
  std::string data;
  for (std::uint32_t i = 0; i < 30 * rate; ++i) data += le16(static_cast<std::uint16_t>(6000 * std::sin(i * 0.2)));
  const std::string format = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
  std::ofstream(path, std::ios::binary) << chunk("RIFF", "WAVE" + chunk("fmt ", format) + chunk("data", data));
}

}  // namespace testwave
