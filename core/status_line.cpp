/*
 * Keeps the last text of each status line in an array guarded by a mutex, and posts every write to
 * the window and message set by `setStatusTarget`. `writeAndPost` does both the store and the post
 * for `setStatusLine` and `setStatusBalloon`.
 */
#include "core/status_line.h"

#include <array>
#include <mutex>

namespace {

std::mutex statusMutex;
std::array<std::string, 4> lines;
platform::WindowHandle targetWindow = 0;
std::uint32_t targetMessage = 0;

void writeAndPost(const char* text, std::uint64_t line, const char* title) {
  platform::WindowMessage message;
  {
    std::lock_guard lock(statusMutex);
    // Any line above 3, the balloon value 4 included, is stored in slot 3.
    std::string& kept = lines[line > 3 ? 3 : line];
    kept = cutAtCharacter(text ? text : "", kStatusLineLength);
    // Without a target the text is kept but not posted.
    if (targetWindow == 0 || targetMessage == 0) return;
    message.window = targetWindow;
    message.message = targetMessage;
    message.text = kept;
  }
  message.wParam = line;
  if (title) message.title = title;
  platform::postMessage(std::move(message));
}

}  // namespace

std::string cutAtCharacter(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void setStatusTarget(platform::WindowHandle window, std::uint32_t message) {
  std::lock_guard lock(statusMutex);
  targetWindow = window;
  targetMessage = message;
}

void setStatusLine(const char* text, std::uint64_t line) { writeAndPost(text, line, nullptr); }

void setStatusBalloon(const char* title, const char* text) { writeAndPost(text, kStatusBalloon, title ? title : ""); }

std::string getStatusLine(unsigned line) {
  std::lock_guard lock(statusMutex);
  return line < lines.size() ? lines[line] : std::string();
}
