// TEST-ONLY entry points: the caller supplies every random input.
#include "veilbox/testing.hpp"

#include "envelope_seal.hpp"
#include "hybrid.hpp"
#include "rng_switch.hpp"

namespace veilbox::testing {
namespace {
// Both sides hold 32 bytes by type, so the copy fills the scalar exactly. The bytes are passed on
// unchanged; no clamping happens here.
kem::X25519Scalar scalar_of(std::span<const std::uint8_t, 32> bytes) {
  kem::X25519Scalar s;
  std::copy(bytes.begin(), bytes.end(), s.bytes.begin());
  return s;
}
}  // namespace

kem::KeyPair keypair_from_seed(std::span<const std::uint8_t, 32> x25519_scalar,
                               std::span<const std::uint8_t, 32> d, std::span<const std::uint8_t, 32> z) {
  return kem::detail::keypair_with(scalar_of(x25519_scalar), d, z);
}

Result<kem::Encapsulated, kem::Error> encapsulate_from_seed(const kem::PublicKey& recipient,
                                                            std::span<const std::uint8_t, 32> ephemeral,
                                                            std::span<const std::uint8_t, 32> m) {
  return kem::detail::encapsulate_with(recipient, scalar_of(ephemeral), m);
}

// Runs in two steps: the KEM derives the encapsulation from ephemeral and m, then the envelope
// layer seals the plaintext under that result with the given nonce. The same recipient must go to
// both steps.
Result<Bytes, envelope::Error> hpke_seal_from_seed(const kem::PublicKey& recipient, ByteView plaintext,
                                                   ByteView context, std::span<const std::uint8_t, 32> ephemeral,
                                                   std::span<const std::uint8_t, 32> m,
                                                   std::span<const std::uint8_t, 24> nonce,
                                                   std::uint8_t version) {
  auto sent = encapsulate_from_seed(recipient, ephemeral, m);
  // A KEM error is translated into the envelope's error type and nothing is sealed.
  if (!sent) return envelope::Error::of(sent.error());
  return envelope::detail::seal_encapsulated(recipient, *sent, plaintext, context, nonce, version);
}

Result<Bytes, keys::Error> seal_keypair_with_nonce(const kem::PublicKey& public_key,
                                                   const kem::SecretKey& secret_key, ByteView kek,
                                                   ByteView context, std::span<const std::uint8_t, 24> nonce) {
  // The caller's view becomes an owned array of the same 24 bytes before the call into the KEM
  // layer.
  std::array<std::uint8_t, 24> n{};
  std::copy(nonce.begin(), nonce.end(), n.begin());
  return kem::detail::seal_keypair_with_nonce(public_key, secret_key, kek, context, n);
}

// Disables the random source for as long as the object lives; the destructor takes back this one
// step. The counter belongs to the thread, so the object must be destroyed on the thread that made
// it: elsewhere the maker would stay at 1 and the other thread would fall to -1.
RngFailure::RngFailure() { veilbox::detail::disable_rng_on_this_thread(true); }
RngFailure::~RngFailure() { veilbox::detail::disable_rng_on_this_thread(false); }

}  // namespace veilbox::testing
