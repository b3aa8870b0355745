#pragma once
// The compiled application context: identity, the one window, the content security policy and
// the asset table. Built once on the start-up thread.
#include "support/result.hpp"
#include "webview/config.hpp"

namespace shell::app {

inline constexpr const char* kIdentifier = "eu.quillane.desktop";
inline constexpr const char* kProductName = "QUILLANE";

// Fails when the program was built without its front end.
support::Result<webview::AppConfig> build_context(bool automation);

// The update server's origin and the updater settings: one endpoint, origin + "/desktop/latest.json",
// and the build's public key (none: every package is refused).
std::string update_origin();
webview::updates::Settings update_settings(const std::string& origin);

}  // namespace shell::app
