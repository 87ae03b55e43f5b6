// The application's file-type icon list, engine half: the icon of a file
// extension, by the desktop's content type and theme icon names, held once
// per extension. The window half installs the function that puts a theme
// icon into its 16- and 32-pixel image lists, and the way to run it on the
// main thread.
//
// Result items ask for icons on the search thread, and no toolkit call may
// run there: a new content type gets its index at once, and its image is
// loaded into that place of the lists on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class FileIconList {
 public:
  // Puts the first icon it can load of `iconNames` (a plain file icon when
  // none loads) at `index` of both image lists. Called on the main thread
  // only, once per index, in the order of the indexes.
  using IconLoader = std::function<void(int index, const std::vector<std::string>& iconNames)>;
  // Has `call` run later on the main thread.
  using MainThreadPoster = std::function<void(std::function<void()> call)>;

  void init(IconLoader loader, MainThreadPoster post);
  // Forgets the icons (the image lists are gone); loads still waiting for
  // the main thread are dropped.
  void release();

  // The index of the extension's icon ("txt", ".TXT" and "Txt" are one) in
  // the image lists; -1 before init. Any thread.
  int getIconIndex(std::string_view extension);

 private:
  void loadOnMainThread(uint64_t generation, int index, std::vector<std::string> iconNames);

  std::mutex mutex_;
  IconLoader loader_;
  MainThreadPoster post_;
  uint64_t generation_ = 0;
  int nextIndex_ = 0;
  std::map<std::string, int> byExtension_;
  std::map<std::string, int> byContentType_;
};
