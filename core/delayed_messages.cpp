/*
 * Queues delayed broadcast messages in a WorkQueue and its overflow list, every step under the
 * inner mutex. addUnique drops duplicates, then puts the item in the overflow list while the queue
 * is locked and into its sorted place otherwise. takeDueMessages counts every queued item down and
 * hands out the due ones as HWND_BROADCAST messages; removeMessages deletes by message number from
 * both lists.
 */
#include "core/delayed_messages.h"

namespace {

const DelayedMessageItem* asItem(const ListNode* node) { return static_cast<const DelayedMessageItem*>(node); }

void removeMatching(SortedList& list, std::uint32_t message) {
  for (ListNode* node = list.GetHead(); node;) {
    // The walk goes on from the node Remove returns, so deleting an item never skips or revisits
    // one.
    node = asItem(node)->message == message ? list.Remove(node, true) : node->GetNext();
  }
}

}  // namespace

int compareDelayedMessages(const ListNode* item, const void* other) {
  const DelayedMessageItem* a = asItem(item);
  const auto* b = static_cast<const DelayedMessageItem*>(other);
  // Only equality counts here: any difference gives 1, so the result says nothing about order.
  return a->message == b->message && a->wParam == b->wParam && a->lParam == b->lParam ? 0 : 1;
}

void DelayedMessageList::addUnique(std::unique_ptr<DelayedMessageItem> item) {
  std::lock_guard lock(innerMutex());
  if (Find(compareDelayedMessages, item.get()) || overflow().Find(compareDelayedMessages, item.get())) return;
  // While the queue is locked, new items go to the overflow list instead of the sorted queue.
  if (isLocked()) overflow().Insert(nullptr, item.release());
  else InsertSorted(item.release());
}

std::vector<platform::WindowMessage> DelayedMessageList::takeDueMessages() {
  std::vector<platform::WindowMessage> due;
  std::lock_guard lock(innerMutex());
  for (ListNode* node = GetHead(); node;) {
    auto* item = static_cast<DelayedMessageItem*>(node);
    // An item queued with 0 or fewer ticks is due on the first pass; one with 3 goes 2, 1, 0 and
    // is sent on the third.
    if (item->ticks >= 1) --item->ticks;
    if (item->ticks > 0) {
      node = node->GetNext();
      continue;
    }
    platform::WindowMessage message;
    message.window = platform::HWND_BROADCAST;
    message.message = item->message;
    message.wParam = item->wParam;
    message.lParam = item->lParam;
    due.push_back(std::move(message));
    node = Remove(node, true);
  }
  return due;
}

void DelayedMessageList::removeMessages(std::uint32_t message) {
  std::lock_guard lock(innerMutex());
  removeMatching(*this, message);
  removeMatching(overflow(), message);
}

bool DelayedMessageList::hasItems() const {
  std::lock_guard lock(innerMutex());
  return !IsEmpty();
}
