#pragma once
// A hybrid key pair sealed as a VBSK blob of kind 1. The 3648-byte plaintext is the X25519 scalar
// (32), the ML-KEM decapsulation key (2400) and the public key's 1216-byte form; the blob is 3694
// bytes. Any thread.
#include "veilbox/kem.hpp"
#include "veilbox/keys.hpp"

namespace veilbox::kem {

inline constexpr std::size_t kKeyPairPlaintextBytes = 32 + kMlkemDecapsulationKeyBytes + kPublicKeyBytes;
inline constexpr std::size_t kSealedKeyPairBytes =
    keys::kBlobHeaderBytes + 24 + kKeyPairPlaintextBytes + 16;  // 3694

// Runs a pairwise self-test first (encapsulate to public_key, decapsulate with secret_key, compare):
// Rng when the random source fails, Mismatch when the halves do not belong together; then
// BadLength when kek is not 32 bytes. Nothing secret is left behind on any path.
Result<Bytes, keys::Error> seal_keypair(const PublicKey& public_key, const SecretKey& secret_key,
                                        ByteView kek, ByteView context);

// BadLength when kek is not 32 bytes; Decrypt when the blob does not open under kek and context,
// when its plaintext is not 3648 bytes, or when the stored ML-KEM key is refused (modulus or
// hash check). The X25519 public key of the secret half is recomputed from the scalar.
Result<KeyPair, keys::Error> open_keypair(ByteView kek, ByteView blob, ByteView context);

}  // namespace veilbox::kem
