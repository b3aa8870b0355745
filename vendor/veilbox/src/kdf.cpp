// HKDF-SHA-256 (RFC 5869) on libsodium's HMAC-SHA-256.
#include "veilbox/kdf.hpp"

#include <sodium.h>

#include <algorithm>

namespace veilbox::kdf {
namespace {

using Hmac = crypto_auth_hmacsha256_state;

// Derives keys in two HMAC steps: extract condenses the input key material into a 32-byte prk, and
// expand stretches prk into the requested length, bound to info. kdf_expand_sha256 checks the
// length, runs both and wipes prk.
void extract(ByteView salt, ByteView ikm, std::uint8_t prk[32]) {
  Hmac st;
  crypto_auth_hmacsha256_init(&st, salt.data(), salt.size());
  crypto_auth_hmacsha256_update(&st, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&st, prk);
  wipe(&st, sizeof st);
}

void expand(const std::uint8_t prk[32], ByteView info, std::uint8_t* out, std::size_t length) {
  std::uint8_t block[32];
  std::size_t done = 0;
  // The one-byte counter suffices because the caller caps length at 255 blocks.
  for (std::uint8_t counter = 1; done < length; ++counter) {
    Hmac st;
    crypto_auth_hmacsha256_init(&st, prk, 32);
    // Each block after the first also covers the one before it.
    if (counter > 1) crypto_auth_hmacsha256_update(&st, block, sizeof block);
    crypto_auth_hmacsha256_update(&st, info.data(), info.size());
    crypto_auth_hmacsha256_update(&st, &counter, 1);
    crypto_auth_hmacsha256_final(&st, block);
    wipe(&st, sizeof st);
    // The last block may be cut: length 40 takes 32 bytes, then 8.
    std::size_t take = std::min<std::size_t>(32, length - done);
    std::copy_n(block, take, out + done);
    done += take;
  }
  wipe(block, sizeof block);
}

}  // namespace

Result<SecretBytes, Error> kdf_expand_sha256(ByteView ikm, std::optional<ByteView> salt, ByteView info,
                                             std::size_t length) {
  if (length > kMaxOutput) return Error::OutputTooLong;
  static constexpr std::uint8_t kZeroSalt[32] = {};
  std::uint8_t prk[32];
  // HMAC pads short keys with zeros, so an empty salt gives the same prk as an absent one.
  extract(salt ? *salt : ByteView(kZeroSalt), ikm, prk);
  SecretBytes out(length);
  expand(prk, info, out.data(), length);
  wipe(prk, sizeof prk);
  return out;
}

}  // namespace veilbox::kdf
