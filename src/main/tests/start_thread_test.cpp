/*
 * Checks that the work runs on another thread with the stack size asked for, and that a failed
 * creation is reported without running it.
 */
#include "main/start_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace {

TEST(StartThread, RunsTheWorkOnAThreadWithAnEightMebibyteStack) {
  std::size_t size = 0;
  std::thread::id where;
  // size and where are written by the other thread and read here without a lock, which the join
  // inside run_on_start_thread makes sound.
  ASSERT_TRUE(shell::run_on_start_thread([&] {
    where = std::this_thread::get_id();
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    ASSERT_EQ(pthread_attr_getstacksize(&attr, &size), 0);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_NE(where, std::this_thread::get_id());
  // At least, not exactly: the system may round the stack up.
  EXPECT_GE(size, shell::kStartThreadStack);
}

TEST(StartThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  // A stack below the system minimum is refused when the thread is made.
  EXPECT_FALSE(shell::run_on_start_thread([&] { ran = true; }, 1));
  EXPECT_FALSE(ran);
}

}  // namespace
