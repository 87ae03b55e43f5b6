#include "index/build/walk_priority.h"

#include <linux/capability.h>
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

// Whether the calling thread may set its nice value back to `nice` once it
// raised it: within the nice limit (RLIMIT_NICE, often 0 for ordinary
// users), or with the capability to raise priorities.
bool mayLowerNiceTo(int nice) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || 20 - nice <= int(limit.rlim_cur)))
    return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

}  // namespace

WalkPriority::WalkPriority() : tid_(static_cast<int>(::gettid())) {
  if (::sched_getscheduler(0) != SCHED_IDLE) {
    errno = 0;
    const int old = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid_));
    // A thread that could not get its priority back (the main thread when a
    // wizard walks there) keeps it: the walk then has only its low I/O
    // priority.
    if (errno == 0 && old < kWalkNice && mayLowerNiceTo(old) &&
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), kWalkNice) == 0) {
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
  if (niceChanged_) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), oldNice_);
  if (ioChanged_) setIoPriority(tid_, oldIoPriority_);
}
