// ML-KEM-768 internals the Node cross-check cannot see: exact compression, NTT multiplication
// against schoolbook negacyclic multiplication, the key checks and the implicit-rejection value.
#include <gtest/gtest.h>

#include "keccak.hpp"
#include "mlkem_poly.hpp"
#include "test_util.hpp"
#include "veilbox/mlkem.hpp"

namespace veilbox::mlkem {
namespace {

using namespace detail;

TEST(VeilboxMlkemPoly, CompressIsExactRoundingForEveryCoefficient) {
  for (int d : {1, 4, 10, 11}) {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(kQ); ++x) {
      // round(2^d x / q) mod 2^d, with rounding half up, in exact integers.
      const std::uint32_t expected = ((2 * (x << d) + kQ) / (2 * kQ)) % (1u << d);
      ASSERT_EQ(compress(static_cast<std::uint16_t>(x), d), expected) << "d=" << d << " x=" << x;
    }
  }
}

int mod_q(long v) { return static_cast<int>(((v % kQ) + kQ) % kQ); }

TEST(VeilboxMlkemPoly, NttProductEqualsNegacyclicSchoolbookProduct) {
  PolyVec a{}, b{};
  for (int i = 0; i < kN; ++i) {
    a.p[0].c[i] = static_cast<std::int16_t>((i * 1103 + 17) % kQ - kQ / 2);
    b.p[0].c[i] = static_cast<std::int16_t>((i * 2287 + 5) % 5 - 2);
  }
  long expected[kN] = {};
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) {
      const long prod = static_cast<long>(a.p[0].c[i]) * b.p[0].c[j];
      if (i + j < kN) expected[i + j] += prod;
      else expected[i + j - kN] -= prod;  // X^256 = -1
    }
  ntt(a.p[0]);
  ntt(b.p[0]);
  Poly r;
  basemul_dot(r, a, b);  // the other two slots are zero
  invntt(r);
  for (int i = 0; i < kN; ++i) ASSERT_EQ(mod_q(r.c[i]), mod_q(expected[i])) << "coefficient " << i;
}

TEST(VeilboxMlkemPoly, Decode12ReducesValuesAtOrAboveQ) {
  std::uint8_t in[kPolyBytes] = {};
  in[0] = 0x01; in[1] = 0xfd;  // t0 = 0xd01 = q, t1 = 0xfff
  in[2] = 0xff;
  Poly f;
  decode12(f, in);
  EXPECT_EQ(f.c[0], 0);
  EXPECT_EQ(f.c[1], 4095 - kQ);
  EXPECT_FALSE(decode12_in_range(in));
  in[0] = 0x00; in[1] = 0x0d; in[2] = 0xd0;  // t0 = 0xd00 = q - 1, t1 = 0xd00
  EXPECT_TRUE(decode12_in_range(in));
}

struct Keys {
  std::array<std::uint8_t, kEncapsulationKeyBytes> ek{};
  std::array<std::uint8_t, kDecapsulationKeyBytes> dk{};
};

Keys make_keys() {
  Keys k;
  keygen(test::pattern<32>(1), test::pattern<32>(2), k.ek, k.dk);
  return k;
}

TEST(VeilboxMlkem, EncapsulationKeyOutOfRangeIsRefusedWithZeroedOutputs) {
  Keys k = make_keys();
  EXPECT_TRUE(check_encapsulation_key(k.ek));
  k.ek[1151] = 0xff;  // the last coefficient of t-hat becomes 0xff0 or more, above q
  k.ek[1150] |= 0xf0;
  ASSERT_FALSE(check_encapsulation_key(k.ek));
  std::array<std::uint8_t, kCiphertextBytes> ct;
  std::array<std::uint8_t, 32> ss;
  ct.fill(0xaa);
  ss.fill(0xaa);
  EXPECT_FALSE(encapsulate(k.ek, test::pattern<32>(3), ct, ss));
  EXPECT_EQ(ct, decltype(ct){});
  EXPECT_EQ(ss, decltype(ss){});
}

TEST(VeilboxMlkem, DecapsulationKeyHashCheck) {
  Keys k = make_keys();
  EXPECT_TRUE(check_decapsulation_key(k.dk));
  k.dk[2336] ^= 1;  // first byte of the stored H(ek)
  EXPECT_FALSE(check_decapsulation_key(k.dk));
  k.dk[2336] ^= 1;
  k.dk[1152] ^= 1;  // the stored ek no longer matches its hash
  EXPECT_FALSE(check_decapsulation_key(k.dk));
}

TEST(VeilboxMlkem, TamperedCiphertextYieldsTheImplicitRejectionKey) {
  Keys k = make_keys();
  std::array<std::uint8_t, kCiphertextBytes> ct{};
  std::array<std::uint8_t, 32> sent{}, received{};
  ASSERT_TRUE(encapsulate(k.ek, test::pattern<32>(4), ct, sent));
  decapsulate(k.dk, ct, received);
  EXPECT_EQ(received, sent);

  ct[500] ^= 0x10;
  decapsulate(k.dk, ct, received);
  std::uint8_t rejection[32];
  keccak::Shake256 j;  // J(z || c), z being the last 32 bytes of dk
  j.absorb(ByteView(k.dk).last(32));
  j.absorb(ct);
  j.finish();
  j.squeeze(rejection, sizeof rejection);
  EXPECT_EQ(test::to_hex(received), test::to_hex(rejection));
}

}  // namespace
}  // namespace veilbox::mlkem
