#include "index/live/program_workers.h"

#include <thread>

#include "core/icon_thread.h"
#include "core/update_check_thread.h"
#include "core/warning_box.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/refresh_thread.h"
#include "index/live/update_thread.h"

void stopProgramWorkers() {
  WorkerBoxesUnanswered noBoxes;
  theIconThread.control().stop(true);
  setUpdateIndexDelay(kStopIndexWork);
  theIndexThread.control.stop(true);
  theUpdateThread.cancel(true);
  theRefreshThread.control.stop(true);
  theUpdateCheckThread.control().stop(true);
  theIndexScheduleThread.control().stop(true);
  std::this_thread::yield();
}
