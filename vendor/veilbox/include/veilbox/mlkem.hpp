#pragma once
// ML-KEM-768 (FIPS 203, final), written for this library with its own Keccak. These are the
// derandomised algorithms of the standard (the caller supplies the seeds); kem draws them from
// the operating system. Constant time in every secret: no branch or index depends on one.
// Any thread; nothing here allocates.
#include "veilbox/bytes.hpp"

namespace veilbox::mlkem {

inline constexpr std::size_t kEncapsulationKeyBytes = 1184;
inline constexpr std::size_t kDecapsulationKeyBytes = 2400;
inline constexpr std::size_t kCiphertextBytes = 1088;
inline constexpr std::size_t kSharedSecretBytes = 32;
inline constexpr std::size_t kSeedBytes = 32;

using Seed = std::span<const std::uint8_t, kSeedBytes>;

// ML-KEM.KeyGen_internal(d, z). Never fails.
void keygen(Seed d, Seed z, std::span<std::uint8_t, kEncapsulationKeyBytes> ek,
            std::span<std::uint8_t, kDecapsulationKeyBytes> dk);

// FIPS 203 modulus check: every 12-bit coefficient of ek is below q.
bool check_encapsulation_key(std::span<const std::uint8_t, kEncapsulationKeyBytes> ek);

// FIPS 203 hash check: the H(ek) stored in dk matches its stored ek (and that ek passes the
// modulus check).
bool check_decapsulation_key(std::span<const std::uint8_t, kDecapsulationKeyBytes> dk);

// ML-KEM.Encaps_internal(ek, m). Returns false, with ct and ss zeroed, when ek fails the modulus
// check: such a key is refused, never used.
bool encapsulate(std::span<const std::uint8_t, kEncapsulationKeyBytes> ek, Seed m,
                 std::span<std::uint8_t, kCiphertextBytes> ct,
                 std::span<std::uint8_t, kSharedSecretBytes> ss);

// ML-KEM.Decaps_internal(dk, c) with implicit rejection: a ciphertext that does not re-encrypt to
// itself yields J(z || c). Never fails.
void decapsulate(std::span<const std::uint8_t, kDecapsulationKeyBytes> dk,
                 std::span<const std::uint8_t, kCiphertextBytes> ct,
                 std::span<std::uint8_t, kSharedSecretBytes> ss);

}  // namespace veilbox::mlkem
