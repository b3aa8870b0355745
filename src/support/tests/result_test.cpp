/*
 * Checks that a result holds either its value or its error text, and that a move-only value can be
 * moved out of it.
 */
#include "support/result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

support::Result<int> half(int n) {
  if (n % 2 != 0) return support::fail("nombre impair");
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto ok = half(8);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 4);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "nombre impair");
}

TEST(Result, MovesOnlyValuesAndVoid) {
  support::Result<std::unique_ptr<int>> r(std::make_unique<int>(7));
  auto p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  // A default-constructed status is a success; only building it from a failure marks it as failed.
  support::Status done;
  EXPECT_TRUE(done.ok());
  support::Status failed = support::fail("disque");
  EXPECT_EQ(failed.error(), "disque");
}

}  // namespace
