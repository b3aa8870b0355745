// Times ML-KEM-768, X25519, the hybrid KEM and 1 MiB envelopes; prints one JSON object of
// microseconds per operation. run_bench.mjs puts these beside @noble's figures from the same run.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "veilbox/envelope.hpp"
#include "veilbox/mlkem.hpp"

namespace {

// Best of several rounds of the mean time per call, in microseconds.
double time_us(int iterations, const std::function<void()>& op) {
  for (int i = 0; i < iterations / 10 + 1; ++i) op();
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) op();
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / iterations);
  }
  return best;
}

volatile std::uint8_t sink;

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::stoi(argv[1]) : 2000;
  if (sodium_init() < 0) return 1;
  namespace vb = veilbox;
  std::array<std::uint8_t, 32> d{1}, z{2}, m{3};
  std::array<std::uint8_t, vb::mlkem::kEncapsulationKeyBytes> ek{};
  std::array<std::uint8_t, vb::mlkem::kDecapsulationKeyBytes> dk{};
  std::array<std::uint8_t, vb::mlkem::kCiphertextBytes> ct{};
  std::array<std::uint8_t, 32> ss{};
  std::vector<std::pair<std::string, double>> rows;

  rows.emplace_back("mlkem_keygen", time_us(n, [&] { ++d[5]; vb::mlkem::keygen(d, z, ek, dk); }));
  rows.emplace_back("mlkem_encaps", time_us(n, [&] { ++m[5]; (void)vb::mlkem::encapsulate(ek, m, ct, ss); }));
  rows.emplace_back("mlkem_decaps", time_us(n, [&] { vb::mlkem::decapsulate(dk, ct, ss); sink = ss[0]; }));

  std::array<std::uint8_t, 32> scalar{9}, point{}, shared{};
  crypto_scalarmult_base(point.data(), scalar.data());
  rows.emplace_back("x25519", time_us(n, [&] {
    ++scalar[3];
    sink = static_cast<std::uint8_t>(crypto_scalarmult(shared.data(), scalar.data(), point.data()));
  }));

  auto kp = vb::kem::keypair().value();
  auto sent = vb::kem::encapsulate(kp.public_key).value();
  rows.emplace_back("hybrid_keygen", time_us(n, [&] { sink = vb::kem::keypair()->public_key.x25519[0]; }));
  rows.emplace_back("hybrid_encaps", time_us(n, [&] { sink = vb::kem::encapsulate(kp.public_key)->shared_key.bytes[0]; }));
  rows.emplace_back("hybrid_decaps", time_us(n, [&] { sink = vb::kem::decapsulate(sent.encapsulation, kp.secret_key)->bytes[0]; }));

  const vb::Bytes mib(1 << 20, 0x5a);
  const vb::Bytes context = {'c', 't', 'x'};
  const int big = std::max(5, n / 100);
  auto env = vb::envelope::hpke_seal(kp.public_key, mib, context).value();
  rows.emplace_back("seal_1mib", time_us(big, [&] { sink = (*vb::envelope::hpke_seal(kp.public_key, mib, context))[9]; }));
  rows.emplace_back("open_1mib", time_us(big, [&] { sink = (*vb::envelope::hpke_open(kp, env, context))[9]; }));

  std::printf("{");
  for (std::size_t i = 0; i < rows.size(); ++i)
    std::printf("%s\"%s\":%.2f", i ? "," : "", rows[i].first.c_str(), rows[i].second);
  std::printf("}\n");
  return 0;
}
