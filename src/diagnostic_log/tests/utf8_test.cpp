/*
 * Feeds each input to both valid_utf8 and lossy_utf8, so that the check and the repair are held to
 * the same idea of well-formed text.
 */
#include <gtest/gtest.h>

#include "diagnostic_log/utf8.hpp"

namespace {

// The last input has 15 ASCII bytes before its stray 0x80, so the bad byte sits in the second
// eight-byte word. Valid input must come back unchanged.
TEST(Utf8, ValidAndLossy) {
  const struct {
    std::string in;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"", true, ""},
      {"ascii seulement, assez long pour le chemin rapide", true, "ascii seulement, assez long pour le chemin rapide"},
      {"été € 𝄞", true, "été € 𝄞"},
      {"a\xff" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                        // truncated: one replacement
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"0123456789abcde\x80", false, "0123456789abcde\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diagnostic_log::valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(diagnostic_log::lossy_utf8(c.in), c.lossy) << c.in;
  }
}

}  // namespace
