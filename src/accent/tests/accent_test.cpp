/*
 * Checks the parsing of gsettings output and the choice of text colour, without running gsettings.
 * The table pairs raw outputs with the expected colours, or with nothing when the name is not
 * matched exactly.
 */
#include "accent/accent.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Accent, GsettingsOutputGivesTheColourAndItsTextColour) {
  const std::pair<std::string, std::optional<std::pair<std::string, std::string>>> cases[] = {
      {"'purple'\n", std::pair{"#9141ac", "#ffffff"}},
      {"  'blue'  \r\n", std::pair{"#3584e4", "#ffffff"}},
      {"''teal''", std::pair{"#2190a4", "#ffffff"}},
      {"yellow", std::pair{"#c88800", "#ffffff"}},
      {"'default'\n", std::nullopt},
      {"\n", std::nullopt},
      {"''", std::nullopt},
      {"'Blue'", std::nullopt},
      {"'bl'ue'", std::nullopt},
      {"@as []", std::nullopt},
  };
  for (const auto& [output, want] : cases) {
    auto got = accent::lire(output);
    if (!want) {
      EXPECT_FALSE(got) << output;
      continue;
    }
    ASSERT_TRUE(got) << output;
    EXPECT_EQ(accent::to_json(*got), (nlohmann::json{{"action", want->first}, {"contrast", want->second}}));
  }
  // All nine read in white; the answer turns black where the luminance passes 0.3.
  for (const char* n : {"blue", "teal", "green", "yellow", "orange", "red", "pink", "purple", "slate"})
    EXPECT_EQ(accent::contrast(*accent::colour_of(n)), "#ffffff") << n;
  // The three weights add up to 1, so a grey's luminance is that of a single channel. These
  // neighbouring greys straddle the limit: 1.05 / 0.346 is about 3.03, 1.05 / 0.3505 about 2.996.
  EXPECT_EQ(accent::contrast("#949494"), "#ffffff");  // L about 0.296
  EXPECT_EQ(accent::contrast("#959595"), "#000000");  // L about 0.3005
  // Also covers upper-case digits; white on white has a ratio of 1.
  EXPECT_EQ(accent::contrast("#FFFFFF"), "#000000");
  EXPECT_EQ(accent::contrast("#000000"), "#ffffff");
}

}  // namespace
