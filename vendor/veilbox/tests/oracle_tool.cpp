// Line-driven front door to the library for the Node cross-implementation tests. TEST-ONLY: it
// uses the seeded entry points. One request per line, words separated by spaces, byte strings in
// hex ("-" for an empty one); one answer line per request: hex words, or "ERR <printed error>".
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.hpp"
#include "veilbox/mlkem.hpp"
#include "veilbox/testing.hpp"

namespace {

using veilbox::Bytes;

Bytes unhex(const std::string& s) { return s == "-" ? Bytes{} : veilbox::test::from_hex(s); }

template <class R>
std::string hex(const R& bytes) {
  const std::string s = veilbox::test::to_hex(bytes);
  return s.empty() ? "-" : s;
}

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(const Bytes& b) {
  if (b.size() != N) throw std::runtime_error("wrong length");
  return std::span<const std::uint8_t, N>(b.data(), N);
}

veilbox::kem::KeyPair keypair_of(const std::vector<Bytes>& a, std::size_t at) {
  return veilbox::testing::keypair_from_seed(fixed<32>(a[at]), fixed<32>(a[at + 1]), fixed<32>(a[at + 2]));
}

std::string run(const std::string& cmd, const std::vector<Bytes>& a) {
  namespace vb = veilbox;
  if (cmd == "mlkem_keygen") {  // d z -> ek dk
    std::array<std::uint8_t, vb::mlkem::kEncapsulationKeyBytes> ek{};
    std::array<std::uint8_t, vb::mlkem::kDecapsulationKeyBytes> dk{};
    vb::mlkem::keygen(fixed<32>(a[0]), fixed<32>(a[1]), ek, dk);
    return hex(ek) + " " + hex(dk);
  }
  if (cmd == "mlkem_encaps") {  // ek m -> ct ss
    std::array<std::uint8_t, vb::mlkem::kCiphertextBytes> ct{};
    std::array<std::uint8_t, 32> ss{};
    if (!vb::mlkem::encapsulate(fixed<1184>(a[0]), fixed<32>(a[1]), ct, ss)) return "ERR refused";
    return hex(ct) + " " + hex(ss);
  }
  if (cmd == "mlkem_decaps") {  // dk ct -> ss
    std::array<std::uint8_t, 32> ss{};
    vb::mlkem::decapsulate(fixed<2400>(a[0]), fixed<1088>(a[1]), ss);
    return hex(ss);
  }
  if (cmd == "public_key") {  // scalar d z -> pk key_id
    auto kp = keypair_of(a, 0);
    return hex(kp.public_key.to_bytes()) + " " + hex(vb::keys::key_id(kp.public_key.to_bytes()));
  }
  if (cmd == "seal") {  // version pk context plaintext ephemeral m nonce -> envelope
    auto pk = vb::kem::PublicKey::from_bytes(a[1]);
    if (!pk) return "ERR " + std::string(vb::kem::to_string(pk.error()));
    auto env = vb::testing::hpke_seal_from_seed(*pk, a[3], a[2], fixed<32>(a[4]), fixed<32>(a[5]),
                                                fixed<24>(a[6]), a[0].at(0));
    return env ? hex(*env) : "ERR " + vb::envelope::to_string(env.error());
  }
  if (cmd == "open") {  // scalar d z context envelope -> plaintext
    auto kp = keypair_of(a, 0);
    auto plain = vb::envelope::hpke_open(kp, a[4], a[3]);
    return plain ? hex(*plain) : "ERR " + vb::envelope::to_string(plain.error());
  }
  if (cmd == "seal_keypair") {  // scalar d z kek context nonce -> blob
    auto kp = keypair_of(a, 0);
    auto blob = vb::testing::seal_keypair_with_nonce(kp.public_key, kp.secret_key, a[3], a[4], fixed<24>(a[5]));
    return blob ? hex(*blob) : "ERR " + std::string(vb::keys::to_string(blob.error()));
  }
  if (cmd == "open_keypair") {  // kek context blob -> pk dk scalar
    auto kp = vb::kem::open_keypair(a[0], a[2], a[1]);
    if (!kp) return "ERR " + std::string(vb::keys::to_string(kp.error()));
    return hex(kp->public_key.to_bytes()) + " " + hex(kp->secret_key.mlkem) + " " + hex(kp->secret_key.x25519.bytes);
  }
  return "ERR unknown command";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string cmd, w;
    words >> cmd;
    std::vector<Bytes> args;
    while (words >> w) args.push_back(unhex(w));
    std::string answer;
    try {
      answer = run(cmd, args);
    } catch (const std::exception& e) {
      answer = std::string("ERR tool: ") + e.what();
    }
    std::cout << answer << '\n' << std::flush;
  }
  return 0;
}
