#include "ui/result_file_jobs.h"

#include <chrono>
#include <utility>

#include "platform/medium_probe.h"

ResultFileJobs::ResultFileJobs(Poster poster) : shared_(std::make_shared<Shared>()) {
  shared_->poster = std::move(poster);
}

ResultFileJobs::~ResultFileJobs() {
  shared_->alive = false;
  shared_->stop = true;
  std::unique_lock lock(shared_->mutex);
  shared_->ending = true;
  shared_->jobs.clear();
  shared_->wake.notify_all();
  if (!worker_.joinable()) return;
  // The running job gives up between two blocks of data: this wait is
  // short. Any job still running after the time a medium has to answer (a
  // medium that holds a call, a slow converter) is left to end by itself
  // (or with the process): it works on copies and posts nothing now.
  const bool ended = shared_->settled.wait_for(lock, platform::kMediumAnswerLimit, [&] { return shared_->finished; });
  lock.unlock();
  if (ended) worker_.join();
  else worker_.detach();
}

void ResultFileJobs::add(Job job) {
  ++shared_->unfinished;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
  }
  shared_->wake.notify_one();
  if (!worker_.joinable()) worker_ = std::thread(&ResultFileJobs::run, shared_);
}

void ResultFileJobs::run(std::shared_ptr<Shared> shared) {
  Shared& state = *shared;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state.mutex);
      state.wake.wait(lock, [&] { return state.ending || !state.jobs.empty(); });
      if (state.ending) break;
      job = std::move(state.jobs.front());
      state.jobs.pop_front();
    }
    std::function<void()> finish = job(state.stop);
    std::lock_guard lock(state.mutex);
    if (state.ending) break;
    // Posted under the lock: once the owner has taken it to end, nothing
    // more is posted. The owner's count is looked at only on the main
    // thread, once the call runs there, and only while the owner lives.
    state.poster([shared, finish = std::move(finish)] {
      if (!shared->alive) return;
      --shared->unfinished;
      if (finish) finish();
    });
  }
  std::lock_guard lock(state.mutex);
  state.finished = true;
  state.settled.notify_all();
}
