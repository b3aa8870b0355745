// Times ML-KEM-768, X25519, the hybrid KEM and 1 MiB envelopes; prints one JSON object of
// microseconds per operation, and under "check" the SHA-256 of what each operation makes from
// fixed seeds. run_bench.mjs puts these beside @noble's figures from the same run and checks that
// @noble makes the same bytes from the same seeds.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "veilbox/envelope.hpp"
#include "veilbox/mlkem.hpp"
#include "veilbox/testing.hpp"

namespace {

// Best of several rounds of the mean time per call, in microseconds.
double time_us(int iterations, const std::function<void()>& op) {
  // Runs a tenth of the count plus one call untimed, so that caches and lazy set-up don't weigh on
  // the first round; 2000 gives 201 calls, 5 still gives one.
  for (int i = 0; i < iterations / 10 + 1; ++i) op();
  double best = 1e300;
  // Other work on the machine can only lengthen a round, so the smallest of the five means is the
  // steadiest figure.
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) op();
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / iterations);
  }
  return best;
}

// A store to a volatile must really happen, so the compiler can't discard a timed call whose
// result is otherwise unused.
volatile std::uint8_t sink;

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), data, size);
  std::string out;
  for (auto byte : digest) {
    // High half of the byte first, so 0xa5 becomes "a5"; the digest is always 64 digits.
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

template <typename Bytes>
std::string sha256_hex(const Bytes& bytes) {
  return sha256_hex(bytes.data(), bytes.size());
}

// What each timed operation makes from fixed seeds (the seeded entry points are for checks like
// this one: nothing they make protects real data).
std::vector<std::pair<std::string, std::string>> check(const veilbox::Bytes& plaintext, const veilbox::Bytes& context) {
  namespace vb = veilbox;
  auto seed = [](std::uint8_t v) {
    std::array<std::uint8_t, 32> out{};
    out.fill(v);
    return out;
  };
  // Each input gets its own repeated byte, so that mixing up two of them changes the digests. The
  // digests are compared with those of another implementation, so a change to a seed must be made
  // on both sides.
  const auto d = seed(0x11), z = seed(0x22), m = seed(0x33), scalar = seed(0x44), ephemeral = seed(0x55);
  std::array<std::uint8_t, 24> nonce{};
  nonce.fill(0x66);
  std::array<std::uint8_t, vb::mlkem::kEncapsulationKeyBytes> ek{};
  std::array<std::uint8_t, vb::mlkem::kDecapsulationKeyBytes> dk{};
  std::array<std::uint8_t, vb::mlkem::kCiphertextBytes> ct{};
  std::array<std::uint8_t, 32> ss{}, opened{}, point{}, shared{};
  // The order matters: encapsulation needs ek, decapsulation needs dk and ct. The two shared
  // secrets go to separate buffers and are hashed separately, so that "mlkem_ss" and
  // "mlkem_decaps" show whether both sides agree.
  vb::mlkem::keygen(d, z, ek, dk);
  (void)vb::mlkem::encapsulate(ek, m, ct, ss);
  vb::mlkem::decapsulate(dk, ct, opened);
  crypto_scalarmult_base(point.data(), ephemeral.data());
  // libsodium refuses an all-zero result with a non-zero status; the buffer is then filled with
  // zeros so that the digest is still of defined bytes.
  if (crypto_scalarmult(shared.data(), scalar.data(), point.data()) != 0) shared.fill(0);
  // The envelope reuses the seeds of the separate steps above: scalar, d and z for the key pair,
  // ephemeral and m for the seal.
  auto kp = vb::testing::keypair_from_seed(scalar, d, z);
  auto sealed = vb::testing::hpke_seal_from_seed(kp.public_key, plaintext, context, ephemeral, m, nonce,
                                                 vb::envelope::kVersion);
  bool round_trip = false;
  if (sealed) {
    auto back = vb::envelope::hpke_open(kp, *sealed, context);
    // The sizes are compared first because this form of std::equal takes its length from `back`
    // alone and would read past a shorter plaintext.
    round_trip = back && back->size() == plaintext.size() && std::equal(back->begin(), back->end(), plaintext.begin());
  }
  return {{"mlkem_ek", sha256_hex(ek)},
          {"mlkem_dk", sha256_hex(dk)},
          {"mlkem_ct", sha256_hex(ct)},
          {"mlkem_ss", sha256_hex(ss)},
          {"mlkem_decaps", sha256_hex(opened)},
          {"x25519", sha256_hex(shared)},
          {"envelope", sealed ? sha256_hex(*sealed) : "none"},
          {"opened", round_trip ? "plaintext" : "wrong"}};
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::stoi(argv[1]) : 2000;
  // A second initialisation returns 1, which is no failure, so only negative values end the
  // program. This must come before the other libsodium calls.
  if (sodium_init() < 0) return 1;
  namespace vb = veilbox;
  // The braces set only the first byte of each array; the rest are zero.
  std::array<std::uint8_t, 32> d{1}, z{2}, m{3};
  std::array<std::uint8_t, vb::mlkem::kEncapsulationKeyBytes> ek{};
  std::array<std::uint8_t, vb::mlkem::kDecapsulationKeyBytes> dk{};
  std::array<std::uint8_t, vb::mlkem::kCiphertextBytes> ct{};
  std::array<std::uint8_t, 32> ss{};
  std::vector<std::pair<std::string, double>> rows;

  // The seed changes on every call, so no two neighbouring calls do identical work. The rows
  // depend on each other: the last ek and dk made here serve the next two rows, and the last ct
  // made by encapsulation is what decapsulation opens.
  rows.emplace_back("mlkem_keygen", time_us(n, [&] { ++d[5]; vb::mlkem::keygen(d, z, ek, dk); }));
  rows.emplace_back("mlkem_encaps", time_us(n, [&] { ++m[5]; (void)vb::mlkem::encapsulate(ek, m, ct, ss); }));
  rows.emplace_back("mlkem_decaps", time_us(n, [&] { vb::mlkem::decapsulate(dk, ct, ss); sink = ss[0]; }));

  std::array<std::uint8_t, 32> scalar{9}, point{}, shared{};
  crypto_scalarmult_base(point.data(), scalar.data());
  rows.emplace_back("x25519", time_us(n, [&] {
    // X25519 clamping alters only bytes 0 and 31, so a change in byte 3 really gives another
    // scalar.
    ++scalar[3];
    sink = static_cast<std::uint8_t>(crypto_scalarmult(shared.data(), scalar.data(), point.data()));
  }));

  auto kp = vb::kem::keypair().value();
  // Made once outside the timing, so that the decapsulation row measures nothing else.
  auto sent = vb::kem::encapsulate(kp.public_key).value();
  rows.emplace_back("hybrid_keygen", time_us(n, [&] { sink = vb::kem::keypair()->public_key.x25519[0]; }));
  rows.emplace_back("hybrid_encaps", time_us(n, [&] { sink = vb::kem::encapsulate(kp.public_key)->shared_key.bytes[0]; }));
  rows.emplace_back("hybrid_decaps", time_us(n, [&] { sink = vb::kem::decapsulate(sent.encapsulation, kp.secret_key)->bytes[0]; }));

  const vb::Bytes mib(1 << 20, 0x5a);
  const vb::Bytes context = {'c', 't', 'x'};
  // Envelope operations handle 1 MiB each, so they run a hundredth as often, but at least five
  // times: 2000 gives 20, 300 gives 5.
  const int big = std::max(5, n / 100);
  auto env = vb::envelope::hpke_seal(kp.public_key, mib, context).value();
  rows.emplace_back("seal_1mib", time_us(big, [&] { sink = (*vb::envelope::hpke_seal(kp.public_key, mib, context))[9]; }));
  rows.emplace_back("open_1mib", time_us(big, [&] { sink = (*vb::envelope::hpke_open(kp, env, context))[9]; }));

  std::printf("{");
  for (std::size_t i = 0; i < rows.size(); ++i)
    std::printf("%s\"%s\":%.2f", i ? "," : "", rows[i].first.c_str(), rows[i].second);
  std::printf(",\"check\":{");
  // Runs after all timings, on the same plaintext and context as the envelope rows but with its
  // own fixed keys.
  const auto checks = check(mib, context);
  for (std::size_t i = 0; i < checks.size(); ++i)
    std::printf("%s\"%s\":\"%s\"", i ? "," : "", checks[i].first.c_str(), checks[i].second.c_str());
  std::printf("}}\n");
  return 0;
}
