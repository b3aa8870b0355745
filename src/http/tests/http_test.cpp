// The shared HTTP client against a loopback HTTPS server with a throw-away authority.
#include "http/http.hpp"
#include "update_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

struct Got {
  // Starts as a failure, so that get returning early when no client can be made does not look like
  // a success.
  support::Result<void, http::Error> done = support::Failure<http::Error>{{http::Failure::other, "pas lancé"}};
  long status = 0;
  std::string reason;
  std::string body;
};

// The suite shares one server and one temporary directory, while get makes a new client for each
// request, so no connection is carried over between its calls.
class HttpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new support::testing::TempDir("http-test");
    server_ = new update_fixture::Server(tmp_->path() / "server");
  }
  static void TearDownTestSuite() {
    // The server goes first because it was given a path under tmp_.
    delete server_;
    delete tmp_;
  }
  void SetUp() override {
    // libcurl reads proxy settings from the environment, so those of the machine running the tests
    // would otherwise change the route.
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      ::unsetenv(v);
    }
  }

  Got get(const std::string& path, http::Options options = {}) {
    // A test that names its own CA file keeps it; the others trust the server's.
    if (options.ca_file.empty()) options.ca_file = server_->ca_file();
    Got g;
    auto client = http::Client::make();
    if (!client) return g;
    g.done = client->get(server_->origin() + path, options,
                         {[&](const http::Head& h) {
                            g.status = h.status;
                            g.reason = h.reason;
                            return true;
                          },
                          [&](const char* d, std::size_t n) {
                            g.body.append(d, n);
                            return true;
                          }});
    return g;
  }

  static support::testing::TempDir* tmp_;
  static update_fixture::Server* server_;
};

support::testing::TempDir* HttpClient::tmp_ = nullptr;
update_fixture::Server* HttpClient::server_ = nullptr;

// The proxy's own "200 Connection established" head never reaches the caller: the head handed
// over is the server's, with its status (it used to read 0, failing every download behind a proxy).
TEST_F(HttpClient, AnHttpsProxyFromTheEnvironmentIsCrossedWithTheServersHead) {
  server_->route("/bonjour", {{"status", 200}, {"body", "bonjour"}});
  for (const char* variable : {"https_proxy", "HTTPS_PROXY"}) {
    update_fixture::Proxy proxy(tmp_->path() / (std::string(variable) + ".log"));
    ::setenv(variable, proxy.url().c_str(), 1);
    const Got g = get("/bonjour");
    ::unsetenv(variable);
    ASSERT_TRUE(g.done.ok()) << variable << " " << g.done.error().text;
    EXPECT_EQ(g.status, 200) << variable;
    EXPECT_EQ(g.body, "bonjour") << variable;
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{server_->origin().substr(8)}) << variable;
  }
}

TEST_F(HttpClient, FailuresAreSortedIntoKinds) {
  server_->route("/cale", {{"status", 200}, {"body", std::string(1000, 'x')}, {"stall_after", 10}});
  http::Options short_stall;
  // One second without data must end the transfer as a timeout. The 10 s bound below leaves room
  // for that, but not for the default stall limit of 60 s.
  short_stall.stall_limit = std::chrono::seconds(1);
  const auto t0 = std::chrono::steady_clock::now();
  const Got stalled = get("/cale", short_stall);
  ASSERT_FALSE(stalled.done.ok());
  EXPECT_EQ(stalled.done.error().kind, http::Failure::timeout) << stalled.done.error().text;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));

  // A port nobody listens on: a socket bound and closed at once.
  auto client = http::Client::make();
  ASSERT_TRUE(client.ok());
  http::Options o;
  const auto refused = client->get("https://127.0.0.1:1/", o, {});
  ASSERT_FALSE(refused.ok());
  // A refused connection is CURLE_COULDNT_CONNECT, which kind_of sorts as connect.
  EXPECT_EQ(refused.error().kind, http::Failure::connect);

  // The system's store does not know the test's authority.
  o.ca_file = "/nonexistent/ca.pem";
  const auto untrusted = client->get(server_->origin() + "/cale", o, {});
  ASSERT_FALSE(untrusted.ok());
  // A CA file that cannot be read gives none of the connection, timeout or write codes, so it
  // falls under other.
  EXPECT_EQ(untrusted.error().kind, http::Failure::other);

  // Plain HTTP is refused unless allowed.
  const auto plain = client->get("http://127.0.0.1:1/", http::Options{}, {});
  ASSERT_FALSE(plain.ok());
  // The same host and port gave connect above; other shows that the scheme is turned down before a
  // connection is tried.
  EXPECT_EQ(plain.error().kind, http::Failure::other);
}

TEST_F(HttpClient, RedirectsAreFollowedOnlyWhenAsked) {
  server_->route("/ailleurs", {{"status", 302}, {"headers", {{"Location", "/ici"}}}});
  server_->route("/ici", {{"status", 200}, {"body", "ici"}});
  http::Options follow;
  follow.follow_redirects = true;
  const Got followed = get("/ailleurs", follow);
  ASSERT_TRUE(followed.done.ok());
  // The 200 and the body "ici" show that the 302 head was skipped and the second head handed over.
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "ici");
  const Got kept = get("/ailleurs");
  // A 302 that is not followed is a final answer: get reports success, and the status tells the
  // caller what came.
  ASSERT_TRUE(kept.done.ok());
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.reason, "Found");
  const Got missing = get("/nulle-part");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(http::reason_phrase(404), "Not Found");
}

}  // namespace
