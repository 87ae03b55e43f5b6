// The application's file-type icon list, engine half: the icon of a file
// extension, by the desktop's content type and theme icon names, held once
// per extension. The window half installs the function that puts a theme
// icon into its 16- and 32-pixel image lists and returns its index there.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class FileIconList {
 public:
  // Adds the first icon it can load of `iconNames` to both image lists and
  // returns its index, or -1.
  using IconAdder = std::function<int(const std::vector<std::string>& iconNames)>;

  void init(IconAdder adder);
  // Forgets the icons (the image lists are gone).
  void release();

  // The index of the extension's icon ("txt", ".TXT" and "Txt" are one); -1
  // before init or when the desktop has no icon for it.
  int getIconIndex(std::string_view extension);

 private:
  std::mutex mutex_;
  IconAdder adder_;
  std::map<std::string, int> byExtension_;
  std::map<std::string, int> byContentType_;
};
