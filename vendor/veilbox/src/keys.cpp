// Key identifiers and the sealed blob "VBSK".
#include "veilbox/keys.hpp"

#include <sodium.h>

#include <algorithm>

#include "sodium_init.hpp"
#include "sealed_blob.hpp"
#include "veilbox/aead.hpp"
#include "veilbox/random.hpp"

namespace veilbox::keys {
namespace {

// Derives key identifiers from public keys, and seals or opens secrets as a short clear header
// followed by AEAD output. The header and the caller's context are authenticated but the context
// is not stored, so opening needs the same kind, key and context as sealing. The label below
// separates identifier hashes from other uses of SHA-256.
constexpr std::string_view kKeyIdLabel = "veilbox/keys/key_id/v1";
constexpr std::uint8_t kBlobVersion = 1;

std::array<std::uint8_t, kBlobHeaderBytes> header_of(std::uint8_t kind) {
  return {'V', 'B', 'S', 'K', kBlobVersion, kind};
}

// The header has a fixed length, so appending the context directly leaves no doubt where it
// begins.
Bytes associated_data(const std::array<std::uint8_t, kBlobHeaderBytes>& header, ByteView context) {
  Bytes ad(header.begin(), header.end());
  ad.insert(ad.end(), context.begin(), context.end());
  return ad;
}

}  // namespace

KeyId key_id(ByteView public_key) {
  detail::sodium_ready();
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(kKeyIdLabel.data()),
                            kKeyIdLabel.size());
  crypto_hash_sha256_update(&st, public_key.data(), public_key.size());
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, digest);
  wipe(&st, sizeof st);
  KeyId id{};
  // The identifier is the leading id.size() bytes of the digest.
  std::copy_n(digest, id.size(), id.begin());
  return id;
}

Result<Bytes, Error> seal_pair_with_nonce(std::uint8_t kind, ByteView key, ByteView plaintext,
                                          ByteView context, std::span<const std::uint8_t, 24> nonce) {
  const auto header = header_of(kind);
  auto sealed = aead::seal_with_nonce(key, nonce, plaintext, associated_data(header, context));
  // Only a bad length keeps its meaning; other sealing errors are reported as Rng.
  if (!sealed) return sealed.error() == aead::Error::BadLength ? Error::BadLength : Error::Rng;
  Bytes blob(header.begin(), header.end());
  blob.insert(blob.end(), sealed->begin(), sealed->end());
  return blob;
}

Result<Bytes, Error> seal_pair(std::uint8_t kind, ByteView key, ByteView plaintext, ByteView context) {
  std::array<std::uint8_t, aead::kNonceBytes> nonce{};
  // The nonce must be fresh for each blob under a key, so a failed draw stops the sealing.
  if (!random_bytes(nonce)) return Error::Rng;
  return seal_pair_with_nonce(kind, key, plaintext, context, nonce);
}

Result<SecretBytes, Error> open_pair(std::uint8_t kind, ByteView key, ByteView blob, ByteView context) {
  if (key.size() != aead::kKeyBytes) return Error::BadLength;
  const auto header = header_of(kind);
  // The size test must come first, because the comparison reads a full header from the blob. A
  // different magic, version or kind is refused before any decryption.
  if (blob.size() < kBlobHeaderBytes || !std::equal(header.begin(), header.end(), blob.begin()))
    return Error::Decrypt;
  auto opened = aead::aead_decrypt(key, blob.subspan(kBlobHeaderBytes), associated_data(header, context));
  if (!opened) return Error::Decrypt;
  return std::move(opened).value();
}

}  // namespace veilbox::keys
