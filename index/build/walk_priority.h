// Lowers the calling thread's CPU and I/O priority for a folder walk and puts
// them back afterwards, so that walking and reading a whole tree leaves the
// machine to its user. Linux keeps both priorities per thread.
#pragma once

class WalkPriority {
 public:
  WalkPriority();
  WalkPriority(const WalkPriority&) = delete;
  WalkPriority& operator=(const WalkPriority&) = delete;
  ~WalkPriority();

 private:
  int tid_ = 0;
  bool niceChanged_ = false;
  int oldNice_ = 0;
  bool ioChanged_ = false;
  int oldIoPriority_ = 0;
};
