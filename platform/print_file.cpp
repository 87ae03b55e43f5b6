/*
 * Decides whether a file can be printed from the type guessed by its name, and prints through "lp"
 * found on the search path. canPrintFile and printFile each look "lp" up again.
 */
#include "platform/print_file.h"

#include "platform/child_process.h"
#include "platform/content_types.h"

namespace platform {

namespace {

// Subtypes count as well through contentTypeIsA; any type beginning with "image/" passes on its
// prefix alone.
bool isPrintableType(const std::string& type) {
  for (const char* super : {"application/pdf", "application/postscript", "text/plain"}) {
    if (contentTypeIsA(type, super)) return true;
  }
  return type.rfind("image/", 0) == 0;
}

}  // namespace

bool canPrintFile(const std::string& path) {
  return isPrintableType(contentTypeForFileName(path)) && !findProgramOnPath("lp").empty();
}

bool printFile(const std::string& path, std::string* error, std::chrono::milliseconds timeLimit) {
  const std::string lp = findProgramOnPath("lp");
  if (lp.empty()) {
    if (error) *error = "lp is not installed";
    return false;
  }
  // "--" keeps a path that begins with a dash from being read as an option of lp.
  return startChildProcess({lp, "--", path}, timeLimit, error);
}

}  // namespace platform
