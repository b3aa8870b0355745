// Constant-time audit of ML-KEM-768, run under valgrind's memcheck: every secret input is marked
// undefined, so any branch or memory index that depends on one is reported as an error. Public
// outputs are marked defined again before they are used as public inputs.
#include <valgrind/memcheck.h>

#include <array>
#include <cstdio>

#include "veilbox/mlkem.hpp"

namespace {
template <class A>
void secret(A& a, std::size_t at = 0, std::size_t n = sizeof(A)) {
  VALGRIND_MAKE_MEM_UNDEFINED(reinterpret_cast<std::uint8_t*>(a.data()) + at, n);
}
template <class A>
void publish(A& a, std::size_t at = 0, std::size_t n = sizeof(A)) {
  VALGRIND_MAKE_MEM_DEFINED(reinterpret_cast<std::uint8_t*>(a.data()) + at, n);
}
}  // namespace

int main() {
  namespace mk = veilbox::mlkem;
  std::array<std::uint8_t, 32> d{}, z{}, m{};
  d.fill(1); z.fill(2); m.fill(3);
  std::array<std::uint8_t, mk::kEncapsulationKeyBytes> ek{};
  std::array<std::uint8_t, mk::kDecapsulationKeyBytes> dk{};
  std::array<std::uint8_t, mk::kCiphertextBytes> ct{};
  std::array<std::uint8_t, 32> ss{};

  secret(d);
  secret(z);
  mk::keygen(d, z, ek, dk);
  publish(ek);
  publish(dk, 1152, 1184 + 32);  // the copy of ek and H(ek) inside dk are public; s and z are not

  secret(m);
  (void)mk::encapsulate(ek, m, ct, ss);
  publish(ct);

  mk::decapsulate(dk, ct, ss);  // valid ciphertext: the re-encryption matches
  ct[7] ^= 1;
  mk::decapsulate(dk, ct, ss);  // altered: implicit rejection, same code path
  std::puts("ML-KEM-768 ran without secret-dependent branches or indexes");
  return 0;
}
