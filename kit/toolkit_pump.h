// The program's message pump for the engine's long work on the main thread
// (pumpMessages): one pass of the toolkit's events per call, through the
// toolkit's yield, which lets a pass that is running already go on.
#pragma once

#include "core/message_pump.h"

class ToolkitPump : public MessagePump {
 public:
  bool hasPendingMessages() override;
  bool pumpMessage() override;
  void postQuit(int) override {}

 private:
  bool yielded_ = false;
};
