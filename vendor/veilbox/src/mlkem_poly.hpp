#pragma once
// Polynomial arithmetic of ML-KEM-768 over Z_q[X]/(X^256 + 1), q = 3329: reductions, the NTT,
// multiplication in the NTT domain, compression, byte encoding and sampling (FIPS 203, 4.2-4.3).
// Coefficients are int16; Montgomery reductions use R = 2^16.
#include <cstddef>
#include <cstdint>

namespace veilbox::mlkem::detail {

inline constexpr int kN = 256;
inline constexpr int kQ = 3329;
inline constexpr int kK = 3;
inline constexpr int kDu = 10;
inline constexpr int kDv = 4;
inline constexpr std::size_t kPolyBytes = 384;  // ByteEncode_12

struct Poly {
  std::int16_t c[kN];
};

struct PolyVec {
  Poly p[kK];
};

// NTT (FIPS 203 Algorithm 9). Input coefficients of magnitude at most q; output reduced.
void ntt(Poly& f);
// Inverse NTT (Algorithm 10) of a product from basemul_* : also removes its Montgomery factor.
void invntt(Poly& f);

// r = sum over i of a[i] * b[i] in the NTT domain (Algorithm 11), times R^-1 (Montgomery).
void basemul_dot(Poly& r, const PolyVec& a, const PolyVec& b);

// Multiplies every coefficient by R (undoes a basemul's R^-1 where no inverse NTT follows).
void to_montgomery(Poly& f);
void reduce(Poly& f);
void add(Poly& r, const Poly& a);
void sub(Poly& r, const Poly& a);  // r = r - a

// ByteEncode_12 of the canonical representatives; ByteDecode_12 reduced modulo q.
void encode12(std::uint8_t out[kPolyBytes], const Poly& f);
void decode12(Poly& f, const std::uint8_t in[kPolyBytes]);
// True when every 12-bit value in the 384 bytes is below q (the modulus check).
bool decode12_in_range(const std::uint8_t in[kPolyBytes]);

// Compress_d then ByteEncode_d, and ByteDecode_d then Decompress_d, for d = 1, 4, 10.
void compress_encode_u(std::uint8_t out[kN * kDu / 8], const Poly& f);
void decode_decompress_u(Poly& f, const std::uint8_t in[kN * kDu / 8]);
void compress_encode_v(std::uint8_t out[kN * kDv / 8], const Poly& f);
void decode_decompress_v(Poly& f, const std::uint8_t in[kN * kDv / 8]);
void compress_encode_message(std::uint8_t out[32], const Poly& f);
void decode_decompress_message(Poly& f, const std::uint8_t in[32]);

// SamplePolyCBD_2 (Algorithm 8) of 128 bytes.
void sample_cbd2(Poly& f, const std::uint8_t in[128]);
// SampleNTT (Algorithm 7) of the 34-byte seed rho || j || i.
void sample_ntt(Poly& f, const std::uint8_t seed[34]);

// Exposed for the exhaustive compression test: Compress_d of a canonical x.
std::uint16_t compress(std::uint16_t x, int d);

}  // namespace veilbox::mlkem::detail
