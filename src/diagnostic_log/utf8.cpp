/*
 * Checks UTF-8 and repairs text that fails the check. utf8_sequence_length judges one sequence and
 * carries the rules on lead and second bytes; valid_utf8 walks a string with it, adding a fast
 * path for ASCII. lossy_utf8 returns valid input as a copy, and otherwise rebuilds it with U+FFFD
 * in place of the ill-formed parts.
 */
#include "diagnostic_log/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace diagnostic_log {

// Gives 1 to 4 for a well-formed sequence at i, and 0 for an ill-formed or truncated one. The
// caller must ensure i < s.size(), since the lead byte is read unchecked.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const std::size_t n = s.size();
  const unsigned c = b(i);
  if (c < 0x80) return 1;
  const auto cont = [&](std::size_t k) { return k < n && (b(k) & 0xC0) == 0x80; };
  // C0 and C1 are left out because they could only begin overlong forms; they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (i + 1 >= n) return 0;
    const unsigned c1 = b(i + 1);
    // Overlongs (E0 80..9F) and surrogates (ED A0..BF) are ill-formed.
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = c == 0xED ? 0x9F : 0xBF;
    if (c1 < lo || c1 > hi) return 0;
    return cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (i + 1 >= n) return 0;
    const unsigned c1 = b(i + 1);
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    // F4 8F is the highest allowed start, which caps the result at U+10FFFF; F0 needs 90 or more
    // to reach U+10000.
    const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    if (c1 < lo || c1 > hi) return 0;
    return cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // ASCII runs eight bytes at a time: replies are mostly ASCII JSON and Base64.
    while (i + 8 <= n) {
      std::uint64_t w;
      // memcpy makes the read valid at any alignment.
      std::memcpy(&w, s.data() + i, 8);
      // The mask tests the top bit of all eight bytes, so byte order does not matter. On a hit,
      // the code below steps singly up to the non-ASCII byte.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence_length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const std::size_t len = utf8_sequence_length(s, i);
    if (len > 0) {
      out.append(s, i, len);
      i += len;
      continue;
    }
    // Skip the maximal prefix of a sequence that could have been valid, then write one U+FFFD.
    std::size_t skip = 1;
    const unsigned c = static_cast<unsigned char>(s[i]);
    std::size_t want = 0;
    if (c >= 0xC2 && c <= 0xDF) want = 2;
    else if (c >= 0xE0 && c <= 0xEF) want = 3;
    else if (c >= 0xF0 && c <= 0xF4) want = 4;
    if (want > 0) {
      // Check how many continuation bytes form a valid prefix.
      for (std::size_t k = 1; k < want && i + k < n; ++k) {
        const unsigned ck = static_cast<unsigned char>(s[i + k]);
        unsigned lo = 0x80, hi = 0xBF;
        if (k == 1) {
          if (c == 0xE0) lo = 0xA0;
          if (c == 0xED) hi = 0x9F;
          if (c == 0xF0) lo = 0x90;
          if (c == 0xF4) hi = 0x8F;
        }
        if (ck < lo || ck > hi) break;
        // E2 82 at the end of input gives skip 2, so one U+FFFD. In ED A0 80, A0 exceeds 9F, so
        // skip stays 1 and the two leftover bytes each get their own.
        skip = k + 1;
      }
    }
    out += "\xEF\xBF\xBD";
    i += skip;
  }
  return out;
}

}  // namespace diagnostic_log
