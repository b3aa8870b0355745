// libFuzzer target for everything that reads outside bytes: envelope parsing and opening, the
// sealed blob and sealed key pair, and public keys. Any input must end in a value or an error.
#include <cstdlib>

#include "veilbox/testing.hpp"

namespace {

const veilbox::kem::KeyPair& fixed_pair() {
  static const veilbox::kem::KeyPair kp = [] {
    std::array<std::uint8_t, 32> x{}, d{}, z{};
    x.fill(1);
    d.fill(2);
    z.fill(3);
    return veilbox::testing::keypair_from_seed(x, d, z);
  }();
  return kp;
}

const veilbox::Bytes kContext = {'f', 'u', 'z', 'z'};
const std::array<std::uint8_t, 32> kKek = [] {
  std::array<std::uint8_t, 32> k{};
  k.fill(4);
  return k;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace vb = veilbox;
  const vb::ByteView in(data, size);

  auto parsed = vb::envelope::parse(in);
  auto opened = vb::envelope::hpke_open(fixed_pair(), in, kContext);
  // Whatever parse accepts, the views lie inside the input and add up to it.
  if (parsed && parsed->header.size() + 4 + parsed->aead_part.size() != size) std::abort();
  if (opened && !parsed) std::abort();

  auto pair = vb::kem::open_keypair(kKek, in, kContext);
  if (pair && pair->secret_key.mlkem.size() != vb::kem::kMlkemDecapsulationKeyBytes) std::abort();
  (void)vb::keys::open_pair(1, kKek, in, kContext);

  if (auto pk = vb::kem::PublicKey::from_bytes(in)) (void)vb::keys::key_id(pk->to_bytes());
  return 0;
}
