// The four status lines of the main window. Any thread writes a line; the
// text is kept and posted to the status target (the main window once it
// exists), which shows it. Posted messages carry their own copy of the text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_bus.h"

// Longest text of a line in bytes; a longer one is cut, never inside a
// character.
inline constexpr std::size_t kStatusLineLength = 511;
// The line value with which a text is shown as a balloon of the tray icon,
// under the title that the message carries.
inline constexpr std::uint64_t kStatusBalloon = 4;

// Where setStatusLine posts: the main window sets HWND_BROADCAST and
// UWM_UPDATE_STATUS_LINE; no window or message 0 keeps texts without posting.
void setStatusTarget(platform::WindowHandle window, std::uint32_t message);

// Writes line `line` (3 for any larger value; null text empties it) and posts
// it with wParam = `line` unchanged and the text.
void setStatusLine(const char* text, std::uint64_t line);
// Writes line 3 and posts the text as a tray balloon under `title`.
void setStatusBalloon(const char* title, const char* text);

// The text last written to a line (0 to 3).
std::string getStatusLine(unsigned line);

// The longest start of `text` of at most `limit` bytes that ends between two
// UTF-8 characters.
std::string cutAtCharacter(const std::string& text, std::size_t limit);
