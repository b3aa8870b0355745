/*
 * Compares iso_utc with known instants, each given as an offset from the epoch.
 */
#include <gtest/gtest.h>

#include "diagnostic_log/diagnostic_log.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Instants before 1970 clamp to the epoch and 1999 ms truncates to one second. 2147483648 is one
// past the signed 32-bit range. 2000 has a 29 February, but 2100 does not.
TEST(IsoUtc, Table) {
  const struct {
    system_clock::duration since_epoch;
    const char* text;
  } cases[] = {
      {seconds(0), "1970-01-01T00:00:00Z"},
      {seconds(-1), "1970-01-01T00:00:00Z"},
      {seconds(-86'400 * 365), "1970-01-01T00:00:00Z"},
      {milliseconds(1999), "1970-01-01T00:00:01Z"},
      {seconds(1797391982), "2026-12-16T03:33:02Z"},
      {seconds(951868799), "2000-02-29T23:59:59Z"},
      {seconds(946684799), "1999-12-31T23:59:59Z"},
      {seconds(2147483648), "2038-01-19T03:14:08Z"},
      {seconds(4107542400), "2100-03-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diagnostic_log::iso_utc(system_clock::time_point(c.since_epoch)), c.text);
  }
}

}  // namespace
