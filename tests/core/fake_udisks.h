// A stand-in for the disk service udisks2 on a private D-Bus (GTestDBus
// starts a dbus-daemon of its own): two sticks, each a block device with a
// mounted file system and a drive. It answers on a thread of its own, records
// every Unmount and Eject it gets, and can be told to refuse an unmount as
// busy or to leave calls unanswered.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A test constructs one, calls start with its disks, points its client at address(), and reads
// calls() afterwards; destruction stops the service and takes the bus down.
class FakeUdisks {
 public:
  struct Disk {
    std::string block;       // object path of the block device
    std::string drive;       // object path of its drive, "/" for none
    std::string device;      // device file
    std::string mountPoint;
  };

  // Starts the private bus; the service is on it once `start` returned.
  FakeUdisks() {
    // The private bus takes the place of the session bus in the environment
    // while it runs; the old address comes back after it.
    if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS")) sessionBus_ = session;
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    // Read once here; serve() connects to this address.
    address_ = g_test_dbus_get_bus_address(bus_);
  }
  ~FakeUdisks() {
    // The service thread stops while the daemon is still up, so it can close its connection before
    // the bus goes away.
    stop();
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    // Restores the earlier session address only if there was one.
    if (sessionBus_) setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_->c_str(), 1);
  }

  const std::string& address() const { return address_; }

  void start(std::vector<Disk> disks) {
    // Set before the thread starts, because serve() reads disks_ without the mutex.
    disks_ = std::move(disks);
    std::unique_lock lock(mutex_);
    thread_ = std::thread([this] { serve(); });
    // Blocks until serve() has registered the objects and requested the name, so a client may call
    // as soon as start returns.
    ready_.wait(lock, [this] { return started_; });
  }
  void stop() {
    // Nothing to do if start was never called or stop has already run.
    if (!thread_.joinable()) return;
    // Quitting is queued on the service's own context because the loop runs on that thread;
    // serve() sets context_ and loop_ before started_, so both exist by now.
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    // A copy taken under the mutex, since the service thread appends to calls_.
    return calls_;
  }
  // Read on the service thread when a call arrives; busy affects only Unmount, so Eject still
  // succeeds.
  bool busy = false;        // Unmount answers DeviceBusy
  bool unanswered = false;  // Unmount and Eject never answer

 private:
  // Introspection data for the three interfaces the service answers: methods only, no properties.
  static constexpr const char* kXml =
      "<node>"
      "<interface name='org.freedesktop.DBus.ObjectManager'>"
      "<method name='GetManagedObjects'><arg type='a{oa{sa{sv}}}' direction='out'/></method></interface>"
      "<interface name='org.freedesktop.UDisks2.Filesystem'>"
      "<method name='Unmount'><arg type='a{sv}' direction='in'/></method></interface>"
      "<interface name='org.freedesktop.UDisks2.Drive'>"
      "<method name='Eject'><arg type='a{sv}' direction='in'/></method></interface>"
      "</node>";

  // For each disk, the block object carries Block (Drive, Device) and Filesystem (its one mount
  // point in MountPoints). A drive other than '/' appears as its own object with an empty Drive
  // interface. The result is wrapped in a one-element tuple, the form a method reply takes.
  GVariant* managedObjects() const {
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    for (const Disk& disk : disks_) {
      GVariantBuilder block;
      g_variant_builder_init(&block, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&block, "{sv}", "Drive", g_variant_new_object_path(disk.drive.c_str()));
      g_variant_builder_add(&block, "{sv}", "Device", g_variant_new_bytestring(disk.device.c_str()));
      GVariantBuilder points;
      g_variant_builder_init(&points, G_VARIANT_TYPE_BYTESTRING_ARRAY);
      g_variant_builder_add(&points, "@ay", g_variant_new_bytestring(disk.mountPoint.c_str()));
      GVariantBuilder filesystem;
      g_variant_builder_init(&filesystem, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&filesystem, "{sv}", "MountPoints", g_variant_builder_end(&points));
      GVariantBuilder interfaces;
      g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
      g_variant_builder_add(&interfaces, "{s@a{sv}}", "org.freedesktop.UDisks2.Block", g_variant_builder_end(&block));
      g_variant_builder_add(&interfaces, "{s@a{sv}}", "org.freedesktop.UDisks2.Filesystem",
                            g_variant_builder_end(&filesystem));
      g_variant_builder_add(&objects, "{o@a{sa{sv}}}", disk.block.c_str(), g_variant_builder_end(&interfaces));
      if (disk.drive != "/") {
        GVariantBuilder drive;
        g_variant_builder_init(&drive, G_VARIANT_TYPE("a{sa{sv}}"));
        g_variant_builder_add(&drive, "{s@a{sv}}", "org.freedesktop.UDisks2.Drive",
                              g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
        g_variant_builder_add(&objects, "{o@a{sa{sv}}}", disk.drive.c_str(), g_variant_builder_end(&drive));
      }
    }
    return g_variant_new("(@a{oa{sa{sv}}})", g_variant_builder_end(&objects));
  }

  static void onCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface, const gchar* method,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    // The user data is the FakeUdisks registered in serve().
    static_cast<FakeUdisks*>(self)->answer(path, interface, method, invocation);
  }

  void answer(const std::string& path, const std::string& interface, const std::string& method,
              GDBusMethodInvocation* invocation) {
    // The object listing is answered at once and is not recorded.
    if (method == "GetManagedObjects") {
      g_dbus_method_invocation_return_value(invocation, managedObjects());
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // Records '<path> <last part of the interface>.<method>', for example '<block path>
      // Filesystem.Unmount'.
      calls_.push_back(path + " " + interface.substr(interface.rfind('.') + 1) + "." + method);
    }
    if (unanswered) {
      held_.push_back(invocation);  // answered at the end, once the caller has given up
    } else if (busy && method == "Unmount") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.UDisks2.Error.DeviceBusy",
                                                 "Error unmounting /dev/sdb1: target is busy");
    } else {
      // A null value answers with an empty reply.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  void serve() {
    // A context of its own, made default for this thread before connecting, so that calls to the
    // objects registered below are dispatched here and not on the test's thread.
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // Only method calls are handled; the property callbacks are left null.
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    std::vector<guint> registrations;
    auto add = [&](const std::string& path, const char* interface) {
      registrations.push_back(g_dbus_connection_register_object(
          connection, path.c_str(), g_dbus_node_info_lookup_interface(node, interface), &vtable, this, nullptr,
          nullptr));
    };
    // Each block object exposes only Filesystem as a callable interface; its Block data appears
    // only in the listing.
    add("/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager");
    for (const Disk& disk : disks_) {
      add(disk.block, "org.freedesktop.UDisks2.Filesystem");
      if (disk.drive != "/") add(disk.drive, "org.freedesktop.UDisks2.Drive");
    }
    // The name is requested only after every object is registered, so a client that sees it finds
    // the objects at once; the reply itself is dropped.
    GVariant* owned = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.UDisks2", 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    // Wakes start() only once the name has been requested.
    ready_.notify_all();
    g_main_loop_run(loop_);
    // Invocations still held get a Failed error so that none is left pending when the connection
    // closes.
    for (GDBusMethodInvocation* invocation : held_)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.UDisks2.Error.Failed", "too late");
    // Teardown runs in reverse of setup; the flush sends those last replies before the connection
    // is closed.
    for (guint id : registrations) g_dbus_connection_unregister_object(connection, id);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  GTestDBus* bus_ = nullptr;
  std::optional<std::string> sessionBus_;
  std::string address_;
  std::vector<Disk> disks_;
  std::thread thread_;
  // Guards started_ and calls_, which are shared with the service thread.
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::vector<std::string> calls_;
  // Used only on the service thread.
  std::vector<GDBusMethodInvocation*> held_;
  // Created by serve() on the service thread; stop() uses them to end the loop.
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
};

}  // namespace
