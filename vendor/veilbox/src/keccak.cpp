// Keccak-f[1600] (FIPS 202) with every lane held in a local, and the sponge on top of it.
#include "keccak.hpp"

#include <bit>

namespace veilbox::keccak {
namespace {

// Computes the Keccak-f[1600] permutation and runs a sponge over its 25 lanes of 64 bits. Input is
// absorbed in pieces of any length, finish is called once, and output is then squeezed in pieces
// of any length. pos_ keeps the byte offset in the current block between calls, so the way data is
// split does not change the result. Only the first rate_ bytes of the state take input or give
// output. The lane-wise steps need rate_ to be a multiple of 8.
constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

inline std::uint64_t rotl(std::uint64_t v, int n) { return std::rotl(v, n); }

inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Starts at the highest byte so that p[0] ends up lowest: little-endian on any host.
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Lane (x, y) is s[x + 5y]; the names below are aXY. Two rounds per pass: a into e, e into a.
// Each output row is computed from the five lanes it needs, so few values are live at once.
// Lane complementing: lanes (1,0), (2,0), (3,1), (2,2), (2,3) and (0,4) are held inverted inside
// the permutation, which lets chi use OR in places and drop most of its NOTs. The state is
// inverted back on the way out.
void permute(std::uint64_t s[25]) {
  std::uint64_t a00 = s[0], a10 = ~s[1], a20 = ~s[2], a30 = s[3], a40 = s[4];
  std::uint64_t a01 = s[5], a11 = s[6], a21 = s[7], a31 = ~s[8], a41 = s[9];
  std::uint64_t a02 = s[10], a12 = s[11], a22 = ~s[12], a32 = s[13], a42 = s[14];
  std::uint64_t a03 = s[15], a13 = s[16], a23 = ~s[17], a33 = s[18], a43 = s[19];
  std::uint64_t a04 = ~s[20], a14 = s[21], a24 = s[22], a34 = s[23], a44 = s[24];
  std::uint64_t e00, e10, e20, e30, e40, e01, e11, e21, e31, e41, e02, e12, e22, e32, e42;
  std::uint64_t e03, e13, e23, e33, e43, e04, e14, e24, e34, e44;
  std::uint64_t c0, c1, c2, c3, c4, d0, d1, d2, d3, d4, b0, b1, b2, b3, b4;
  for (int round = 0; round < 24; round += 2) {
    // theta; rho and pi into b, one output row at a time; chi; iota.
    c0 = a00 ^ a01 ^ a02 ^ a03 ^ a04;
    c1 = a10 ^ a11 ^ a12 ^ a13 ^ a14;
    c2 = a20 ^ a21 ^ a22 ^ a23 ^ a24;
    c3 = a30 ^ a31 ^ a32 ^ a33 ^ a34;
    c4 = a40 ^ a41 ^ a42 ^ a43 ^ a44;
    // c0 to c3 each sum an odd number of inverted lanes and c4 none, so d0 and d3 come out
    // inverted while d1, d2 and d4 do not. The chi formulas below depend on this.
    d0 = c4 ^ rotl(c1, 1);
    d1 = c0 ^ rotl(c2, 1);
    d2 = c1 ^ rotl(c3, 1);
    d3 = c2 ^ rotl(c4, 1);
    d4 = c3 ^ rotl(c0, 1);
    // Output row 0 gathers the diagonal lanes (0,0), (1,1), (2,2), (3,3) and (4,4), each with its
    // own fixed rotation.
    b0 = a00 ^ d0;
    b1 = rotl(a11 ^ d1, 44);
    b2 = rotl(a22 ^ d2, 43);
    b3 = rotl(a33 ^ d3, 21);
    b4 = rotl(a44 ^ d4, 14);
    // b0 and b2 are inverted here and b1 is not. With B for the true values, B0 ^ (~B1 & B2)
    // equals b0 ^ (b1 | b2), so e00 comes out plain.
    e00 = b0 ^ (b1 | b2);
    e10 = b1 ^ (~b2 | b3);
    e20 = b2 ^ (b3 & b4);
    e30 = b3 ^ (b4 | b0);
    e40 = b4 ^ (b0 & b1);
    b0 = rotl(a30 ^ d3, 28);
    b1 = rotl(a41 ^ d4, 20);
    b2 = rotl(a02 ^ d0, 3);
    b3 = rotl(a13 ^ d1, 45);
    b4 = rotl(a24 ^ d2, 61);
    e01 = b0 ^ (b1 | b2);
    e11 = b1 ^ (b2 & b3);
    e21 = b2 ^ (b3 | ~b4);
    e31 = b3 ^ (b4 | b0);
    e41 = b4 ^ (b0 & b1);
    b0 = rotl(a10 ^ d1, 1);
    b1 = rotl(a21 ^ d2, 6);
    b2 = rotl(a32 ^ d3, 25);
    b3 = rotl(a43 ^ d4, 8);
    b4 = rotl(a04 ^ d0, 18);
    e02 = b0 ^ (b1 | b2);
    e12 = b1 ^ (b2 & b3);
    e22 = b2 ^ (~b3 & b4);
    // The outer NOT brings lane (3,2) out plain, as the next round expects.
    e32 = ~(b3 ^ (b4 | b0));
    e42 = b4 ^ (b0 & b1);
    b0 = rotl(a40 ^ d4, 27);
    b1 = rotl(a01 ^ d0, 36);
    b2 = rotl(a12 ^ d1, 10);
    b3 = rotl(a23 ^ d2, 15);
    b4 = rotl(a34 ^ d3, 56);
    e03 = b0 ^ (b1 & b2);
    e13 = b1 ^ (b2 | b3);
    e23 = b2 ^ (~b3 | b4);
    e33 = ~(b3 ^ (b4 & b0));
    e43 = b4 ^ (b0 | b1);
    b0 = rotl(a20 ^ d2, 62);
    b1 = rotl(a31 ^ d3, 55);
    b2 = rotl(a42 ^ d4, 39);
    b3 = rotl(a03 ^ d0, 41);
    b4 = rotl(a14 ^ d1, 2);
    e04 = b0 ^ (~b1 & b2);
    e14 = ~(b1 ^ (b2 | b3));
    e24 = b2 ^ (b3 & b4);
    e34 = b3 ^ (b4 | b0);
    e44 = b4 ^ (b0 & b1);
    // Must precede the column sums below, which read e00. The first pass uses constants 0 and 1,
    // the last 22 and 23.
    e00 ^= kRoundConstants[round];
    // The second round repeats the same formulas from e into a. This works because e holds the
    // same six lanes inverted as a did.
    c0 = e00 ^ e01 ^ e02 ^ e03 ^ e04;
    c1 = e10 ^ e11 ^ e12 ^ e13 ^ e14;
    c2 = e20 ^ e21 ^ e22 ^ e23 ^ e24;
    c3 = e30 ^ e31 ^ e32 ^ e33 ^ e34;
    c4 = e40 ^ e41 ^ e42 ^ e43 ^ e44;
    d0 = c4 ^ rotl(c1, 1);
    d1 = c0 ^ rotl(c2, 1);
    d2 = c1 ^ rotl(c3, 1);
    d3 = c2 ^ rotl(c4, 1);
    d4 = c3 ^ rotl(c0, 1);
    b0 = e00 ^ d0;
    b1 = rotl(e11 ^ d1, 44);
    b2 = rotl(e22 ^ d2, 43);
    b3 = rotl(e33 ^ d3, 21);
    b4 = rotl(e44 ^ d4, 14);
    a00 = b0 ^ (b1 | b2);
    a10 = b1 ^ (~b2 | b3);
    a20 = b2 ^ (b3 & b4);
    a30 = b3 ^ (b4 | b0);
    a40 = b4 ^ (b0 & b1);
    b0 = rotl(e30 ^ d3, 28);
    b1 = rotl(e41 ^ d4, 20);
    b2 = rotl(e02 ^ d0, 3);
    b3 = rotl(e13 ^ d1, 45);
    b4 = rotl(e24 ^ d2, 61);
    a01 = b0 ^ (b1 | b2);
    a11 = b1 ^ (b2 & b3);
    a21 = b2 ^ (b3 | ~b4);
    a31 = b3 ^ (b4 | b0);
    a41 = b4 ^ (b0 & b1);
    b0 = rotl(e10 ^ d1, 1);
    b1 = rotl(e21 ^ d2, 6);
    b2 = rotl(e32 ^ d3, 25);
    b3 = rotl(e43 ^ d4, 8);
    b4 = rotl(e04 ^ d0, 18);
    a02 = b0 ^ (b1 | b2);
    a12 = b1 ^ (b2 & b3);
    a22 = b2 ^ (~b3 & b4);
    a32 = ~(b3 ^ (b4 | b0));
    a42 = b4 ^ (b0 & b1);
    b0 = rotl(e40 ^ d4, 27);
    b1 = rotl(e01 ^ d0, 36);
    b2 = rotl(e12 ^ d1, 10);
    b3 = rotl(e23 ^ d2, 15);
    b4 = rotl(e34 ^ d3, 56);
    a03 = b0 ^ (b1 & b2);
    a13 = b1 ^ (b2 | b3);
    a23 = b2 ^ (~b3 | b4);
    a33 = ~(b3 ^ (b4 & b0));
    a43 = b4 ^ (b0 | b1);
    b0 = rotl(e20 ^ d2, 62);
    b1 = rotl(e31 ^ d3, 55);
    b2 = rotl(e42 ^ d4, 39);
    b3 = rotl(e03 ^ d0, 41);
    b4 = rotl(e14 ^ d1, 2);
    a04 = b0 ^ (~b1 & b2);
    a14 = ~(b1 ^ (b2 | b3));
    a24 = b2 ^ (b3 & b4);
    a34 = b3 ^ (b4 | b0);
    a44 = b4 ^ (b0 & b1);
    a00 ^= kRoundConstants[round + 1];
  }
  // Inverts back the same six lanes as on entry; the two sets and the chi formulas can only be
  // changed together.
  s[0] = a00; s[1] = ~a10; s[2] = ~a20; s[3] = a30; s[4] = a40;
  s[5] = a01; s[6] = a11; s[7] = a21; s[8] = ~a31; s[9] = a41;
  s[10] = a02; s[11] = a12; s[12] = ~a22; s[13] = a32; s[14] = a42;
  s[15] = a03; s[16] = a13; s[17] = ~a23; s[18] = a33; s[19] = a43;
  s[20] = ~a04; s[21] = a14; s[22] = a24; s[23] = a34; s[24] = a44;
}

// XORs input into the block and permutes each time it fills. With rate_ 136, 200 bytes on an empty
// block take one whole-block step, then eight single lanes, leaving pos_ at 64. All input must
// come before finish.
void Sponge::absorb(const std::uint8_t* in, std::size_t len) {
  while (len > 0) {
    if (pos_ == 0 && len >= rate_) {
      // Whole blocks go in a lane at a time.
      for (std::size_t i = 0; i < rate_ / 8; ++i) s_[i] ^= load64(in + 8 * i);
      permute(s_);
      in += rate_;
      len -= rate_;
      continue;
    }
    // An aligned pos_ below rate_ leaves at least 8 bytes in the block, so a lane never crosses
    // its end.
    if (pos_ % 8 == 0 && len >= 8) {
      s_[pos_ / 8] ^= load64(in);
      in += 8;
      len -= 8;
      pos_ += 8;
    } else {
      // Places one byte inside its lane: pos_ 10 goes to lane 1, shifted by 16 bits.
      s_[pos_ / 8] ^= std::uint64_t{*in++} << (8 * (pos_ % 8));
      --len;
      ++pos_;
    }
    // Permuting as soon as the block is full keeps pos_ below rate_ on return, so finish has room
    // for its domain byte.
    if (pos_ == rate_) {
      permute(s_);
      pos_ = 0;
    }
  }
}

void Sponge::finish(std::uint8_t domain) {
  // Both padding bytes are XORed in because they can share a byte: at pos_ = rate_ - 1, domain
  // 0x06 and 0x80 combine to 0x86.
  s_[pos_ / 8] ^= std::uint64_t{domain} << (8 * (pos_ % 8));
  s_[(rate_ - 1) / 8] ^= std::uint64_t{0x80} << (8 * ((rate_ - 1) % 8));
  pos_ = rate_;  // squeezing starts with a permutation
}

void Sponge::squeeze(std::uint8_t* out, std::size_t len) {
  while (len > 0) {
    // Permutes only when more output is wanted, so reading exactly to the end of a block costs no
    // extra permutation.
    if (pos_ == rate_) {
      permute(s_);
      pos_ = 0;
    }
    // After an odd-sized read, single bytes lead back to a lane boundary: from pos_ 5, three
    // bytes, then whole lanes.
    if (pos_ % 8 == 0 && len >= 8) {
      store64(out, s_[pos_ / 8]);
      out += 8;
      len -= 8;
      pos_ += 8;
    } else {
      *out++ = static_cast<std::uint8_t>(s_[pos_ / 8] >> (8 * (pos_ % 8)));
      --len;
      ++pos_;
    }
  }
}

// The permutation can be run backwards, so a leftover state could reveal absorbed secrets.
Sponge::~Sponge() { wipe(s_, sizeof s_); }

}  // namespace veilbox::keccak
