#include "sources/eject_run.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <map>
#include <memory>
#include <thread>

#include "core/warning_box.h"
#include "kit/window_thread_road.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// The box that tells why a medium stayed in: the eject button's own name.
constexpr int kTextEjectTitle = 267;

// An eject's window and what to do with its result. Made, read and let go
// on the main thread only, where windows live and die: the threads know
// their eject by its number alone.
struct WaitingEject {
  bool owned = false;
  wxWeakRef<wxWindow> owner;
  std::function<void(const EjectResult&)> done;
};

struct EjectRuns {
  std::map<std::uint64_t, WaitingEject> waiting;
  std::uint64_t lastNumber = 0;
};

EjectRuns& ejectRuns() {
  static EjectRuns runs;
  return runs;
}

// A window that is gone, or closed and only waiting to be deleted (a
// top-level window's Destroy leaves that to the next idle time).
bool isGoing(wxWindow* window) {
  if (!window || window->IsBeingDeleted()) return true;
  for (wxWindow* w = window; w; w = w->GetParent())
    if (wxTheApp && wxTheApp->IsScheduledForDestruction(w)) return true;
  return false;
}

void deliver(std::uint64_t number, const EjectResult& result) {
  auto& waiting = ejectRuns().waiting;
  const auto found = waiting.find(number);
  if (found == waiting.end()) return;  // the program's end dropped it
  const WaitingEject eject = std::move(found->second);
  waiting.erase(found);
  if (eject.owned && isGoing(eject.owner.get())) return;
  if (eject.done) eject.done(result);
}

}  // namespace

void startEject(wxWindow* owner, bool mediaPresent, const std::string& root,
                std::function<void(const EjectResult&)> done) {
  if (!wxTheApp) return;
  EjectRuns& runs = ejectRuns();
  const std::uint64_t number = ++runs.lastNumber;
  runs.waiting[number] = WaitingEject{owner != nullptr, wxWeakRef<wxWindow>(owner), std::move(done)};
  // A thread that ends after the program's windows lets go only of what it
  // owns itself (the ejector, the result): the road to the window's thread
  // is closed by then.
  std::thread([ejector = mediaEjector(), mediaPresent, root, number]() {
    EjectResult result = ejector->eject(mediaPresent, root);
    handToWindowThread([number, result = std::move(result)] { deliver(number, result); });
  }).detach();
}

void endEjectRuns() {
  ejectRuns().waiting.clear();
}

std::string ejectResultText(const EjectResult& result, const std::string& root) {
  int id = 1097;
  switch (result.outcome) {
    case EjectOutcome::ejected: id = 1090; break;
    case EjectOutcome::trayOpened: id = 1091; break;
    case EjectOutcome::trayClosed: id = 1092; break;
    case EjectOutcome::simulated: id = 1093; break;
    case EjectOutcome::noService: id = 1094; break;
    case EjectOutcome::notFound: id = 1095; break;
    case EjectOutcome::busy: id = 1096; break;
    case EjectOutcome::refused: id = 1097; break;
    case EjectOutcome::timedOut: id = 1098; break;
    case EjectOutcome::unmounted: id = 1099; break;
  }
  std::string text = fillInTexts(LangString().Get(static_cast<uint32_t>(id)), {root});
  if (!result.reason.empty()) text += "\n" + result.reason;
  return text;
}

void showEjectFailure(const EjectResult& result, const std::string& root) {
  if (result.done()) return;
  WarningRequest request;
  request.kind = 3;
  request.titleId = kTextEjectTitle;
  request.firstLine = ejectResultText(result, root);
  showWarningBox(request, nullptr);
}
