#include "core/file_icons.h"

#include <cctype>

#include "platform/desktop_files.h"

void FileIconList::init(IconAdder adder) {
  std::lock_guard lock(mutex_);
  adder_ = std::move(adder);
  byExtension_.clear();
  byContentType_.clear();
}

void FileIconList::release() { init({}); }

int FileIconList::getIconIndex(std::string_view extension) {
  if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
  std::string key;
  for (char c : extension) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::lock_guard lock(mutex_);
  if (!adder_) return -1;
  if (const auto found = byExtension_.find(key); found != byExtension_.end()) return found->second;
  // Extensions of one content type share one image.
  const std::string type = platform::contentTypeForName("file." + key);
  int index;
  if (const auto known = byContentType_.find(type); known != byContentType_.end()) {
    index = known->second;
  } else {
    index = adder_(platform::iconNamesForContentType(type));
    byContentType_[type] = index;
  }
  byExtension_[key] = index;
  return index;
}
