#include "ui/result_file_jobs.h"

#include <utility>

ResultFileJobs::ResultFileJobs(Poster poster) : poster_(std::move(poster)) {}

ResultFileJobs::~ResultFileJobs() {
  *alive_ = false;
  stop_ = true;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // The running job gives up between two blocks of data: this wait is short.
  if (worker_.joinable()) worker_.join();
}

void ResultFileJobs::add(Job job) {
  ++unfinished_;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  if (!worker_.joinable()) worker_ = std::thread(&ResultFileJobs::run, this);
}

void ResultFileJobs::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
      if (ending_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::function<void()> finish = job(stop_);
    std::lock_guard lock(mutex_);
    if (ending_) return;
    // Posted under the lock: once the owner has taken it to end, nothing
    // more is posted. The owner and its count are looked at only on the
    // main thread, once the call runs there.
    poster_([this, alive = alive_, finish = std::move(finish)] {
      if (!*alive) return;
      --unfinished_;
      if (finish) finish();
    });
  }
}
