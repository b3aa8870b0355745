// The hybrid KEM: lengths, low-order X25519 keys, refused ML-KEM keys, implicit rejection, the
// combiner's binding of every public input, key identifiers, and the random source's failure.
#include <gtest/gtest.h>

#include "test_util.hpp"
#include "veilbox/keys.hpp"
#include "veilbox/testing.hpp"

namespace veilbox::kem {
namespace {

// Scalar, d and z get three different patterns, 1, 2 and 3 by default. No randomness enters, so
// repeated calls give equal pairs, which the tests rely on when they call it twice.
KeyPair fixed_pair(std::uint8_t tag = 1) {
  return testing::keypair_from_seed(test::pattern<32>(tag), test::pattern<32>(tag + 1), test::pattern<32>(tag + 2));
}

TEST(VeilboxKem, PublicKeyFromBytesChecksOnlyTheLength) {
  const auto bytes = fixed_pair().public_key.to_bytes();
  auto back = PublicKey::from_bytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, fixed_pair().public_key);
  // The full encoding is 1216 bytes, 32 for X25519 followed by 1184 for ML-KEM. 1215 and 1217 test
  // one byte to either side.
  EXPECT_EQ(PublicKey::from_bytes(ByteView(bytes).first(1215)).error(), Error::BadLength);
  Bytes longer(bytes.begin(), bytes.end());
  longer.push_back(0);
  EXPECT_EQ(PublicKey::from_bytes(longer).error(), Error::BadLength);

  Bytes zero_x25519(bytes.begin(), bytes.end());
  // An all-zero X25519 key has the right length, so parsing accepts it. It is a low-order point
  // whose shared secret is all zero, so the refusal comes at encapsulation.
  std::fill_n(zero_x25519.begin(), 32, 0);
  auto low_order = PublicKey::from_bytes(zero_x25519);
  ASSERT_TRUE(low_order);
  EXPECT_EQ(encapsulate(*low_order).error(), Error::NonContributory);
}

TEST(VeilboxKem, RoundTripAndImplicitRejection) {
  auto kp = keypair();
  ASSERT_TRUE(kp);
  EXPECT_EQ(kp->secret_key.mlkem.size(), kMlkemDecapsulationKeyBytes);
  EXPECT_EQ(kp->secret_key.x25519_public, kp->public_key.x25519);
  auto sent = encapsulate(kp->public_key);
  ASSERT_TRUE(sent);
  auto received = decapsulate(sent->encapsulation, kp->secret_key);
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, sent->shared_key);

  Encapsulation flipped = sent->encapsulation;
  // Decapsulation still reports success for an altered ciphertext; the only sign of the change is
  // a shared key that differs from the sender's.
  flipped.ciphertext[100] ^= 0x04;
  auto other = decapsulate(flipped, kp->secret_key);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, sent->shared_key);

  Encapsulation zero_ephemeral = sent->encapsulation;
  zero_ephemeral.ephemeral.fill(0);
  EXPECT_EQ(decapsulate(zero_ephemeral, kp->secret_key).error(), Error::NonContributory);

  SecretKey short_key = kp->secret_key;
  short_key.mlkem.pop_back();
  EXPECT_EQ(decapsulate(sent->encapsulation, short_key).error(), Error::BadLength);
  // The low-order test comes first, even with a broken decapsulation key.
  EXPECT_EQ(decapsulate(zero_ephemeral, short_key).error(), Error::NonContributory);
}

TEST(VeilboxKem, EveryPublicInputChangesTheSharedKey) {
  const KeyPair kp = fixed_pair();
  auto sent = testing::encapsulate_from_seed(kp.public_key, test::pattern<32>(9), test::pattern<32>(10));
  ASSERT_TRUE(sent);
  const SharedKey base = *decapsulate(sent->encapsulation, kp.secret_key);
  EXPECT_EQ(base, sent->shared_key);

  Encapsulation eph = sent->encapsulation;
  eph.ephemeral[5] ^= 1;
  EXPECT_NE(*decapsulate(eph, kp.secret_key), base);

  Encapsulation ct = sent->encapsulation;
  // 1087 is the last index of the 1088-byte ciphertext, so the flip also shows that its end is
  // covered.
  ct.ciphertext[1087] ^= 0x80;
  EXPECT_NE(*decapsulate(ct, kp.secret_key), base);

  SecretKey other_recipient = kp.secret_key;  // the recipient's X25519 key is in the combiner's info
  // Only the stored public half changes. The X25519 scalar and the ML-KEM key stay as they were,
  // so the difference must come from the public key's own place in the derivation.
  other_recipient.x25519_public[0] ^= 1;
  EXPECT_NE(*decapsulate(sent->encapsulation, other_recipient), base);
}

TEST(VeilboxKem, RefusesAnMlkemKeyThatFailsTheModulusCheck) {
  PublicKey pk = fixed_pair().public_key;
  pk.mlkem[0] = 0xff;
  // The first 12-bit value is byte 0 plus the low four bits of byte 1 shifted up by eight: 0xff +
  // 0xf00 = 4095, against q = 3329. The refusal shares its error code with low-order X25519 keys.
  pk.mlkem[1] |= 0x0f;  // first coefficient 0xfff, above q
  EXPECT_EQ(encapsulate(pk).error(), Error::NonContributory);
}

TEST(VeilboxKem, RandomSourceFailureIsRng) {
  const KeyPair kp = fixed_pair();
  // The guard acts from here to the end of the test. The pair above comes from fixed seeds and
  // draws nothing.
  testing::RngFailure off;
  EXPECT_EQ(random_x25519().error(), Error::Rng);
  EXPECT_EQ(keypair().error(), Error::Rng);
  EXPECT_EQ(encapsulate(kp.public_key).error(), Error::Rng);
}

TEST(VeilboxKeys, KeyIdIsLabelledStableAndSensitiveToEveryByte) {
  const auto bytes = fixed_pair().public_key.to_bytes();
  const keys::KeyId id = keys::key_id(bytes);
  EXPECT_EQ(keys::key_id(bytes), id);
  // SHA-256("veilbox/keys/key_id/v1"), first half: the label takes part.
  EXPECT_EQ(test::to_hex(keys::key_id({})), "00683afff07231b61e93057e41d4599e");
  // These are the first and last bytes of the X25519 part (0 and 31) and of the ML-KEM part (32
  // and 1215), so a hash that missed either end of a part would show.
  for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{1215}}) {
    auto changed = bytes;
    changed[at] ^= 1;
    EXPECT_NE(keys::key_id(changed), id) << at;
  }
}

}  // namespace
}  // namespace veilbox::kem
