// Desktop notifications on a private session bus (GTestDBus starts a
// dbus-daemon of its own): a notification service there takes the message
// and withdraws it when told; without one, or without a bus, the caller
// hears that nothing showed, so that it draws the balloon itself.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/desktop_notification.h"
#include "tests/kit/gui_test_support.h"

namespace {

// The notification service, answering on the main loop that the test runs:
// it numbers the messages it shows 7, 8, ... and notes every call.
class FakeNotificationService {
 public:
  // Connects as a bus client so the connection gets a name on the private bus, declares the
  // notification interface, serves it at its usual path and then asks for the well-known name.
  // Errors are not collected: the test only sees a failure through the calls it records.
  explicit FakeNotificationService(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Notify takes the notification specification's eight arguments (app, replaced id, icon,
    // summary, body, actions, hints, timeout) and answers an id; CloseNotification takes that id.
    node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    // Only method calls are handled; static storage keeps the table alive while the object stays
    // registered.
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    // `this` is the user data that onCall casts back, so the service must outlive its
    // registration, which the destructor ends.
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      node_->interfaces[0], &vtable, this, nullptr, nullptr);
    // Synchronous, so the name is owned before the constructor returns and a note shown right
    // after finds the service; the reply is only released.
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    if (owned) g_variant_unref(owned);
  }
  // Unregisters before closing the connection, and frees the node info last because the
  // registration uses its interface.
  ~FakeNotificationService() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node_);
  }

  std::vector<std::string> calls;

 private:
  // Only the two methods declared in the node arrive here, so any call other than Notify is
  // CloseNotification.
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& service = *static_cast<FakeNotificationService*>(self);
    if (std::string(method) == "Notify") {
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      // "&s" borrows strings from `parameters`, so they are copied into the record before the call
      // returns; the replaced id is read but not recorded.
      g_variant_get_child(parameters, 0, "&s", &app);
      g_variant_get_child(parameters, 1, "u", &replaces);
      g_variant_get_child(parameters, 2, "&s", &icon);
      g_variant_get_child(parameters, 3, "&s", &summary);
      g_variant_get_child(parameters, 4, "&s", &body);
      service.calls.push_back(std::string("Notify ") + app + "|" + icon + "|" + summary + "|" + body);
      // Post-increment answers 7 to the first Notify and 8 to the second, the ids the test expects
      // closed.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", service.next_++));
    } else {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      service.calls.push_back("CloseNotification " + std::to_string(id));
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  guint32 next_ = 7;
};

// A private session bus, in the environment while the test runs.
class PrivateBusTest : public ::testing::Test {
 protected:
  // Starting the private daemon also points DBUS_SESSION_BUS_ADDRESS at it for this process.
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  std::string address() const { return g_test_dbus_get_bus_address(bus_); }
  // Shows a message and waits for the answer.
  std::optional<bool> show(DesktopNotification& note, const std::string& text) {
    // Stays empty if the answer does not come before pumpUntil gives up, which the comparisons
    // with true or false then report.
    std::optional<bool> shown;
    note.show("Brisvane", text, "dialog-information", [&](bool answer) { shown = answer; });
    pumpUntil([&] { return shown.has_value(); });
    return shown;
  }

  GTestDBus* bus_ = nullptr;
};

TEST_F(PrivateBusTest, AServiceShowsTheMessageAndWithdrawsItWhenTold) {
  FakeNotificationService service(address());
  {
    DesktopNotification note;
    EXPECT_EQ(show(note, "The index is ready"), true);
    EXPECT_EQ(service.calls,
              std::vector<std::string>{"Notify Brisvane|dialog-information|Brisvane|The index is ready"});
    // A second message takes the place of the first.
    EXPECT_EQ(show(note, "Brisvane desktop search"), true);
    // The second show sends CloseNotification 7 before its Notify, making three calls; they arrive
    // on the main loop, so the test waits for them.
    ASSERT_TRUE(pumpUntil([&] { return service.calls.size() == 3; })) << ::testing::PrintToString(service.calls);
    EXPECT_EQ(service.calls[1], "CloseNotification 7");
    note.close();
    ASSERT_TRUE(pumpUntil([&] { return service.calls.size() == 4; })) << ::testing::PrintToString(service.calls);
    EXPECT_EQ(service.calls[3], "CloseNotification 8");
  }
  // Lets replies still pending after the note is destroyed be handled before TearDown stops the
  // bus.
  settle();
}

TEST_F(PrivateBusTest, WithoutAServiceOrABusTheCallerHearsNothingShowed) {
  {
    DesktopNotification note;
    // The bus runs but no service owns the notification name, so the answer is false.
    EXPECT_EQ(show(note, "The index is ready"), false);
  }
  settle();
  // No bus that the desktop gives: nothing is sent, and no bus is started.
  const std::string busAddress = address();
  // A fresh, empty runtime directory offers nothing that could lead to a bus.
  std::string runtime = ::testing::TempDir() + "runtime-XXXXXX";
  ASSERT_TRUE(mkdtemp(runtime.data()));
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string keptRuntime = oldRuntime ? oldRuntime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_FALSE(DesktopNotification::isSessionBusReachable());
  std::optional<bool> shown;
  {
    DesktopNotification note;
    note.show("Brisvane", "The index is ready", "dialog-information", [&](bool answer) { shown = answer; });
  }
  // Checked with no pumping: the answer must already have come by the time the note is destroyed.
  EXPECT_EQ(shown, false);
  setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
  if (oldRuntime) setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(runtime);
}

}  // namespace
