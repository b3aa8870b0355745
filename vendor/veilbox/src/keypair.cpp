// The hybrid key pair sealed as a VBSK blob of kind 1, with its pairwise self-test.
#include "veilbox/keypair.hpp"

#include <sodium.h>

#include <algorithm>

#include "hybrid.hpp"
#include "sealed_blob.hpp"
#include "veilbox/mlkem.hpp"
#include "veilbox/random.hpp"

namespace veilbox::kem {
namespace {

// Encapsulates to the public half and decapsulates with the secret half; the keys must agree.
Result<void, keys::Error> pairwise_self_test(const PublicKey& public_key, const SecretKey& secret_key) {
  auto sent = encapsulate(public_key);
  // A failed random draw says nothing about the keys and keeps its own error. Other failures mean
  // the public half was refused, which counts as a mismatch.
  if (!sent) return sent.error() == Error::Rng ? keys::Error::Rng : keys::Error::Mismatch;
  auto received = decapsulate(sent->encapsulation, secret_key);
  if (!received) return keys::Error::Mismatch;
  // This comparison is what catches an ML-KEM half that does not belong to the public key, since
  // decapsulation then returns a different key without an error. It also catches a wrong stored
  // x25519_public, which enters the key derivation on the receiving side.
  if (sodium_memcmp(sent->shared_key.data(), received->data(), kSharedKeyBytes) != 0)
    return keys::Error::Mismatch;
  return {};
}

// Lays out the scalar at 0, the decapsulation key at 32 and the public key at 2432, for 3648 bytes
// in all. open_keypair reads by these offsets, so the order must change in both places.
SecretBytes plaintext_of(const PublicKey& public_key, const SecretKey& secret_key) {
  SecretBytes plain;
  // Reserving the full size first keeps the inserts from reallocating, which would copy secret
  // bytes from buffer to buffer.
  plain.reserve(kKeyPairPlaintextBytes);
  plain.insert(plain.end(), secret_key.x25519.bytes.begin(), secret_key.x25519.bytes.end());
  plain.insert(plain.end(), secret_key.mlkem.begin(), secret_key.mlkem.end());
  const auto pk = public_key.to_bytes();
  plain.insert(plain.end(), pk.begin(), pk.end());
  return plain;
}

// Both sealing entry points pass through here, so a pair that fails the self-test is not sealed. A
// null nonce means seal_pair draws a random one.
Result<Bytes, keys::Error> seal_checked(const PublicKey& public_key, const SecretKey& secret_key,
                                        ByteView kek, ByteView context,
                                        const std::array<std::uint8_t, 24>* nonce) {
  auto test = pairwise_self_test(public_key, secret_key);
  if (!test) return test.error();
  // The self-test passed, so the decapsulation key is 2400 bytes and the plaintext 3648.
  const SecretBytes plain = plaintext_of(public_key, secret_key);
  if (nonce != nullptr) return keys::seal_pair_with_nonce(keys::kKindHybridKeyPair, kek, plain, context, *nonce);
  return keys::seal_pair(keys::kKindHybridKeyPair, kek, plain, context);
}

}  // namespace

namespace detail {
Result<Bytes, keys::Error> seal_keypair_with_nonce(const PublicKey& public_key, const SecretKey& secret_key,
                                                   ByteView kek, ByteView context,
                                                   const std::array<std::uint8_t, 24>& nonce) {
  return seal_checked(public_key, secret_key, kek, context, &nonce);
}
}  // namespace detail

Result<Bytes, keys::Error> seal_keypair(const PublicKey& public_key, const SecretKey& secret_key,
                                        ByteView kek, ByteView context) {
  return seal_checked(public_key, secret_key, kek, context, nullptr);
}

Result<KeyPair, keys::Error> open_keypair(ByteView kek, ByteView blob, ByteView context) {
  auto opened = keys::open_pair(keys::kKindHybridKeyPair, kek, blob, context);
  if (!opened) return opened.error();
  const SecretBytes& plain = *opened;
  // The fixed offsets below rely on this exact size.
  if (plain.size() != kKeyPairPlaintextBytes) return keys::Error::Decrypt;

  // The offsets are 32 and 32 + 2400 = 2432. What remains, 3648 - 2432 = 1216 bytes, is exactly
  // the length PublicKey::from_bytes accepts.
  constexpr std::size_t kDkAt = kX25519Bytes;
  constexpr std::size_t kPkAt = kDkAt + kMlkemDecapsulationKeyBytes;
  auto public_key = PublicKey::from_bytes(ByteView(plain).subspan(kPkAt));
  if (!public_key || !mlkem::check_encapsulation_key(public_key->mlkem)) return keys::Error::Decrypt;
  auto dk = std::span<const std::uint8_t, kMlkemDecapsulationKeyBytes>(plain.data() + kDkAt,
                                                                       kMlkemDecapsulationKeyBytes);
  // Malformed contents give the same error as a failed decryption, so the caller does not learn
  // which check refused the blob.
  if (!mlkem::check_decapsulation_key(dk)) return keys::Error::Decrypt;

  KeyPair kp{*public_key, {}};
  kp.secret_key.mlkem.assign(dk.begin(), dk.end());
  std::copy_n(plain.begin(), kX25519Bytes, kp.secret_key.x25519.bytes.begin());
  detail::x25519_public(kp.secret_key.x25519, kp.secret_key.x25519_public);
  return kp;
}

}  // namespace veilbox::kem
