#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace std::chrono_literals;

namespace {

TEST(Runtime, RunsTasksOnBothPoolsAndTimers) {
  runtime::Runtime rt(2, 2);
  auto slot = runtime::OneShot<std::string>::make();
  std::atomic<int> count{0};
  for (int i = 0; i < 100; ++i) rt.spawn([&] { ++count; });
  rt.spawn_blocking([slot] { slot->fulfil("bloquant"); });
  auto got = slot->wait_for(5s);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "bloquant");

  auto fired = runtime::OneShot<int>::make();
  auto cancelled = runtime::OneShot<int>::make();
  rt.after(20ms, [fired] { fired->fulfil(1); });
  // The cancel reaches the timer through a worker: its delay leaves a loaded machine seconds for
  // that, and the wait outlasts the delay, so a cancel that did not hold is seen.
  auto t = rt.after(2s, [cancelled] { cancelled->fulfil(2); });
  t.cancel();
  EXPECT_TRUE(fired->wait_for(5s));
  EXPECT_FALSE(cancelled->wait_for(3s));
  rt.shutdown();
  EXPECT_EQ(count.load(), 100);
}

TEST(OneShot, FirstProducerWinsAndCallbackGetsValue) {
  auto slot = runtime::OneShot<int>::make();
  int seen = 0;
  slot->on_ready([&](int v) { seen = v; });
  EXPECT_TRUE(slot->fulfil(5));
  EXPECT_FALSE(slot->fulfil(6));
  EXPECT_EQ(seen, 5);

  auto early = runtime::OneShot<int>::make();
  EXPECT_TRUE(early->fulfil(9));
  early->on_ready([&](int v) { seen = v; });
  EXPECT_EQ(seen, 9);
}

TEST(OneShot, TimedWaitExpiresWithoutValue) {
  auto slot = runtime::OneShot<int>::make();
  EXPECT_FALSE(slot->wait_for(10ms));
  EXPECT_FALSE(slot->filled());
}

TEST(Runtime, ExceptionInTaskDoesNotKillWorker) {
  runtime::Runtime rt(1, 1);
  rt.spawn([] { throw std::runtime_error("boum"); });
  auto slot = runtime::OneShot<int>::make();
  rt.spawn([slot] { slot->fulfil(1); });
  EXPECT_TRUE(slot->wait_for(5s));
}

}  // namespace
