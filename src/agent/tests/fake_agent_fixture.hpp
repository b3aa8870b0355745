/*
 * Runs the bridge over a scripted agent process and lets a test wait for its answers or look at
 * its events and log. SetUp only prepares paths and environment variables; a test launches the
 * agent itself with start(), which must come before call(), begin() and wait_stopped(), since
 * these dereference the state it fills. Answers travel from the completion into a shared slot,
 * events into a locked box. TearDown stops the agent first and shuts the runtime down after it.
 */
#pragma once
// Starts the bridge against the fake agent (Node) in a temporary data and log directory.
#include <signal.h>
#include <stdlib.h>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "agent/agent.hpp"
#include "diagnostic_log/diagnostic_log.hpp"
#include "support/testing.hpp"

namespace agent_test {

using nlohmann::json;
using namespace std::chrono_literals;

// Events from the reader thread.
struct EventBox {
  std::mutex m;
  std::condition_variable cv;
  std::vector<json> lines;

  agent::EventSink sink() {
    // Captures the box by address, so the box must outlive the sink.
    return [this](const std::string& name, const json& payload) {
      EXPECT_EQ(name, "quillane-agent://event");
      std::lock_guard lock(m);
      lines.push_back(payload);
      cv.notify_all();
    };
  }
  // Copies under the lock, so a test can examine the events while more arrive.
  std::vector<json> snapshot() {
    std::lock_guard lock(m);
    return lines;
  }
};

class FakeAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    data_dir_ = root_ / "eu.quillane.desktop";
    log_path_ = diagnostic_log::log_path(data_dir_ / "logs");
    ::setenv("QUILLANE_AGENT_ENTRY", FAKE_AGENT, 1);
    ::setenv("QUILLANE_NODE_BIN", NODE_BIN, 1);
    ::unsetenv("FAKE_AGENT_SCRIPT");
    ::unsetenv("FAKE_AGENT_SCRIPT_JSON");
  }
  void TearDown() override {
    // Null when the test never called start().
    agent::stop(state_.get());
    rt_.shutdown();
  }

  agent::StartOptions options() {
    agent::StartOptions o;
    o.resource_dir = root_ / "ressources";
    o.data_dir = data_dir_;
    o.log_path = log_path_;
    o.app_version = "0.1.205";
    o.on_event = events_.sink();
    return o;
  }

  // The script travels through the environment, so it is set before the launch. A failed ASSERT
  // leaves only this function; the test body goes on.
  void start(const json& script = json::object()) {
    ::setenv("FAKE_AGENT_SCRIPT_JSON", script.dump().c_str(), 1);
    state_ = agent::start(options());
    ASSERT_EQ(state_->start_error, "");
    ASSERT_TRUE(state_->running->load());
  }

  // One call, waited for (at most 60 s, far above anything expected).
  agent::Outcome call(const std::string& method, const json& params = nullptr, agent::CallOptions o = {}) {
    auto slot = agent::Slot::make();
    // The completion shares ownership of the slot, so an answer that comes after the wait has
    // given up still has somewhere to go.
    agent::agent_call(*state_, rt_, method, params, [slot](agent::Outcome r) { slot->fulfil(std::move(r)); }, o);
    auto r = slot->wait_for(60s);
    if (!r) return support::fail("pas de réponse dans le test");
    return std::move(*r);
  }

  // Starts a call and returns its slot without waiting.
  std::shared_ptr<agent::Slot> begin(const std::string& method, const json& params = nullptr, agent::CallOptions o = {}) {
    auto slot = agent::Slot::make();
    agent::agent_call(*state_, rt_, method, params, [slot](agent::Outcome r) { slot->fulfil(std::move(r)); }, o);
    return slot;
  }

  static agent::Outcome wait(const std::shared_ptr<agent::Slot>& slot) {
    auto r = slot->wait_for(60s);
    if (!r) return support::fail("pas de réponse dans le test");
    return std::move(*r);
  }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    std::ifstream in(*log_path_);
    // Drops the first 21 characters; a line of 21 or fewer is kept whole.
    for (std::string l; std::getline(in, l);) out.push_back(l.size() > 21 ? l.substr(21) : l);
    return out;
  }

  // Waits until the reader has seen the end of the agent's output.
  void wait_stopped() {
    // Polls 6000 times at 5 ms, about 30 s, before the assertion fails.
    for (int i = 0; i < 6000 && state_->running->load(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(state_->running->load());
  }

  support::testing::TempDir tmp_{"quillane-agent"};
  std::filesystem::path root_, data_dir_;
  std::optional<std::filesystem::path> log_path_;
  runtime::Runtime rt_{4, 2};
  // Declared before state_, so destroyed after it.
  EventBox events_;
  std::shared_ptr<agent::AgentState> state_;
};

}  // namespace agent_test
