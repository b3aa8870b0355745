// SHA3 and SHAKE against digests from an independent implementation (Python's hashlib), across
// the block boundaries of each rate.
#include "keccak.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace veilbox::keccak {
namespace {

using test::to_hex;

// Byte i is (7i + 3) mod 256: 3, 10, 17 and so on, reaching 255 at i = 36 and wrapping to 6 at i =
// 37. The digests in kVectors belong to exactly this sequence, so changing the formula invalidates
// all of them.
Bytes message(std::size_t n) {
  Bytes m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return m;
}

// Hashes m in two absorbs cut at split, then returns out_len bytes of output as hex after dropping
// the first skip bytes. skip + out_len must be at least 1, because the first squeeze writes one
// byte.
template <class H>
std::string hash_hex(const Bytes& m, std::size_t out_len, std::size_t skip = 0, std::size_t split = 0) {
  H h;
  // The clamp keeps the cut inside the message: for the empty message, split 1 becomes 0 and both
  // absorbs get an empty view.
  h.absorb(ByteView(m).first(std::min(split, m.size())));
  h.absorb(ByteView(m).subspan(std::min(split, m.size())));
  h.finish();
  Bytes out(skip + out_len);
  h.squeeze(out.data(), 1);  // squeezing in pieces must match one piece
  h.squeeze(out.data() + 1, out.size() - 1);
  return to_hex(ByteView(out).subspan(skip));
}

struct Vector {
  std::size_t length;
  const char* sha3_256;
  const char* sha3_512_head;    // first 32 bytes
  // SHAKE128 has a rate of 168 bytes, so this window starts right after the first output block and
  // can only match if squeezing permutes the state again.
  const char* shake128_tail;    // bytes 168..200 of a 200-byte output
  const char* shake256;         // 40 bytes
};

// SHA3-256 and SHAKE256 absorb 136 bytes per block. 135 leaves one byte for padding, 136 fills the
// block and pushes the padding into another, and 137 carries one message byte over. 300 spans
// several blocks at each rate, for example 2 * 136 + 28.
const Vector kVectors[] = {
    {0, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6",
     "767be1fda69419dfb927e9df07348b196691abaeb580b32def58538b8d23f877",
     "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762fd75dc4ddd8c0f200"},
    {3, "fffadd0ae913c0947143ac7c6bf1d512c1b265db8ac52100614bd022ae2412d4",
     "f43b92b1b4647bb487400472178d83c784a8e4cee5a4d95e6aa4931b21cc2f7c",
     "e9e13b7df097b4fe1c27974c12105b0a2bc06a323e201c30d0035feb8e963ecd",
     "43a0b197b976835b9874524272a43a8ecbf2891579772b66e9c32f767014a6d00b03c51dfb29e779"},
    {135, "d9dcf1f98e49a79b0643a9e68fef48079ff8777c5e7e7f93469ded65f192ac71",
     "9e9d81e346cf9a62dc4bda518e4096db553188368da1535eaa441982b98d399c",
     "933d49dbf28cc82040ec86278d71a3ef3e6b37092587bb9576847c1e30d4e780",
     "0213fc98352f009fafdf8ee1ea36391485a85aa6f6c07a5cd81266d21eb17f9af3e3a6aa4a5e0379"},
    {136, "743bd32e775ac7387a57d4d574c89ddef5ebcb08bb5cc6b88c55a27b5035cc45",
     "62c81b78426786e5a5d431082d98857c7e6b1988fd721478386233be5c19731c",
     "51e1c18775e035ecaa6fe1ae4b22070ec2623ec7dcbba8ec83a33979af730713",
     "c00f43811e5b4a38e14e3c06d8a5ce34115a19cd604ce5bac6c3823b76046d5c6b149f173bef3089"},
    {137, "01d47e8d6dce6e3dcbf1baa6f845b6ace4ef74bd17da8176ecc49bc35dbe5d21",
     "3fd9dc45a7cdc291153d7b714ad68d824184c4166d2c980d41d5eaf9266e0389",
     "9752849b30ed5ef1c250797b22bfefb8958517bb01031482527a5bcca57bd3c0",
     "3c983983487bcbe74feba53b35bb1e05812379cb4116d9761f78d2ce3177866edc88e750bfaf43bd"},
    {300, "064af3405aacb53d5d77ee858fec1e6e225480de3f14f06444e2b33d92d61879",
     "f85b76d4d2c98f6ec82f06651127d19643e2b1117420b700c42a8cdd55379152",
     "7152a5cf93f2f6d00813793fbabdfee8dc2f1ef3ff3bd99f88a11dffb8a3c5ea",
     "685d9873233fd4c7ce4bb15d7b947c9841f0e5cc18847a4ef07769ccb13022be75ab878b1c49a037"},
};

TEST(VeilboxKeccak, MatchesIndependentDigestsAcrossBlockBoundaries) {
  for (const Vector& v : kVectors) {
    const Bytes m = message(v.length);
    // The cuts give an empty first piece, a single byte, and a half. For length 300 the half is
    // 150, which leaves 14 bytes buffered past a 136-byte block when the second absorb starts.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, v.length / 2}) {
      SCOPED_TRACE("length " + std::to_string(v.length) + ", split " + std::to_string(split));
      EXPECT_EQ(hash_hex<Sha3_256>(m, 32, 0, split), v.sha3_256);
      // SHA3-512 yields 64 bytes; asking for 32 compares just the half kept in the table.
      EXPECT_EQ(hash_hex<Sha3_512>(m, 32, 0, split), v.sha3_512_head);
      EXPECT_EQ(hash_hex<Shake128>(m, 32, 168, split), v.shake128_tail);
      EXPECT_EQ(hash_hex<Shake256>(m, 40, 0, split), v.shake256);
    }
  }
}

}  // namespace
}  // namespace veilbox::keccak
