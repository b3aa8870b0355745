// The sealed formats: VBEV (sizes, version 1, a mutation table from byte offsets to the exact
// error) and VBSK (the sealed key pair, its self-test and its refusals).
#include <gtest/gtest.h>

#include "test_util.hpp"
#include "veilbox/random.hpp"
#include "veilbox/testing.hpp"

namespace veilbox {
namespace {

using E = envelope::Error;
using K = envelope::Error::Kind;

const Bytes kContext = test::text("quillane|credentials/v1|device-seal");

// Three neighbouring patterns serve as the X25519 scalar and the two ML-KEM seeds, so a tag gives
// the same pair on each run. Keep tags at least 3 apart for pairs that share no pattern: 1 uses 1
// to 3, 40 uses 40 to 42.
kem::KeyPair fixed_pair(std::uint8_t tag = 1) {
  return testing::keypair_from_seed(test::pattern<32>(tag), test::pattern<32>(tag + 1), test::pattern<32>(tag + 2));
}

// Fixed ephemeral, encapsulation and nonce seeds make the envelope bytes repeatable. The result is
// dereferenced unchecked, so use this just for inputs that must seal.
Bytes seal_fixed(const kem::KeyPair& kp, ByteView plaintext, std::uint8_t version = 2) {
  return *testing::hpke_seal_from_seed(kp.public_key, plaintext, kContext, test::pattern<32>(7),
                                       test::pattern<32>(8), test::pattern<24>(9), version);
}

Bytes plain_of(const SecretBytes& s) { return Bytes(s.begin(), s.end()); }

TEST(VeilboxEnvelope, SealOpenSizesAndFields) {
  const kem::KeyPair kp = fixed_pair();
  auto empty = envelope::hpke_seal(kp.public_key, {}, kContext);
  ASSERT_TRUE(empty);
  // The header is 8 fixed bytes + 16 key identifier + 32 ephemeral key + 1088 ML-KEM ciphertext =
  // 1144; a 4-byte length and 40 bytes of nonce and tag make 1188.
  EXPECT_EQ(empty->size(), 1188u);
  auto parsed = envelope::parse(*empty);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->version, 2);
  EXPECT_EQ(parsed->suite, 1);
  EXPECT_EQ(parsed->header.size(), 1144u);
  EXPECT_EQ(parsed->aead_part.size(), 40u);
  ASSERT_TRUE(parsed->key_id);
  const keys::KeyId id = keys::key_id(kp.public_key.to_bytes());
  EXPECT_TRUE(std::equal(id.begin(), id.end(), parsed->key_id->begin()));
  EXPECT_TRUE(envelope::hpke_open(kp, *empty, kContext)->empty());

  const Bytes message = test::text("compte rendu");
  auto sealed = envelope::hpke_seal(kp.public_key, message, kContext);
  EXPECT_EQ(sealed->size(), 1188u + message.size());
  EXPECT_EQ(plain_of(*envelope::hpke_open(kp, *sealed, kContext)), message);
  // A wrong context or another key pair both end in the AEAD (ML-KEM decapsulation never fails).
  EXPECT_EQ(envelope::hpke_open(kp, *sealed, test::text("other")).error(), E::of(aead::Error::Decrypt));
  EXPECT_EQ(envelope::hpke_open(fixed_pair(50), *sealed, kContext).error(), E::of(aead::Error::Decrypt));
  kem::KeyPair broken = fixed_pair();
  // At 2399 bytes instead of 2400, the key is refused by its length, as a KEM error and not as a
  // failed decryption.
  broken.secret_key.mlkem.pop_back();
  EXPECT_EQ(envelope::hpke_open(broken, *sealed, kContext).error(), E::of(kem::Error::BadLength));
}

TEST(VeilboxEnvelope, VersionOneOpens) {
  const kem::KeyPair kp = fixed_pair();
  const Bytes message = test::text("ancien format");
  const Bytes v1 = seal_fixed(kp, message, 1);
  // Version 1 has no key identifier, so the sizes drop by 16: 1188 to 1172, and the header from
  // 1144 to 1128.
  EXPECT_EQ(v1.size(), 1172u + message.size());
  auto parsed = envelope::parse(v1);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->header.size(), 1128u);
  EXPECT_FALSE(parsed->key_id);
  EXPECT_EQ(plain_of(*envelope::hpke_open(kp, v1, kContext)), message);
}

TEST(VeilboxEnvelope, SealingFailures) {
  kem::PublicKey low_order = fixed_pair().public_key;
  // An all-zero X25519 key gives an all-zero shared secret whatever the ephemeral scalar is.
  low_order.x25519.fill(0);
  EXPECT_EQ(envelope::hpke_seal(low_order, {}, kContext).error(), E::of(kem::Error::NonContributory));
  testing::RngFailure off;
  // fixed_pair works from seeds and needs no random source, so Rng comes from hpke_seal.
  EXPECT_EQ(envelope::hpke_seal(fixed_pair().public_key, {}, kContext).error(), E::of(kem::Error::Rng));
}

// One row: how to alter a valid version-2 envelope of a 5-byte plaintext, and the exact error.
struct Mutation {
  const char* what;
  void (*apply)(Bytes&);
  E expected;
};

// Writes the big-endian length of the AEAD part, just after the header; 45 becomes 00 00 00 2d.
// The buffer must already hold 1148 bytes.
void set_length(Bytes& b, std::uint32_t l) {
  for (int i = 0; i < 4; ++i) b[1144 + i] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
}

// The rows pin the order of checks: 8 bytes present, then magic, version, suite and lengths, so
// version 3 with suite 2 reports the version. The encapsulation length is 32 + 1088 = 1120 =
// 0x0460, so 0x61 in byte 7 makes it 1121. Read as version 1, the AEAD length is sought 16 bytes
// earlier, at 1128, inside the ciphertext. A 39-byte AEAD part agrees with its length field yet
// cannot hold nonce and tag. A changed ML-KEM ciphertext yields another secret, not an error, so
// it shows up in the AEAD.
const Mutation kMutations[] = {
    {"7 bytes", [](Bytes& b) { b.resize(7); }, E::of(K::Malformed)},
    {"8 bytes, other magic", [](Bytes& b) { b.resize(8); b[0] = 'X'; }, E::of(K::BadMagic)},
    {"magic byte 3", [](Bytes& b) { b[3] = 'K'; }, E::of(K::BadMagic)},
    {"version 3", [](Bytes& b) { b[4] = 3; }, E::version(3)},
    {"version 0", [](Bytes& b) { b[4] = 0; }, E::version(0)},
    {"suite 2", [](Bytes& b) { b[5] = 2; }, E::suite(2)},
    {"version 3 and suite 2", [](Bytes& b) { b[4] = 3; b[5] = 2; }, E::version(3)},
    {"encapsulation length 1121", [](Bytes& b) { b[7] = 0x61; }, E::of(K::Malformed)},
    {"encapsulation length 0", [](Bytes& b) { b[6] = 0; b[7] = 0; }, E::of(K::Malformed)},
    {"cut inside the encapsulation", [](Bytes& b) { b.resize(1143); }, E::of(K::Malformed)},
    {"cut inside the length field", [](Bytes& b) { b.resize(1147); }, E::of(K::Malformed)},
    {"read as version 1", [](Bytes& b) { b[4] = 1; }, E::of(K::Malformed)},
    {"key identifier byte 8", [](Bytes& b) { b[8] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"key identifier byte 23", [](Bytes& b) { b[23] ^= 0x80; }, E::of(aead::Error::Decrypt)},
    {"ephemeral key byte 24", [](Bytes& b) { b[24] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"ephemeral key all zero", [](Bytes& b) { std::fill_n(b.begin() + 24, 32, 0); }, E::of(kem::Error::NonContributory)},
    {"ML-KEM ciphertext byte 56", [](Bytes& b) { b[56] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"ML-KEM ciphertext byte 1143", [](Bytes& b) { b[1143] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"length high byte", [](Bytes& b) { b[1144] = 1; }, E::of(K::Malformed)},
    {"length one less", [](Bytes& b) { set_length(b, 44); }, E::of(K::Malformed)},
    {"length one more", [](Bytes& b) { set_length(b, 46); }, E::of(K::Malformed)},
    {"length 39 over 39 bytes", [](Bytes& b) { b.resize(1148 + 39); set_length(b, 39); }, E::of(K::Malformed)},
    {"one trailing byte", [](Bytes& b) { b.push_back(0); }, E::of(K::Malformed)},
    {"last byte cut", [](Bytes& b) { b.pop_back(); }, E::of(K::Malformed)},
    {"nonce byte 1148", [](Bytes& b) { b[1148] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"ciphertext byte 1172", [](Bytes& b) { b[1172] ^= 1; }, E::of(aead::Error::Decrypt)},
    {"tag, last byte", [](Bytes& b) { b.back() ^= 1; }, E::of(aead::Error::Decrypt)},
};

TEST(VeilboxEnvelope, MutationTable) {
  const kem::KeyPair kp = fixed_pair();
  const Bytes good = seal_fixed(kp, test::text("12345"));
  // 1188 + 5 plaintext bytes; the rows' offsets count on this size, and on 40 + 5 = 45 as the
  // valid AEAD length.
  ASSERT_EQ(good.size(), 1193u);
  // The unaltered envelope must open, or the refusals below would prove nothing about the
  // mutations.
  ASSERT_TRUE(envelope::hpke_open(kp, good, kContext));
  for (const Mutation& m : kMutations) {
    Bytes bad = good;
    m.apply(bad);
    auto opened = envelope::hpke_open(kp, bad, kContext);
    ASSERT_FALSE(opened) << m.what;
    // The printed form includes the carried number, so version(3) and version(0) stay distinct.
    EXPECT_EQ(envelope::to_string(opened.error()), envelope::to_string(m.expected)) << m.what;
  }
  EXPECT_EQ(envelope::parse({}).error(), E::of(K::Malformed));
}

const Bytes kPairContext = test::text("quillane|credentials/v1|device-keypair");

TEST(VeilboxSealedKeyPair, SealsOpensAndRefuses) {
  auto kp = kem::keypair();
  ASSERT_TRUE(kp);
  const auto kek = test::pattern<32>(20);
  auto blob = kem::seal_keypair(kp->public_key, kp->secret_key, kek, kPairContext);
  ASSERT_TRUE(blob);
  ASSERT_EQ(blob->size(), kem::kSealedKeyPairBytes);
  // 6 header + 24 nonce + 3648 plaintext + 16 tag; the plaintext is 32 scalar + 2400 decapsulation
  // key + 1216 public key.
  EXPECT_EQ(blob->size(), 3694u);

  auto opened = kem::open_keypair(kek, *blob, kPairContext);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->public_key, kp->public_key);
  EXPECT_TRUE(std::equal(opened->secret_key.mlkem.begin(), opened->secret_key.mlkem.end(),
                         kp->secret_key.mlkem.begin(), kp->secret_key.mlkem.end()));
  EXPECT_EQ(opened->secret_key.x25519, kp->secret_key.x25519);
  // The sealed plaintext has no separate slot for x25519_public, so opening has to fill it in.
  EXPECT_EQ(opened->secret_key.x25519_public, kp->public_key.x25519);

  const auto short_kek = test::pattern<31>(20);
  EXPECT_EQ(kem::open_keypair(short_kek, *blob, kPairContext).error(), keys::Error::BadLength);
  EXPECT_EQ(kem::seal_keypair(kp->public_key, kp->secret_key, short_kek, kPairContext).error(), keys::Error::BadLength);
  EXPECT_EQ(kem::open_keypair(test::pattern<32>(21), *blob, kPairContext).error(), keys::Error::Decrypt);
  EXPECT_EQ(kem::open_keypair(kek, *blob, test::text("other")).error(), keys::Error::Decrypt);
  // These are the last magic byte, the version, the kind, the first nonce byte and the last tag
  // byte. Unlike the envelope, the blob answers Decrypt for each of them.
  for (std::size_t at : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{3693}}) {
    Bytes bad = *blob;
    bad[at] = at == 5 ? 2 : static_cast<std::uint8_t>(bad[at] ^ 1);  // kind 2, or a flipped bit
    EXPECT_EQ(kem::open_keypair(kek, bad, kPairContext).error(), keys::Error::Decrypt) << at;
  }
  EXPECT_EQ(kem::open_keypair(kek, ByteView(*blob).first(5), kPairContext).error(), keys::Error::Decrypt);
}

TEST(VeilboxSealedKeyPair, SelfTestRefusesHalvesThatDoNotBelongTogether) {
  const kem::KeyPair a = fixed_pair(1);
  const kem::KeyPair b = fixed_pair(40);
  const auto kek = test::pattern<32>(20);
  EXPECT_EQ(kem::seal_keypair(b.public_key, a.secret_key, kek, kPairContext).error(), keys::Error::Mismatch);
  kem::PublicKey mixed = a.public_key;
  // The X25519 half still matches the secret key, so the Mismatch has to come from the ML-KEM
  // half.
  mixed.mlkem = b.public_key.mlkem;
  EXPECT_EQ(kem::seal_keypair(mixed, a.secret_key, kek, kPairContext).error(), keys::Error::Mismatch);
  kem::SecretKey truncated = a.secret_key;
  truncated.mlkem.resize(100);
  EXPECT_EQ(kem::seal_keypair(a.public_key, truncated, kek, kPairContext).error(), keys::Error::Mismatch);
  testing::RngFailure off;
  // These halves belong together, so the disabled random source is what fails.
  EXPECT_EQ(kem::seal_keypair(a.public_key, a.secret_key, kek, kPairContext).error(), keys::Error::Rng);
}

// Builds the plaintext by hand and seals it with keys::seal_pair, which does not run the pair's
// self-test. The blobs therefore authenticate, and a refusal must come from open_keypair checking
// what it decrypted. The scalar is at 0, the decapsulation key at 32, the public key at 2432.
TEST(VeilboxSealedKeyPair, RefusesAStoredKeyTheKemRefuses) {
  const kem::KeyPair kp = fixed_pair();
  const auto kek = test::pattern<32>(20);
  Bytes plain(kp.secret_key.x25519.bytes.begin(), kp.secret_key.x25519.bytes.end());
  plain.insert(plain.end(), kp.secret_key.mlkem.begin(), kp.secret_key.mlkem.end());
  const auto pk = kp.public_key.to_bytes();
  plain.insert(plain.end(), pk.begin(), pk.end());
  ASSERT_EQ(plain.size(), kem::kKeyPairPlaintextBytes);

  Bytes out_of_range = plain;
  out_of_range[2432 + 32] = 0xff;  // first coefficient of the stored encapsulation key
  // Coefficients are packed in 12 bits, low byte first, so 0xff and the low nibble 0xf give 4095,
  // beyond the ML-KEM modulus 3329.
  out_of_range[2432 + 33] |= 0x0f;
  auto blob = keys::seal_pair(keys::kKindHybridKeyPair, kek, out_of_range, kPairContext);
  EXPECT_EQ(kem::open_keypair(kek, *blob, kPairContext).error(), keys::Error::Decrypt);

  Bytes bad_hash = plain;
  // The decapsulation key ends with this 32-byte hash and the 32-byte z, so the hash starts at
  // 2400 - 64 = 2336.
  bad_hash[32 + 2336] ^= 1;  // H(ek) inside the decapsulation key
  blob = keys::seal_pair(keys::kKindHybridKeyPair, kek, bad_hash, kPairContext);
  EXPECT_EQ(kem::open_keypair(kek, *blob, kPairContext).error(), keys::Error::Decrypt);

  blob = keys::seal_pair(keys::kKindHybridKeyPair, kek, ByteView(plain).first(3647), kPairContext);
  EXPECT_EQ(kem::open_keypair(kek, *blob, kPairContext).error(), keys::Error::Decrypt);
  // The same plaintext unaltered opens, so the hand-built layout is not what caused the refusals.
  blob = keys::seal_pair(keys::kKindHybridKeyPair, kek, plain, kPairContext);
  EXPECT_TRUE(kem::open_keypair(kek, *blob, kPairContext));
}

TEST(VeilboxSealedBlob, HeaderAndKinds) {
  const auto key = test::pattern<32>(3);
  // seal_pair accepts kind 7 and a one-byte plaintext: it does not check the content against the
  // kind, but open_pair must be given the same kind.
  auto blob = keys::seal_pair(7, key, test::text("x"), {});
  ASSERT_TRUE(blob);
  EXPECT_EQ(test::to_hex(ByteView(*blob).first(6)), "5642534b0107");
  EXPECT_EQ(blob->size(), 6u + 24u + 1u + 16u);
  EXPECT_TRUE(keys::open_pair(7, key, *blob, {}));
  EXPECT_EQ(keys::open_pair(1, key, *blob, {}).error(), keys::Error::Decrypt);
  EXPECT_EQ(keys::seal_pair(1, test::pattern<33>(3), {}, {}).error(), keys::Error::BadLength);
  testing::RngFailure off;
  EXPECT_EQ(keys::seal_pair(1, key, {}, {}).error(), keys::Error::Rng);
}

}  // namespace
}  // namespace veilbox
