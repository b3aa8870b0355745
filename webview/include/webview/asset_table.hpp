#pragma once
// The compiled-in asset table: plain data, no toolkit. A generated library (see
// cmake/QuillaneAssets.cmake) defines one such table per asset directory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace webview {

// One file: its path (always beginning with "/") and one raw Brotli stream of its bytes.
struct Asset {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
};

// Hash sources of the scripts and styles written inline in one HTML page.
struct InlineHashes {
  std::string_view page;
  std::span<const std::string_view> scripts;
  std::span<const std::string_view> styles;
};

struct AssetTable {
  std::span<const Asset> assets;          // sorted by path
  std::span<const std::string_view> script_hashes;  // 'sha256-…' of every .js/.mjs asset
  std::span<const InlineHashes> inline_hashes;      // one entry per HTML asset
};

}  // namespace webview
