// Arithmetic behind ML-KEM-768. No branch or memory index depends on a secret coefficient.
#include "mlkem_poly.hpp"

#include <algorithm>
#include <array>

#include "keccak.hpp"

namespace veilbox::mlkem::detail {
namespace {

constexpr std::uint32_t kQInv = 62209;  // q^-1 mod 2^16
constexpr std::int32_t kR = 1 << 16;

// High and low halves of a 16 x 16-bit product: the forms vector units offer, so the compiler can
// vectorise the loops below.
constexpr std::int16_t mul_hi(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>((static_cast<std::int32_t>(a) * b) >> 16);
}
constexpr std::int16_t mul_lo(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)));
}

// Montgomery reduction: a * 2^-16 mod q, for |a| < q * 2^15; result in (-q, q).
constexpr std::int16_t montgomery_reduce(std::int32_t a) {
  const auto t = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) * kQInv));
  return static_cast<std::int16_t>((a - static_cast<std::int32_t>(t) * kQ) >> 16);
}

// a * b * 2^-16 mod q. With t = lo(a b) q^-1, a b and t q share their low halves, so the
// Montgomery quotient is the difference of the high halves.
constexpr std::int16_t fqmul(std::int16_t a, std::int16_t b) {
  const std::int16_t t = mul_lo(mul_lo(a, b), static_cast<std::int16_t>(kQInv));
  return static_cast<std::int16_t>(mul_hi(a, b) - mul_hi(t, static_cast<std::int16_t>(kQ)));
}

// Barrett reduction to the centred representative in [-(q-1)/2, (q-1)/2]:
// floor((a v + 2^25) / 2^26) computed as (hi(a v) + 2^9) >> 10, which is the same integer.
constexpr std::int16_t barrett_reduce(std::int16_t a) {
  constexpr std::int16_t v = ((1 << 26) + kQ / 2) / kQ;
  const auto t = static_cast<std::int16_t>((mul_hi(a, v) + (1 << 9)) >> 10);
  return static_cast<std::int16_t>(a - mul_lo(t, static_cast<std::int16_t>(kQ)));
}

// Canonical representative in [0, q) of a centred one.
constexpr std::uint16_t to_canonical(std::int16_t a) {
  a = static_cast<std::int16_t>(a + ((a >> 15) & kQ));
  return static_cast<std::uint16_t>(a);
}

constexpr int bit_reverse7(int i) {
  int r = 0;
  for (int b = 0; b < 7; ++b) r |= ((i >> b) & 1) << (6 - b);
  return r;
}

constexpr std::int64_t pow_mod(std::int64_t base, int e) {
  std::int64_t r = 1;
  for (int i = 0; i < e; ++i) r = r * base % kQ;
  return r;
}

// x * R mod q, centred: the Montgomery form that fqmul expects of a constant.
constexpr std::int16_t montgomery_form(std::int64_t x) {
  std::int64_t m = x * kR % kQ;
  if (m > kQ / 2) m -= kQ;
  return static_cast<std::int16_t>(m);
}

// zeta^BitRev7(i) with zeta = 17, the primitive 256th root of unity modulo q.
constexpr std::array<std::int16_t, 128> kZetas = [] {
  std::array<std::int16_t, 128> z{};
  for (int i = 0; i < 128; ++i) z[i] = montgomery_form(pow_mod(17, bit_reverse7(i)));
  return z;
}();

// gamma_i = zeta^(2 BitRev7(i) + 1): the roots of the 128 quadratic factors (Algorithm 11).
constexpr std::array<std::int16_t, 128> kGammas = [] {
  std::array<std::int16_t, 128> g{};
  for (int i = 0; i < 128; ++i) g[i] = montgomery_form(pow_mod(17, 2 * bit_reverse7(i) + 1));
  return g;
}();

// 128^-1 * R^2 mod q: fqmul by it scales by 1/128 and cancels one R^-1 of basemul.
constexpr std::int16_t kInvNttScale = montgomery_form(pow_mod(128, kQ - 2) * kR % kQ);
// R^2 mod q: fqmul by it multiplies by R.
constexpr std::int16_t kToMontgomery = montgomery_form(kR % kQ);

template <int D>
void pack(std::uint8_t* out, const std::uint16_t* in) {
  std::uint32_t acc = 0;
  int bits = 0;
  for (int i = 0; i < kN; ++i) {
    acc |= static_cast<std::uint32_t>(in[i]) << bits;
    bits += D;
    while (bits >= 8) {
      *out++ = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
}

template <int D>
void unpack(std::uint16_t* out, const std::uint8_t* in) {
  std::uint32_t acc = 0;
  int bits = 0;
  for (int i = 0; i < kN; ++i) {
    while (bits < D) {
      acc |= static_cast<std::uint32_t>(*in++) << bits;
      bits += 8;
    }
    out[i] = static_cast<std::uint16_t>(acc & ((1u << D) - 1));
    acc >>= D;
    bits -= D;
  }
}

// round(2^d x / q) = floor((2^d x + q/2) / q); the division by q is a multiply and shift, exact for
// every numerator below 2^23 (checked exhaustively in the tests), and never a divide instruction.
inline std::uint16_t compress_inline(std::uint16_t x, int d) {
  const std::uint64_t num = (static_cast<std::uint64_t>(x) << d) + kQ / 2;
  const std::uint64_t quotient = (num * 20642679u) >> 36;
  return static_cast<std::uint16_t>(quotient & ((1u << d) - 1));
}

template <int D>
void compress_encode(std::uint8_t* out, const Poly& f) {
  std::uint16_t t[kN];
  for (int i = 0; i < kN; ++i) t[i] = compress_inline(to_canonical(barrett_reduce(f.c[i])), D);
  pack<D>(out, t);
}

template <int D>
void decode_decompress(Poly& f, const std::uint8_t* in) {
  std::uint16_t t[kN];
  unpack<D>(t, in);
  for (int i = 0; i < kN; ++i)
    f.c[i] = static_cast<std::int16_t>((static_cast<std::uint32_t>(t[i]) * kQ + (1u << (D - 1))) >> D);
}

}  // namespace

std::uint16_t compress(std::uint16_t x, int d) { return compress_inline(x, d); }

namespace {

// One layer of the NTT's butterflies with a fixed distance, so the compiler can vectorise it.
template <int Len>
void ntt_layer(Poly& f, int& k) {
  for (int start = 0; start < kN; start += 2 * Len) {
    const std::int16_t zeta = kZetas[k++];
    for (int j = start; j < start + Len; ++j) {
      const std::int16_t t = fqmul(zeta, f.c[j + Len]);
      f.c[j + Len] = static_cast<std::int16_t>(f.c[j] - t);
      f.c[j] = static_cast<std::int16_t>(f.c[j] + t);
    }
  }
}

template <int Len>
void invntt_layer(Poly& f, int& k) {
  for (int start = 0; start < kN; start += 2 * Len) {
    const std::int16_t zeta = kZetas[k--];
    for (int j = start; j < start + Len; ++j) {
      const std::int16_t t = f.c[j];
      f.c[j] = barrett_reduce(static_cast<std::int16_t>(t + f.c[j + Len]));
      f.c[j + Len] = fqmul(zeta, static_cast<std::int16_t>(f.c[j + Len] - t));
    }
  }
}

}  // namespace

void ntt(Poly& f) {
  int k = 1;
  ntt_layer<128>(f, k);
  ntt_layer<64>(f, k);
  ntt_layer<32>(f, k);
  ntt_layer<16>(f, k);
  ntt_layer<8>(f, k);
  ntt_layer<4>(f, k);
  ntt_layer<2>(f, k);
  reduce(f);
}

void invntt(Poly& f) {
  int k = 127;
  invntt_layer<2>(f, k);
  invntt_layer<4>(f, k);
  invntt_layer<8>(f, k);
  invntt_layer<16>(f, k);
  invntt_layer<32>(f, k);
  invntt_layer<64>(f, k);
  invntt_layer<128>(f, k);
  for (auto& c : f.c) c = fqmul(c, kInvNttScale);
}

void basemul_dot(Poly& r, const PolyVec& a, const PolyVec& b) {
  // Operands are below q in magnitude, so the three products of each sum stay below q * 2^15.
  for (int i = 0; i < kN / 2; ++i) {
    std::int32_t even = 0;
    std::int32_t odd = 0;
    for (int v = 0; v < kK; ++v) {
      const std::int32_t a0 = a.p[v].c[2 * i], a1 = a.p[v].c[2 * i + 1];
      const std::int32_t b0 = b.p[v].c[2 * i], b1 = b.p[v].c[2 * i + 1];
      even += a0 * b0 + static_cast<std::int32_t>(montgomery_reduce(a1 * b1)) * kGammas[i];
      odd += a0 * b1 + a1 * b0;
    }
    r.c[2 * i] = montgomery_reduce(even);
    r.c[2 * i + 1] = montgomery_reduce(odd);
  }
}

void to_montgomery(Poly& f) {
  for (auto& c : f.c) c = fqmul(c, kToMontgomery);
}

void reduce(Poly& f) {
  for (auto& c : f.c) c = barrett_reduce(c);
}

void add(Poly& r, const Poly& a) {
  for (int i = 0; i < kN; ++i) r.c[i] = static_cast<std::int16_t>(r.c[i] + a.c[i]);
}

void sub(Poly& r, const Poly& a) {
  for (int i = 0; i < kN; ++i) r.c[i] = static_cast<std::int16_t>(r.c[i] - a.c[i]);
}

void encode12(std::uint8_t out[kPolyBytes], const Poly& f) {
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint16_t t0 = to_canonical(barrett_reduce(f.c[2 * i]));
    const std::uint16_t t1 = to_canonical(barrett_reduce(f.c[2 * i + 1]));
    out[3 * i] = static_cast<std::uint8_t>(t0);
    out[3 * i + 1] = static_cast<std::uint8_t>(t0 >> 8 | t1 << 4);
    out[3 * i + 2] = static_cast<std::uint8_t>(t1 >> 4);
  }
}

void decode12(Poly& f, const std::uint8_t in[kPolyBytes]) {
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint16_t b0 = in[3 * i], b1 = in[3 * i + 1], b2 = in[3 * i + 2];
    const std::uint16_t t[2] = {static_cast<std::uint16_t>((b0 | b1 << 8) & 0xfff),
                                static_cast<std::uint16_t>((b1 >> 4 | b2 << 4) & 0xfff)};
    for (int h = 0; h < 2; ++h) {
      // Values of 4096 and above cannot occur; one conditional subtraction, without a branch.
      const std::int16_t s = static_cast<std::int16_t>(t[h] - kQ);
      f.c[2 * i + h] = static_cast<std::int16_t>(s + ((s >> 15) & kQ));
    }
  }
}

bool decode12_in_range(const std::uint8_t in[kPolyBytes]) {
  std::uint32_t bad = 0;
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint32_t b0 = in[3 * i], b1 = in[3 * i + 1], b2 = in[3 * i + 2];
    const std::uint32_t t0 = (b0 | b1 << 8) & 0xfff;
    const std::uint32_t t1 = (b1 >> 4 | b2 << 4) & 0xfff;
    bad |= (static_cast<std::uint32_t>(kQ - 1) - t0) >> 31;
    bad |= (static_cast<std::uint32_t>(kQ - 1) - t1) >> 31;
  }
  return bad == 0;
}

void compress_encode_u(std::uint8_t out[kN * kDu / 8], const Poly& f) { compress_encode<kDu>(out, f); }
void decode_decompress_u(Poly& f, const std::uint8_t in[kN * kDu / 8]) { decode_decompress<kDu>(f, in); }
void compress_encode_v(std::uint8_t out[kN * kDv / 8], const Poly& f) { compress_encode<kDv>(out, f); }
void decode_decompress_v(Poly& f, const std::uint8_t in[kN * kDv / 8]) { decode_decompress<kDv>(f, in); }
void compress_encode_message(std::uint8_t out[32], const Poly& f) { compress_encode<1>(out, f); }
void decode_decompress_message(Poly& f, const std::uint8_t in[32]) { decode_decompress<1>(f, in); }

void sample_cbd2(Poly& f, const std::uint8_t in[128]) {
  for (int w = 0; w < kN / 8; ++w) {
    const std::uint32_t t = static_cast<std::uint32_t>(in[4 * w]) | static_cast<std::uint32_t>(in[4 * w + 1]) << 8 |
                            static_cast<std::uint32_t>(in[4 * w + 2]) << 16 |
                            static_cast<std::uint32_t>(in[4 * w + 3]) << 24;
    // Each 2-bit field of d is the sum of the two bits it covers.
    const std::uint32_t d = (t & 0x55555555u) + ((t >> 1) & 0x55555555u);
    for (int j = 0; j < 8; ++j) {
      const auto x = static_cast<std::int16_t>((d >> (4 * j)) & 3);
      const auto y = static_cast<std::int16_t>((d >> (4 * j + 2)) & 3);
      f.c[8 * w + j] = static_cast<std::int16_t>(x - y);
    }
  }
}

void sample_ntt(Poly& f, const std::uint8_t seed[34]) {
  // rho is public, so rejection on it needs no constant-time care; the candidates are still
  // written without a branch, for speed (acceptance is too random to predict).
  keccak::Shake128 xof;
  xof.absorb(seed, 34);
  xof.finish();
  std::uint8_t buf[3 * keccak::kShake128Rate];
  std::int16_t out[kN + 2];
  std::size_t have = sizeof buf;
  xof.squeeze(buf, have);
  int n = 0;
  while (n < kN) {
    for (std::size_t pos = 0; pos + 3 <= have && n < kN; pos += 3) {
      const int d1 = buf[pos] | (buf[pos + 1] & 0x0f) << 8;
      const int d2 = buf[pos + 1] >> 4 | buf[pos + 2] << 4;
      out[n] = static_cast<std::int16_t>(d1);
      n += d1 < kQ;
      out[n] = static_cast<std::int16_t>(d2);
      n += d2 < kQ;  // a value past the 256th is dropped below
    }
    if (n < kN) {
      have = keccak::kShake128Rate;
      xof.squeeze(buf, have);
    }
  }
  std::copy_n(out, kN, f.c);
}

}  // namespace veilbox::mlkem::detail
