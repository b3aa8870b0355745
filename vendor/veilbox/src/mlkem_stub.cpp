// Placeholder until the real ML-KEM-768 lands: zero outputs.
#include <algorithm>

#include "veilbox/mlkem.hpp"

namespace veilbox::mlkem {
// Both seeds are unnamed and unread, so each call gives the same pair. The spans carry their
// lengths in their types, so the fills cover exactly the whole of ek and dk.
void keygen(Seed, Seed, std::span<std::uint8_t, kEncapsulationKeyBytes> ek,
            std::span<std::uint8_t, kDecapsulationKeyBytes> dk) {
  std::fill(ek.begin(), ek.end(), 0);
  std::fill(dk.begin(), dk.end(), 0);
}
bool check_encapsulation_key(std::span<const std::uint8_t, kEncapsulationKeyBytes>) { return true; }
bool check_decapsulation_key(std::span<const std::uint8_t, kDecapsulationKeyBytes>) { return true; }
// Neither the key nor the seed is read, and the result is true for each input. Both outputs are
// overwritten in full, so none of the caller's earlier bytes remain.
bool encapsulate(std::span<const std::uint8_t, kEncapsulationKeyBytes>, Seed,
                 std::span<std::uint8_t, kCiphertextBytes> ct, std::span<std::uint8_t, kSharedSecretBytes> ss) {
  std::fill(ct.begin(), ct.end(), 0);
  std::fill(ss.begin(), ss.end(), 0);
  return true;
}
void decapsulate(std::span<const std::uint8_t, kDecapsulationKeyBytes>,
                 std::span<const std::uint8_t, kCiphertextBytes>, std::span<std::uint8_t, kSharedSecretBytes> ss) {
  std::fill(ss.begin(), ss.end(), 0);
}
}  // namespace veilbox::mlkem
