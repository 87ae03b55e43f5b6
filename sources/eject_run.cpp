#include "sources/eject_run.h"

#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "core/warning_box.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

void startEject(wxWindow* owner, bool mediaPresent, const std::string& root,
                std::function<void(const EjectResult&)> done) {
  auto ejector = mediaEjector();
  const bool owned = owner != nullptr;
  // The weak reference is made, read and let go on the main thread only,
  // where windows are destroyed: the worker just hands it on.
  auto target = std::make_shared<wxWeakRef<wxWindow>>(owner);
  std::thread([ejector = std::move(ejector), mediaPresent, root, done = std::move(done), owned,
               target = std::move(target)]() mutable {
    EjectResult result = ejector->eject(mediaPresent, root);
    if (!wxTheApp) return;
    wxTheApp->CallAfter(
        [result = std::move(result), done = std::move(done), owned, target = std::move(target)]() {
          if (owned && !*target) return;
          if (done) done(result);
        });
  }).detach();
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
  request.firstLine = ejectResultText(result, root);
  showWarningBox(request, nullptr);
}
