// The thumbnails of every picture in a folder, asked of one loader as the
// result rows ask for them: how long a search's thumbnails take, and how
// much memory their decodes cost.
//   thumbnail_bench <folder> [height]
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/thumbnail_child.h"
#include "ui/thumbnail_loader.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "-thumbnail") return runThumbnailChild({argv + 2, argv + argc});
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbnail_bench <folder> [height]\n");
    return 2;
  }
  const int height = argc > 2 ? std::stoi(argv[2]) : 64;
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (isThumbnailPicture(entry.path().string())) pictures.push_back(entry.path().string());

  // The deliveries run here, as on the main thread.
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> calls;
  int made = 0, missing = 0;
  {
    ThumbnailLoader loader(
        [&](std::function<void()> call) {
          std::lock_guard lock(mutex);
          calls.push_back(std::move(call));
          posted.notify_one();
        },
        [&](std::uint64_t, const wxImage& image) { ++(image.IsOk() ? made : missing); });
    for (std::size_t key = 0; key < pictures.size(); ++key) loader.request(key, pictures[key], height);
    while (made + missing < static_cast<int>(pictures.size())) {
      std::vector<std::function<void()>> now;
      {
        std::unique_lock lock(mutex);
        posted.wait(lock, [&] { return !calls.empty(); });
        now.swap(calls);
      }
      for (auto& call : now) call();
    }
  }
  std::printf("%d thumbnails, %d pictures without one\n", made, missing);
  return 0;
}
