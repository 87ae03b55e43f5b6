#include "index/build/walk_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The walk's nice value: "below normal". A thread of the idle scheduling
// class (the workers) runs only on idle CPUs anyway and is left as it is.
constexpr int kWalkNice = 10;

// ioprio_set(2) has no glibc wrapper.
constexpr int kIoprioWhoProcess = 1;  // with a thread id: that thread
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;

int ioPriority(int tid) { return static_cast<int>(::syscall(SYS_ioprio_get, kIoprioWhoProcess, tid)); }
bool setIoPriority(int tid, int value) { return ::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, value) == 0; }

}  // namespace

WalkPriority::WalkPriority() : tid_(static_cast<int>(::gettid())) {
  if (::sched_getscheduler(0) != SCHED_IDLE) {
    errno = 0;
    const int old = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid_));
    if (errno == 0 && old < kWalkNice && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), kWalkNice) == 0) {
      oldNice_ = old;
      niceChanged_ = true;
    }
  }
  const int oldIo = ioPriority(tid_);
  if (oldIo >= 0 && setIoPriority(tid_, kIoprioClassIdle << kIoprioClassShift)) {
    oldIoPriority_ = oldIo;
    ioChanged_ = true;
  }
}

WalkPriority::~WalkPriority() {
  // Raising the CPU priority again needs a nice limit (RLIMIT_NICE) that an
  // ordinary user may not have; the thread then stays at the walk's value.
  if (niceChanged_) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), oldNice_);
  if (ioChanged_) setIoPriority(tid_, oldIoPriority_);
}
