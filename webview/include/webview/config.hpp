#pragma once
// What the application is built from: identity, the one window, the policy, the assets.
#include "webview/asset_table.hpp"
#include "webview/serve.hpp"
#include "webview/updates.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace webview {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 1200, height = 800;          // logical pixels, inner size
  int min_width = 800, min_height = 600;
  Rgba background{0x0d, 0x10, 0x16, 255};  // window and web view, shown until the page paints
  bool decorated = false;
  bool resizable = true;
  // WebKitGTK binds no zoom keys of its own, so off is what it does; on is not offered yet.
  bool zoom_shortcuts = false;
};

// A square RGBA image, rows top to bottom, 4 bytes per pixel.
struct Icon {
  int width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppConfig {
  std::string identifier;                  // "eu.quillane.desktop": bus name and directories
  std::string product_name;
  std::string version;
  WindowConfig window;
  std::vector<CspDirective> csp;           // in order; frame-src also decides allowed sub-frames
  std::vector<std::string> csp_exempt{"style-src"};
  const AssetTable* assets = nullptr;      // must outlive the App
  std::string entry = "index.html";        // first page of the window
  bool automation = false;                 // test mode only ("--automation")
  updates::Settings updater;               // the update facility's settings
  // The update server's origin ("https://host[:port]"), for the addresses that the shell forms
  // itself beside the configured endpoints.
  std::string update_origin;
  std::optional<Icon> icon;
};

// The own scheme and origin under which assets are served ("quillane://app/").
inline constexpr const char* kScheme = "quillane";
inline constexpr const char* kHost = "app";
inline constexpr const char* kOrigin = "quillane://app";

// The page bridge's global object (top frame only) and the bridge's internal global.
inline constexpr const char* kBridgeGlobal = "__QUILLANE__";
inline constexpr const char* kInternalGlobal = "__QUILLANE_IPC__";

}  // namespace webview
