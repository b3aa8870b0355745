// The hybrid KEM: X25519 (libsodium) and ML-KEM-768 (mlkem), combined by HKDF-SHA-256.
#include "veilbox/kem.hpp"

#include <sodium.h>

#include <algorithm>

#include "hybrid.hpp"
#include "sodium_init.hpp"
#include "veilbox/kdf.hpp"
#include "veilbox/mlkem.hpp"
#include "veilbox/random.hpp"

namespace veilbox::kem {
namespace {

// Runs an X25519 exchange and an ML-KEM encapsulation side by side and derives one shared key from
// both secrets. The public entry points draw randomness and hand it to the functions in detail,
// which are deterministic and so can be driven with fixed inputs. Sender and receiver both end in
// combine, and their keys agree only if both pass it the same ephemeral key, recipient key and
// ciphertext. The label below opens the HKDF info, so changing it changes the derived keys.
constexpr std::string_view kCombinerLabel = "veilbox/kem/x25519+mlkem768/v1";

template <std::size_t N>
void append(Bytes& out, const std::array<std::uint8_t, N>& a) {
  out.insert(out.end(), a.begin(), a.end());
}

}  // namespace

namespace {

// The byte forms are two fixed fields back to back.
template <std::size_t A, std::size_t B>
std::array<std::uint8_t, A + B> join(const std::array<std::uint8_t, A>& a, const std::array<std::uint8_t, B>& b) {
  std::array<std::uint8_t, A + B> out{};
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + A);
  return out;
}

template <std::size_t A, std::size_t B>
bool split(ByteView bytes, std::array<std::uint8_t, A>& a, std::array<std::uint8_t, B>& b) {
  // Only the exact total is accepted, so the copies cannot run past the input and trailing bytes
  // are refused. A public key is 32 + 1184 = 1216 bytes, an encapsulation 32 + 1088 = 1120.
  if (bytes.size() != A + B) return false;
  std::copy_n(bytes.begin(), A, a.begin());
  std::copy_n(bytes.begin() + A, B, b.begin());
  return true;
}

}  // namespace

std::array<std::uint8_t, kPublicKeyBytes> PublicKey::to_bytes() const { return join(x25519, mlkem); }

// Checks the length only. Whether the ML-KEM coefficients are in range is decided later, by
// mlkem::encapsulate or, for a stored pair, by open_keypair.
Result<PublicKey, Error> PublicKey::from_bytes(ByteView bytes) {
  PublicKey pk;
  if (!split(bytes, pk.x25519, pk.mlkem)) return Error::BadLength;
  return pk;
}

std::array<std::uint8_t, kEncapsulationBytes> Encapsulation::to_bytes() const { return join(ephemeral, ciphertext); }

Result<Encapsulation, Error> Encapsulation::from_bytes(ByteView bytes) {
  Encapsulation e;
  if (!split(bytes, e.ephemeral, e.ciphertext)) return Error::BadLength;
  return e;
}

namespace detail {

void x25519_public(const X25519Scalar& scalar, std::array<std::uint8_t, kX25519Bytes>& out) {
  veilbox::detail::sodium_ready();
  crypto_scalarmult_base(out.data(), scalar.data());
}

bool x25519_shared(const X25519Scalar& scalar, const std::array<std::uint8_t, kX25519Bytes>& peer,
                   SecretArray<kX25519Bytes>& out) {
  veilbox::detail::sodium_ready();
  // libsodium refuses low-order points and all-zero results alike; both mean not contributory.
  int rc = crypto_scalarmult(out.data(), scalar.data(), peer.data());
  bool zero = sodium_is_zero(out.data(), out.size()) != 0;
  // A refused exchange leaves zeros in out, not a value that could be mistaken for a secret.
  if (rc != 0 || zero) {
    wipe(out.data(), out.size());
    return false;
  }
  return true;
}

SharedKey combine(const SecretArray<32>& x25519_secret, const SecretArray<32>& mlkem_secret,
                  const std::array<std::uint8_t, kX25519Bytes>& ephemeral,
                  const std::array<std::uint8_t, kX25519Bytes>& recipient,
                  const std::array<std::uint8_t, kMlkemCiphertextBytes>& ciphertext) {
  // The order is part of the key derivation: the X25519 secret fills bytes 0 to 31 and the ML-KEM
  // secret bytes 32 to 63.
  SecretArray<64> ikm;
  std::copy(x25519_secret.bytes.begin(), x25519_secret.bytes.end(), ikm.bytes.begin());
  std::copy(mlkem_secret.bytes.begin(), mlkem_secret.bytes.end(), ikm.bytes.begin() + 32);
  Bytes info(kCombinerLabel.begin(), kCombinerLabel.end());
  // The info is 30 + 32 + 32 + 1088 = 1182 bytes. The fields after the label have fixed lengths,
  // so no separators are needed to tell two different inputs apart.
  info.reserve(kCombinerLabel.size() + 2 * kX25519Bytes + kMlkemCiphertextBytes);
  append(info, ephemeral);
  append(info, recipient);
  append(info, ciphertext);
  SharedKey key;
  auto okm = kdf::kdf_expand_sha256(ikm.bytes, std::nullopt, info, kSharedKeyBytes);
  // 32 bytes is always within HKDF's limit.
  if (okm) std::copy(okm->begin(), okm->end(), key.bytes.begin());
  return key;
}

Result<Encapsulated, Error> encapsulate_with(const PublicKey& recipient, const X25519Scalar& ephemeral,
                                             std::span<const std::uint8_t, 32> m) {
  Encapsulated out;
  x25519_public(ephemeral, out.encapsulation.ephemeral);
  SecretArray<32> x_secret;
  if (!x25519_shared(ephemeral, recipient.x25519, x_secret)) return Error::NonContributory;
  SecretArray<32> m_secret;
  // An ML-KEM key with a coefficient out of range is reported with the same error as a bad X25519
  // point, so callers cannot tell which half was refused.
  if (!mlkem::encapsulate(recipient.mlkem, m, out.encapsulation.ciphertext, m_secret.span()))
    return Error::NonContributory;
  out.shared_key = combine(x_secret, m_secret, out.encapsulation.ephemeral, recipient.x25519,
                           out.encapsulation.ciphertext);
  return out;
}

KeyPair keypair_with(const X25519Scalar& scalar, std::span<const std::uint8_t, 32> d,
                     std::span<const std::uint8_t, 32> z) {
  KeyPair kp;
  kp.secret_key.x25519 = scalar;
  x25519_public(scalar, kp.public_key.x25519);
  // The secret key carries its own X25519 public half because decapsulate must feed the recipient
  // key to combine and is given no PublicKey.
  kp.secret_key.x25519_public = kp.public_key.x25519;
  // The resize must come before the span below, which takes its length from the constant and not
  // from the vector.
  kp.secret_key.mlkem.resize(kMlkemDecapsulationKeyBytes);
  mlkem::keygen(d, z, kp.public_key.mlkem,
                std::span<std::uint8_t, kMlkemDecapsulationKeyBytes>(kp.secret_key.mlkem.data(),
                                                                     kMlkemDecapsulationKeyBytes));
  return kp;
}

}  // namespace detail

Result<X25519Scalar, Error> random_x25519() {
  X25519Scalar s;
  if (!random_bytes(s.bytes)) return Error::Rng;
  return s;
}

Result<KeyPair, Error> keypair() {
  auto scalar = random_x25519();
  if (!scalar) return scalar.error();
  // One draw covers both ML-KEM seeds: d, the first half, determines the key pair, and z, the
  // second, is kept for implicit rejection.
  SecretArray<64> seeds;
  if (!random_bytes(seeds.bytes)) return Error::Rng;
  auto d = std::span<const std::uint8_t, 32>(seeds.data(), 32);
  auto z = std::span<const std::uint8_t, 32>(seeds.data() + 32, 32);
  return detail::keypair_with(*scalar, d, z);
}

Result<Encapsulated, Error> encapsulate(const PublicKey& recipient) {
  auto ephemeral = random_x25519();
  if (!ephemeral) return ephemeral.error();
  SecretArray<32> m;
  if (!random_bytes(m.bytes)) return Error::Rng;
  return detail::encapsulate_with(recipient, *ephemeral, m.span());
}

Result<SharedKey, Error> decapsulate(const Encapsulation& encapsulation, const SecretKey& secret_key) {
  SecretArray<32> x_secret;
  if (!detail::x25519_shared(secret_key.x25519, encapsulation.ephemeral, x_secret))
    return Error::NonContributory;
  // The key is a resizable buffer, so its length has to be proved before the fixed-size span is
  // formed over it.
  if (secret_key.mlkem.size() != kMlkemDecapsulationKeyBytes) return Error::BadLength;
  SecretArray<32> m_secret;
  // This step reports no failure. An altered ciphertext yields a pseudorandom secret, so the
  // caller gets a key that differs from the sender's instead of an error.
  mlkem::decapsulate(std::span<const std::uint8_t, kMlkemDecapsulationKeyBytes>(secret_key.mlkem.data(),
                                                                                kMlkemDecapsulationKeyBytes),
                     encapsulation.ciphertext, m_secret.span());
  return detail::combine(x_secret, m_secret, encapsulation.ephemeral, secret_key.x25519_public,
                         encapsulation.ciphertext);
}

}  // namespace veilbox::kem
