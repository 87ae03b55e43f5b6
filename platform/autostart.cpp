/*
 * Creates, removes and checks the session autostart entry that starts the program minimised. The
 * entry's folder follows XDG_CONFIG_HOME, and the program path passes through desktopExecArgument
 * before it reaches the Exec line.
 */
#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace platform {

std::string autostartFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask. With HOME unset
  // too, the folder becomes /.config.
  if (config && *config == '/') folder = config;
  else folder = std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
  return folder + "/autostart/brisvane.desktop";
}

std::string desktopExecArgument(const std::string& argument) {
  static const std::string kReserved = " \t\"'\\><~|&;$*?#()`";
  for (unsigned char c : argument)
    if (c < 0x20 || c == 0x7F) return {};
  std::string quoted;
  // Example: /opt/my app holds a space, so it is wrapped in double quotes; an empty argument
  // becomes a pair of quotes.
  if (argument.find_first_of(kReserved) == std::string::npos && !argument.empty()) {
    quoted = argument;
  } else {
    quoted = "\"";
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // Field codes start with '%'; and the file's string rule doubles every
  // backslash once more, after the quoting.
  std::string written;
  // Example: a path a\b is quoted with its backslash doubled, then written with four backslashes.
  // 50% needs no quotes and is written as 50%%.
  for (char c : quoted) {
    if (c == '%') written += "%%";
    else if (c == '\\') written += "\\\\";
    else written += c;
  }
  return written;
}

bool writeAutostartEntry(const std::string& programPath, std::string* error) {
  const std::string program = desktopExecArgument(programPath);
  if (program.empty()) {
    if (error) *error = "the program path can't be written into an autostart entry: " + programPath;
    return false;
  }
  const std::string path = autostartFilePath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot create the autostart folder: " + ec.message();
    return false;
  }
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Brisvane\n"
      "Exec=" + program + " -minimize\n"
      "X-GNOME-Autostart-enabled=true\n";
  return writeFileAtomically(path, entry, error, 0644);
}

bool removeAutostartEntry(std::string* error) {
  const std::string path = autostartFilePath();
  // An entry that is already missing counts as removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = "cannot remove " + path + ": " + errnoText(errno);
  return false;
}

bool autostartEntryExists() {
  struct stat info {};
  // Any file at the path counts, whatever its content.
  return ::stat(autostartFilePath().c_str(), &info) == 0;
}

}  // namespace platform
