/*
 * Converts between hex, text and bytes and builds repeatable byte arrays, so that tests can state
 * inputs and expected results readably.
 */
#pragma once
// Small helpers shared by the library's tests.
#include <string>

#include "veilbox/bytes.hpp"

namespace veilbox::test {

inline Bytes from_hex(const std::string& s) {
  Bytes out;
  // A trailing odd digit is ignored: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return out;
}

template <class R>
std::string to_hex(const R& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

// A fixed byte pattern, different for each tag.
template <std::size_t N>
std::array<std::uint8_t, N> pattern(std::uint8_t tag) {
  std::array<std::uint8_t, N> a{};
  // The cast wraps modulo 256: tag 1 starts 34, 41, 48, and tag 9 starts at 282 - 256 = 26.
  for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<std::uint8_t>(tag * 31 + i * 7 + 3);
  return a;
}

inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace veilbox::test
