// The program's window messages without a GUI: registered message numbers and
// a bus on which any thread posts a message to a window or to every window of
// the program (HWND_BROADCAST). The bus itself delivers nothing: the main
// window installs the delivery that hands messages to its main thread, tests
// install their own. Without a delivery a posted message has no effect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A window as messages name it: an opaque number chosen by whoever installs
// the delivery, or HWND_BROADCAST for all windows of the program.
using WindowHandle = std::uintptr_t;
inline constexpr WindowHandle HWND_BROADCAST = 0xFFFF;

// The system messages that pass between instances of the program.
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;

// Message numbers that registration hands out.
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;

// A posted message. What the Windows program passed by address travels by
// value in `text` and `title`, so the receiver never reads a buffer that
// the sender has meanwhile reused.
struct WindowMessage {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::string text;
  std::string title;
};

// A hash of a name that every process and build computes alike (FNV-1a).
std::uint64_t stableNameHash(std::string_view name);

// Registers a message name. The number lies in 0xC000-0xFFFF and is derived
// from the name, so a name registered first in two processes gets the same
// number in both; within a process the same name always gets the same number,
// and a name whose number is taken by another name gets the next free one.
// 0 when all numbers are taken.
std::uint32_t registerWindowMessage(std::string_view name);

// Called on the posting thread for every posted message; it must only queue
// the message (the window kit's delivery hands it to wxApp::CallAfter) and
// return.
using MessageDelivery = std::function<void(WindowMessage&&)>;

// Installs the delivery (an empty one removes it). Once this returns, the
// previous delivery is no longer being called.
void installMessageDelivery(MessageDelivery delivery);

// Installs what also receives every message posted to HWND_BROADCAST: a
// process without windows of its own (the updater's checking instance)
// forwards its broadcasts to the running instance this way. Empty removes it.
void installBroadcastForwarder(MessageDelivery forwarder);

// Posts a message from any thread. True when a delivery or the forwarder
// took it.
bool postMessage(WindowMessage message);
bool postMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

}  // namespace platform
