#include "sync/sync_message_pace.h"

#include "core/message_pump.h"

void letSyncMessagesThrough() {
  // Main thread only (the engine runs there), so one time for all runs.
  static std::chrono::steady_clock::time_point last{};
  const auto now = std::chrono::steady_clock::now();
  if (now - last < kSyncMessageInterval) return;
  last = now;
  pumpMessages(false);
}
