#pragma once
// Key identifiers and the sealed blob "VBSK": a byte string sealed under a 32-byte symmetric key.
// Layout: "VBSK", version 1, kind, then the aead output (nonce, ciphertext, tag). The associated
// data is the 6 header bytes followed by the caller's context, which is not stored.
#include <string_view>

#include "veilbox/bytes.hpp"

namespace veilbox::keys {

enum class Error : std::uint8_t { BadLength, Mismatch, Decrypt, Rng };

// "BadLength", "Mismatch", "Decrypt", "Rng".
std::string_view to_string(Error e) noexcept;

inline constexpr std::size_t kKeyIdBytes = 16;
inline constexpr std::size_t kBlobHeaderBytes = 6;
inline constexpr std::uint8_t kKindHybridKeyPair = 1;

using KeyId = std::array<std::uint8_t, kKeyIdBytes>;

// First 16 bytes of SHA-256("veilbox/keys/key_id/v1" || public_key). Callers pass the 1216-byte
// form of a kem::PublicKey. Never fails; any thread.
KeyId key_id(ByteView public_key);

// BadLength when key is not 32 bytes; Rng when no nonce can be drawn.
Result<Bytes, Error> seal_pair(std::uint8_t kind, ByteView key, ByteView plaintext, ByteView context);

// BadLength when key is not 32 bytes; Decrypt for a short blob, another magic, version or kind,
// or a failed authentication (wrong key or context, any altered byte). Plaintext in a wiping buffer.
Result<SecretBytes, Error> open_pair(std::uint8_t kind, ByteView key, ByteView blob, ByteView context);

}  // namespace veilbox::keys
