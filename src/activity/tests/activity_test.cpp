/*
 * Checks how idle time follows focus changes, how the composing flag is kept, and what the
 * page-timer note leaves in the log. The idle tests use the real steady clock, so they compare
 * against bounds taken around each call, not exact durations.
 */
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "activity/activity.hpp"
#include "diagnostic_log/diagnostic_log.hpp"
#include "support/testing.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = activity::AppActivity::Clock;

TEST(AppActivity, IdleCountsFromStartUntilTheFirstFocus) {
  activity::AppActivity a(Clock::now() - 5s);
  EXPECT_FALSE(a.focused());
  EXPECT_GE(a.idle(), 5s);
  a.focus_changed(true);
  EXPECT_EQ(a.idle(), Clock::duration::zero());
}

TEST(AppActivity, IdleGrowsFromTheLossAndTheFirstOfTwoLossesStays) {
  // The start lies an hour back so that a loss which failed to move the instant would show as an
  // hour of idle time and break the upper bound below.
  activity::AppActivity a(Clock::now() - 1h);
  a.focus_changed(true);
  const auto before_loss = Clock::now();
  a.focus_changed(false);
  const auto after_loss = Clock::now();
  std::this_thread::sleep_for(20ms);
  a.focus_changed(false);  // second loss in a row: the instant stays
  const auto idle = a.idle();
  // Had the second loss moved the instant, the idle time would restart after the sleep and be
  // close to zero.
  EXPECT_GE(idle, 20ms);
  EXPECT_LE(idle, Clock::now() - before_loss);
  EXPECT_GE(idle + (after_loss - before_loss), 20ms);
  a.focus_changed(true);
  EXPECT_EQ(a.idle(), Clock::duration::zero());
}

TEST(AppActivity, ComposingKeepsTheLatestValue) {
  activity::AppActivity a;
  EXPECT_FALSE(a.composing());
  a.set_composing(true);
  EXPECT_TRUE(a.composing());
  a.set_composing(false);
  EXPECT_FALSE(a.composing());
}

TEST(PageTimers, OneNotePerCallAndNothingWithoutALog) {
  const support::testing::TempDir tmp("quillane-activity");
  const std::filesystem::path& root = tmp.path();
  const auto path = diagnostic_log::log_path(root / "logs");
  activity::keep_page_timers_running(path);
  activity::keep_page_timers_running(path);
  activity::keep_page_timers_running(std::nullopt);
  std::ifstream in(*path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // The first 21 characters of a log line precede the message and are skipped.
    EXPECT_EQ(line.substr(21), activity::kPageTimerNote);
    ++count;
  }
  EXPECT_EQ(count, 2);
}

}  // namespace
