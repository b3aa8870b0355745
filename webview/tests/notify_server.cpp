// A stand-in for the desktop's notification service on the test's session bus: it owns
// org.freedesktop.Notifications and prints every notification it is asked to show, every answer
// late by NOTIFY_SERVER_ANSWER_MS when set.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

// Takes the notification name on the session bus and answers calls from a GLib main loop. on_bus
// registers the object described by this XML, then on_name prints "ready" once the name is held.
// Calls enter through on_call, which answers at once or parks them in a Late for a timer. GDBus
// checks arguments against the XML, so answer can unpack them by position.
constexpr const char* kXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

// Starts at 1 because the notification specification does not allow 0 as an id.
guint32 next_id = 1;

// Every branch must return a value, since that completes the call and releases the invocation. The
// last branch serves GetServerInformation, the one declared method left.
void answer(const std::string& m, GVariant* params, GDBusMethodInvocation* invocation) {
  if (m == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    // "&s" borrows text stored inside params, so nothing is freed here and params must outlive the
    // printing.
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 2, "&s", &icon);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    std::printf("notify %s|%s\n", summary, body);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
  } else if (m == "CloseNotification") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (m == "GetCapabilities") {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "essai", "quillane", "1", "1.2"));
  }
}

// NOTIFY_SERVER_ANSWER_MS: every call is answered that late, as a busy desktop does.
struct Late {
  // A copy, because the name passed to on_call is not guaranteed to last until the timer fires.
  std::string method;
  GVariant* params;
  GDBusMethodInvocation* invocation;
};

gboolean answer_late(gpointer data) {
  auto* late = static_cast<Late*>(data);
  answer(late->method, late->params, late->invocation);
  // Drops the reference taken in on_call, after answer has used the borrowed texts.
  g_variant_unref(late->params);
  delete late;
  // Ends the timer; a second run would use the deleted Late.
  return G_SOURCE_REMOVE;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  // Read once, on the first call. An unset or non-numeric variable gives 0, meaning no delay.
  static const guint delay = [] {
    const char* v = g_getenv("NOTIFY_SERVER_ANSWER_MS");
    return v ? static_cast<guint>(g_ascii_strtoull(v, nullptr, 10)) : 0u;
  }();
  if (delay == 0) return answer(method, params, invocation);
  g_timeout_add(delay, answer_late, new Late{method, g_variant_ref(params), invocation});
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {nullptr}};
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  // The registration keeps its own reference to the interface description.
  g_dbus_node_info_unref(info);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

// GLib also calls this when there is no bus or the name is already taken, so the program ends
// instead of waiting.
void on_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                 on_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 0;
}
