// The thumbnails of the result rows: their sizes, and a loader that goes on
// with the next picture when a file cannot be read and never hands anything
// on once it has gone.
#include "ui/thumbnail_loader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/imaggif.h>
#include <wx/imagpng.h>

namespace {

class ThumbnailLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    dir_ = std::filesystem::temp_directory_path() /
           ("bv-thumbs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // A reader still waiting on the pipe gets its end.
    const int fd = ::open(path("slow.png").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string picture(const std::string& name, int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
    EXPECT_TRUE(image.SaveFile(path(name), wxBITMAP_TYPE_PNG));
    return path(name);
  }

  // The poster of the tests: the calls wait here until `deliver` runs them,
  // as the main thread would.
  ThumbnailLoader::Poster poster() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(call));
    };
  }
  ThumbnailLoader::Delivery delivery() {
    return [this](std::uint64_t key, const wxImage& image) { delivered_[key] = image; };
  }
  void deliver() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(posted_);
    }
    for (auto& call : calls) call();
  }
  bool waitForDeliveries(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered_.size() < count && std::chrono::steady_clock::now() < end) {
      deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return delivered_.size() >= count;
  }

  std::filesystem::path dir_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::map<std::uint64_t, wxImage> delivered_;
};

TEST_F(ThumbnailLoaderTest, AThumbnailKeepsTheProportionsWithinHalfAndTwiceItsHeight) {
  struct Case {
    int width, height, thumbnailWidth;
  } cases[] = {{40, 20, 32}, {400, 10, 32}, {10, 400, 8}, {20, 20, 16}};
  for (const Case& c : cases) {
    const wxImage thumbnail = makeThumbnail(picture("p.png", c.width, c.height), 16);
    ASSERT_TRUE(thumbnail.IsOk()) << c.width << "x" << c.height;
    EXPECT_EQ(thumbnail.GetWidth(), c.thumbnailWidth) << c.width << "x" << c.height;
    EXPECT_EQ(thumbnail.GetHeight(), 16);
  }
  EXPECT_FALSE(makeThumbnail(path("absent.png"), 16).IsOk());
  EXPECT_FALSE(makeThumbnail(path("p.png"), 0).IsOk());
}

// A pipe named like a picture would keep a reader waiting for a writer that
// never comes: it gets no thumbnail, and the pictures after it still do.
TEST_F(ThumbnailLoaderTest, APipeNamedLikeAPictureHoldsUpNothing) {
  ASSERT_EQ(::mkfifo(path("slow.png").c_str(), 0600), 0);
  const std::string red = picture("red.png", 40, 20);
  ThumbnailLoader loader(poster(), delivery());
  loader.request(1, path("slow.png"), 16);
  loader.request(2, red, 16);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_FALSE(delivered_[1].IsOk());
  ASSERT_TRUE(delivered_[2].IsOk());
  EXPECT_EQ(delivered_[2].GetWidth(), 32);
}

// A GIF keeps its transparency as a mask colour: the thumbnail that reaches
// the window is transparent there, not painted in the mask's colour.
TEST_F(ThumbnailLoaderTest, AGifsTransparentPixelsStayTransparent) {
  // 8 x 8 pixels: a green square (20, 120, 40) from (2, 2) to (5, 5), the
  // rest the palette's transparent colour.
  const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x08, 0x00, 0xf0, 0x00, 0x00, 0x14,
                               0x78, 0x28, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x2c,
                               0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x02, 0x0c, 0x8c, 0x8f, 0x79,
                               0xc0, 0x80, 0xed, 0x56, 0x7b, 0x53, 0x59, 0x54, 0x00, 0x00, 0x3b};
  std::ofstream(path("clear.gif"), std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
  ThumbnailLoader loader(poster(), delivery());
  loader.request(1, path("clear.gif"), 20);
  ASSERT_TRUE(waitForDeliveries(1));
  const wxImage& thumbnail = delivered_[1];
  ASSERT_TRUE(thumbnail.IsOk());
  ASSERT_TRUE(thumbnail.HasAlpha()) << "the transparency was dropped";
  EXPECT_EQ(thumbnail.GetAlpha(1, 1), 0);
  EXPECT_GE(thumbnail.GetAlpha(10, 10), 250);
  EXPECT_NEAR(thumbnail.GetGreen(10, 10), 120, 4);
}

TEST_F(ThumbnailLoaderTest, NothingIsHandedOnOnceTheLoaderHasGone) {
  const std::string red = picture("red.png", 40, 20);
  {
    ThumbnailLoader loader(poster(), delivery());
    for (std::uint64_t key = 0; key < 50; ++key) loader.request(key, red, 16);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  deliver();
  EXPECT_TRUE(delivered_.empty());
}

}  // namespace
