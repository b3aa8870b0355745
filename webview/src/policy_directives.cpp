#include "webview/policy.hpp"

namespace webview {

std::vector<CspDirective> application_policy(const std::string& update_origin, const std::string& idp_origin) {
  return {
      {"default-src", "'self'"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"img-src", "'self' data: https:"},
      {"style-src", "'self' 'unsafe-inline'"},
      // blob: reads back what the engine itself pasted (an image from the clipboard) into the page.
      {"connect-src", "'self' blob: " + update_origin + " " + idp_origin},
      {"frame-src", "http://127.0.0.1:7845"},
      {"object-src", "'none'"},
      {"base-uri", "'none'"},
  };
}

std::vector<CspDirective> application_policy() {
  return application_policy(QUILLANE_UPDATE_ORIGIN, QUILLANE_IDP_ORIGIN);
}

}  // namespace webview
