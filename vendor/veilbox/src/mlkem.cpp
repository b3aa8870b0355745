// ML-KEM-768 (FIPS 203): K-PKE (Algorithms 13-15) and the KEM (Algorithms 16-18).
#include "veilbox/mlkem.hpp"

#include <algorithm>

#include "ct_audit.hpp"
#include "keccak.hpp"
#include "mlkem_poly.hpp"

namespace veilbox::mlkem {
namespace {

using namespace detail;

// Builds a KEM that resists chosen ciphertexts out of a plain public-key encryption scheme on
// vectors of three polynomials. The pke functions do the lattice arithmetic, while the exported
// functions add hashing, input checks and implicit rejection. Encryption takes its randomness from
// a hash of the message and the public key, which lets decapsulate repeat it and compare
// ciphertexts. The offsets below describe the decapsulation key, which holds the PKE secret at 0,
// ek at 1152, H(ek) at 2336 and z at 2368, ending at 2400.
constexpr std::size_t kPkeSecretBytes = kK * kPolyBytes;              // 1152
constexpr std::size_t kUBytes = kN * kDu / 8;                           // 320
constexpr std::size_t kVBytes = kN * kDv / 8;                           // 128
constexpr std::size_t kEkAt = kPkeSecretBytes;                          // ek inside dk
constexpr std::size_t kHashAt = kEkAt + kEncapsulationKeyBytes;         // H(ek) inside dk
constexpr std::size_t kZAt = kHashAt + 32;                              // z inside dk
static_assert(kZAt + 32 == kDecapsulationKeyBytes);
static_assert(kK * kUBytes + kVBytes == kCiphertextBytes);

using Matrix = PolyVec[kK];

// Row i of A (transposed = false) or of A^T: A[i][j] = SampleNTT(rho || j || i).
void generate_matrix(Matrix& a, const std::uint8_t* rho, bool transposed) {
  std::uint8_t seed[34];
  std::copy_n(rho, 32, seed);
  for (int i = 0; i < kK; ++i) {
    for (int j = 0; j < kK; ++j) {
      seed[32] = static_cast<std::uint8_t>(transposed ? i : j);
      seed[33] = static_cast<std::uint8_t>(transposed ? j : i);
      sample_ntt(a[i].p[j], seed);
    }
  }
}

// SamplePolyCBD_2(PRF_2(seed, nonce)).
void sample_noise(Poly& f, const std::uint8_t* seed, std::uint8_t nonce) {
  std::uint8_t buf[128];
  keccak::Shake256 prf;
  prf.absorb(seed, 32);
  prf.absorb(&nonce, 1);
  prf.finish();
  prf.squeeze(buf, sizeof buf);
  sample_cbd2(f, buf);
  wipe(buf, sizeof buf);
}

// Removes the compiler's knowledge of a value, so a mask stays a mask and never becomes a branch.
inline std::uint8_t opaque(std::uint8_t v) {
  __asm__("" : "+r"(v));
  return v;
}

void pke_keygen(const std::uint8_t d[32], std::uint8_t ek[kEncapsulationKeyBytes],
                std::uint8_t dk_pke[kPkeSecretBytes]) {
  std::uint8_t g[64];
  {
    keccak::Sha3_512 h;
    h.absorb(d, 32);
    const std::uint8_t k = kK;  // FIPS 203 (final) separates the parameter sets in G(d || k)
    h.absorb(&k, 1);
    h.finish();
    h.squeeze(g, sizeof g);
  }
  const std::uint8_t* rho = g;
  const std::uint8_t* sigma = g + 32;
  veilbox::detail::declassify(rho, 32);  // published in ek; the matrix sampling may branch on it

  Matrix a;
  generate_matrix(a, rho, false);
  PolyVec s, e;
  // The counter gives each polynomial its own noise from one seed: 0 to 2 for s and 3 to 5 for e.
  // Reusing a value would make two polynomials equal.
  std::uint8_t nonce = 0;
  for (auto& p : s.p) sample_noise(p, sigma, nonce++);
  for (auto& p : e.p) sample_noise(p, sigma, nonce++);
  for (auto& p : s.p) ntt(p);
  for (auto& p : e.p) ntt(p);

  for (int i = 0; i < kK; ++i) {
    Poly t;
    basemul_dot(t, a[i], s);
    // basemul_dot leaves a factor of 2^-16 in its result. This multiplies it away, so that t and e
    // are on the same scale when added.
    to_montgomery(t);
    add(t, e.p[i]);
    encode12(ek + i * kPolyBytes, t);
    // The secret is stored in NTT form, so pke_decrypt can multiply by it without transforming it
    // again.
    encode12(dk_pke + i * kPolyBytes, s.p[i]);
  }
  std::copy_n(rho, 32, ek + kPkeSecretBytes);
  wipe(&s, sizeof s);
  wipe(&e, sizeof e);
  wipe(g, sizeof g);
}

void pke_encrypt(const std::uint8_t ek[kEncapsulationKeyBytes], const std::uint8_t m[32],
                 const std::uint8_t r[32], std::uint8_t ct[kCiphertextBytes]) {
  PolyVec t;
  for (int i = 0; i < kK; ++i) decode12(t.p[i], ek + i * kPolyBytes);
  Matrix at;
  // Encryption needs the transpose of the key generation matrix, rebuilt from the 32-byte rho that
  // follows the three encoded polynomials in ek.
  generate_matrix(at, ek + kPkeSecretBytes, true);

  PolyVec y, e1;
  Poly e2, mu, v;
  std::uint8_t nonce = 0;
  for (auto& p : y.p) sample_noise(p, r, nonce++);
  for (auto& p : e1.p) sample_noise(p, r, nonce++);
  // The counter stands at 6 here, after 0 to 2 for y and 3 to 5 for e1.
  sample_noise(e2, r, nonce);
  for (auto& p : y.p) ntt(p);

  for (int i = 0; i < kK; ++i) {
    Poly u;
    basemul_dot(u, at[i], y);
    // The scale factor in invntt also cancels the 2^-16 left by basemul_dot, so no to_montgomery
    // is needed on this path.
    invntt(u);
    add(u, e1.p[i]);
    compress_encode_u(ct + i * kUBytes, u);
    wipe(&u, sizeof u);
  }
  // Each message bit becomes a coefficient of 0 or 1665, about half of q, which leaves room for
  // the noise added around it.
  decode_decompress_message(mu, m);
  basemul_dot(v, t, y);
  invntt(v);
  add(v, e2);
  add(v, mu);
  compress_encode_v(ct + kK * kUBytes, v);

  wipe(&y, sizeof y);
  wipe(&e1, sizeof e1);
  wipe(&e2, sizeof e2);
  wipe(&mu, sizeof mu);
  wipe(&v, sizeof v);
}

void pke_decrypt(const std::uint8_t dk_pke[kPkeSecretBytes], const std::uint8_t ct[kCiphertextBytes],
                 std::uint8_t m[32]) {
  PolyVec u, s;
  Poly v, w;
  for (int i = 0; i < kK; ++i) {
    decode_decompress_u(u.p[i], ct + i * kUBytes);
    ntt(u.p[i]);
    decode12(s.p[i], dk_pke + i * kPolyBytes);
  }
  decode_decompress_v(v, ct + kK * kUBytes);
  basemul_dot(w, s, u);
  invntt(w);
  // Subtracting s·u from v leaves the message plus small noise. Rounding to one bit then removes
  // the noise: 300 gives (600 + 1664) / 3329, which floors to 0, and 1600 gives (3200 + 1664) /
  // 3329, which floors to 1.
  sub(v, w);
  compress_encode_message(m, v);
  wipe(&s, sizeof s);
  wipe(&v, sizeof v);
  wipe(&w, sizeof w);
}

void hash_h(std::uint8_t out[32], const std::uint8_t* ek) {
  keccak::Sha3_256 h;
  h.absorb(ek, kEncapsulationKeyBytes);
  h.finish();
  h.squeeze(out, 32);
}

// (K, r) = G(m || h).
void hash_g(std::uint8_t out[64], const std::uint8_t m[32], const std::uint8_t h[32]) {
  keccak::Sha3_512 g;
  g.absorb(m, 32);
  g.absorb(h, 32);
  g.finish();
  g.squeeze(out, 64);
}

bool ek_in_range(const std::uint8_t* ek) {
  bool ok = true;
  // The call stands left of &&, so all three polynomials are scanned even after one has failed.
  for (int i = 0; i < kK; ++i) ok = decode12_in_range(ek + i * kPolyBytes) && ok;
  return ok;
}

}  // namespace

void keygen(Seed d, Seed z, std::span<std::uint8_t, kEncapsulationKeyBytes> ek,
            std::span<std::uint8_t, kDecapsulationKeyBytes> dk) {
  pke_keygen(d.data(), ek.data(), dk.data());
  // The copies of ek and its hash let decapsulate encrypt again and derive r from the secret key
  // alone.
  std::copy(ek.begin(), ek.end(), dk.begin() + kEkAt);
  hash_h(dk.data() + kHashAt, ek.data());
  std::copy(z.begin(), z.end(), dk.begin() + kZAt);
}

bool check_encapsulation_key(std::span<const std::uint8_t, kEncapsulationKeyBytes> ek) {
  return ek_in_range(ek.data());
}

// Compares the stored hash with one computed from the embedded ek, then checks that key's
// coefficients. It does not test whether the PKE secret matches ek.
bool check_decapsulation_key(std::span<const std::uint8_t, kDecapsulationKeyBytes> dk) {
  std::uint8_t h[32];
  hash_h(h, dk.data() + kEkAt);
  return std::equal(h, h + 32, dk.begin() + kHashAt) && ek_in_range(dk.data() + kEkAt);
}

bool encapsulate(std::span<const std::uint8_t, kEncapsulationKeyBytes> ek, Seed m,
                 std::span<std::uint8_t, kCiphertextBytes> ct,
                 std::span<std::uint8_t, kSharedSecretBytes> ss) {
  // A refused key leaves zeros in both outputs, so neither holds stale data.
  if (!ek_in_range(ek.data())) {
    std::fill(ct.begin(), ct.end(), 0);
    std::fill(ss.begin(), ss.end(), 0);
    return false;
  }
  std::uint8_t h[32], kr[64];
  hash_h(h, ek.data());
  hash_g(kr, m.data(), h);
  // The first half of kr is the shared secret and the second half is the encryption randomness r.
  pke_encrypt(ek.data(), m.data(), kr + 32, ct.data());
  std::copy_n(kr, 32, ss.begin());
  wipe(kr, sizeof kr);
  return true;
}

void decapsulate(std::span<const std::uint8_t, kDecapsulationKeyBytes> dk,
                 std::span<const std::uint8_t, kCiphertextBytes> ct,
                 std::span<std::uint8_t, kSharedSecretBytes> ss) {
  std::uint8_t m[32], kr[64], rejection[32], again[kCiphertextBytes];
  pke_decrypt(dk.data(), ct.data(), m);
  hash_g(kr, m, dk.data() + kHashAt);
  {
    keccak::Shake256 j;
    // The fallback key hashes the secret z with the ciphertext, so it is repeatable for a given
    // ciphertext but unpredictable without z. It is computed on each call, whether or not it is
    // needed.
    j.absorb(dk.data() + kZAt, 32);
    j.absorb(ct.data(), kCiphertextBytes);
    j.finish();
    j.squeeze(rejection, sizeof rejection);
  }
  // Encrypting the recovered message with the r derived from it must reproduce ct exactly if ct
  // was honestly made.
  pke_encrypt(dk.data() + kEkAt, m, kr + 32, again);

  // Constant time: the whole ciphertext is compared, and the key is selected by a mask.
  std::uint32_t diff = 0;
  // diff collects the differing bits and stays within 0 to 255. At 0, diff - 1 wraps to 0xffffffff
  // and the shift leaves 0xff in the low byte, which selects kr. From 1 to 255, diff - 1 is at
  // most 254 and the shift gives 0, which selects rejection.
  for (std::size_t i = 0; i < kCiphertextBytes; ++i) diff |= static_cast<std::uint32_t>(ct[i] ^ again[i]);
  const std::uint8_t keep = opaque(static_cast<std::uint8_t>((diff - 1u) >> 8));  // 0xff when equal
  for (std::size_t i = 0; i < kSharedSecretBytes; ++i)
    ss[i] = static_cast<std::uint8_t>((kr[i] & keep) | (rejection[i] & static_cast<std::uint8_t>(~keep)));

  wipe(m, sizeof m);
  wipe(kr, sizeof kr);
  wipe(rejection, sizeof rejection);
  wipe(again, sizeof again);
}

}  // namespace veilbox::mlkem
