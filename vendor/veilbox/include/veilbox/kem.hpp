#pragma once
// Hybrid key encapsulation: X25519 (RFC 7748) with ML-KEM-768 (FIPS 203), the two shared secrets
// combined by HKDF-SHA-256 under the label "veilbox/kem/x25519+mlkem768/v1". The shared key stays
// secret as long as either primitive holds. Free functions, no shared state: any thread.
#include <string_view>

#include "veilbox/bytes.hpp"

namespace veilbox::kem {

enum class Error : std::uint8_t { BadLength, NonContributory, Rng };

// "BadLength", "NonContributory", "Rng".
std::string_view to_string(Error e) noexcept;

inline constexpr std::size_t kX25519Bytes = 32;
inline constexpr std::size_t kMlkemEncapsulationKeyBytes = 1184;
inline constexpr std::size_t kMlkemDecapsulationKeyBytes = 2400;
inline constexpr std::size_t kMlkemCiphertextBytes = 1088;
inline constexpr std::size_t kPublicKeyBytes = kX25519Bytes + kMlkemEncapsulationKeyBytes;  // 1216
inline constexpr std::size_t kEncapsulationBytes = kX25519Bytes + kMlkemCiphertextBytes;    // 1120
inline constexpr std::size_t kSharedKeyBytes = 32;

using SharedKey = SecretArray<kSharedKeyBytes>;
using X25519Scalar = SecretArray<kX25519Bytes>;

struct PublicKey {
  std::array<std::uint8_t, kX25519Bytes> x25519{};
  std::array<std::uint8_t, kMlkemEncapsulationKeyBytes> mlkem{};

  // X25519 public key at 0, ML-KEM encapsulation key at 32.
  std::array<std::uint8_t, kPublicKeyBytes> to_bytes() const;
  // BadLength unless exactly 1216 bytes. Neither half is validated here; encapsulate refuses an
  // ML-KEM key that fails the FIPS 203 modulus check.
  static Result<PublicKey, Error> from_bytes(ByteView bytes);
  bool operator==(const PublicKey&) const = default;
};

struct SecretKey {
  SecretBytes mlkem;                              // decapsulation key, 2400 bytes
  X25519Scalar x25519;                            // raw 32 random bytes; X25519 clamps on use
  std::array<std::uint8_t, kX25519Bytes> x25519_public{};  // always computed from the scalar
};

struct KeyPair {
  PublicKey public_key;
  SecretKey secret_key;
};

struct Encapsulation {
  std::array<std::uint8_t, kX25519Bytes> ephemeral{};
  std::array<std::uint8_t, kMlkemCiphertextBytes> ciphertext{};

  // Ephemeral X25519 public key at 0, ML-KEM ciphertext at 32.
  std::array<std::uint8_t, kEncapsulationBytes> to_bytes() const;
  // BadLength unless exactly 1120 bytes.
  static Result<Encapsulation, Error> from_bytes(ByteView bytes);
};

struct Encapsulated {
  SharedKey shared_key;
  Encapsulation encapsulation;
};

// 32 bytes from the operating system's random source; Rng when it fails.
Result<X25519Scalar, Error> random_x25519();

// A fresh hybrid key pair; Rng when the random source fails.
Result<KeyPair, Error> keypair();

// Rng when the random source fails; NonContributory when the recipient's X25519 key is of low order
// (all-zero X25519 secret) or when its ML-KEM key fails the FIPS 203 modulus check (a coefficient
// not below q): such a key is refused rather than used.
Result<Encapsulated, Error> encapsulate(const PublicKey& recipient);

// NonContributory when the ephemeral key is of low order (tested first); BadLength when the secret
// key's decapsulation key is not 2400 bytes. An altered ML-KEM ciphertext does not fail: implicit
// rejection yields an unrelated key, and the envelope's authentication then fails.
Result<SharedKey, Error> decapsulate(const Encapsulation& encapsulation, const SecretKey& secret_key);

}  // namespace veilbox::kem
