/*
 * Fills in the webview::AppConfig from compiled-in constants, the asset table and the icon.
 * build_context refuses an empty table, then asks update_origin for the server and gives the
 * answer to update_settings, so the origin and the endpoint agree. With QUILLANE_TEST_UPDATES
 * defined, the update key comes from a test header, and the CA file and origin can be set through
 * the environment.
 */
#include "app/context.hpp"

#include "app/icon.hpp"
#include "assets/table.hpp"
#include "webview/policy.hpp"

#include <cstdlib>

#ifdef QUILLANE_TEST_UPDATES
#include "update_test_key.h"
#endif

namespace shell::app {

webview::updates::Settings update_settings(const std::string& origin) {
  webview::updates::Settings s;
  s.endpoints = {origin + "/desktop/latest.json"};
#ifdef QUILLANE_TEST_UPDATES
  s.pubkey = QUILLANE_TEST_PUBKEY;
  // The test program trusts the test's throw-away CA alone (a path that does not exist: nothing).
  const char* ca = std::getenv("QUILLANE_TEST_UPDATE_CA");
  s.ca_file = ca != nullptr && *ca != '\0' ? ca : "/nonexistent/quillane-test-ca.pem";
#else
  s.pubkey = QUILLANE_UPDATE_PUBKEY;
#endif
  return s;
}

std::string update_origin() {
#ifdef QUILLANE_TEST_UPDATES
  // The test program's update server is the test's loopback server.
  const char* origin = std::getenv("QUILLANE_TEST_UPDATE_ORIGIN");
  // An unset or empty variable falls through to the compiled-in origin.
  if (origin != nullptr && *origin != '\0') return origin;
#endif
  return QUILLANE_UPDATE_ORIGIN;
}

support::Result<webview::AppConfig> build_context(bool automation) {
  const webview::AssetTable& table = assets::table();
  if (table.assets.empty()) return support::fail("table des ressources vide");
  webview::AppConfig c;
  c.identifier = kIdentifier;
  c.product_name = kProductName;
  c.version = QUILLANE_VERSION;
  c.window.label = "main";
  c.window.title = kProductName;
  c.window.width = 1200;
  c.window.height = 800;
  c.window.min_width = 800;
  c.window.min_height = 600;
  c.window.background = webview::Rgba{0x0d, 0x10, 0x16, 255};
  c.window.decorated = false;
  c.window.resizable = true;
  c.window.zoom_shortcuts = false;
  c.csp = webview::application_policy(QUILLANE_UPDATE_ORIGIN, QUILLANE_IDP_ORIGIN);
  c.csp_exempt = {"style-src"};
  // Keeps a pointer to the table and not a copy, so the table must outlive the configuration.
  c.assets = &table;
  c.entry = "index.html";
  c.automation = automation;
  c.icon = window_icon();
  c.update_origin = update_origin();
  // Reads c.update_origin, so it has to come after the line that sets it.
  c.updater = update_settings(c.update_origin);
  return c;
}

}  // namespace shell::app
