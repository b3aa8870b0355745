// Many calls at once against a real agent process that answers in a random order, and one that is
// killed in the middle: each answer reaches its own call, and when the agent dies every other call
// fails with one of the bridge's French errors (stopped agent, or the write that met the closed
// pipe), none is left waiting.
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "agent/agent.hpp"
#include "support/testing.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kCalls = 3'000;
constexpr int kInFlight = 64;
constexpr std::size_t kResultBytes = 40;

// The result the echo agent gives call n: "n:" padded with x to kResultBytes characters.
std::string expected(int n) {
  const std::string tag = std::to_string(n) + ":";
  return tag + std::string(kResultBytes - tag.size(), 'x');
}

struct Tally {
  int answered = 0;
  int stopped = 0;
  std::vector<std::string> wrong;
};

bool stopped_error(const std::string& text) {
  return text == agent::texte::kArrete || text.starts_with(agent::texte::kEcriture);
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QUILLANE_NODE_BIN", ECHO_AGENT, 1);
    ::setenv("QUILLANE_AGENT_ENTRY", "bridge", 1);
    ::setenv("BENCH_RESULT_BYTES", std::to_string(kResultBytes).c_str(), 1);
    ::setenv("BENCH_SHUFFLE", "3", 1);
  }
  void TearDown() override {
    agent::stop(state_.get());
    rt_.shutdown();
    ::unsetenv("BENCH_SHUFFLE");
    ::unsetenv("BENCH_KILL_AFTER");
  }

  // kCalls calls, kInFlight at a time (each completion starts the next), through the page's raw
  // path or the decoded one; waits for all of them, at most 60 s.
  Tally run(bool raw) {
    state_ = agent::start({.resource_dir = tmp_.path(), .data_dir = tmp_.path(), .log_path = std::nullopt,
                           .app_version = "soak", .on_event = nullptr});
    EXPECT_EQ(state_->start_error, "");
    std::mutex m;
    std::condition_variable cv;
    Tally tally;
    int done = 0;
    std::atomic<int> issued{0};
    std::function<void()> next = [&] {
      const int n = issued.fetch_add(1);
      if (n >= kCalls) return;
      auto finish = [&, n](bool ok, const std::string& text) {
        {
          std::lock_guard lock(m);
          if (ok && text == expected(n)) ++tally.answered;
          else if (!ok && stopped_error(text)) ++tally.stopped;
          else tally.wrong.push_back(std::to_string(n) + " → " + text);
        }
        next();
        // Counted last and notified under the lock: once the waiter sees the last call ended,
        // nothing here touches the test's locals again.
        std::lock_guard lock(m);
        ++done;
        cv.notify_all();
      };
      const nlohmann::json params = {{"n", n}};
      if (raw) {
        agent::agent_call_raw(*state_, rt_, "echo", params, [finish](agent::RawOutcome r) {
          finish(r.ok(), r.ok() ? nlohmann::json::parse(r->text()).get<std::string>() : r.error());
        });
      } else {
        agent::agent_call(*state_, rt_, "echo", params, [finish](agent::Outcome r) {
          finish(r.ok(), r.ok() ? r->get<std::string>() : r.error());
        });
      }
    };
    for (int i = 0; i < kInFlight; ++i) next();
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, 60s, [&] { return done == kCalls; })) << done << " of " << kCalls << " calls ended";
    return tally;
  }

  support::testing::TempDir tmp_{"quillane-agent-soak"};
  runtime::Runtime rt_{4, 2};
  std::shared_ptr<agent::AgentState> state_;
};

TEST_F(Soak, RepliesInARandomOrderEachReachTheirOwnCall) {
  for (const bool raw : {true, false}) {
    SCOPED_TRACE(raw ? "raw" : "decoded");
    const Tally t = run(raw);
    EXPECT_EQ(t.answered, kCalls);
    EXPECT_TRUE(t.wrong.empty()) << t.wrong.front();
    agent::stop(state_.get());
  }
}

TEST_F(Soak, AnAgentKilledInTheMiddleFailsEveryCallStillWaiting) {
  ::setenv("BENCH_KILL_AFTER", std::to_string(kCalls / 2).c_str(), 1);
  const Tally t = run(true);
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.front();
  // The agent answered up to the request it died on; all the others failed.
  EXPECT_EQ(t.answered, kCalls / 2 - 1);
  EXPECT_EQ(t.stopped, kCalls - t.answered);
  std::lock_guard lock(state_->pending->m);
  EXPECT_TRUE(state_->pending->slots.empty());
}

}  // namespace
