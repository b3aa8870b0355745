/*
 * Checks the application context that build_context returns: identity, window, icon and content
 * policy. The last test passes the context's assets, policy and exemptions to webview::serve, and
 * reads the policy that comes back with the entry page, where the hashes of the inline scripts
 * have been added.
 */
#include "app/context.hpp"

#include "webview/serve.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the policy as header text, "name sources" pairs separated by "; ", so that one comparison
// covers both the content and the order of the directives.
std::string joined(const std::vector<webview::CspDirective>& policy) {
  std::string s;
  for (const auto& d : policy) s += (s.empty() ? "" : "; ") + d.name + " " + d.sources;
  return s;
}

TEST(Context, IdentityWindowAndIcon) {
  auto c = shell::app::build_context(false);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->identifier, "eu.quillane.desktop");
  EXPECT_EQ(c->product_name, "QUILLANE");
  EXPECT_EQ(c->version, "0.1.205");
  EXPECT_EQ(c->window.label, "main");
  EXPECT_EQ(c->window.title, "QUILLANE");
  EXPECT_EQ(std::make_pair(c->window.width, c->window.height), std::make_pair(1200, 800));
  EXPECT_EQ(std::make_pair(c->window.min_width, c->window.min_height), std::make_pair(800, 600));
  EXPECT_FALSE(c->window.decorated);
  EXPECT_FALSE(c->window.zoom_shortcuts);
  EXPECT_EQ(c->window.background.r, 0x0d);
  EXPECT_EQ(c->window.background.g, 0x10);
  EXPECT_EQ(c->window.background.b, 0x16);
  EXPECT_EQ(c->window.background.a, 255);
  EXPECT_EQ(c->entry, "index.html");
  EXPECT_FALSE(c->automation);
  EXPECT_TRUE(shell::app::build_context(true)->automation);
  ASSERT_TRUE(c->icon);
  EXPECT_EQ(c->icon->width, 32);
  EXPECT_EQ(c->icon->height, 32);
  // Four bytes for each pixel: 32 * 32 * 4 = 4096.
  EXPECT_EQ(c->icon->rgba.size(), 4096u);
}

TEST(Context, PolicyDirectivesInOrder) {
  EXPECT_EQ(joined(shell::app::build_context(false)->csp),
            std::string("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: https:; "
                        "style-src 'self' 'unsafe-inline'; connect-src 'self' blob: ") +
                QUILLANE_TEST_UPDATE_ORIGIN + " " + QUILLANE_TEST_IDP_ORIGIN +
                "; frame-src http://127.0.0.1:7845; object-src 'none'; base-uri 'none'");
}

// The front end as compiled in, served with this policy.
TEST(Context, TheEntryPageIsServedWithTheCompletedPolicy) {
  auto c = shell::app::build_context(false);
  ASSERT_TRUE(c);
  // Each of these paths must answer with the entry page, including one that names a screen rather
  // than a file and one whose dot is percent-encoded.
  for (const char* path : {"", "/", "/index.html", "/un/ecran", "/index%2Ehtml"}) {
    auto r = webview::serve(*c->assets, c->csp, c->csp_exempt, path);
    ASSERT_TRUE(r) << path << ": " << r.error();
    std::string body(r->body.begin(), r->body.end());
    EXPECT_NE(body.find("<div id=\"update-banner\""), std::string::npos) << path;
    ASSERT_TRUE(r->csp) << path;
    const std::string& csp = *r->csp;
    // rfind with position 0 can only match at the start, so this is a prefix test: the first hash
    // must directly follow the sources of script-src.
    EXPECT_EQ(csp.rfind("default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-", 0), 0u) << csp;
    EXPECT_NE(csp.find("; style-src 'self' 'unsafe-inline'; connect-src "), std::string::npos) << csp;
    // No hash may be added to style-src: browsers ignore 'unsafe-inline' in a directive that also
    // holds a hash, and inline styles would stop working.
    EXPECT_EQ(csp.find("'unsafe-inline' 'sha256-"), std::string::npos) << csp;
    std::size_t hashes = 0;
    // Searching again from at + 1 counts each hash once; the total must match the hashes recorded
    // with the assets.
    for (auto at = csp.find("'sha256-"); at != std::string::npos; at = csp.find("'sha256-", at + 1)) ++hashes;
    EXPECT_EQ(hashes, c->assets->script_hashes.size()) << "the entry page has no inline script";
  }
  std::size_t scripts = c->assets->script_hashes.size();
  EXPECT_GE(scripts, 2u);  // the start script and the bundle at least
  for (const char* path : {"/main.js", "/dist/host.js"}) {
    auto r = webview::serve(*c->assets, c->csp, c->csp_exempt, path);
    ASSERT_TRUE(r) << path;
    // The policy goes with the page, not with the scripts it loads.
    EXPECT_FALSE(r->csp) << path;
  }
}

}  // namespace
