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

// The policy's directives in order (script-src is completed with the hashes when a page is served).
std::vector<webview::CspDirective> content_security_policy();

}  // namespace shell::app
