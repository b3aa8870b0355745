#pragma once
// Temporary directories, files and child programs for the device key's tests.
#include <gtest/gtest.h>

#include "support/testing.hpp"

namespace device_key_test {

using support::testing::capture;
using support::testing::Output;
using support::testing::read_all;
using support::testing::TempDir;

}  // namespace device_key_test
