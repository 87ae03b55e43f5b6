// Work on the files of results that can take long (a copy to a slow stick,
// the trash, reading the text of many files) runs here, one job after
// another on a thread of its own, so the window stays live meanwhile. Each
// job hands back what is to be done with its outcome, and that runs on the
// main thread through the poster, unless the owner has gone by then.
//
// The owner owns the thread: when it goes, the running job is told to stop,
// the jobs not begun are dropped and the thread has ended before the
// destructor returns, so no job touches anything of a window that has gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ResultFileJobs {
 public:
  // Runs a call on the main thread later.
  using Poster = std::function<void(std::function<void()> call)>;
  // A job: runs on the worker, gives up soon once `stop` is set, and
  // returns what the main thread does with its outcome (or nothing).
  using Job = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

  explicit ResultFileJobs(Poster poster);
  ~ResultFileJobs();
  ResultFileJobs(const ResultFileJobs&) = delete;
  ResultFileJobs& operator=(const ResultFileJobs&) = delete;

  // Queues `job` behind the ones already there (main thread).
  void add(Job job);
  // Jobs queued, running, or whose outcome has not been handled yet (main
  // thread).
  bool busy() const { return unfinished_ > 0; }

 private:
  void run();

  Poster poster_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main thread only
  int unfinished_ = 0;                                           // main thread only
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool ending_ = false;
  std::thread worker_;  // started with the first job
};
