#pragma once
// SHA3-256, SHA3-512, SHAKE128 and SHAKE256 (FIPS 202) for ML-KEM. The state is wiped on release.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "veilbox/bytes.hpp"

namespace veilbox::keccak {

void permute(std::uint64_t s[25]);

class Sponge {
 public:
  // rate in bytes; domain is the padding byte (0x06 for SHA3, 0x1f for SHAKE).
  Sponge(std::size_t rate, std::uint8_t domain) : rate_(rate), domain_(domain) {}
  ~Sponge();
  Sponge(const Sponge&) = delete;
  Sponge& operator=(const Sponge&) = delete;

  void absorb(const std::uint8_t* in, std::size_t len);
  void absorb(ByteView in) { absorb(in.data(), in.size()); }
  void finish() { finish(domain_); }
  void squeeze(std::uint8_t* out, std::size_t len);
  std::size_t rate() const { return rate_; }

 private:
  void finish(std::uint8_t domain);

  std::uint64_t s_[25] = {};
  std::size_t rate_;
  std::size_t pos_ = 0;
  std::uint8_t domain_;
};

inline constexpr std::size_t kShake128Rate = 168;
inline constexpr std::size_t kShake256Rate = 136;
inline constexpr std::size_t kSha3_256Rate = 136;
inline constexpr std::size_t kSha3_512Rate = 72;

struct Shake128 : Sponge { Shake128() : Sponge(kShake128Rate, 0x1f) {} };
struct Shake256 : Sponge { Shake256() : Sponge(kShake256Rate, 0x1f) {} };
struct Sha3_256 : Sponge { Sha3_256() : Sponge(kSha3_256Rate, 0x06) {} };
struct Sha3_512 : Sponge { Sha3_512() : Sponge(kSha3_512Rate, 0x06) {} };

// One-shot digest of the concatenation of parts.
template <class H, std::size_t OutLen>
void digest(std::uint8_t (&out)[OutLen], std::initializer_list<ByteView> parts) {
  H h;
  for (ByteView p : parts) h.absorb(p);
  h.finish();
  h.squeeze(out, OutLen);
}

}  // namespace veilbox::keccak
