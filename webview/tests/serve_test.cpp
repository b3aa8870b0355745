// Serving rules over a real generated asset table (tests/serve-fixture).
#include "serve_fixture/table.hpp"
#include "webview/serve.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using webview::CspDirective;

// Checks how a request path leads to an asset, which media type and policy the response carries,
// and how the policy is completed with script and style hashes. Most cases use the generated
// fixture table with this policy; others build a small table in place to isolate one rule. The
// expected policy texts are compared whole, so the order of directives and of hashes counts.
const std::vector<CspDirective> kPolicy = {
    {"default-src", "'self'"},
    {"script-src", "'wasm-unsafe-eval'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"frame-src", "http://127.0.0.1:7845"},
};
// Directives named here are served as written, without hashes added.
const std::vector<std::string> kExempt = {"style-src"};

// Joins texts by appending (GCC 12 warns wrongly about "literal" + string at -O3).
template <class... T>
std::string cat(const T&... parts) {
  // The fold below appends the parts from left to right.
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

std::string text(const webview::Response& r) { return std::string(r.body.begin(), r.body.end()); }

// Valid escapes are decoded, and broken ones such as "%zz" or a lone "%" stay as they are. Decoded
// bytes that are not UTF-8 become U+FFFD: in "a%E2%82x" the two bytes of an unfinished sequence
// give a single replacement character.
TEST(PercentDecode, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a%2Ejs", "/a.js"},           {"%C3%A9", "\xC3\xA9"},  {"100%", "100%"},
      {"%zz%4", "%zz%4"},              {"%FF", "\xEF\xBF\xBD"}, {"%C3", "\xEF\xBF\xBD"},
      {"a%E2%82x", "a\xEF\xBF\xBDx"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(webview::percent_decode(c.in), c.out) << c.in;
}

TEST(Serve, LookupFormsAndFallback) {
  const auto& t = serve_fixture::table();
  struct Case {
    const char* request;
    const char* body;
  } cases[] = {
      {"", "page"},            // empty path: the entry page
      {"/", "page"},
      {"/a.js", "console.log(\"a\")"},
      {"/%61.js", "console.log(\"a\")"},  // escaped character, same asset
      {"/about", "about"},                 // path + ".html"
      {"/sub", "<html>sub</html>"},        // path + "/index.html"
      {"/r%C3%A9glages/courrier", "page"},  // a screen's path: the entry page
      {"/../a.js", "page"},                // never resolved
      {"/%C3%A9%20t.css", "x{}"},
  };
  for (const Case& c : cases) {
    auto r = webview::serve(t, kPolicy, kExempt, c.request);
    ASSERT_TRUE(r.ok()) << c.request << ": " << r.error();
    // Looks for the expected text anywhere in the body, so a page need not be quoted whole.
    EXPECT_NE(text(*r).find(c.body), std::string::npos) << c.request << " -> " << text(*r);
  }
}

TEST(Serve, NotFoundWithoutEntryPage) {
  // With one asset and no entry page there is nothing to fall back on. The error names the decoded
  // path without its leading slash: "/nulle%20part" becomes "nulle part".
  const webview::Asset one[] = {serve_fixture::table().assets[0]};
  webview::AssetTable t{one, {}, {}};
  auto r = webview::serve(t, kPolicy, kExempt, "/nulle%20part");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "asset not found: nulle part");
}

TEST(Serve, MediaTypesAndPolicyOnlyOnPages) {
  const auto& t = serve_fixture::table();
  struct Case {
    const char* request;
    const char* type;
    // Whether the response must carry a policy; among these cases only the HTML page does.
    bool policy;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8", true},
      {"/a.js", "text/javascript; charset=utf-8", false},
      {"/sub/m.mjs", "text/javascript; charset=utf-8", false},
      {"/w.wasm", "application/wasm", false},
      {"/%C3%A9%20t.css", "text/css; charset=utf-8", false},
      {"/blob", "application/octet-stream", false},
  };
  for (const Case& c : cases) {
    auto r = webview::serve(t, kPolicy, kExempt, c.request);
    ASSERT_TRUE(r.ok()) << c.request;
    EXPECT_EQ(r->media_type, c.type) << c.request;
    EXPECT_EQ(r->csp.has_value(), c.policy) << c.request;
  }
  // Without an extension the type comes from the content, and a leading space does not hide the
  // doctype. The length 16 is that space plus 15 characters, without the closing null.
  EXPECT_EQ(webview::media_type("/x", std::span<const std::uint8_t>(
                                          reinterpret_cast<const std::uint8_t*>(" <!DOCTYPE html>"), 16)),
            "text/html; charset=utf-8");
}

TEST(Serve, CompletedPolicy) {
  const auto& t = serve_fixture::table();
  ASSERT_EQ(t.script_hashes.size(), 2u);  // a.js and sub/m.mjs
  EXPECT_EQ(t.script_hashes[0], "'sha256-3xqCEfNrbhQLAZy5uSLzJ9hNthXm1py/K8hqI37Cvoc='");
  // 53 is two quotes, the 7 characters of "sha256-" and the 44 base64 characters of a 32-byte
  // digest.
  for (auto h : t.script_hashes) EXPECT_EQ(h.size(), 53u);
  auto r = webview::serve(t, kPolicy, kExempt, "/");
  ASSERT_TRUE(r.ok());
  // script-src lacks 'self' in kPolicy, so it is added after the existing sources, followed by the
  // table's script hashes and then the page's inline one. style-src is exempt and stays unchanged.
  const std::string expected =
      cat("default-src 'self'; script-src 'wasm-unsafe-eval' 'self' ", t.script_hashes[0], " ", t.script_hashes[1],
          " 'sha256-a4ayc/80/OGda4BO/1o/V0etpOqiLx1JwB5S3beHW0s='",  // the page's inline script
          "; style-src 'self' 'unsafe-inline'; frame-src http://127.0.0.1:7845");
  EXPECT_EQ(*r->csp, expected);
}

TEST(CompletePolicy, SelfNotRepeatedAndStyleCompletedWhenNotExempt) {
  const std::string_view scripts[] = {"'sha256-s'"};
  const std::string_view styles[] = {"'sha256-st'"};
  // The empty middle field is the page's inline scripts; only a style hash is given.
  const webview::InlineHashes inl[] = {{"/p.html", {}, styles}};
  webview::AssetTable t{{}, scripts, inl};
  const std::vector<CspDirective> policy = {{"script-src", "'self' 'wasm-unsafe-eval'"},
                                            {"style-src", "'self'"}};
  // 'self' is already present and is not added twice, while style-src, not exempt here, gains the
  // page's style hash.
  EXPECT_EQ(webview::complete_csp(policy, {}, t, "/p.html"),
            "script-src 'self' 'wasm-unsafe-eval' 'sha256-s'; style-src 'self' 'sha256-st'");
  EXPECT_EQ(webview::complete_csp(policy, {"style-src"}, t, "/p.html"),
            "script-src 'self' 'wasm-unsafe-eval' 'sha256-s'; style-src 'self'");
  // An empty policy stays empty: no directive is created just to hold the hashes.
  EXPECT_EQ(webview::complete_csp({}, {}, t, "/p.html"), "");
}

TEST(Brotli, CorruptAndTruncatedStreamsFail) {
  const auto& a = serve_fixture::table().assets[0];
  auto whole = webview::brotli_decode(a.brotli);
  // Decoding the whole stream first shows that the next failure comes from the cut. Half a stream
  // must give an error, not partial output.
  ASSERT_TRUE(whole.ok());
  auto cut = webview::brotli_decode(a.brotli.first(a.brotli.size() / 2));
  EXPECT_FALSE(cut.ok());
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(webview::brotli_decode(junk).ok());
}

}  // namespace

#include "webview/policy.hpp"

namespace {

TEST(ApplicationPolicy, DirectivesInOrderAndServedWithHashes) {
  const auto policy = webview::application_policy("https://maj.example", "https://idp.example");
  const auto& t = serve_fixture::table();
  // "/a.js" adds no inline hash, so script-src gains just the two hashes of the table.
  EXPECT_EQ(webview::complete_csp(policy, {"style-src"}, t, "/a.js"),
            cat("default-src 'self'; script-src 'self' 'wasm-unsafe-eval' ", t.script_hashes[0], " ",
                t.script_hashes[1],
                "; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
                "connect-src 'self' blob: https://maj.example https://idp.example; frame-src http://127.0.0.1:7845; "
                "object-src 'none'; base-uri 'none'"));
  // Without the two addresses the policy still has its eight directives, from default-src to
  // base-uri.
  EXPECT_EQ(webview::application_policy().size(), 8u);
}

}  // namespace
