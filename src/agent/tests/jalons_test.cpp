/*
 * Checks the start-up milestones: the text made from a list of named times, and the times recorded
 * since launch. The launch instant and the list outlive single calls, so each recording test
 * relies on an empty list to find exactly its own two entries.
 */
#include <thread>

#include <gtest/gtest.h>

#include "agent/jalons.hpp"

namespace {

TEST(LigneDemarrage, Table) {
  EXPECT_EQ(agent::ligne_demarrage({}), "");
  EXPECT_EQ(agent::ligne_demarrage({{"construction", 3}}), "construction à 3 ms, ");
  EXPECT_EQ(agent::ligne_demarrage({{"construction", 12}, {"greffons", 12}, {"setup", 40}}),
            "construction à 12 ms, greffons à 12 ms, setup à 40 ms, ");
}

// Each test runs in a process of its own, so the launch instant starts unset here.
TEST(Jalons, WithoutLaunchEverythingIsZero) {
  EXPECT_EQ(agent::ms_depuis_lancement(), 0u);
  agent::jalon("construction");
  agent::jalon("greffons");
  const auto list = agent::jalons();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].name, "construction");
  EXPECT_STREQ(list[1].name, "greffons");
  EXPECT_EQ(list[0].ms, 0u);
  EXPECT_EQ(list[1].ms, 0u);
}

TEST(Jalons, TheFirstLaunchWinsAndMillisecondsGrow) {
  agent::marquer_lancement();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  agent::marquer_lancement();  // ignored: the first instant stays
  // The sleep lasts at least 30 ms; had the second call moved the instant, this would read near 0.
  EXPECT_GE(agent::ms_depuis_lancement(), 30u);
  agent::jalon("construction");
  agent::jalon("greffons");
  const auto list = agent::jalons();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_GE(list[0].ms, 30u);
  // Equality is allowed, as both can fall in one millisecond.
  EXPECT_LE(list[0].ms, list[1].ms);
}

}  // namespace
