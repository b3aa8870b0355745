/*
 * Formats a system_clock instant as a UTC timestamp in whole seconds. The calendar date is
 * computed with integer arithmetic alone, so no time zone, locale or shared C library buffer is
 * involved.
 */
#include <cstdint>
#include <cstdio>

#include "diagnostic_log/diagnostic_log.hpp"

namespace diagnostic_log {

std::string iso_utc(std::chrono::system_clock::time_point t) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  // Clamping keeps the divisions below on non-negative values, where truncation equals floor.
  const std::int64_t secs = since < 0 ? 0 : static_cast<std::int64_t>(since);
  const std::int64_t days = secs / 86'400;
  const std::int64_t sod = secs % 86'400;

  // Civil date from a day count, on 400-year eras of 146,097 days starting on 0000-03-01.
  const std::int64_t z = days + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  // Years start in March, which puts the leap day last. Day 0 gives z 719468, era 4, doe 135080,
  // yoe 369, doy 306, mp 10, hence 1 January.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year: 369 + 1600 + 1 = 1970.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);

  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(sod / 3600),
                static_cast<long long>(sod / 60 % 60), static_cast<long long>(sod % 60));
  return buf;
}

}  // namespace diagnostic_log
