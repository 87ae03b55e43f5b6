// A message delivery for tests: keeps every posted message and lets the test
// wait for those it expects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/message_bus.h"

class MessageRecorder {
 public:
  MessageRecorder() {
    platform::installMessageDelivery([this](platform::WindowMessage&& message) {
      {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
      }
      arrived_.notify_all();
    });
  }
  ~MessageRecorder() { platform::installMessageDelivery(nullptr); }

  std::vector<platform::WindowMessage> of(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    std::vector<platform::WindowMessage> found;
    for (const auto& message : messages_)
      if (message.message == number) found.push_back(message);
    return found;
  }
  size_t countOf(std::uint32_t number) const { return of(number).size(); }

  // Waits until `count` messages of that number have arrived.
  bool waitFor(std::uint32_t number, size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
      size_t n = 0;
      for (const auto& message : messages_) n += message.message == number;
      return n >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<platform::WindowMessage> messages_;
};
