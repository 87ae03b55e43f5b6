// sync_window_bench: a sync run through the program's progress window and
// message pump beside the engine alone, on the trees of sync_bench (see
// README.md). Needs a display (xvfb-run).
//
//   sync_window_bench DIR [ROUNDS] [CASE]
//       CASE: unchanged (default), changed (1 % of DIR/a rewritten newer
//       before each run) or first (DIR/b emptied before each run). Each
//       round runs the pair DIR/a -> DIR/b once by the engine alone (no
//       window, no pump) and once through the window, alternately; the
//       preparation is not timed. Prints the medians and their ratio.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "bench/sync_bench_trees.h"
#include "core/message_pump.h"
#include "core/progress_window.h"
#include "core/registered_messages.h"
#include "kit/progress_win.h"
#include "kit/toolkit_pump.h"
#include "kit/window_kit.h"
#include "wlib/langstring.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

enum class Case { Unchanged, Changed, FirstCopy };

void prepare(const std::string& dir, Case which, int round) {
  if (which == Case::Changed) syncbench::changeSource(dir, 1, round);
  if (which == Case::FirstCopy) syncbench::emptyDestination(dir);
}

int run(const std::string& dir, int rounds, Case which) {
  ToolkitPump pump;
  std::vector<double> alone, windowed;
  syncbench::RunFigures figures;
  for (int round = 0; round < rounds; ++round) {
    prepare(dir, which, 2 * round);
    installProgressWindowFactory(nullptr);
    installMessagePump(nullptr);
    alone.push_back(syncbench::runPair(dir, false).seconds);

    prepare(dir, which, 2 * round + 1);
    installProgressWindows();
    installMessagePump(&pump);
    figures = syncbench::runPair(dir, false);
    windowed.push_back(figures.seconds);
    // The window goes at idle time.
    for (int i = 0; i < 10; ++i) pumpMessages(false);
  }
  installMessagePump(nullptr);
  const double engine = syncbench::median(alone), window = syncbench::median(windowed);
  std::printf("total=%d copied=%d deleted=%d errors=%d engine_s=%.3f window_s=%.3f ratio=%.2f\n", figures.total,
              figures.copied, figures.deleted, figures.errors, engine, window, window / engine);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sync_window_bench DIR [ROUNDS] [unchanged|changed|first]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const std::string which = argc > 3 ? argv[3] : "unchanged";
  wxApp::SetInstance(new BenchApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    setMainThread();
    registerProgramMessages();
    LangString::SetModuleFolder(BRISVANE_LANG_DIR);
    LangString::SetDefaultName("BVLangEN.lng");
    installWindowKit(BRISVANE_SKIN_DIR);
    status = run(dir, rounds,
                 which == "changed" ? Case::Changed : which == "first" ? Case::FirstCopy : Case::Unchanged);
    removeWindowKit();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
