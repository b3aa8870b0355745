#pragma once
// Temporary directories and small shell helpers for the card reader's tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.hpp"

namespace cps_test {

using support::testing::TempDir;

inline void write_file(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
  support::testing::write_all(p, bytes);
}

inline std::string read_text(const std::filesystem::path& p) { return support::testing::read_all(p); }

// Runs a shell command line; the test fails when it does not exit with 0.
inline void run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  ASSERT_EQ(status, 0) << command;
}

}  // namespace cps_test
