// XChaCha20-Poly1305 (libsodium), the nonce carried in front of ciphertext and tag.
#include "veilbox/aead.hpp"

#include <sodium.h>

#include <algorithm>

#include "aead_into.hpp"
#include "sodium_init.hpp"
#include "veilbox/random.hpp"

namespace veilbox::aead {

// Seals and opens byte strings with XChaCha20-Poly1305, in the layout nonce (24 bytes),
// ciphertext, tag (16). aead_encrypt draws a random nonce and passes it to seal_with_nonce, which
// allocates the output and has seal_into fill it; the envelope code calls seal_into directly on
// its own buffer. aead_decrypt takes the nonce back from the front of the sealed bytes. A key of
// the wrong length is refused before libsodium reads it.
Result<void, Error> detail::seal_into(ByteView key, std::span<const std::uint8_t, kNonceBytes> nonce,
                                      ByteView plaintext, ByteView associated_data, std::uint8_t* out) {
  veilbox::detail::sodium_ready();
  if (key.size() != kKeyBytes) return Error::BadLength;
  std::copy(nonce.begin(), nonce.end(), out);
  unsigned long long written = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + kNonceBytes, &written, plaintext.data(), plaintext.size(), associated_data.data(),
      associated_data.size(), nullptr, nonce.data(), key.data());
  if (rc != 0 || written != plaintext.size() + kTagBytes) return Error::Decrypt;
  return {};
}

Result<Bytes, Error> seal_with_nonce(ByteView key, std::span<const std::uint8_t, kNonceBytes> nonce,
                                     ByteView plaintext, ByteView associated_data) {
  if (key.size() != kKeyBytes) return Error::BadLength;
  Bytes out(plaintext.size() + kOverhead);
  auto sealed = detail::seal_into(key, nonce, plaintext, associated_data, out.data());
  if (!sealed) return sealed.error();
  return out;
}

Result<Bytes, Error> aead_encrypt(ByteView key, ByteView plaintext, ByteView associated_data) {
  std::array<std::uint8_t, kNonceBytes> nonce{};
  // A failed draw stops here, because sealing under the zeroed array would repeat a nonce for the
  // same key.
  if (!random_bytes(nonce)) return Error::Rng;
  return seal_with_nonce(key, nonce, plaintext, associated_data);
}

Result<SecretBytes, Error> aead_decrypt(ByteView key, ByteView sealed, ByteView associated_data) {
  veilbox::detail::sodium_ready();
  if (key.size() != kKeyBytes) return Error::BadLength;
  // Checked before the subtraction below, which would wrap for a shorter input. Exactly 40 bytes
  // is an empty plaintext.
  if (sealed.size() < kOverhead) return Error::Decrypt;
  SecretBytes out(sealed.size() - kOverhead);
  unsigned long long written = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      out.data(), &written, nullptr, sealed.data() + kNonceBytes, sealed.size() - kNonceBytes,
      associated_data.data(), associated_data.size(), sealed.data(), key.data());
  if (rc != 0 || written != out.size()) {
    // Clears the output buffer so that no bytes of a rejected message survive.
    wipe(out.data(), out.size());
    return Error::Decrypt;
  }
  return out;
}

}  // namespace veilbox::aead
