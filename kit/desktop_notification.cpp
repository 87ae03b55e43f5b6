#include "kit/desktop_notification.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A service that is started for the message (D-Bus activation) may take a
// moment; one that has not answered by then counts as none.
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

struct DesktopNotification::Call {
  ~Call() {
    if (bus) g_object_unref(bus);
    g_object_unref(cancellable);
  }
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint32 id = 0;           // the service's number of the shown message
  bool calledOff = false;  // closed before its answer came
  Answer answer;
  std::string title, text, iconName;
};

namespace {

using CallPtr = std::shared_ptr<DesktopNotification::Call>;

void onWithdrawn(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
    g_variant_unref(reply);
  if (error) g_error_free(error);
}

void withdraw(DesktopNotification::Call& call) {
  if (!call.bus || call.id == 0) return;
  // With an answer to wait for, the pending call keeps the connection until
  // the service has it: a call without one is dropped unsent when the
  // caller lets go of the last reference to the bus at once (as a new
  // message in the place of the shown one does).
  g_dbus_connection_call(call.bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", call.id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, onWithdrawn, nullptr);
  call.id = 0;
}

void tell(DesktopNotification::Call& call, bool shown) {
  if (DesktopNotification::Answer answer = std::exchange(call.answer, nullptr)) answer(shown);
}

void onNotified(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<CallPtr> holder(static_cast<CallPtr*>(data));
  DesktopNotification::Call& call = **holder;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_get(reply, "(u)", &call.id);
    g_variant_unref(reply);
  }
  if (error) g_error_free(error);
  if (call.calledOff) {
    // Shown after all: it goes at once.
    withdraw(call);
    return;
  }
  tell(call, reply != nullptr);
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CallPtr> holder(static_cast<CallPtr*>(data));
  DesktopNotification::Call& call = **holder;
  GError* error = nullptr;
  call.bus = g_bus_get_finish(result, &error);
  if (error) g_error_free(error);
  if (call.calledOff) return;
  if (!call.bus) {
    tell(call, false);
    return;
  }
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Brisvane", 0u, call.iconName.c_str(), call.title.c_str(),
                                       call.text.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(call.bus, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, call.cancellable, onNotified, holder.release());
}

}  // namespace

DesktopNotification::DesktopNotification() = default;

DesktopNotification::~DesktopNotification() { close(); }

bool DesktopNotification::isSessionBusReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void DesktopNotification::show(const std::string& title, const std::string& text, const std::string& iconName,
                               Answer answer) {
  close();
  if (!isSessionBusReachable()) {
    if (answer) answer(false);
    return;
  }
  call_ = std::make_shared<Call>();
  call_->answer = std::move(answer);
  call_->title = title;
  call_->text = text;
  call_->iconName = iconName;
  g_bus_get(G_BUS_TYPE_SESSION, call_->cancellable, onBus, new CallPtr(call_));
}

void DesktopNotification::close() {
  if (!call_) return;
  call_->calledOff = true;
  call_->answer = nullptr;
  g_cancellable_cancel(call_->cancellable);
  withdraw(*call_);
  call_.reset();
}
