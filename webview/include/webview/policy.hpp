#pragma once
// The application's content security policy, directives in their order. Pure; any thread.
#include "webview/serve.hpp"

#include <string>
#include <vector>

namespace webview {

// default-src, script-src, img-src, style-src, connect-src (with the two origins), frame-src,
// object-src, base-uri. script-src is completed with the script hashes when a page is served.
std::vector<CspDirective> application_policy(const std::string& update_origin, const std::string& idp_origin);

// The same with the installation's origins (the build settings QUILLANE_UPDATE_ORIGIN and
// QUILLANE_IDP_ORIGIN).
std::vector<CspDirective> application_policy();

}  // namespace webview
