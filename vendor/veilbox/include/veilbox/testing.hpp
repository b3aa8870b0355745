#pragma once
// TEST-ONLY entry points: every secret comes from the caller, so known-answer and
// cross-implementation tests can reproduce bytes exactly. Never use these to protect real data.
#include "veilbox/envelope.hpp"
#include "veilbox/keypair.hpp"

namespace veilbox::testing {

// TEST-ONLY. Key pair from an X25519 scalar and the ML-KEM seeds d and z.
kem::KeyPair keypair_from_seed(std::span<const std::uint8_t, 32> x25519_scalar,
                               std::span<const std::uint8_t, 32> d, std::span<const std::uint8_t, 32> z);

// TEST-ONLY. kem::encapsulate with the ephemeral scalar and the ML-KEM message m given.
Result<kem::Encapsulated, kem::Error> encapsulate_from_seed(const kem::PublicKey& recipient,
                                                            std::span<const std::uint8_t, 32> ephemeral,
                                                            std::span<const std::uint8_t, 32> m);

// TEST-ONLY. envelope::hpke_seal with every random input given; version 1 or 2 (any other
// version byte is written as given, to build refused envelopes).
Result<Bytes, envelope::Error> hpke_seal_from_seed(const kem::PublicKey& recipient, ByteView plaintext,
                                                   ByteView context, std::span<const std::uint8_t, 32> ephemeral,
                                                   std::span<const std::uint8_t, 32> m,
                                                   std::span<const std::uint8_t, 24> nonce,
                                                   std::uint8_t version);

// TEST-ONLY. kem::seal_keypair with the blob's nonce given (the self-test still draws randomness).
Result<Bytes, keys::Error> seal_keypair_with_nonce(const kem::PublicKey& public_key,
                                                   const kem::SecretKey& secret_key, ByteView kek,
                                                   ByteView context, std::span<const std::uint8_t, 24> nonce);

// TEST-ONLY. While one lives, random_bytes fails on this thread (with the text "test: random
// source disabled"), so the Rng paths can be exercised.
class RngFailure {
 public:
  RngFailure();
  ~RngFailure();
  RngFailure(const RngFailure&) = delete;
  RngFailure& operator=(const RngFailure&) = delete;
};

}  // namespace veilbox::testing
