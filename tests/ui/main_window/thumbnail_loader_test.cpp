// The thumbnails of the result rows: their sizes, and a loader that goes on
// with the next picture when a file cannot be read and never hands anything
// on once it has gone.
#include "ui/thumbnail_loader.h"
#include "ui/thumbnail_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>

#include "platform/child_process.h"
#include "tests/test_support.h"

namespace {

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// 8 x 8 pixels: a green square (20, 120, 40) from (2, 2) to (5, 5), the
// rest the palette's transparent colour.
const unsigned char kClearGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x08, 0x00, 0xf0, 0x00, 0x00, 0x14, 0x78, 0x28, 0x00, 0x00, 0x00,
    0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x02,
    0x0c, 0x8c, 0x8f, 0x79, 0xc0, 0x80, 0xed, 0x56, 0x7b, 0x53, 0x59, 0x54, 0x00, 0x00, 0x3b};
std::string clearGif() { return std::string(reinterpret_cast<const char*>(kClearGif), sizeof kClearGif); }
// The same GIF declaring 20,000 x 20,000 pixels for its screen and its frame.
std::string gifBomb() {
  std::string gif = clearGif();
  gif.replace(6, 4, le16(20000) + le16(20000));
  gif.replace(32, 4, le16(20000) + le16(20000));
  return gif;
}

// The peak of a process's memory in MB ("self": this process's), since it
// started or since the last reset.
long peakMemoryMb(const std::string& process) {
  std::ifstream status("/proc/" + process + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// This process's peak starts again from what it holds now. What the C
// library kept of memory freed before goes back first: the peak is then
// what is in use, and what grows from here is memory taken afresh.
long resetPeakMemoryMb() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return peakMemoryMb("self");
}

// The processes this process has started that have not been reaped yet,
// running or ended.
std::set<std::string> unreapedChildren() {
  std::set<std::string> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (std::string pid; list >> pid;) children.insert(pid);
  }
  return children;
}

std::size_t threadCount() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                 std::filesystem::directory_iterator()));
}

class ThumbnailLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF)) wxImage::AddHandler(new wxTIFFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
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
  std::string picture(const std::string& name, int width, int height, wxBitmapType type = wxBITMAP_TYPE_PNG) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
    EXPECT_TRUE(image.SaveFile(path(name), type));
    return path(name);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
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
  file("clear.gif", clearGif());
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

// Pictures of a few bytes that declare billions of pixels get no thumbnail
// and take no memory worth the name, whatever their kind, neither in this
// process, which reads their headers, nor in the child that decodes; a
// large picture the decoder can scale while it reads still gets one.
TEST_F(ThumbnailLoaderTest, PicturesDeclaringTooManyPixelsAreRefusedBeforeDecoding) {
  // A baseline JPEG declaring 65,500 x 65,500 pixels (its decoder would
  // keep 200 MB even at 1/8), and one whose frame says it is progressive.
  std::ifstream small(picture("small.jpg", 16, 16, wxBITMAP_TYPE_JPEG), std::ios::binary);
  std::string jpeg{std::istreambuf_iterator<char>(small), std::istreambuf_iterator<char>()};
  const std::size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  jpeg.replace(frame + 5, 4, be16(65500) + be16(65500));
  std::string progressive = jpeg;
  progressive[frame + 1] = '\xC2';
  // A baseline JPEG of 20,000 x 20,000 whose components come in scans of
  // their own: its decoder keeps every coefficient of the picture until the
  // last scan is read, whatever the scale it puts out (about 1.2 GB here).
  std::string scans = jpeg.substr(0, jpeg.find("\xFF\xDA"));
  scans.replace(frame + 5, 4, be16(20000) + be16(20000));
  for (char component = 1; component <= 3; ++component)
    scans += std::string("\xFF\xDA\0\x08\x01", 5) + component + std::string("\0\0\x3F\0\x55\xAA\x55\xAA", 8);
  scans += "\xFF\xD9";
  // A PNG of 26,000 x 26,000 and an icon holding a PNG of 30,000 x 30,000:
  // their pixel data is never reached.
  const std::string pngHead = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(26000) + be32(26000) +
                              std::string("\x08\x06\0\0\0", 5) + be32(0) + be32(0) + "IDAT" + std::string(64, '\0');
  const std::string icoPng = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(30000) + be32(30000) +
                             std::string("\x08\x06\0\0\0", 5) + std::string(64, '\0');
  const std::string ico =
      std::string("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14) + le32(static_cast<unsigned>(icoPng.size())) + le32(22) + icoPng;
  // A BMP of 20,000 x 20,000 (RLE8) and a TIFF of 20,000 x 20,000.
  const std::string bmp = "BM" + le32(1078 + 4) + le32(0) + le32(1078) + le32(40) + le32(20000) + le32(20000) + le16(1) +
                          le16(8) + le32(1) + le32(4) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(1024, '\0') +
                          std::string("\0\1\0\0", 4);
  const std::string tiff = std::string("II*\0", 4) + le32(8) + le16(3) + le16(256) + le16(4) + le32(1) + le32(20000) +
                           le16(257) + le16(4) + le32(1) + le32(20000) + le16(258) + le16(3) + le32(1) + le32(8) + le32(0);
  const std::string bombs[] = {file("vacation.jpg", jpeg), file("prog65k.jpg", progressive),
                               file("bomb20k.gif", gifBomb()), file("bomb26k.png", pngHead),
                               file("bomb.ico", ico),       file("bomb20k.bmp", bmp),
                               file("bomb20k.tif", tiff), file("scans20k.jpg", scans)};
  const std::string large = picture("large.jpg", 6000, 4000, wxBITMAP_TYPE_JPEG);
  const std::string red = picture("red.png", 40, 20);

  // What this process held before (the pictures just made, the tests run
  // before) is not the loader's: its growth is.
  const std::set<std::string> others = unreapedChildren();
  const long before = resetPeakMemoryMb();
  ThumbnailLoader loader(poster(), delivery());
  // An ordinary picture first: the child that decoded it, its decoders
  // loaded, then gets every picture that passes the header check.
  const std::uint64_t first = std::size(bombs) + 1;
  loader.request(first, red, 64);
  ASSERT_TRUE(waitForDeliveries(1));
  ASSERT_TRUE(delivered_[first].IsOk());
  std::set<std::string> child = unreapedChildren();
  for (const std::string& pid : others) child.erase(pid);
  ASSERT_EQ(child.size(), 1u) << "the loader decodes in a child of its own";
  const long childBefore = peakMemoryMb(*child.begin());
  std::uint64_t key = 0;
  for (const std::string& bomb : bombs) loader.request(key++, bomb, 64);
  loader.request(key, large, 64);
  ASSERT_TRUE(waitForDeliveries(key + 2));
  const long peak = peakMemoryMb("self");
  const long childPeak = peakMemoryMb(*child.begin());
  std::set<std::string> after = unreapedChildren();
  for (const std::string& pid : others) after.erase(pid);
  EXPECT_EQ(after, child) << "a picture ran the child out of its budget";
  for (std::uint64_t k = 0; k < key; ++k) EXPECT_FALSE(delivered_[k].IsOk()) << bombs[k];
  ASSERT_TRUE(delivered_[key].IsOk()) << "the large picture got no thumbnail";
  EXPECT_EQ(delivered_[key].GetWidth(), 96);
  // The large picture is decoded at 1/8 of its size (at full size its
  // pixels alone take 72 MB), the bombs not at all.
  EXPECT_LT(peak - before, 32) << "peak " << peak << " MB, from " << before << " MB";
  EXPECT_LT(childPeak - childBefore, 16) << "child's peak " << childPeak << " MB, from " << childBefore << " MB";
  // The child holds nothing but its decodes; AddressSanitizer's shadow
  // memory alone passes this bound, the growth above holds there too.
  if (kThumbnailMemoryBounded) {
    EXPECT_LT(childPeak, 64) << "child's peak " << childPeak << " MB";
  }
}

// A picture refused once is not looked at again while it stays the same:
// the next search listing it costs nothing.
TEST_F(ThumbnailLoaderTest, ARefusedPictureIsNotReadAgainUntilItChanges) {
  const std::string name = file("bomb.gif", gifBomb());
  struct stat bomb {};
  ASSERT_EQ(::stat(name.c_str(), &bomb), 0);
  ThumbnailLoader loader(poster(), delivery());
  loader.request(1, name, 16);
  ASSERT_TRUE(waitForDeliveries(1));
  EXPECT_FALSE(delivered_[1].IsOk());
  // The same bytes as a sound picture, with the bomb's size and time: still refused.
  file("bomb.gif", clearGif());
  const struct timespec times[2] = {bomb.st_atim, bomb.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  loader.request(2, name, 16);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_FALSE(delivered_[2].IsOk());
  // Changed, it is read again.
  const struct timespec later[2] = {bomb.st_atim, {bomb.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), later, 0), 0);
  loader.request(3, name, 16);
  ASSERT_TRUE(waitForDeliveries(3));
  EXPECT_TRUE(delivered_[3].IsOk());
}

// The loader's thread has ended once the loader has gone, also when it was
// decoding a large picture: the toolkit's decoders are never used after it.
TEST_F(ThumbnailLoaderTest, TheWorkerEndsWithTheLoaderEvenInTheMiddleOfADecode) {
  const std::string large = picture("large.png", 3000, 3000);
  const std::size_t threads = threadCount();
  {
    ThumbnailLoader loader(poster(), delivery());
    for (std::uint64_t key = 0; key < 20; ++key) loader.request(key, large, 64);
  }
  // A thread joined can still be listed for a moment while the kernel lets
  // it go.
  EXPECT_TRUE(testsupport::waitUntil([&] { return threadCount() == threads; }))
      << threadCount() << " threads against " << threads;
}

}  // namespace

namespace {

// A picture whose decode takes more than its budget gets no thumbnail, costs
// the window nothing, and is not decoded again while it stays the same,
// whatever its kind; the pictures after it still get theirs.
TEST_F(ThumbnailLoaderTest, APictureBeyondTheDecodesBudgetIsRememberedLikeARefusedOne) {
  if (!kThumbnailMemoryBounded) GTEST_SKIP() << "under AddressSanitizer a decode's memory is not bounded";
  // 3000 x 3000 pixels pass the header's bound, but not a budget of 24 MB.
  const std::string large = picture("large.png", 3000, 3000);
  const std::string red = picture("red.png", 40, 20);
  struct stat status {};
  ASSERT_EQ(::stat(large.c_str(), &status), 0);
  ThumbnailLoader loader(poster(), delivery(), ThumbnailBudget{24, 5});
  loader.request(1, large, 16);
  loader.request(2, red, 16);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_FALSE(delivered_[1].IsOk());
  EXPECT_TRUE(delivered_[2].IsOk()) << "the picture after it got no thumbnail";
  // A small picture in its place, with its size and time: not decoded.
  std::ifstream in(red, std::ios::binary);
  std::string small{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_LT(small.size(), static_cast<std::size_t>(status.st_size));
  small.resize(static_cast<std::size_t>(status.st_size), '\0');
  file("large.png", small);
  const struct timespec same[2] = {status.st_atim, status.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, large.c_str(), same, 0), 0);
  loader.request(3, large, 16);
  ASSERT_TRUE(waitForDeliveries(3));
  EXPECT_FALSE(delivered_[3].IsOk()) << "decoded again";
  const struct timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, large.c_str(), later, 0), 0);
  loader.request(4, large, 16);
  ASSERT_TRUE(waitForDeliveries(4));
  EXPECT_TRUE(delivered_[4].IsOk());
}

}  // namespace

namespace {

// Run by the test below in a copy of this test program, which it removes
// first, as an update replaces the program while it runs: the thumbnail
// child is still this program.
TEST_F(ThumbnailLoaderTest, DISABLED_AThumbnailOfAProgramWhoseFileWasReplaced) {
  const std::string own = platform::ownExecutablePath();
  ASSERT_TRUE(own.ends_with("/replaced-program")) << own;  // never the test program itself
  ASSERT_EQ(::unlink(own.c_str()), 0);
  EXPECT_TRUE(makeThumbnail(picture("red.png", 40, 20), 16).IsOk());
}

TEST_F(ThumbnailLoaderTest, APictureGetsItsThumbnailAfterTheProgramsFileWasReplaced) {
  const std::string copy = path("replaced-program");
  std::filesystem::copy_file(platform::ownExecutablePath(), copy);
  platform::ChildRunOptions options;
  options.timeLimit = std::chrono::seconds(120);  // a test process on a busy machine
  const platform::ChildRunResult run = platform::runChildProcess(
      {copy, "--gtest_also_run_disabled_tests",
       "--gtest_filter=ThumbnailLoaderTest.DISABLED_AThumbnailOfAProgramWhoseFileWasReplaced"},
      options);
  ASSERT_EQ(run.outcome, platform::ChildRunResult::Outcome::Exited) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("1 test"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// A loader without pictures to decode ends its child and reaps it: no
// child idles on, nor lingers ended, while the results stay on screen.
TEST_F(ThumbnailLoaderTest, AnIdleLoaderEndsItsChildAndLeavesNoneUnreaped) {
  const std::set<std::string> before = unreapedChildren();
  const std::string red = picture("red.png", 40, 20);
  ThumbnailBudget budget;
  budget.idle = std::chrono::milliseconds(100);
  ThumbnailLoader loader(poster(), delivery(), budget);
  loader.request(1, red, 16);
  ASSERT_TRUE(waitForDeliveries(1));
  EXPECT_TRUE(delivered_[1].IsOk());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (unreapedChildren() != before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(unreapedChildren(), before);
  // The next picture gets a child again.
  loader.request(2, red, 16);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_TRUE(delivered_[2].IsOk());
}

}  // namespace

namespace {

// Whether the process `pid` has ended (and waits to be reaped).
bool hasEnded(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The one child this process started since `before`; empty when there is
// not exactly one.
std::string startedChild(const std::set<std::string>& before) {
  std::set<std::string> started;
  for (const std::string& pid : unreapedChildren())
    if (!before.contains(pid)) started.insert(pid);
  return started.size() == 1 ? *started.begin() : std::string();
}

// A child held stopped between two pictures (a debugger, a stray SIGSTOP)
// keeps neither a loader that goes nor an idle loader waiting: its child
// is ended all the same.
TEST_F(ThumbnailLoaderTest, AStoppedChildHoldsUpNeitherTheLoadersEndNorItsIdleEnd) {
  const std::string red = picture("red.png", 40, 20);
  for (const bool idleEnd : {false, true}) {
    const std::set<std::string> before = unreapedChildren();
    ThumbnailBudget budget;
    if (idleEnd) budget.idle = std::chrono::milliseconds(100);
    auto loader = std::make_unique<ThumbnailLoader>(poster(), delivery(), budget);
    delivered_.clear();
    loader->request(1, red, 16);
    ASSERT_TRUE(waitForDeliveries(1));
    const std::string child = startedChild(before);
    ASSERT_FALSE(child.empty());
    ASSERT_EQ(::kill(std::stoi(child), SIGSTOP), 0);
    std::future<void> ended = std::async(std::launch::async, [&] {
      if (idleEnd) {
        while (unreapedChildren() != before) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        loader.reset();
      }
    });
    const bool inTime = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!inTime) ::kill(std::stoi(child), SIGKILL);  // lets the loader go, for the next tests
    ended.wait();
    EXPECT_TRUE(inTime) << (idleEnd ? "the idle end" : "the loader's end") << " waited for the stopped child";
    EXPECT_EQ(unreapedChildren(), before);
  }
}

// A child killed between two pictures (by the user, by the system when
// memory runs short) costs the next picture nothing: it gets its thumbnail
// from a new child, and is not taken for one that ran out of its budget.
TEST_F(ThumbnailLoaderTest, TheNextPictureGetsItsThumbnailAfterTheIdleChildWasKilled) {
  const std::set<std::string> before = unreapedChildren();
  const std::string red = picture("red.png", 40, 20);
  const std::string green = picture("green.png", 40, 20);
  ThumbnailLoader loader(poster(), delivery());
  loader.request(1, red, 16);
  ASSERT_TRUE(waitForDeliveries(1));
  const std::string child = startedChild(before);
  ASSERT_FALSE(child.empty());
  ASSERT_EQ(::kill(std::stoi(child), SIGKILL), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!hasEnded(child) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(hasEnded(child));
  loader.request(2, green, 16);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_TRUE(delivered_[2].IsOk());
}

}  // namespace
