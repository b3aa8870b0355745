/*
 * Runs the guard in a process without the toolkit's symbols, where it must return without writing
 * anything.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "a11y_bridge/a11y_bridge.hpp"

namespace {

TEST(Proteger, WithoutTheToolkitDoesNothing) {
  ASSERT_EQ(::dlsym(RTLD_DEFAULT, "atk_socket_get_type"), nullptr);
  testing::internal::CaptureStderr();
  a11y_bridge::proteger();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
