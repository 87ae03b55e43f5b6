// A desktop notification: a message sent to the desktop's notification
// service (org.freedesktop.Notifications on the session bus) without
// waiting for it. The answer comes later on the main loop: whether a
// service took the message. Where no session bus is reachable without
// starting one, or no service answers, the caller hears "not shown" and
// shows the message its own way.
#pragma once

#include <functional>
#include <memory>
#include <string>

class DesktopNotification {
 public:
  // `shown`: a service took the message and shows it.
  using Answer = std::function<void(bool shown)>;

  DesktopNotification();
  // A call under way is called off (its answer never comes); a shown
  // message is withdrawn.
  ~DesktopNotification();
  DesktopNotification(const DesktopNotification&) = delete;
  DesktopNotification& operator=(const DesktopNotification&) = delete;

  // Sends the message, withdrawing the one sent before; `iconName` is a
  // themed icon's name. `answer` is called once, on the main loop.
  void show(const std::string& title, const std::string& text, const std::string& iconName, Answer answer);
  // Withdraws the message, also one whose answer has not come yet.
  void close();

  // Whether a session bus can be reached as the desktop gives it (its
  // address in the environment, or the bus of the user's runtime folder).
  // Without one, nothing is sent: the bus library would start a bus of its
  // own for the program.
  static bool isSessionBusReachable();

  struct Call;  // one message on its way (internal)

 private:
  std::shared_ptr<Call> call_;
};
