/*
 * Unmounts and ejects through udisks2 over a private D-Bus connection. The mount point is
 * normalised, the service's object list is searched for the block object whose file system lists
 * it, then Unmount is called on it and, when it belongs to a drive, Eject on that drive. Each step
 * ends the run on failure, and resultOf turns the failed call's GError into an EjectOutcome. GLib
 * objects are held by unique_ptr aliases with matching deleters, so every early return releases
 * them.
 */
#include "platform/udisks_eject.h"

#include <gio/gio.h>

#include <memory>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManagerPath = "/org/freedesktop/UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";

// Closes the connection synchronously, ignoring any error of the close, and then drops this
// reference.
struct ConnectionClose {
  void operator()(GDBusConnection* connection) const {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
};
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionClose>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;
using Error = std::unique_ptr<GError, ErrorFree>;

// GIO takes the limit as an int of milliseconds; the default action limit of 30 s becomes 30000.
int milliseconds(std::chrono::milliseconds timeout) { return static_cast<int>(timeout.count()); }

// The outcome of a failed call, from the error's D-Bus name.
EjectResult resultOf(GError* error) {
  // The remote D-Bus error name is read before strip_remote_error takes its prefix off the
  // message, so the result keeps only the service's own text.
  std::string name;
  if (g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    name = remote ? remote : "";
    g_free(remote);
    g_dbus_error_strip_remote_error(error);
  }
  // An error matching none of the cases below counts as a refusal. For example, a remote
  // DeviceBusy name turns it into busy, and a lost reply into timedOut.
  EjectResult result{EjectOutcome::refused, error->message ? error->message : ""};
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY))
    result.outcome = EjectOutcome::timedOut;
  else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
    result.outcome = EjectOutcome::noService;
  else if (name == "org.freedesktop.UDisks2.Error.DeviceBusy")
    result.outcome = EjectOutcome::busy;
  return result;
}

// A connection of its own, not GIO's shared one: that one ends the process
// when the bus goes away.
Connection connect(const UdisksOptions& options, GError** error) {
  // An empty address means the system bus, whose address is looked up. If that fails, null is
  // returned with `error` set by GIO.
  std::string address = options.busAddress;
  if (address.empty()) {
    gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, error);
    if (!system) return nullptr;
    address = system;
    g_free(system);
  }
  // The connection authenticates as a client and registers with the bus as a message bus
  // connection, so calls can be addressed to the service's well-known name.
  return Connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error));
}

// Calls a method that takes only an options dictionary (Unmount, Eject).
Variant callWithNoOptions(GDBusConnection* bus, const std::string& object, const char* interface, const char* method,
                          std::chrono::milliseconds timeout, GError** error) {
  // An empty a{sv} dictionary is built. g_variant_new ends the builder, and the call takes over
  // the floating tuple.
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // A null result, with `error` set, is how callers detect failure.
  return Variant(g_dbus_connection_call_sync(bus, kService, object.c_str(), interface, method,
                                             g_variant_new("(a{sv})", &options), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                             milliseconds(timeout), nullptr, error));
}

// MountPoints is an array of byte strings. Each one loses its trailing slashes just as the
// caller's path does, so "/media/usb/" matches "/media/usb" while "/" stays "/".
bool holdsMountPoint(GVariant* mountPoints, const std::string& mountPoint) {
  // A missing or differently typed property gives no match rather than an error.
  if (!mountPoints || !g_variant_is_of_type(mountPoints, G_VARIANT_TYPE_BYTESTRING_ARRAY)) return false;
  for (gsize i = 0, n = g_variant_n_children(mountPoints); i < n; ++i) {
    Variant point(g_variant_get_child_value(mountPoints, i));
    std::string text = g_variant_get_bytestring(point.get());
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text == mountPoint) return true;
  }
  return false;
}

struct MountedFileSystem {
  std::string object;  // the block object with the file system
  std::string drive;   // its drive object, "/" when it has none
  std::string device;  // the device file
};

// The block object whose file system is mounted at `mountPoint`, from the
// service's object list; false with `result` set when the list can't be had
// or holds none.
bool findMounted(GDBusConnection* bus, const std::string& mountPoint, const UdisksOptions& options,
                 MountedFileSystem* found, EjectResult* result) {
  // GetManagedObjects returns every object with all its interfaces and properties in one call,
  // limited by lookupTimeout. GIO checks the reply against the given signature.
  GError* rawError = nullptr;
  Variant reply(g_dbus_connection_call_sync(bus, kService, kManagerPath, "org.freedesktop.DBus.ObjectManager",
                                            "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"),
                                            G_DBUS_CALL_FLAGS_NONE, milliseconds(options.lookupTimeout), nullptr,
                                            &rawError));
  // The raw error is wrapped only on this path, where GIO set it.
  if (!reply) {
    const Error error(rawError);
    *result = resultOf(error.get());
    return false;
  }
  Variant objects(g_variant_get_child_value(reply.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, objects.get());
  const gchar* path = nullptr;
  GVariant* interfaces = nullptr;
  // "&o" borrows the path from `objects`, which outlives the loop. "@" hands over a new reference
  // to the interfaces, which `hold` releases on every pass, continue and return alike.
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    const Variant hold(interfaces);
    Variant filesystem(g_variant_lookup_value(interfaces, kFilesystem, G_VARIANT_TYPE_VARDICT));
    if (!filesystem) continue;
    Variant mountPoints(g_variant_lookup_value(filesystem.get(), "MountPoints", nullptr));
    // Objects without the Filesystem interface, or mounted elsewhere, are skipped, and the first
    // match wins.
    if (!holdsMountPoint(mountPoints.get(), mountPoint)) continue;
    found->object = path;
    // The drive starts as "/", which the caller reads as no drive. It stays "/" when the Block
    // interface or its Drive property is missing.
    found->drive.assign(1, '/');
    if (Variant block{g_variant_lookup_value(interfaces, kBlock, G_VARIANT_TYPE_VARDICT)}) {
      if (Variant drive{g_variant_lookup_value(block.get(), "Drive", G_VARIANT_TYPE_OBJECT_PATH)})
        found->drive = g_variant_get_string(drive.get(), nullptr);
      // The device stays empty when the Device property is absent.
      if (Variant device{g_variant_lookup_value(block.get(), "Device", G_VARIANT_TYPE_BYTESTRING)})
        found->device = g_variant_get_bytestring(device.get());
    }
    return true;
  }
  *result = {EjectOutcome::notFound, {}};
  // No object listed the mount point, so the outcome is notFound with no message.
  return false;
}

}  // namespace

// Trailing slashes are stripped here as in holdsMountPoint, so both sides compare in the same
// form; "/" is kept whole.
EjectResult udisksUnmountAndEject(const std::string& mountPointIn, const UdisksOptions& options, std::string* device) {
  std::string mountPoint = mountPointIn;
  while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.pop_back();
  GError* rawError = nullptr;
  const Connection bus = connect(options, &rawError);
  if (!bus) {
    const Error error(rawError);
    // A failure to find the bus address and a failure to connect both count as noService.
    return {EjectOutcome::noService, error ? error->message : ""};
  }
  MountedFileSystem found;
  EjectResult result;
  if (!findMounted(bus.get(), mountPoint, options, &found, &result)) return result;
  // The device is handed back before the unmount, so the caller has it even when the unmount or
  // the eject fails.
  if (device) *device = found.device;
  // A failed unmount returns at once, so a medium that is still mounted never gets an eject call.
  if (!callWithNoOptions(bus.get(), found.object, kFilesystem, "Unmount", options.actionTimeout, &rawError)) {
    const Error error(rawError);
    return resultOf(error.get());
  }
  // A file system that belongs to no drive ends as unmounted, with nothing to eject.
  if (found.drive == "/") return {EjectOutcome::unmounted, {}};
  // rawError can be used again here, because every earlier failure returned and so it is still
  // null.
  if (!callWithNoOptions(bus.get(), found.drive, kDrive, "Eject", options.actionTimeout, &rawError)) {
    const Error error(rawError);
    return resultOf(error.get());
  }
  return {EjectOutcome::ejected, {}};
}

}  // namespace platform
