/*
 * Keeps two pieces of shared state, each behind its own lock. The name-to-number registry is
 * guarded by registryMutex, and numbersTaken lets the probing find a free number. The delivery and
 * the broadcast forwarder sit behind a shared_mutex: posts from many threads call them at once
 * under a shared lock, while an install waits for every running post to end.
 */
#include "platform/message_bus.h"

#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>

namespace platform {
namespace {

std::mutex registryMutex;
std::map<std::string, std::uint32_t, std::less<>> numbersByName;
std::set<std::uint32_t> numbersTaken;

std::shared_mutex deliveryMutex;
MessageDelivery delivery;
MessageDelivery broadcastForwarder;

}  // namespace

std::uint64_t stableNameHash(std::string_view name) {
  // FNV-1a's 64-bit offset basis and prime, applied to each byte of the name.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::uint32_t registerWindowMessage(std::string_view name) {
  std::lock_guard lock(registryMutex);
  if (const auto found = numbersByName.find(name); found != numbersByName.end()) return found->second;
  constexpr std::uint32_t range = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
  // A full table would make the probing loop below run forever, so it is refused first.
  if (numbersTaken.size() >= range) return 0;  // every number is taken
  // Linear probing over the 0x4000 numbers: a name hashing to slot 0x3FFF whose number is taken
  // moves on to slot 0, that is 0xC000.
  std::uint32_t slot = static_cast<std::uint32_t>(stableNameHash(name) % range);
  while (numbersTaken.count(kFirstRegisteredMessage + slot)) slot = (slot + 1) % range;
  const std::uint32_t number = kFirstRegisteredMessage + slot;
  numbersTaken.insert(number);
  numbersByName.emplace(std::string(name), number);
  return number;
}

void installMessageDelivery(MessageDelivery newDelivery) {
  std::unique_lock lock(deliveryMutex);
  delivery = std::move(newDelivery);
}

void installBroadcastForwarder(MessageDelivery forwarder) {
  std::unique_lock lock(deliveryMutex);
  broadcastForwarder = std::move(forwarder);
}

bool postMessage(WindowMessage message) {
  // The shared lock stays held while the callbacks run; this is what makes an install wait until
  // earlier posts are done.
  std::shared_lock lock(deliveryMutex);
  const bool forward = broadcastForwarder && message.window == HWND_BROADCAST;
  // The forwarder gets a copy when a delivery still needs the message, and the message itself
  // otherwise.
  if (forward) broadcastForwarder(delivery ? WindowMessage(message) : std::move(message));
  if (!delivery) return forward;
  delivery(std::move(message));
  return true;
}

bool postMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  WindowMessage posted;
  posted.window = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  return postMessage(std::move(posted));
}

}  // namespace platform
