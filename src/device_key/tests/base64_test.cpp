// The strict Base64 reader: every refusal with its exact text, and round trips.
#include "base64.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

namespace {

std::string decoded(const std::string& text) {
  auto r = device_key::base64_decode(text);
  if (!r) return "ERR " + r.error();
  return std::string(r->begin(), r->end());
}

TEST(DeviceKeyBase64, StrictReadingTexts) {
  struct Case {
    const char* input;
    const char* expected;  // decoded bytes, or "ERR " and the text
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"+/+/", "\xfb\xff\xbf"},
      {"Zg", "ERR Invalid padding"},            // fill missing
      {"Zm8", "ERR Invalid padding"},
      {"Zg=", "ERR Invalid padding"},
      {"Zm9vYg", "ERR Invalid padding"},
      {"Z", "ERR Invalid input length: 1"},
      {"Zm9vY", "ERR Invalid input length: 5"},
      {"Zm9v\n", "ERR Invalid symbol 10, offset 4."},  // whitespace is refused
      {" Zm9v", "ERR Invalid symbol 32, offset 0."},
      {"Zm 9v", "ERR Invalid symbol 32, offset 2."},
      {"Zm9v-_==", "ERR Invalid symbol 45, offset 4."},  // URL-safe alphabet is another variant
      {"Zg==Zg==", "ERR Invalid symbol 61, offset 2."},  // fill inside the text
      {"Zg=a", "ERR Invalid symbol 61, offset 2."},
      {"Z===", "ERR Invalid symbol 61, offset 1."},
      {"====", "ERR Invalid symbol 61, offset 0."},
      {"Zm9v=", "ERR Invalid symbol 61, offset 4."},
      {"Zh==", "ERR Invalid last symbol 104, offset 1."},  // bits beyond the data must be zero
      {"Zm9=", "ERR Invalid last symbol 57, offset 2."},
      {"Zm8==", "ERR Invalid symbol 61, offset 3."},
      {"Zm8=\xc3\xa9", "ERR Invalid symbol 61, offset 3."},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.input), c.expected) << '"' << c.input << '"';
}

TEST(DeviceKeyBase64, RoundTripsEveryTailLength) {
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < 40; ++n) {
    std::string text = device_key::base64_encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    auto back = device_key::base64_decode(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_TRUE(std::equal(back->begin(), back->end(), bytes.begin(), bytes.end())) << text;
    bytes.push_back(static_cast<std::uint8_t>(n * 37 + 255));
  }
}

// libsodium's strict reader (original alphabet, fill required, nothing ignored) is the oracle of
// what is accepted: every short text over a few telling characters gets the same verdict.
TEST(DeviceKeyBase64, AcceptsExactlyWhatLibsodiumAccepts) {
  const std::string symbols = "AQB=+ ";
  std::string text;
  std::size_t accepted = 0;
  for (std::size_t len = 0; len <= 8; ++len) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < len; ++i) total *= symbols.size();
    text.assign(len, ' ');
    for (std::size_t k = 0; k < total; ++k) {
      std::size_t v = k;
      for (std::size_t i = 0; i < len; ++i, v /= symbols.size()) text[i] = symbols[v % symbols.size()];
      unsigned char out[8];
      size_t out_len = 0;
      bool sodium_ok = sodium_base642bin(out, sizeof out, text.data(), text.size(), nullptr, &out_len,
                                         nullptr, sodium_base64_VARIANT_ORIGINAL) == 0;
      auto ours = device_key::base64_check(text);
      ASSERT_EQ(ours.ok(), sodium_ok) << '"' << text << "\" " << (ours ? "" : ours.error());
      if (sodium_ok) {
        ++accepted;
        auto decoded = device_key::base64_decode(text);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), out, out + out_len)) << text;
      }
    }
  }
  EXPECT_GT(accepted, 100u);
}

}  // namespace
