// The shell's page scripts, as included by embedded.S from webview/js.
#include "impl.hpp"

extern "C" {
// Copies the page scripts, linked in as character ranges, into strings; each range ends at its
// _end symbol, so no terminating zero is needed.
extern const char webview_bridge_js[];
extern const char webview_bridge_js_end[];
extern const char webview_frame_guard_js[];
extern const char webview_frame_guard_js_end[];
}

namespace webview {

std::string bridge_script(const std::string& secret) {
  std::string source(webview_bridge_js, webview_bridge_js_end);
  // The quotes belong to the token because js_literal supplies its own; a source without it is
  // returned unchanged.
  static constexpr std::string_view kToken = "\"@QUILLANE_SECRET@\"";
  const auto at = source.find(kToken);
  if (at != std::string::npos) source.replace(at, kToken.size(), js_literal(secret));
  return source;
}

std::string frame_guard_script() { return std::string(webview_frame_guard_js, webview_frame_guard_js_end); }

}  // namespace webview
