#pragma once
// Inner steps of the hybrid KEM, shared by kem, the sealed key pair and the test-only entry points.
#include "veilbox/keypair.hpp"

namespace veilbox::kem::detail {

void x25519_public(const X25519Scalar& scalar, std::array<std::uint8_t, kX25519Bytes>& out);

// False (out wiped) when the exchange is not contributory.
bool x25519_shared(const X25519Scalar& scalar, const std::array<std::uint8_t, kX25519Bytes>& peer,
                   SecretArray<kX25519Bytes>& out);

SharedKey combine(const SecretArray<32>& x25519_secret, const SecretArray<32>& mlkem_secret,
                  const std::array<std::uint8_t, kX25519Bytes>& ephemeral,
                  const std::array<std::uint8_t, kX25519Bytes>& recipient,
                  const std::array<std::uint8_t, kMlkemCiphertextBytes>& ciphertext);

Result<Encapsulated, Error> encapsulate_with(const PublicKey& recipient, const X25519Scalar& ephemeral,
                                             std::span<const std::uint8_t, 32> m);

KeyPair keypair_with(const X25519Scalar& scalar, std::span<const std::uint8_t, 32> d,
                     std::span<const std::uint8_t, 32> z);

}  // namespace veilbox::kem::detail

namespace veilbox::kem::detail {
Result<Bytes, keys::Error> seal_keypair_with_nonce(const PublicKey& public_key, const SecretKey& secret_key,
                                                   ByteView kek, ByteView context,
                                                   const std::array<std::uint8_t, 24>& nonce);
}
