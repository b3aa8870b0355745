// HKDF (RFC 5869 vectors and its length limit), the AEAD's refusals, the random source and the
// printed forms of every error.
#include <gtest/gtest.h>

#include "test_util.hpp"
#include "veilbox/envelope.hpp"
#include "veilbox/random.hpp"
#include "veilbox/testing.hpp"

namespace veilbox {
namespace {

using test::from_hex;
using test::to_hex;

// Both vectors ask for 42 bytes, one full 32-byte SHA-256 block and 10 bytes of a second, so the
// chaining of blocks and the cut of the last one are both checked.
TEST(VeilboxKdf, Rfc5869Vectors) {
  const Bytes ikm(22, 0x0b);
  auto with_salt = kdf::kdf_expand_sha256(ikm, ByteView(from_hex("000102030405060708090a0b0c")),
                                          from_hex("f0f1f2f3f4f5f6f7f8f9"), 42);
  ASSERT_TRUE(with_salt);
  EXPECT_EQ(to_hex(*with_salt),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  // Test case 3 has an empty salt, which HMAC pads to the same 32 zero bytes an absent salt means.
  auto no_salt = kdf::kdf_expand_sha256(ikm, std::nullopt, {}, 42);
  ASSERT_TRUE(no_salt);
  EXPECT_EQ(to_hex(*no_salt),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(VeilboxKdf, OutputLengthLimit) {
  // HKDF numbers its blocks with one byte starting at 1, so the longest output is 255 * 32 = 8160
  // bytes; 8161 would need a 256th block. Zero is a valid length with an empty result.
  EXPECT_EQ(kdf::kdf_expand_sha256({}, std::nullopt, {}, 8160)->size(), 8160u);
  EXPECT_EQ(kdf::kdf_expand_sha256({}, std::nullopt, {}, 0)->size(), 0u);
  auto too_long = kdf::kdf_expand_sha256({}, std::nullopt, {}, 8161);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), kdf::Error::OutputTooLong);
}

TEST(VeilboxAead, RoundTripAndRefusals) {
  const auto key = test::pattern<32>(1);
  const Bytes ad = test::text("ad");
  auto sealed = aead::aead_encrypt(key, test::text("secret"), ad);
  ASSERT_TRUE(sealed);
  // Six plaintext bytes plus 40 of overhead: a 24-byte nonce in front and a 16-byte tag at the
  // end.
  EXPECT_EQ(sealed->size(), 6u + 40u);
  auto opened = aead::aead_decrypt(key, *sealed, ad);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Bytes(opened->begin(), opened->end()), test::text("secret"));

  // pattern<31> gives the first 31 bytes of `key`, so the length is the sole difference.
  const auto short_key = test::pattern<31>(1);
  EXPECT_EQ(aead::aead_encrypt(short_key, {}, {}).error(), aead::Error::BadLength);
  EXPECT_EQ(aead::aead_decrypt(short_key, *sealed, ad).error(), aead::Error::BadLength);
  // 39 bytes cannot hold nonce and tag; that counts as Decrypt, since BadLength here concerns the
  // key.
  EXPECT_EQ(aead::aead_decrypt(key, ByteView(*sealed).first(39), ad).error(), aead::Error::Decrypt);
  EXPECT_EQ(aead::aead_decrypt(key, *sealed, test::text("other")).error(), aead::Error::Decrypt);
  Bytes altered = *sealed;
  // Offset 30 is the first tag byte: the nonce takes 0 to 23, the six ciphertext bytes 24 to 29.
  altered[30] ^= 1;
  EXPECT_EQ(aead::aead_decrypt(key, altered, ad).error(), aead::Error::Decrypt);
  // An empty plaintext seals to exactly the nonce and the tag.
  auto empty = aead::aead_encrypt(key, {}, ad);
  EXPECT_EQ(empty->size(), 40u);
  EXPECT_TRUE(aead::aead_decrypt(key, *empty, ad)->empty());
}

TEST(VeilboxRandom, FillsOrFailsWithAWipedBuffer) {
  std::array<std::uint8_t, 64> a{}, b{};
  ASSERT_TRUE(random_bytes(a));
  ASSERT_TRUE(random_bytes(b));
  EXPECT_NE(a, b);
  // Random calls fail from here on, so the two fills that must succeed come first.
  testing::RngFailure off;
  auto failed = random_bytes(a);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "test: random source disabled");
  // `a` still held the first call's random bytes, so zeros here show that the failing call cleared
  // it.
  EXPECT_EQ(a, decltype(a){});
  // The key has the right length, so the error comes from drawing the nonce.
  EXPECT_EQ(aead::aead_encrypt(test::pattern<32>(1), {}, {}).error(), aead::Error::Rng);
}

TEST(VeilboxErrors, PrintedForms) {
  using E = envelope::Error;
  // version() and suite() keep the refused byte and print it in decimal; 255 would expose a signed
  // or character conversion.
  const std::pair<E, const char*> cases[] = {
      {E::of(E::Kind::Malformed), "Malformed"},
      {E::of(E::Kind::BadMagic), "BadMagic"},
      {E::version(3), "UnsupportedVersion(3)"},
      {E::suite(2), "UnsupportedSuite(2)"},
      {E::version(255), "UnsupportedVersion(255)"},
      {E::of(E::Kind::TooLarge), "TooLarge"},
      {E::of(kem::Error::NonContributory), "Kem(NonContributory)"},
      {E::of(kem::Error::BadLength), "Kem(BadLength)"},
      {E::of(kem::Error::Rng), "Kem(Rng)"},
      {E::of(kdf::Error::OutputTooLong), "Kdf(OutputTooLong)"},
      {E::of(kdf::Error::BadParams), "Kdf(BadParams)"},
      {E::of(aead::Error::Decrypt), "Aead(Decrypt)"},
      {E::of(aead::Error::BadLength), "Aead(BadLength)"},
      {E::of(aead::Error::Rng), "Aead(Rng)"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(envelope::to_string(error), text);
  EXPECT_EQ(keys::to_string(keys::Error::BadLength), "BadLength");
  EXPECT_EQ(keys::to_string(keys::Error::Mismatch), "Mismatch");
  EXPECT_EQ(keys::to_string(keys::Error::Decrypt), "Decrypt");
  EXPECT_EQ(keys::to_string(keys::Error::Rng), "Rng");
}

}  // namespace
}  // namespace veilbox
