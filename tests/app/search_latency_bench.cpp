// Not a test (CTest does not run it; bench/search_latency.sh does): how long
// the real program takes from the last key of a search (Return in the words
// box) to the first result row on the screen, on a desktop with a window
// manager and a tray host, first on a quiet machine and then with one busy
// loop per core, in one run. It prints each time and the ratio of the
// medians, and fails when the busy desktop costs a search more than twice
// its quiet time.
//
// The index: BRISVANE_LATENCY_FILES (3000) generated text files, built by
// the program itself ("Build the index now"). The busy loops run in
// sessions of their own, or in the program's with
// BRISVANE_LATENCY_SAME_SESSION set.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/app/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

// The searched words, each in a share of the files.
struct SearchedWord {
  const char* word;
  int everyNth;  // in every n-th file
};
constexpr SearchedWord kWords[] = {{"numbatword", 10}, {"derivedword", 3}, {"licenseword", 2}};
constexpr int kRounds = 3;  // searches of each word in each phase

// One busy loop per core, as a build or a video call makes them: each in a
// session of its own, as a program started from a terminal or by the
// desktop runs beside this one, or, with `sameSession`, in the session of
// the program itself (the kernel's autogroups then share out one group's
// time among the loops and the program: the worst case).
class BusyLoops {
 public:
  BusyLoops(unsigned count, bool sameSession) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!sameSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    for (unsigned i = 0; i < count; ++i) {
      char shell[] = "/bin/sh", option[] = "-c", loop[] = "while :; do :; done";
      char* argv[] = {shell, option, loop, nullptr};
      pid_t pid = 0;
      if (::posix_spawn(&pid, shell, nullptr, &attributes, argv, environ) == 0) pids_.push_back(pid);
    }
    posix_spawnattr_destroy(&attributes);
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double loadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

class SearchLatency : public DesktopProgramTest {
 protected:
  // The documents: generated text, each file with some of the searched
  // words among words of its own.
  void writeDocuments(int files) {
    std::mt19937 random(12345);
    for (int i = 0; i < files; ++i) {
      const std::string folder = docs_ + "/d" + std::to_string(i / 100);
      if (i % 100 == 0) fs::create_directories(folder);
      std::ofstream file(folder + "/f" + std::to_string(i) + ".txt");
      for (int w = 0; w < 300; ++w) {
        std::string word;
        for (int letters = 4 + static_cast<int>(random() % 6); letters > 0; --letters)
          word += static_cast<char>('a' + random() % 26);
        file << word << (w % 12 == 11 ? '\n' : ' ');
      }
      for (const SearchedWord& searched : kWords)
        if (i % searched.everyNth == 0) file << searched.word << '\n';
    }
  }

  // Where the window is now.
  ScreenRect window() {
    if (const auto now = view_.window(pid(), main_->id)) main_->rect = now->rect;
    return main_->rect;
  }
  // A part of the window, in thousandths of its width and height (the
  // window keeps the size it starts with).
  ScreenRect part(int left, int top, int width, int height) {
    const ScreenRect whole = window();
    return {whole.x + whole.width * left / 1000, whole.y + whole.height * top / 1000, whole.width * width / 1000,
            whole.height * height / 1000};
  }
  // The words box ("All of these words").
  ScreenRect wordsBox() { return part(25, 195, 250, 45); }
  // The band of the results' first row: the file's name in black, where
  // the welcome page and an empty grid show only their light background.
  ScreenRect firstRow() { return part(345, 114, 430, 30); }
  bool firstRowShown() { return view_.countPixels(firstRow(), 0, 0, 0, 60) >= 20; }
  // The box shows the keyboard focus: its frame in the theme's blue.
  bool wordsBoxFocused() { return view_.countPixels(wordsBox(), 0x35, 0x84, 0xE4, 16) >= 100; }

  // Clicks the words box and waits for its focus, as a user looks before
  // typing (keys before the window manager gave the window the focus go
  // elsewhere).
  bool focusWordsBox() {
    return testdesktop::waitFor(
        [&] {
          if (wordsBoxFocused() && view_.hasFocus(main_->id)) return true;
          const ScreenRect box = wordsBox();
          view_.click(box.centreX(), box.centreY());
          return testdesktop::waitFor([&] { return wordsBoxFocused() && view_.hasFocus(main_->id); }, 2s);
        },
        60s);
  }

  // From an empty page (the new search button), types `word` and Return
  // into the words box and waits for the results' first row: the seconds
  // from Return, the last key, to that row on the screen.
  std::optional<double> timeSearch(const std::string& word) {
    EXPECT_TRUE(clickPicture(*main_, picture::NewSearch));
    EXPECT_TRUE(testdesktop::waitFor([&] { return !firstRowShown(); }, 60s)) << "the results stayed";
    EXPECT_TRUE(focusWordsBox()) << "the words box took no focus";
    view_.type(word);
    view_.pressKey("Return");
    const auto pressed = std::chrono::steady_clock::now();
    const bool shown = testdesktop::waitFor([&] { return firstRowShown(); }, 120s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    if (!shown) return std::nullopt;
    return seconds;
  }

  std::vector<double> phase(const char* name) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
      for (const SearchedWord& searched : kWords) {
        const std::optional<double> seconds = timeSearch(searched.word);
        EXPECT_TRUE(seconds) << "no row for " << searched.word;
        if (!seconds) continue;
        times.push_back(*seconds);
        std::printf("%s %-12s %.3f s  (load %.1f)\n", name, searched.word, *seconds, loadAverage());
        std::fflush(stdout);
      }
    }
    return times;
  }

  const std::string docs_ = dir_ + "/docs";
};

TEST_F(SearchLatency, QuietThenWithABusyLoopPerCore) {
  const bool sameSession = std::getenv("BRISVANE_LATENCY_SAME_SESSION") != nullptr;
  const char* filesSetting = std::getenv("BRISVANE_LATENCY_FILES");
  const int files = filesSetting ? std::atoi(filesSetting) : 3000;
  startTrayHost();
  writeDocuments(files);
  writeLocalSource(docs_);
  startProgram();

  // The program builds its index in the tray; the tray icon brings the
  // window back once the index is in place.
  ASSERT_NO_FATAL_FAILURE(buildFirstIndexInTheTray(600s));
  // A click on the icon opens the window (the menu's default command).
  ASSERT_TRUE(clickTrayIconUntil(pid(), 1, [&] { return shownMainWindow(pid()).has_value(); }));
  const auto back = waitForMainWindow(pid());
  ASSERT_TRUE(back) << "the window did not come back";
  main_ = back;
  ASSERT_FALSE(waitForPicture(*main_, picture::NewSearch).empty()) << "no criteria panel";

  // A first search, which the time of neither phase counts.
  ASSERT_TRUE(timeSearch(kWords[0].word)) << "the search showed nothing";
  if (const char* shot = std::getenv("BRISVANE_LATENCY_SHOT")) photographScreen(shot);

  const std::vector<double> quiet = phase("quiet");
  std::vector<double> busy;
  {
    const BusyLoops loops(std::thread::hardware_concurrency(), sameSession);
    busy = phase("busy ");
  }
  const double ratio = median(busy) / median(quiet);
  std::printf("median quiet %.3f s, busy %.3f s, ratio %.2f (%u busy loops, %s)\n", median(quiet), median(busy),
              ratio, std::thread::hardware_concurrency(), sameSession ? "in the program's session" : "sessions of their own");
  EXPECT_LE(ratio, 2.0) << "a busy desktop costs a search more than twice its quiet time";
  const platform::ChildRunResult stop = run({"-stop"});
  EXPECT_TRUE(stop.succeeded()) << stop.output;
}

}  // namespace
