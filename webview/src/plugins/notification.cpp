// Notifications: the page's `Notification` is shown through the desktop's notification service
// (org.freedesktop.Notifications); this plug-in grants the permission to the own origin.
//
// The shell calls the service itself, with D-Bus's usual time limit: the engine's own path waits
// only a moment for the service's capabilities and drops the notification when a busy desktop
// answers later. A notification the page closes (or replaces by its tag) is closed on the desktop.
#include "impl.hpp"
#include "webview/plugins.hpp"

#include <cstdio>

namespace webview {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The desktop's id of a shown notification, and whether the page closed it before it was known.
constexpr const char* kIdKey = "quillane-notification-id";
constexpr const char* kClosedKey = "quillane-notification-closed";

void close_on_desktop(guint32 id) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_call(bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_object_unref(bus);
}

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  auto* notification = static_cast<WebKitNotification*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    std::fprintf(stderr, "[coque] notification non affichée : %s\n", error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(notification);
    return;
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  if (g_object_get_data(G_OBJECT(notification), kClosedKey)) {
    close_on_desktop(id);
  } else {
    g_object_set_data(G_OBJECT(notification), kIdKey, GUINT_TO_POINTER(id));
  }
  g_object_unref(notification);
}

void on_closed(WebKitNotification* notification, gpointer) {
  const guint32 id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(notification), kIdKey));
  if (id == 0) {
    g_object_set_data(G_OBJECT(notification), kClosedKey, GINT_TO_POINTER(1));
    return;
  }
  g_object_set_data(G_OBJECT(notification), kIdKey, nullptr);
  close_on_desktop(id);
}

gboolean on_show(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return FALSE;  // the engine may still reach a service its own way
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(impl->config.identifier.c_str()));
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  const char* program = g_get_prgname();
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), nullptr);
  g_dbus_connection_call(bus, kService, kPath, kService, "Notify",
                         g_variant_new("(susssasa{sv}i)", program ? program : "", 0u, "", title ? title : "",
                                       body ? body : "", &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified,
                         g_object_ref(notification));
  g_object_unref(bus);
  return TRUE;
}

}  // namespace

void install_notifications(App::Impl& impl, WebKitWebView* view) {
  if (impl.notifications) g_signal_connect(view, "show-notification", G_CALLBACK(on_show), &impl);
}

void add_notification(App& app) {
  app.add_plugin("notification", [](App& a) -> support::Status {
    a.impl().notifications = true;
    return {};
  });
}

}  // namespace webview
