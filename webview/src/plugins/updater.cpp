// The update plug-in: makes the update facility available with the configuration's settings.
#include "impl.hpp"
#include "webview/plugins.hpp"

namespace webview {

void add_updater(App& app) {
  app.add_plugin("updater", [](App& a) -> support::Status {
    // Nothing here can stop the start: settings that cannot work fail each use instead.
    a.impl().updater = true;
    return {};
  });
}

updates::Settings update_settings(const App& app) {
  // The plug-in's flag is set on the main thread during the build and only read afterwards.
  if (!const_cast<App&>(app).impl().updater) return {};
  return app.config().updater;
}

}  // namespace webview
