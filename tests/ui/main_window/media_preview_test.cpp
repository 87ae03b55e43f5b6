// The media preview of the real main window: a sound or video row's play,
// pause and stop buttons play its file in the window, a video in area 1161.
// The tests write their own short files (a WAV tone, an uncompressed AVI)
// and play them on GStreamer's fake audio sink, so no sound device is
// needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <algorithm>
#include <thread>
#include <atomic>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/mediactrl.h>
#include <wx/uiaction.h>

#include "core/registered_messages.h"
#include "platform/message_bus.h"
#include "search/result_item.h"
#include "tests/real_volumes.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/wgridreport.h"
#include "kit/media_preview_player.h"
#include "ui/result_cell.h"
#include "ui/results_menu.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

using namespace std::chrono_literals;

// Sound goes to GStreamer's fake audio sink, which keeps time as a real one
// does: a track takes its length and then ends.
const bool fakeAudioSink = [] {
  setenv("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX", 0);
  return true;
}();

bool waitFor(const std::function<bool()>& done, int seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) settleEvents(1);
  return done();
}

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string chunk(const std::string& id, const std::string& payload) {
  return id + le32(static_cast<std::uint32_t>(payload.size())) + payload + (payload.size() % 2 ? "\0" : "");
}

// A mono 16-bit tone of `seconds` at 8 kHz.
void writeWav(const std::string& path, double seconds) {
  const std::uint32_t rate = 8000, samples = static_cast<std::uint32_t>(rate * seconds);
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i) data += le16(static_cast<std::uint16_t>(6000 * std::sin(i * 0.2)));
  const std::string format = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
  std::ofstream(path, std::ios::binary) << chunk("RIFF", "WAVE" + chunk("fmt ", format) + chunk("data", data));
}

// An uncompressed 64 x 48 video of `frames` frames at 10 a second.
void writeAvi(const std::string& path, int frames) {
  const std::uint32_t w = 64, h = 48, frameBytes = w * 3 * h, fps = 10;
  std::string movi = "movi", index;
  for (int f = 0; f < frames; ++f) {
    std::string pixels;
    for (std::uint32_t i = 0; i < w * h; ++i) pixels += {static_cast<char>(f * 20), char(80), char(200)};
    index += "00db" + le32(0x10) + le32(static_cast<std::uint32_t>(movi.size())) + le32(frameBytes);
    movi += chunk("00db", pixels);
  }
  const std::string avih = le32(1000000 / fps) + le32(frameBytes * fps) + le32(0) + le32(0x10) +
                           le32(static_cast<std::uint32_t>(frames)) + le32(0) + le32(1) + le32(frameBytes) + le32(w) +
                           le32(h) + std::string(16, '\0');
  const std::string strh = std::string("vidsDIB ") + le32(0) + le16(0) + le16(0) + le32(0) + le32(1) + le32(fps) +
                           le32(0) + le32(static_cast<std::uint32_t>(frames)) + le32(frameBytes) + le32(0xFFFFFFFF) +
                           le32(0) + le16(0) + le16(0) + le16(w) + le16(h);
  const std::string strf = le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + le32(0) + le32(frameBytes) +
                           le32(0) + le32(0) + le32(0) + le32(0);
  const std::string hdrl = chunk("LIST", "hdrl" + chunk("avih", avih) +
                                              chunk("LIST", "strl" + chunk("strh", strh) + chunk("strf", strf)));
  std::ofstream(path, std::ios::binary) << chunk("RIFF", "AVI " + hdrl + chunk("LIST", movi) + chunk("idx1", index));
}

class MediaPreviewTest : public MainWindowTest {
 protected:
  std::string file(const std::string& name) {
    std::filesystem::create_directories(dir_ + "/home/media");
    return dir_ + "/home/media/" + name;
  }

  // The window with `paths` as its results, each row drawn.
  CBrisvaneDlg& openWithRows(const std::vector<std::string>& paths) {
    CBrisvaneDlg& window = open();
    window.setViewMode(kSearchPage);
    window.SetViewMode();
    settleEvents();
    EXPECT_TRUE(waitFor([&] { return window.AddToResultsGrid(nullptr); }));
    for (const std::string& path : paths) window.AddToResultsGrid(path.c_str());
    int row = 0;
    for (ListNode* node = window.results().GetHead(); node; node = node->GetNext())
      static_cast<ResultItem*>(node)->row = row++;
    platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULTS, 0, 0);
    EXPECT_TRUE(waitFor([&] { return table().rowCount() == static_cast<int>(paths.size()); }));
    return window;
  }
  // The window with one row: a tone of `seconds` written as `name`, its
  // buttons ready.
  CBrisvaneDlg& openWithTone(const std::string& name, double seconds) {
    const std::string tone = file(name);
    writeWav(tone, seconds);
    CBrisvaneDlg& window = openWithRows({tone});
    EXPECT_TRUE(waitFor([&] { return result(0).playable.load(); }));
    return window;
  }
  ResultsTable& table() { return *window_->resultsTable(); }
  WGridReport& grid() { return *window_->control<WGridReport>(Grid); }
  ResultItem& result(int row) { return *table().row(row)->item; }
  // The row whose file has this name.
  int rowOf(const std::string& path) {
    for (int row = 0; row < table().rowCount(); ++row)
      if (result(row).fullPathText() == path) return row;
    return -1;
  }
  MediaPreviewPlayer& player() { return *window_->mediaPreview(); }
  wxMediaState state() { return player().control() ? player().control()->GetState() : wxMEDIASTATE_STOPPED; }
  // The media controls that exist in the window.
  int players() {
    int count = 0;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
      if (dynamic_cast<wxMediaCtrl*>(w)) ++count;
      for (wxWindow* child : w->GetChildren()) walk(child);
    };
    walk(window_.get());
    return count;
  }
  // A row's play/pause or stop button, drawn and clicked by mouse.
  void clickButton(int row, bool stop) {
    ASSERT_TRUE(waitFor([&] {
      grid().Refresh();
      return !table().row(row)->playPause.IsEmpty();
    }));
    const ResultRow& r = *table().row(row);
    const wxRect button = stop ? r.stop : r.playPause;
    const wxPoint inCell = button.GetPosition() + wxPoint(button.width / 2, button.height / 2);
    const wxPoint at = grid().CalcScrolledPosition(grid().CellToRect(row, 0).GetTopLeft() + inCell);
    wxUIActionSimulator mouse;
    mouse.MouseMove(grid().GetGridWindow()->ClientToScreen(at));
    settleEvents(5);
    mouse.MouseClick();
    settleEvents(5);
  }
};

TEST_F(MediaPreviewTest, PlayRunsOnceLoadedPauseHoldsAndStopTakesThePlayerDown) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openWithTone("tone.wav", 30);

  // Play is asked before the file is ready: it runs once it is.
  window.onMediaButton(0, false);
  EXPECT_TRUE(result(0).playing);
  EXPECT_EQ(window.mediaItem(), &result(0));
  EXPECT_TRUE(player().hasFile());
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
  EXPECT_FALSE(player().hasVideo());
  EXPECT_FALSE(shown(MediaPreview));
  // The row's snippet arriving meanwhile leaves it playing.
  ASSERT_TRUE(waitFor([&] { return table().row(0)->contextShown; }));
  EXPECT_TRUE(result(0).playing);

  window.onMediaButton(0, false);
  EXPECT_FALSE(result(0).playing);
  EXPECT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PAUSED; }));
  window.onMediaButton(0, false);
  EXPECT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));

  window.onMediaButton(0, true);
  EXPECT_FALSE(player().hasFile());
  EXPECT_EQ(player().control(), nullptr);
  EXPECT_EQ(players(), 0);
  EXPECT_FALSE(result(0).playing);
  EXPECT_EQ(window.mediaItem(), nullptr);
  EXPECT_FALSE(shown(MediaPreview));
}

// A sound on a volume whose FUSE driver stops answering while it plays (a
// stick, a share): Stop answers at once. Were the player held, the driver
// goes on after a while and the time Stop took tells it.
TEST_F(MediaPreviewTest, StopAnswersWhileTheVolumeOfThePlayingSoundHangs) {
  const std::string stick = dir_ + "/stick";
  std::filesystem::create_directories(stick);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, dir_, stick);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  realvolumes::DriverResumer resumer;
  ASSERT_TRUE(startInstalled());
  writeWav(stick + "/tone.wav", 30);
  CBrisvaneDlg& window = openWithRows({stick + "/tone.wav"});
  ASSERT_TRUE(waitFor([&] { return result(0).playable.load(); }));
  window.onMediaButton(0, false);
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));

  resumer.stop(volume.driverPid());
  ASSERT_TRUE(waitFor([&] { return realvolumes::isStopped(volume.driverPid()); }));
  std::atomic<bool> stopped{false};
  std::thread goOn([&] {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!stopped && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
    ::kill(volume.driverPid(), SIGCONT);
  });
  const auto started = std::chrono::steady_clock::now();
  window.onMediaButton(0, true);
  const auto took = std::chrono::steady_clock::now() - started;
  stopped = true;
  goOn.join();
  EXPECT_LT(took, 5s) << "Stop waited for the volume";
  EXPECT_FALSE(player().hasFile());
  EXPECT_FALSE(result(0).playing);
}

// A sound or video on a volume that may stop answering is copied to the
// temporary folder only when the copy takes at most half the room left
// there: a long video never fills a small tmpfs that other programs need;
// it plays from its volume instead.
TEST(MediaPreviewCopy, TheLocalCopyTakesAtMostHalfTheRoomOfTheTemporaryFolder) {
  testsupport::TempFolder temp;
  const std::string stick = temp.path() + "/stick", small = temp.path() + "/tmp";
  std::filesystem::create_directories(stick);
  std::filesystem::create_directories(small);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, temp.path(), stick);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  const realvolumes::TestMount tmpfs = realvolumes::TestMount::tmpfs(small, "4m");
  ASSERT_TRUE(tmpfs.ok());
  testsupport::EnvironmentOverride environment;
  environment.set("TMPDIR", small);
  struct Case {
    const char* name;
    size_t kilobytes;
    bool copied;
  };
  for (const Case& c : {Case{"short", 100, true}, Case{"long", 3072, false}}) {
    const std::string path = stick + "/" + c.name + ".wav";
    std::ofstream(path) << std::string(c.kilobytes * 1024, 'x');
    const int fd = MediaPreviewPlayer::openFile(path);
    ASSERT_GE(fd, 0) << c.name;
    struct statfs where {};
    ASSERT_EQ(::fstatfs(fd, &where), 0);
    EXPECT_EQ(where.f_type == TMPFS_MAGIC, c.copied) << c.name;
    ::close(fd);
  }
}

// Where this process reads the file at `path` through a descriptor of its
// own; nothing while none is open.
std::optional<long long> readOffsetOf(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    long long offset = 0;
    if (info >> key >> offset && key == "pos:") return offset;
  }
  return std::nullopt;
}

// The copy of a sound on a volume that may hang is called off by Stop, a
// new search or the close, also while the volume's driver holds one of its
// reads: the window does not wait, and the copy ends with the read that
// was held instead of reading the rest of the file.
TEST_F(MediaPreviewTest, StopANewSearchOrTheCloseEndTheCopyOfASoundFromAVolumeThatMayHang) {
  const std::string stick = dir_ + "/stick";
  std::filesystem::create_directories(stick);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, dir_, stick);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  ASSERT_TRUE(startInstalled());
  const std::string path = stick + "/long.wav";
  constexpr long long kSize = 20 << 20;
  {
    // Written a block at a time: a string of the whole size would leave
    // the heap of the test program that much larger for the tests after it.
    std::ofstream out(path);
    const std::string block(1 << 16, 'x');
    for (long long written = 0; written < kSize; written += static_cast<long long>(block.size())) out << block;
  }
  enum class Way { Stop, NewSearch, Close };
  for (const Way way : {Way::Stop, Way::NewSearch, Way::Close}) {
    SCOPED_TRACE(way == Way::Stop ? "Stop" : way == Way::NewSearch ? "a new search" : "the close");
    // Nothing of the file is kept in memory: the copy reads it from the
    // volume's driver.
    const int cached = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(cached, 0);
    EXPECT_EQ(::posix_fadvise(cached, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(cached);
    realvolumes::DriverResumer resumer;
    CBrisvaneDlg& window = openWithRows({path});
    // The volume stops answering as soon as the copy has begun.
    std::atomic<bool> begun{false};
    std::thread watch([&] {
      const auto giveUp = std::chrono::steady_clock::now() + 30s;
      while (readOffsetOf(path).value_or(0) == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
      resumer.stop(volume.driverPid());
      begun = true;
    });
    window.onMediaButton(0, false);
    const bool watched = waitFor([&] { return begun.load(); }, 40);
    watch.join();
    ASSERT_TRUE(watched);
    ASSERT_TRUE(waitFor([&] { return realvolumes::isStopped(volume.driverPid()); }));
    const std::optional<long long> held = readOffsetOf(path);
    ASSERT_TRUE(held && *held < kSize) << "the copy ended before the volume hung";
    const auto started = std::chrono::steady_clock::now();
    if (way == Way::Stop) window.onMediaButton(0, true);
    if (way == Way::NewSearch) window.StopSearch();
    if (way == Way::Close) closeWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the window waited for the copy";
    resumer.resume();
    long long furthest = *held;
    EXPECT_TRUE(waitFor([&] {
      const std::optional<long long> now = readOffsetOf(path);
      furthest = std::max(furthest, now.value_or(0));
      return !now;
    })) << "the copy still reads the volume";
    EXPECT_LE(furthest, *held + (256 << 10)) << "the copy went on after it was called off";
    settleEvents(5);
    if (way != Way::Close) {
      EXPECT_FALSE(player().hasFile());
      EXPECT_FALSE(result(0).playing);
      closeWindow();
      settleEvents(5);
    }
  }
}

TEST_F(MediaPreviewTest, PlayingAnotherRowTakesTheFirstPlayerDownFirst) {
  ASSERT_TRUE(startInstalled());
  const std::string a = file("a.wav"), b = file("b.wav");
  writeWav(a, 30);
  writeWav(b, 30);
  CBrisvaneDlg& window = openWithRows({a, b});
  const int rowA = rowOf(a), rowB = rowOf(b);
  ASSERT_TRUE(waitFor([&] { return result(rowA).playable && result(rowB).playable; }));
  window.onMediaButton(rowA, false);
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));

  window.onMediaButton(rowB, false);
  EXPECT_FALSE(result(rowA).playing);
  EXPECT_TRUE(result(rowB).playing);
  EXPECT_EQ(window.mediaItem(), &result(rowB));
  EXPECT_EQ(player().path(), b);
  EXPECT_LE(players(), 1);
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
  EXPECT_EQ(players(), 1);
  EXPECT_EQ(player().path(), b);
}

TEST_F(MediaPreviewTest, AFinishedTrackClearsTheRowsPlayingFlag) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openWithTone("blip.wav", 0.3);
  window.onMediaButton(0, false);
  ASSERT_TRUE(result(0).playing);
  ASSERT_TRUE(waitFor([&] { return !player().hasFile(); }));
  EXPECT_FALSE(result(0).playing);
  EXPECT_EQ(window.mediaItem(), nullptr);
  EXPECT_EQ(players(), 0);
  // The next click plays it again from the start.
  window.onMediaButton(0, false);
  EXPECT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING || !player().hasFile(); }));
  EXPECT_TRUE(waitFor([&] { return !player().hasFile() && !result(0).playing; }));
}

TEST_F(MediaPreviewTest, AFileThatWillNotPlayLoadsNothing) {
  ASSERT_TRUE(startInstalled());
  const std::string text = file("words.wav"), empty = file("empty.mp3"), gone = file("gone.avi");
  std::ofstream(text) << "not a sound at all, only words\n";
  std::ofstream(empty).flush();
  std::ofstream(gone) << "x";
  CBrisvaneDlg& window = openWithRows({text, empty, gone});
  std::filesystem::remove(gone);
  for (const std::string& path : {text, empty, gone}) {
    SCOPED_TRACE(path);
    const int row = rowOf(path);
    ASSERT_GE(row, 0);
    window.onMediaButton(row, false);
    EXPECT_TRUE(waitFor([&] { return !player().hasFile(); }));
    EXPECT_EQ(players(), 0);
    EXPECT_FALSE(result(row).playing);
    EXPECT_EQ(window.mediaItem(), nullptr);
    EXPECT_FALSE(shown(MediaPreview));
  }
}

TEST_F(MediaPreviewTest, ANewSearchAndClosingTheWindowStopThePreview) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openWithTone("tone.wav", 30);
  const std::pair<const char*, std::function<void()>> ways[] = {{"stop of the search", [&] { window.StopSearch(); }},
                                                                {"close box", [&] { window.OnOK(); }}};
  for (const auto& [way, run] : ways) {
    SCOPED_TRACE(way);
    window.onMediaButton(0, false);
    ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
    run();
    EXPECT_FALSE(player().hasFile());
    EXPECT_EQ(players(), 0);
    EXPECT_FALSE(result(0).playing);
  }
}

TEST_F(MediaPreviewTest, TheRowsButtonsWorkByMouse) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openWithTone("tone.wav", 30);
  clickButton(0, false);
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
  EXPECT_TRUE(result(0).playing);
  clickButton(0, true);
  EXPECT_TRUE(waitFor([&] { return !player().hasFile(); }));
  EXPECT_FALSE(result(0).playing);
  EXPECT_EQ(window.mediaItem(), nullptr);
}

TEST_F(MediaPreviewTest, AVideoShowsInTheAreaUntilAClickThereStopsIt) {
  ASSERT_TRUE(startInstalled());
  const std::string clip = file("clip.avi");
  writeAvi(clip, 300);
  CBrisvaneDlg& window = openWithRows({clip});
  ASSERT_TRUE(waitFor([&] { return result(0).playable.load(); }));
  // The area's click (command 1161), and the picture's own: which of the
  // two the mouse meets depends on the video sink, whose window may keep the
  // click for itself.
  const std::pair<const char*, std::function<void()>> clicks[] = {
      {"the area's click",
       [&] {
         wxCommandEvent press(wxEVT_BUTTON, MediaPreview);
         window.ProcessWindowEvent(press);
       }},
      {"the picture's click", [&] {
         wxMouseEvent up(wxEVT_LEFT_UP);
         up.SetEventObject(player().control());
         player().control()->GetEventHandler()->ProcessEvent(up);
       }}};
  for (const auto& [click, run] : clicks) {
    SCOPED_TRACE(click);
    window.onMediaButton(0, false);
    ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
    EXPECT_TRUE(player().hasVideo());
    ASSERT_TRUE(shown(MediaPreview));
    // Under the criteria panel, in its width.
    const wxRect area = item(MediaPreview)->rect;
    EXPECT_EQ(area.x, kMainPanel.left);
    EXPECT_EQ(area.width, kMainPanel.width);
    EXPECT_GE(area.y, kMainPanel.top + kMainPanel.closedHeight);
    if (const char* folder = std::getenv("BRISVANE_SHOTS")) shootScreen(std::string(folder) + "/media-video.png");

    run();
    EXPECT_TRUE(waitFor([&] { return !player().hasFile(); }));
    EXPECT_FALSE(shown(MediaPreview));
    EXPECT_FALSE(result(0).playing);
    EXPECT_EQ(window.mediaItem(), nullptr);
  }
}

// A pipe that nobody writes to: opening it for reading waits for a writer.
// Should the player open it, this opens it for writing after `seconds`, so
// the test ends and can tell.
class PipeRescue {
 public:
  PipeRescue(std::string path, int seconds)
      : path_(std::move(path)), thread_([this, seconds] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!done_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (done_) return;
          if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
            rescued_ = true;
            ::close(fd);
          }
        }) {}
  ~PipeRescue() {
    done_ = true;
    thread_.join();
  }
  bool rescued() const { return rescued_; }

 private:
  std::string path_;
  std::atomic<bool> done_{false}, rescued_{false};
  std::thread thread_;
};

TEST_F(MediaPreviewTest, AFileReplacedWhileItLoadsPlaysWhatWasProbedAndNeverBlocks) {
  ASSERT_TRUE(startInstalled());
  const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
      {"a pipe in its place",
       [](const std::string& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       }},
      {"words in its place", [](const std::string& path) {
         std::filesystem::remove(path);
         std::ofstream(path) << "not a sound at all\n";
       }}};
  CBrisvaneDlg& window = openWithTone("swap.wav", 30);
  const std::string path = result(0).fullPathText();
  for (const auto& [change, run] : changes) {
    SCOPED_TRACE(change);
    std::filesystem::remove(path);
    writeWav(path, 30);
    window.onMediaButton(0, false);
    ASSERT_TRUE(player().hasFile());
    run(path);
    PipeRescue rescue(path, 10);
    EXPECT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }, 8));
    window.onMediaButton(0, true);
    EXPECT_FALSE(player().hasFile());
    EXPECT_FALSE(rescue.rescued());
  }
}

// The moments of a load at which the user may act: the probe under way, the
// control made but not ready.
enum class LoadMoment { Probing, Opening };

// (The control may be ready by the time the test looks: the moment is then
// a little later than asked, which the tests allow.)
void reach(MediaPreviewPlayer& player, LoadMoment moment) {
  if (moment == LoadMoment::Opening) {
    ASSERT_TRUE(waitFor([&] { return player.control() != nullptr; }));
  } else {
    ASSERT_TRUE(player.hasFile() && !player.control());
  }
}

TEST_F(MediaPreviewTest, QuickClicksOnTwoRowsPlayOnlyTheLastOne) {
  ASSERT_TRUE(startInstalled());
  const std::string a = file("a.wav"), b = file("b.wav");
  writeWav(a, 30);
  writeWav(b, 30);
  CBrisvaneDlg& window = openWithRows({a, b});
  const int rowA = rowOf(a), rowB = rowOf(b);
  ASSERT_TRUE(waitFor([&] { return result(rowA).playable && result(rowB).playable; }));
  for (const LoadMoment moment : {LoadMoment::Probing, LoadMoment::Opening}) {
    SCOPED_TRACE(moment == LoadMoment::Probing ? "while probing" : "while opening");
    window.onMediaButton(rowA, false);
    reach(player(), moment);
    window.onMediaButton(rowB, false);
    reach(player(), moment);
    window.onMediaButton(rowA, false);
    ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
    // Late answers for the files left behind start nothing.
    settleEvents(30);
    EXPECT_EQ(player().path(), a);
    EXPECT_EQ(players(), 1);
    EXPECT_TRUE(result(rowA).playing);
    EXPECT_FALSE(result(rowB).playing);
    EXPECT_EQ(window.mediaItem(), &result(rowA));
    window.onMediaButton(rowA, true);
  }
}

TEST_F(MediaPreviewTest, ANewSearchOrClosingWhileAFileLoadsLeavesNothingBehind) {
  ASSERT_TRUE(startInstalled());
  for (const LoadMoment moment : {LoadMoment::Probing, LoadMoment::Opening}) {
    for (const bool close : {false, true}) {
      SCOPED_TRACE(std::string(moment == LoadMoment::Probing ? "while probing, " : "while opening, ") +
                   (close ? "closing" : "a new search"));
      CBrisvaneDlg& window = openWithTone("tone.wav", 30);
      window.onMediaButton(0, false);
      reach(player(), moment);
      if (close) {
        closeWindow();
        settleEvents(30);
        continue;
      }
      window.StopSearch();
      settleEvents(30);
      EXPECT_FALSE(player().hasFile());
      EXPECT_EQ(players(), 0);
      EXPECT_FALSE(result(0).playing);
      EXPECT_EQ(window.mediaItem(), nullptr);
      closeWindow();
      settleEvents(5);
    }
  }
}

TEST_F(MediaPreviewTest, ThePlayingFileKeepsItsRowThroughASortAndARemovedRow) {
  ASSERT_TRUE(startInstalled());
  const std::string a = file("a.wav"), b = file("b.wav"), c = file("c.wav");
  for (const std::string& path : {a, b, c}) writeWav(path, 30);
  CBrisvaneDlg& window = openWithRows({a, b, c});
  ASSERT_TRUE(waitFor([&] { return result(0).playable && result(1).playable && result(2).playable; }));
  window.sortResults(resultsmenu::kSortName, 1);
  window.onMediaButton(rowOf(b), false);
  ASSERT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PLAYING; }));
  const wxMediaCtrl* playing = player().control();

  // Z to A: b stays in the middle, a and c change places; then a goes.
  window.sortResults(resultsmenu::kSortName, 0);
  table().removeRows({rowOf(a)});
  grid().refreshRows();
  ASSERT_EQ(rowOf(b), 1);
  for (int row = 0; row < table().rowCount(); ++row) EXPECT_EQ(result(row).playing, row == rowOf(b)) << row;
  // Its pause button works on the same player, its stop ends it.
  window.onMediaButton(rowOf(b), false);
  EXPECT_EQ(player().control(), playing);
  EXPECT_TRUE(waitFor([&] { return state() == wxMEDIASTATE_PAUSED; }));
  window.onMediaButton(rowOf(b), true);
  EXPECT_FALSE(player().hasFile());
  for (int row = 0; row < table().rowCount(); ++row) EXPECT_FALSE(result(row).playing) << row;
}

}  // namespace
