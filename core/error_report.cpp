/*
 * Turns an error code into a message with the system's text, shows it in a warning box when asked,
 * and hands back a copy of the text. The tag "Err-name(line)" from the caller's file and line
 * becomes the box title, or stands in the message when the system has no text for the code.
 */
#include "core/error_report.h"

#include <cerrno>
#include <cstring>

#include "core/status_line.h"
#include "core/warning_box.h"

namespace {

constexpr std::size_t kLongestName = 480;
constexpr std::size_t kLongestText = 499;

// "Err-%s(%d)" with the file's name, cut to its last 480 bytes.
std::string errorTag(const char* sourceFile, int line) {
  std::string name = sourceFile ? sourceFile : "";
  // Only the file name after the last '/' goes into the tag.
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > kLongestName) {
    std::size_t start = name.size() - kLongestName;
    while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
    name.erase(0, start);
  }
  return "Err-" + name + "(" + std::to_string(line) + ")";
}

}  // namespace

std::string systemErrorText(int code) {
  // strerrordesc_np gives null for an unknown code, which leaves the text empty.
  const char* text = strerrordesc_np(code);
  return text ? text : "";
}

namespace {

int reportErrorIn(const char* sourceFile, int line, const char* context, std::string* text, int* answer,
                  int boxKind, int code, bool waitForAnswer) {
  // A code of 0 takes errno as it is now, so this must come before any call that may change errno.
  if (code == 0) code = errno;
  const std::string tag = errorTag(sourceFile, line);
  const std::string systemText = systemErrorText(code);
  const std::string message = systemText.empty() ? tag + " <" + std::to_string(code) + ">" : systemText;
  // A box kind of 0 shows no box and leaves the answer untouched.
  if (boxKind != 0) {
    // With a system text: that text, the context and the tag as title;
    // without one: "tag <code>", "Error" and the context as title.
    WarningRequest request;
    request.kind = boxKind;
    request.firstLine = message;
    if (systemText.empty()) {
      request.secondLine = "Error";
      if (context) request.title = context;
    } else {
      if (context) request.secondLine = context;
      request.title = tag;
    }
    request.waitForAnswer = waitForAnswer;
    const int result = showWarningBox(request, nullptr);
    if (answer) *answer = result;
  }
  if (text) *text = cutAtCharacter(message, kLongestText);
  // The code actually used is returned, errno's when 0 was passed.
  return code;
}

}  // namespace

int reportError(const char* sourceFile, int line, const char* context, std::string* text, int* answer,
                int boxKind, int code) {
  return reportErrorIn(sourceFile, line, context, text, answer, boxKind, code, true);
}

int reportErrorWithoutWaiting(const char* sourceFile, int line, const char* context, std::string* text, int code) {
  // Always shows a box, of kind 3, without waiting for or returning the answer.
  return reportErrorIn(sourceFile, line, context, text, nullptr, 3, code, false);
}
