// Work on the files of results that can take long (a copy to a slow stick,
// the trash, reading the text of many files) runs here, one job after
// another on a thread of its own, so the window stays live meanwhile. Each
// job hands back what is to be done with its outcome, and that runs on the
// main thread through the poster, unless the owner has gone by then.
//
// The owner owns the thread: when it goes, the running job is told to stop
// and the jobs not begun are dropped. A job gives up soon and the thread
// ends before the destructor returns; only a job held in a call that a
// medium which does not answer may hold for ever is left behind after a
// moment. The jobs work on copies and hand the window their outcome only
// through the poster, so such a job touches nothing of a window that has
// gone when it wakes: it ends, and its outcome is dropped.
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
  bool busy() const { return shared_->unfinished > 0; }

 private:
  // What the worker shares with the owner; the worker keeps it alive, so
  // one left behind outlives the owner.
  struct Shared {
    Poster poster;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;  // the worker has ended
    std::deque<Job> jobs;
    bool ending = false;
    bool finished = false;
    // Main thread only: whether the owner lives, and its jobs whose outcome
    // has not been handled.
    bool alive = true;
    int unfinished = 0;
  };
  static void run(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;  // started with the first job
};
