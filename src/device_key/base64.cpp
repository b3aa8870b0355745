#include "base64.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace device_key {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return t;
}
constexpr auto kTable = make_table();

support::Failure<std::string> invalid_symbol(std::size_t offset, unsigned char byte) {
  return support::fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

// Reports the first fault in reading order: the complete groups before the last one first, then
// the last group (its fill, its length, its unused bits).
support::Status base64_check(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return {};
  const std::size_t rest = n % 4;
  const std::size_t last = rest == 0 ? n - 4 : n - rest;
  for (std::size_t i = 0; i < last; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (kTable[b] == kInvalid) return invalid_symbol(i, b);
  }
  std::size_t symbols = 0;
  std::size_t fill = 0;
  std::size_t first_fill = 0;
  std::uint32_t bits = 0;
  unsigned char last_symbol = 0;
  for (std::size_t j = 0; last + j < n; ++j) {
    auto b = static_cast<unsigned char>(text[last + j]);
    if (b == kPad) {
      if (j < 2) return invalid_symbol(last + j, b);  // no fill before two symbols
      if (fill == 0) first_fill = j;
      ++fill;
      continue;
    }
    if (fill > 0) return invalid_symbol(last + first_fill, kPad);  // a symbol after the fill
    if (kTable[b] == kInvalid) return invalid_symbol(last + j, b);
    bits |= static_cast<std::uint32_t>(kTable[b]) << (26 - 6 * symbols);
    last_symbol = b;
    ++symbols;
  }
  if (symbols < 2) return support::fail("Invalid input length: " + std::to_string(last + symbols));
  if ((symbols + fill) % 4 != 0) return support::fail("Invalid padding");
  const std::size_t whole_bytes = symbols * 6 / 8;
  const std::uint32_t unused = ~std::uint32_t{0} >> (whole_bytes * 8);
  if ((bits & unused) != 0) {
    return support::fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                         std::to_string(last + symbols - 1) + ".");
  }
  return {};
}

std::string base64_encode(veilbox::ByteView bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminator that libsodium writes
  return out;
}

support::Result<veilbox::SecretBytes> base64_decode(std::string_view text) {
  if (auto st = base64_check(text); !st) return support::fail(st.error());
  // libsodium's buffers must not be null, which an empty vector's may be.
  if (text.empty()) return veilbox::SecretBytes{};
  veilbox::SecretBytes out(text.size() / 4 * 3);
  std::size_t len = 0;
  // No characters are ignored and the fill is required: the same strictness as above.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return support::fail("Invalid padding");
  }
  out.resize(len);
  return out;
}

}  // namespace device_key
