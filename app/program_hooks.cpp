#include "app/program_hooks.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/data_source_list.h"
#include "core/location_kind.h"
#include "core/message_pump.h"
#include "core/user_idle_source.h"
#include "core/warning_box.h"
#include "index/live/index_starters.h"
#include "index/live/update_thread.h"
#include "index/store/index_error.h"
#include "index/store/index_trace.h"
#include "index/store/source_list_headers.h"
#include "wlib/registry_value.h"

namespace {

std::mutex heldMutex;
bool showAtOnce = false;
std::vector<std::string> heldMessages;

// An informing box (kind 3), handed to the main thread without waiting for
// it to be closed. The settings files and the source list report while they
// hold their own lock, on whichever thread changed a value; the index engine
// reports while it holds the index or a work phase that the main thread may
// be waiting for (a pause for "Build index", the integrity check).
void showBox(const std::string& text, const std::string& title) {
  WarningRequest request;
  request.kind = 3;
  request.firstLine = text;
  request.title = title;
  request.waitForAnswer = false;
  showWarningBox(request, nullptr);
}

void showIndexError(int line, std::string_view text) {
  showBox(std::string(text), "Err-wfdb(" + std::to_string(line) + ")");
}

void appendIndexTrace(std::string_view line) {
  const std::optional<std::string> path = getTraceFilePath("TraceIndex.tmp");
  if (!path) return;
  if (FILE* trace = std::fopen(path->c_str(), "ae")) {
    std::fprintf(trace, "%.*s\n", int(line.size()), line.data());
    std::fclose(trace);
  }
}

// Once the program ends, nobody may be there to answer a box: the end may
// come from "-stop" or an end signal, and a box on the main thread would
// hold it until it is killed.
std::atomic<bool> ending{false};

}  // namespace

void showUserMessage(const std::string& message) {
  {
    std::lock_guard lock(heldMutex);
    if (!showAtOnce) {
      heldMessages.push_back(message);
      return;
    }
  }
  if (ending) {
    std::fprintf(stderr, "%s: %s\n", getProductName().c_str(), message.c_str());
    return;
  }
  // The settings files report while they hold their lock. Run on the main
  // thread, the box would keep the lock for as long as it shows, and a
  // worker that reads a setting meanwhile would wait for the user (a stop,
  // which waits for the workers, until it is killed): it is handed over as
  // a worker's box is, from a thread of its own that does not wait for it.
  if (isMainThread()) {
    try {
      std::thread([message] { showBox(message, getProductName()); }).join();
    } catch (const std::system_error&) {
      // No thread to be had: told on standard error rather than by a box
      // that would hold the settings' lock.
      std::fprintf(stderr, "%s: %s\n", getProductName().c_str(), message.c_str());
    }
    return;
  }
  showBox(message, getProductName());
}

void beginProgramEnd() { ending = true; }

void showHeldUserMessages() {
  std::vector<std::string> messages;
  {
    std::lock_guard lock(heldMutex);
    showAtOnce = true;
    messages.swap(heldMessages);
  }
  for (const std::string& message : messages) showBox(message, getProductName());
}

void installEngineHooks() {
  setMainThread();
  installPumpThrottle(programPumpThrottle());
  setIndexErrorHandler(showIndexError);
  setIndexTraceSink(appendIndexTrace);
  installFolderWatcherControl();
  installSourceListHeaderReader();
  DataSourceList::setErrorHandler(showUserMessage);
  RegistryValue::setErrorHandler(showUserMessage);
  // Changes the watcher could not queue are found by comparing the index
  // with the folders again.
  theUpdateThread.setChangesLostHandler([] { startIndexRefresh(false); });
  // The trees without change events are compared with the index on their
  // own schedule, and only they.
  theUpdateThread.setEventlessDueHandler(startFolderRefresh);
}

void removeEngineHooks() {
  theUpdateThread.setChangesLostHandler(nullptr);
  theUpdateThread.setEventlessDueHandler(nullptr);
  freeLocationImageTable();
  setIndexTraceSink(nullptr);
  setIndexErrorHandler(nullptr);
}
