#pragma once
// Serving the asset table under the application's own scheme, without any toolkit, so that the
// rules can be tested on their own. All functions are pure and safe on any thread.
#include "support/result.hpp"
#include "webview/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webview {

// One directive of a content security policy, e.g. {"script-src", "'self' 'wasm-unsafe-eval'"}.
struct CspDirective {
  std::string name;
  std::string sources;
};

struct Response {
  std::vector<std::uint8_t> body;
  std::string media_type;                 // e.g. "text/html; charset=utf-8"
  std::optional<std::string> csp;         // "Content-Security-Policy", HTML pages only
};

// Percent-decodes a path; invalid UTF-8 in the result becomes U+FFFD; a stray '%' is kept.
std::string percent_decode(std::string_view path);

// Finds the asset for a decoded request path: the path, then path + ".html", then
// path + "/index.html", then "index.html". Null when none exists.
const Asset* find_asset(const AssetTable& table, std::string_view decoded_path);

// Media type from the extension and, for pages, the content.
std::string media_type(std::string_view path, std::span<const std::uint8_t> content);

// Decompresses one raw Brotli stream; fails with a short text on a corrupt stream.
support::Result<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

// The policy as served with `page`: script-src gains 'self' when it lacks it, then the script
// hashes and the page's inline script hashes; style-src gains the inline style hashes unless it is
// exempt. Directives keep their order and are joined by "; ". Empty policy: empty text.
std::string complete_csp(const std::vector<CspDirective>& policy,
                         const std::vector<std::string>& exempt, const AssetTable& table,
                         std::string_view page);

// The whole answer to one request path (raw, still percent-encoded; without scheme and host).
// Fails with "asset not found: <path>" or with the decoder's text.
support::Result<Response> serve(const AssetTable& table, const std::vector<CspDirective>& policy,
                                const std::vector<std::string>& exempt, std::string_view raw_path);

}  // namespace webview
