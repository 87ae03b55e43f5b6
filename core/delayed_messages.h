// Messages that are posted to HWND_BROADCAST after a delay, counted in ticks
// of the icon thread (200 ms each). A message equal to one already waiting
// (same number, wParam and lParam) is dropped, and the waiting one keeps its
// delay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/work_queue.h"
#include "platform/message_bus.h"

struct DelayedMessageItem : ListNode {
  DelayedMessageItem(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, std::int32_t ticks)
      : message(message), wParam(wParam), lParam(lParam), ticks(ticks) {}

  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::int32_t ticks;  // passes still to wait
};

// 0 when the item carries the same message, wParam and lParam as `other`
// (a DelayedMessageItem).
int compareDelayedMessages(const ListNode* item, const void* other);

class DelayedMessageList : public WorkQueue {
 public:
  // Queues the item unless an equal one waits in the queue or in the
  // overflow list. The duplicate search and the insertion are one step.
  void addUnique(std::unique_ptr<DelayedMessageItem> item);

  // For the holder of the queue: counts every item down by one tick and
  // takes out those that are due, in queue order.
  std::vector<platform::WindowMessage> takeDueMessages();
  // Deletes every item of that message, in the queue and in the overflow
  // list, in one step. Any thread may call it, holding the queue or not: the
  // holder's walk (takeDueMessages) is one step as well.
  void removeMessages(std::uint32_t message);
  // Whether the queue (not the overflow list) holds an item.
  bool hasItems() const;
};
