#include "core/volume_id.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/app_language.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"
#include "wlib/langstring.h"

namespace {

constexpr uint32_t kTextUnreadableMedium = 600;

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct VolumeIdParts {
  uint32_t serial = 0;
  uint64_t time = 0;
};

// The serial and time of an identity text; nothing when it is not one.
std::optional<VolumeIdParts> parseVolumeId(const std::string& id) {
  if (id.size() != 25 || id[8] != '-') return std::nullopt;
  VolumeIdParts parts;
  const auto hex = [](std::string_view digits, auto* value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *value, 16);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  const std::string_view text(id);
  if (!hex(text.substr(0, 8), &parts.serial) || !hex(text.substr(9), &parts.time)) return std::nullopt;
  return parts;
}

}  // namespace

// Adds the local time zone's offset at that moment to a FILETIME.
uint64_t toLocalFileTime(uint64_t fileTime) {
  const std::time_t seconds = static_cast<std::time_t>(platform::unixFromFileTime(fileTime));
  struct tm local {};
  if (!localtime_r(&seconds, &local)) return fileTime;
  const int64_t offset = static_cast<int64_t>(local.tm_gmtoff) * 10000000;
  if (offset < 0 && static_cast<uint64_t>(-offset) > fileTime) return 0;
  return fileTime + static_cast<uint64_t>(offset);
}

std::string formatVolumeId(uint32_t serial, uint64_t creationTime, bool fat) {
  if (fat) creationTime = toLocalFileTime(creationTime);
  char text[32];
  std::snprintf(text, sizeof text, "%08x-%08x%08x", serial, static_cast<uint32_t>(creationTime >> 32),
                static_cast<uint32_t>(creationTime));
  return text;
}

std::string getVolumeId(const std::string& folder) {
  // A medium that does not answer has no identity to be read.
  const std::optional<std::optional<uint64_t>> time = platform::probePath(folder, [folder] {
    return isFolder(folder) ? platform::folderTime(folder) : std::nullopt;
  });
  if (!time || !*time) return {};
  const auto volume = platform::volumeOfPath(folder);
  // Linux already reports FAT times in UTC, by the mount's own rule; moving
  // them to local time again would make the identity change with the time
  // zone, so the FAT flag is never set here.
  return formatVolumeId(volume ? volume->serial : 0, **time, false);
}

bool isSameVolume(const std::string& stored, const std::string& current) {
  if (stored.empty() || current.empty()) return false;
  const auto a = parseVolumeId(stored);
  const auto b = parseVolumeId(current);
  if (!a || !b) return stored == current;
  if (a->serial != b->serial) return false;
  // Without a serial only a creation time tells a medium.
  if (a->serial == 0) return a->time == b->time && a->time != 0;
  return a->time == b->time || a->time == 0 || b->time == 0;
}

std::string getVolumeDescription(const std::string& root, VolumeDescriptionDetails* details) {
  struct RootLook {
    bool folder = false;
    std::optional<uint64_t> written;
  };
  // A medium that does not answer reads as an unreadable one.
  const std::optional<RootLook> look = platform::probePath(root, [root] {
    RootLook found;
    found.folder = isFolder(root);
    if (found.folder) found.written = platform::lastWriteTime(root);
    return found;
  });
  if (!look || !look->folder) {
    if (details) details->readable = false;
    return "[" + root + "] " + LangString().Get(kTextUnreadableMedium);
  }
  const auto written = look->written;
  if (!written) return {};
  const auto volume = platform::volumeOfPath(root);
  const uint32_t serial = volume ? volume->serial : 0;
  const std::string label = volume ? volume->label : std::string();

  const uint64_t localWritten = toLocalFileTime(*written);
  const std::time_t seconds = static_cast<std::time_t>(platform::unixFromFileTime(*written));
  struct tm local {};
  std::string date;
  std::string time;
  if (seconds > 0 && localtime_r(&seconds, &local) &&
      !(local.tm_year == 80 && local.tm_mon == 0 && local.tm_mday == 1)) {
    // In the interface language's form, as the result rows write dates:
    // the text becomes the medium's default name.
    date = languageDateText(interfaceLanguageCode(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    time = clock;
  }
  char serialText[16];
  std::snprintf(serialText, sizeof serialText, "%08X", serial);
  const std::string serialString = serialText;

  if (details) {
    details->label = label;
    details->lastWriteTime = localWritten;
    details->serial = serial;
    details->readable = true;
  }
  return "[" + root + "] " + label + " - " + date + " " + time + " [" + serialString.substr(0, 4) + "-" +
         serialString.substr(4) + "]";
}
