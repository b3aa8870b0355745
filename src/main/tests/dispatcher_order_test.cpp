// The page's agent calls reach the agent in the order the page sent them, through the dispatcher,
// against the fake agent, while the run time's workers are busy with other work.
#include "main/dispatcher.hpp"

#include "support/testing.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

struct OrderedCalls : ::testing::Test {
  support::testing::TempDir tmp{"quillane-ordre"};
  runtime::Runtime rt{2, 2};
  RecordingHost host;
  shell::Shell sh{rt, host, {}};

  void SetUp() override {
    ::setenv("QUILLANE_AGENT_ENTRY", FAKE_AGENT, 1);
    ::setenv("QUILLANE_NODE_BIN", NODE_BIN, 1);
    ::setenv("FAKE_AGENT_SCRIPT_JSON", R"({"page":false})", 1);
    ::unsetenv("FAKE_AGENT_SCRIPT");
    agent::StartOptions o;
    o.resource_dir = tmp.path();
    o.data_dir = tmp.path();
    o.app_version = "0.1.205";
    sh.state.agent = agent::start(std::move(o));
    ASSERT_EQ(sh.state.agent->start_error, "");
  }
  void TearDown() override {
    agent::stop(sh.state.agent.get());
    rt.shutdown();
  }

  std::shared_ptr<runtime::OneShot<support::Result<json>>> post(json args) {
    auto slot = runtime::OneShot<support::Result<json>>::make();
    shell::Request req;
    req.command = "agent_call";
    req.args = std::move(args);
    EXPECT_TRUE(shell::dispatch(sh, std::move(req), [slot](support::Result<json> r) { slot->fulfil(std::move(r)); }));
    return slot;
  }
};

TEST_F(OrderedCalls, CallsPostedOneAfterAnotherReachTheAgentInThatOrder) {
  // Work of uneven length keeps both workers busy between the calls, so that tasks started side by
  // side would overtake each other.
  std::atomic<bool> busy{true};
  std::mt19937 random(25);
  constexpr int kCalls = 3000;
  std::vector<std::shared_ptr<runtime::OneShot<support::Result<json>>>> slots;
  slots.reserve(kCalls);
  for (int k = 0; k < kCalls; ++k) {
    if (k % 3 == 0) {
      const auto spin = std::chrono::microseconds(random() % 200);
      rt.spawn([spin, &busy] {
        const auto until = std::chrono::steady_clock::now() + spin;
        while (busy.load() && std::chrono::steady_clock::now() < until) {
        }
      });
    }
    // Small and large arguments alike, and now and then one the dispatcher refuses.
    json params = {{"k", k}, {"texte", std::string(random() % 3 == 0 ? 40'000 : 10, 'a')}};
    slots.push_back(post(k % 97 == 5 ? json{{"params", params}} : json{{"method", "echo"}, {"params", params}}));
  }
  std::vector<std::uint64_t> ids;
  for (int k = 0; k < kCalls; ++k) {
    auto r = slots[k]->wait_for(60s);
    ASSERT_TRUE(r) << "no reply to call " << k;
    if (k % 97 == 5) {
      EXPECT_EQ(r->error(), "command agent_call missing required key method");
      continue;
    }
    ASSERT_TRUE(*r) << r->error();
    // The page's answer, {"ok":<the agent's result>}, as the web view receives it.
    const auto& bytes = r->value().get_binary();
    const json result = json::parse(bytes.begin(), bytes.end())["ok"];
    ASSERT_EQ(result["params"]["k"], k);
    ids.push_back(json::parse(result["line"].get<std::string>())["id"].get<std::uint64_t>());
  }
  // Numbered in the order posted, and read by the agent in that order.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  const auto received = agent::call_wait(*sh.state.agent, rt, "received", nullptr, 60s);
  ASSERT_TRUE(received && *received);
  const auto order = (*received)->get<std::vector<std::uint64_t>>();
  ASSERT_EQ(order.size(), ids.size() + 1);
  EXPECT_TRUE(std::equal(ids.begin(), ids.end(), order.begin()));
  busy = false;
}

}  // namespace
