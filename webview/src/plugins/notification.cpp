// Notifications: WebKit shows the page's `Notification` through the desktop's notification
// service (org.freedesktop.Notifications); this plug-in grants the permission to the own origin.
#include "impl.hpp"
#include "webview/plugins.hpp"

namespace webview {

void add_notification(App& app) {
  app.add_plugin("notification", [](App& a) -> support::Status {
    a.impl().notifications = true;
    return {};
  });
}

}  // namespace webview
