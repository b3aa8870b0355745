#include "webview/serve.hpp"

namespace webview {

std::string percent_decode(std::string_view path) { return std::string(path); }
const Asset* find_asset(const AssetTable&, std::string_view) { return nullptr; }
std::string media_type(std::string_view, std::span<const std::uint8_t>) { return {}; }
support::Result<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t>) {
  return support::fail("non disponible");
}
std::string complete_csp(const std::vector<CspDirective>&, const std::vector<std::string>&,
                         const AssetTable&, std::string_view) {
  return {};
}
support::Result<Response> serve(const AssetTable&, const std::vector<CspDirective>&,
                                const std::vector<std::string>&, std::string_view raw_path) {
  return support::fail("asset not found: " + std::string(raw_path));
}

}  // namespace webview
